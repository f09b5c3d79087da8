// The help pane of the described dialogs: a read-only rich-text control that reads the help file
// once, keeps the topics of the one language section that fits the user-interface language and
// shows the topics registered for the control the user asks about.
//
// The help file is 8-bit text. Each language section is an RTF header, a line holding
// "##RTFHeader", a line "##HelpLanguageID=<number>", topic text and a line holding
// "##EndOfLanguageSection". A line "##HelpTopicID=<n>" ends topic n; the rest of that line from its
// first backslash on starts the next topic. Topics are written in a small subset of RTF.
#pragma once

#include <wx/richtext/richtextctrl.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CLinuxEncoding;
class CQelCtrl;

// The file's markers.
extern const char* const pRTFHeader;
extern const char* const pHelpLanguageTag;
extern const char* const pHelpTopicTag;
extern const char* const pHelpEndOfLanguageTag;
extern const char* const pRTFTagPar;

class CQelHelp : public wxRichTextCtrl
{
public:
    // The longest piece of a line the reader takes at once; a longer line is read in pieces.
    static constexpr size_t kMaxPiece = 4095;
    // Point size of the rendered text.
    static constexpr int kFontPoints = 10;

    // Builds the pane without its window, numbers it and loads the file when it opens. The owner
    // creates the window afterwards (wxRichTextCtrl::Create).
    explicit CQelHelp(const wchar_t* path);
    ~CQelHelp() override;
    CQelHelp(const CQelHelp&) = delete;
    CQelHelp& operator=(const CQelHelp&) = delete;

    // Registers the control's help topic for the next display; none, topic 0 and a topic already
    // registered are ignored.
    void AddHelpID(CQelCtrl* control);
    // The same for a topic number.
    void AddHelpID(uint32_t helpId);
    // Shows the topics of the registered identifiers (topic 0 for one the file lacks) and clears
    // the registrations.
    void ShowHelpIDs();

    // The languages whose text gets no-break spaces and is broken after their wide characters.
    static int IsAsianLanguage(uint16_t languageId);
    // The section's rank for the wanted language: 0 the same language, 1 to 4 the same primary
    // language (by the section's sublanguage 0, 1, 2, other), 5 US English otherwise; -1 when the
    // section does not qualify.
    static int RankLanguageSection(uint16_t section, uint16_t wanted);

    static uint32_t s_dwInstanceCount;
    // Pane number -> the RTF text the pane shows now.
    static std::map<uint32_t, std::string> s_mCurrentHelpStrings;

    std::string m_sRtfHeader;
    std::map<int32_t, std::string> m_mapTopics;
    uint32_t m_dwInstance = 0;
    uint32_t m_bDisplayHelpID = 0;
    std::vector<uint32_t> m_lstHelpIDs;
    std::unique_ptr<CLinuxEncoding> m_pEncoding;
    std::vector<wxColour> m_aColourTable;
    wxRichTextAttr m_attrDefault;
    // The user-interface language the pane was loaded for.
    uint16_t m_wLanguage = 0;

protected:
    // Opens the file for reading; none when it cannot be opened.
    static FILE* OpenHelpFile(const wchar_t* path);
    void LoadHelpFile(FILE* file, uint16_t language);
    // Chooses the section for the wanted language: its header into header, the file placed after
    // its language line. False when no section qualifies.
    bool FindLanguageSection(FILE* file, uint16_t wanted, std::string& header);
    void ParseRtfHeader();
    void ShowCurrentText();
    void RenderRtf(const std::string& text);
    void AppendHelpText(const std::string& bytes);
    void BreakAsianLines();

private:
    void ApplyControlWord(const std::string& word, bool hasParameter, long parameter, std::string& pending);
    wxColour ColourAt(long index) const;
};
