// The help pane on help files written into the test's root in their code page (converted from the
// UTF-8 fixtures with the system's iconv), rendered into a real rich-text control under Xvfb.
#include "LinuxEncoding.h"
#include "Localizer.h"
#include "QelCtrl.h"
#include "QelHelp.h"
#include "WxXvfb.h"

#include <wx/frame.h>
#include <wx/settings.h>

#include <string>
#include <vector>

namespace
{
std::string Fixture(const std::string& name) { return ReadWholeFile(std::string(QEL_FRAMEWORK_TEST_DATA "/") + name); }

std::string Hex(uint16_t value)
{
    char text[8];
    std::snprintf(text, sizeof(text), "0x%04X", value);
    return text;
}

class HelpPaneTest : public WxXvfbTest
{
protected:
    void SetUp() override
    {
        WxXvfbTest::SetUp();
        if (IsSkipped())
            return;
        m_pFrame = new wxFrame(nullptr, wxID_ANY, "Help", wxDefaultPosition, wxSize(700, 400));
        m_pFrame->Show();
        Language(0x0409);
    }
    void TearDown() override
    {
        CLocalizer::s_langIdBestLanguageMatch = 0;
        WxXvfbTest::TearDown();
    }
    static void Language(uint16_t language) { CLocalizer::s_langIdBestLanguageMatch = language; }

    // The UTF-8 text written in the code page into the root's panel folder; its path.
    std::string Write(const std::string& text, const char* codePage = "CP1252", const std::string& name = "Help.txt")
    {
        std::string bytes;
        CLinuxEncoding encoding(codePage, "UTF-8");
        EXPECT_EQ(1, encoding.Convert(text.data(), text.size(), bytes)) << codePage;
        const std::string path = Prepare("/opt/Qelvaro/Ravlin/Cpl/" + name);
        WriteWholeFile(path, bytes);
        return path;
    }
    // A pane on the file with its window, as the described dialogs make it.
    CQelHelp* Pane(const std::string& path)
    {
        CQelHelp* pane = new CQelHelp(wxString::FromUTF8(path.c_str()).wc_str());
        pane->Create(m_pFrame, 1334, wxEmptyString, wxPoint(0, 0), wxSize(680, 360), 0x30);
        return pane;
    }
    // The text the pane shows for these help identifiers.
    static wxString Show(CQelHelp* pane, std::initializer_list<uint32_t> ids)
    {
        for (uint32_t id : ids)
            pane->AddHelpID(id);
        pane->ShowHelpIDs();
        return pane->GetValue();
    }
    // The style of the first character c from position from on.
    static wxRichTextAttr StyleOf(CQelHelp* pane, wchar_t c, long from = 0)
    {
        const long at = pane->GetValue().find(c, from);
        EXPECT_NE(wxString::npos, static_cast<size_t>(at)) << c;
        wxRichTextAttr style;
        pane->GetStyle(at, style);
        return style;
    }

    wxFrame* m_pFrame = nullptr;
};

// A file of sections, each with one topic 0 naming its language.
std::string Sections(const std::vector<uint16_t>& languages)
{
    std::string text;
    for (uint16_t language : languages)
        text += "{\\rtf1\\ansi S" + Hex(language) + "}\n##RTFHeader\n##HelpLanguageID=" + Hex(language) +
                "\nSection " + Hex(language) + "##HelpTopicID=0\n##EndOfLanguageSection\n";
    return text;
}
}  // namespace

TEST_F(HelpPaneTest, ChoosesTheSectionOfTheNearestLanguage)
{
    struct SCase
    {
        std::vector<uint16_t> sections;
        uint16_t wanted;
        int chosen;  // -1: none
        int rank;
    };
    const SCase cases[] = {
        {{0x0407, 0x0409, 0x0C07}, 0x0C07, 0x0C07, 0},
        {{0x0409, 0x0407, 0x0C07}, 0x0807, 0x0407, 2},
        {{0x0409, 0x0407}, 0x0411, 0x0409, 5},
        {{0x0C07, 0x1007, 0x0007}, 0x0807, 0x0007, 1},
        {{0x0C07, 0x1007}, 0x0807, 0x0C07, 4},  // equal ranks: the first
        {{0x0407, 0x040C}, 0x0411, -1, -1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(Hex(c.wanted));
        Language(c.wanted);
        CQelHelp* pane = Pane(Write(Sections(c.sections)));
        if (c.chosen < 0)
        {
            EXPECT_EQ("", pane->m_sRtfHeader);
            EXPECT_TRUE(pane->m_mapTopics.empty());
            EXPECT_EQ("", Show(pane, {5}));
            continue;
        }
        const std::string name = Hex(static_cast<uint16_t>(c.chosen));
        EXPECT_EQ("{\\rtf1\\ansi S" + name + "}\n", pane->m_sRtfHeader);
        EXPECT_EQ((std::map<int32_t, std::string>{{0, "Section " + name}}), pane->m_mapTopics);
        EXPECT_EQ(c.rank, CQelHelp::RankLanguageSection(static_cast<uint16_t>(c.chosen), c.wanted));
    }
}

TEST_F(HelpPaneTest, TopicsEndAtTheirMarkerAndTheFirstOfANumberStays)
{
    CQelHelp* pane = Pane(Write(Fixture("Topics.txt")));
    EXPECT_EQ("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Sans;}}\n"
              "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue0;\\red0\\green0\\blue255;"
              "\\red16\\green32\\blue48;}\n",
              pane->m_sRtfHeader);
    const std::map<int32_t, std::string> topics = {
        {0, "No help for this control."},
        {12, "Twelve"},
        {40, "Forty"},
        {41, "\\b Bold\\b0  and more\n"},
    };
    EXPECT_EQ(topics, pane->m_mapTopics);
    // Five colours, the first empty one the window-text colour.
    ASSERT_EQ(5u, pane->m_aColourTable.size());
    EXPECT_EQ(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT), pane->m_aColourTable[0]);
    EXPECT_EQ(wxColour(16, 32, 48), pane->m_aColourTable[4]);

    Language(0x0407);
    EXPECT_EQ("Zw\xF6lf", Pane(Write(Fixture("Topics.txt")))->m_mapTopics[12]);
}

TEST_F(HelpPaneTest, ShowsTheRegisteredTopicsOncePerRequest)
{
    CQelHelp* pane = Pane(Write(Fixture("Topics.txt")));
    CQelCtrl control;
    control.m_dwHelpTopic = 40;
    struct SCase
    {
        uint32_t displayIds;
        std::vector<uint32_t> ids;
        const char* shown;
    };
    const SCase cases[] = {
        {1, {12, 40}, "Twelve(12)Forty(40)"},
        {1, {12, 0, 12, 40, 12}, "Twelve(12)Forty(40)"},
        {0, {12, 40}, "TwelveForty"},
        {1, {99, 12}, "No help for this control.Twelve(12)"},  // a missing topic: topic 0, no number
        {0, {}, ""},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.shown);
        pane->m_bDisplayHelpID = c.displayIds;
        for (int request = 0; request < 2; ++request)
        {
            for (uint32_t id : c.ids)
                pane->AddHelpID(id);
            pane->ShowHelpIDs();
            EXPECT_TRUE(pane->m_lstHelpIDs.empty());
            EXPECT_EQ(wxString::FromUTF8(c.shown), pane->GetValue());
        }
    }
    // By control: none is ignored, the control's topic is registered.
    pane->m_bDisplayHelpID = 0;
    pane->AddHelpID(static_cast<CQelCtrl*>(nullptr));
    pane->AddHelpID(&control);
    EXPECT_EQ(std::vector<uint32_t>{40}, pane->m_lstHelpIDs);
    pane->ShowHelpIDs();
    EXPECT_EQ("Forty", CQelHelp::s_mCurrentHelpStrings[pane->m_dwInstance]);
    // A topic that is only a style carries its style into the next one.
    pane->m_mapTopics[50] = "\\b ";
    EXPECT_EQ("Forty", Show(pane, {50, 40}));
    EXPECT_EQ(wxFONTWEIGHT_BOLD, StyleOf(pane, 'F').GetFontWeight());
}

TEST_F(HelpPaneTest, PanesAreNumberedAndKeepTheirShownText)
{
    const std::string path = Write(Fixture("Topics.txt"));
    CQelHelp* first = Pane(path);
    CQelHelp* second = Pane(path);
    EXPECT_EQ(first->m_dwInstance + 1, second->m_dwInstance);
    Show(first, {12});
    Show(second, {40});
    EXPECT_EQ("Twelve", CQelHelp::s_mCurrentHelpStrings[first->m_dwInstance]);
    EXPECT_EQ("Forty", CQelHelp::s_mCurrentHelpStrings[second->m_dwInstance]);
    const uint32_t number = second->m_dwInstance;
    second->Destroy();
    PumpGuiEvents();
    EXPECT_EQ("Forty", CQelHelp::s_mCurrentHelpStrings[number]);
}

TEST_F(HelpPaneTest, RendersTheRtfSubset)
{
    CQelHelp* pane = Pane(Write(Fixture("Styles.txt")));
    ASSERT_NE(nullptr, pane->m_pEncoding.get());

    // Code-page bytes, escaped or not, and the trade mark in superscript.
    EXPECT_EQ(wxString::FromUTF8("café Grüße RavlinTM x"), Show(pane, {1}));
    EXPECT_TRUE(StyleOf(pane, 'T').HasTextEffects());
    EXPECT_EQ(wxTEXT_ATTR_EFFECT_SUPERSCRIPT, StyleOf(pane, 'T').GetTextEffects() & wxTEXT_ATTR_EFFECT_SUPERSCRIPT);
    EXPECT_EQ(0, StyleOf(pane, 'x').GetTextEffects() & wxTEXT_ATTR_EFFECT_SUPERSCRIPT);
    EXPECT_EQ(10, StyleOf(pane, 'x').GetFontSize());

    // Bold and underline switched by their words and parameters.
    EXPECT_EQ("BnBInUnUn", Show(pane, {2}));
    std::string bold, italic, underlined;
    for (long at = 0; at < 9; ++at)
    {
        wxRichTextAttr style;
        pane->GetStyle(at, style);
        bold += style.GetFontWeight() == wxFONTWEIGHT_BOLD ? '1' : '0';
        italic += style.GetFontStyle() == wxFONTSTYLE_ITALIC ? '1' : '0';
        underlined += style.GetFontUnderlined() ? '1' : '0';
    }
    EXPECT_EQ("101111111", bold);  // b1 stays on to the end
    EXPECT_EQ("000100000", italic);
    EXPECT_EQ("000001010", underlined);

    // Colours from the table; index 0 (the empty entry), beyond the table or negative: window text.
    EXPECT_EQ("RWWCW", Show(pane, {3}));
    const wxColour windowText = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    EXPECT_EQ(wxColour(255, 0, 0), StyleOf(pane, 'R').GetTextColour());
    EXPECT_EQ(windowText, StyleOf(pane, 'W').GetTextColour());
    EXPECT_EQ(windowText, StyleOf(pane, 'W', 2).GetTextColour());
    EXPECT_EQ(wxColour(16, 32, 48), StyleOf(pane, 'C').GetTextColour());
    EXPECT_EQ(windowText, StyleOf(pane, 'W', 4).GetTextColour());

    // One space after a word is its delimiter, a second one shows; an escaped brace shows; tabs and
    // quotes by name.
    EXPECT_EQ(" two{x}\ty\"q\"'s'", Show(pane, {4}));
}

TEST_F(HelpPaneTest, AsianTextKeepsItsSpacesTogetherAndBreaksAfterWideCharacters)
{
    Language(0x0411);
    CQelHelp* pane = Pane(Write(Fixture("Asian.txt"), "CP932"));
    struct SCase
    {
        uint32_t topic;
        const wchar_t* shown;
    };
    const SCase cases[] = {
        {1, L"ab\u00A0cd ef"},        // the line's last no-break space becomes a space again
        {2, L"ab\u3042\u3044 cd"},    // a space after the last wide character
        {3, L"\u3042\u3044\u3046"},   // ends in wide characters: left alone
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.topic);
        EXPECT_EQ(wxString(c.shown), Show(pane, {c.topic}));
    }
    EXPECT_EQ(1, CQelHelp::IsAsianLanguage(0x0411));
    EXPECT_EQ(0, CQelHelp::IsAsianLanguage(0x0409));
}

TEST_F(HelpPaneTest, BadFilesGiveAnEmptyOrPartialPane)
{
    // No file: an empty pane.
    CQelHelp* missing = Pane(Root() + "/none.txt");
    EXPECT_TRUE(missing->m_mapTopics.empty());
    EXPECT_EQ("", Show(missing, {12}));

    // A code page without a converter: bytes one to one.
    const std::string unknown = "{\\rtf1\\ansi\\ansicpg1200\n##RTFHeader\n##HelpLanguageID=1033\n"
                                "caf\\'e9##HelpTopicID=1\n##EndOfLanguageSection\n";
    CQelHelp* oneToOne = Pane(Write(unknown));
    EXPECT_EQ(nullptr, oneToOne->m_pEncoding.get());
    EXPECT_EQ(wxString::FromUTF8("café"), Show(oneToOne, {1}));

    // A truncated escape at the end of a topic reads nothing past it; an escape without digits
    // gives no byte.
    CQelHelp* pane = Pane(Write(Fixture("Styles.txt")));
    const std::pair<const char*, const char*> truncated[] = {
        {"end\\'", "end"}, {"end\\'9", "end\t"}, {"a\\'zzb", "ab"}, {"a\\'9zb", "a\tb"}, {"\\", ""},
    };
    for (const auto& t : truncated)
    {
        SCOPED_TRACE(t.first);
        pane->m_mapTopics[7] = t.first;
        EXPECT_EQ(t.second, Show(pane, {7}));
    }

    // A line longer than a piece: its markers are still found in the piece that holds them.
    const std::string longText(10000, 'x');
    CQelHelp* longLines = Pane(Write("{\\rtf1\\ansi\n##RTFHeader\n##HelpLanguageID=1033\n" + longText +
                                     "##HelpTopicID=1\nshort##HelpTopicID=2\n##EndOfLanguageSection\n"));
    EXPECT_TRUE(longText == longLines->m_mapTopics[1]) << longLines->m_mapTopics[1].size();
    EXPECT_EQ("short", longLines->m_mapTopics[2]);

    // Bytes that are no text of the code page: that piece is left out, the rest shows.
    CQelHelp* badBytes = Pane(Write("{\\rtf1\\ansi\\ansicpg932\n##RTFHeader\n##HelpLanguageID=1033\n"
                                    "ok\\b \\'82 bad\\b0  fine##HelpTopicID=1\n##EndOfLanguageSection\n",
                                    "CP932"));
    EXPECT_EQ("ok fine", Show(badBytes, {1}));
}
