// The option tree of qelcontrol: every top-level feature is a CTPFeature holding options and nested
// features; a leaf option reads or changes one device property, or calls a function of its own. The
// words of one command live in the CTPArgList singleton, whose cursor each level moves on. A command
// that fails says why through CTPFailure, which the entry point prints as one line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum ETPOptionKind
{
    OptNone,
    OptSetBits,
    OptClearBits,
    OptStatus,
    OptValue,
    OptFixedValue,
    OptHelp,
    OptCallback
};

class CTPArgList
{
public:
    static CTPArgList* s_pInstance;
    static CTPArgList* Instance();
    static void Release();

    // Appends count words (none for a count of 0 or less); the cursor goes back to the first word
    // and the features entered are forgotten.
    void Append(int count, const char* const* words);
    // Replaces the words; the cursor goes to the first word and the features entered are forgotten.
    void SetArgs(const std::vector<std::string>& words);
    // The word under the cursor; empty past the end.
    std::string Current() const;
    // The word offset places after the cursor, without moving it; empty past the end.
    std::string Ahead(int offset) const;
    bool HasMore() const { return m_Cursor < m_Words.size(); }
    void Next();
    int Remaining() const { return m_lRemaining; }

    // The features the command went through so far ("scroll vert"): messages name them, and the
    // help to read is theirs.
    void EnterFeature(const std::string& name);
    const std::string& FeaturePath() const { return m_sFeaturePath; }

private:
    CTPArgList() = default;
    std::vector<std::string> m_Words;
    size_t m_Cursor = 0;
    int32_t m_lRemaining = 0;
    std::string m_sFeaturePath;
};

// Why the running command failed, as one line for standard error: what was wrong and the help that
// tells the words to use. The entry point prints it for a command whose status is not 0 and clears
// it before the next command; a later reason replaces an earlier one.
class CTPFailure
{
public:
    // A word of the command is wrong: the hint is the help of the feature being read
    // ("qelcontrol scroll vert help"), or the tool's own before any feature. Returns status.
    static int Usage(int status, const std::string& why);
    // The device, the driver or the daemon could not do it: status 1, and the tool's help (which
    // tells how devices are chosen) as the hint.
    static int Device(const std::string& why);
    // The same with the hint named: "qelcontrol <hint> help", or the tool's help for an empty hint.
    static int Record(int status, const std::string& why, const std::string& helpOf);
    static void Clear();
    static bool IsSet() { return !s_sText.empty(); }
    // "why; see "qelcontrol ... help"", empty when nothing failed.
    static const std::string& Text() { return s_sText; }

private:
    static std::string s_sText;
};

// The word between double quotes, with control characters written as \xNN so that a message stays
// on its line.
std::string QuoteWord(const std::string& word);

// The number that word is (base 0: decimal, "0x" hexadecimal, leading "0" octal; leading blanks and
// a sign accepted): 0 with the number in *value, or 2 with *value untouched when the word is not a
// number, has anything after the number ("5x", "30.9") or does not fit in 32 bits (from -2147483648
// to 4294967295; numbers above 2147483647 keep their bits, as property masks need).
int ParseNumber(const std::string& word, int* value);

class CTPOption
{
public:
    typedef int (*Callback)(CTPOption* option);

    CTPOption(const std::string& name, const std::string& help, ETPOptionKind kind, int property = 0,
              uint32_t value = 0, int minimum = 0, int maximum = -1, Callback callback = nullptr);
    virtual ~CTPOption() = default;
    CTPOption(const CTPOption&) = delete;
    CTPOption& operator=(const CTPOption&) = delete;

    virtual std::string GetName() const { return m_sName; }
    // The option's help line: the name in a field of 20, the help wrapped at 60 characters, the range.
    virtual std::string GetHelp() const;
    // Acts by kind; the exit status (0 to 5) of the command. A word left after what the option takes
    // gives 4 before anything is read or written.
    virtual int Execute();

    // Reads a property of the selected device; true on success (a failure is recorded).
    bool GetValue(int property, int* value);
    // Range check, then the write: 0 written, 1 the write failed, 3 outside the range.
    int SetValue(int property, int value);
    // The write alone, for a value the option's range does not describe: 0 or 1.
    int WriteValue(int property, int value);
    // ParseNumber, then SetValue: 2 when the word is not a number.
    int SetValueText(int property, const std::string& word);
    // The checks of SetValueText without the write: 0, 2 or 3, with *value the number.
    int CheckValueText(const std::string& word, int* value);
    // Read, set or clear the mask, write back (also when nothing changed); true when both worked.
    // *old gets the value read, for a caller that must put it back.
    bool ChangeBits(int property, uint32_t mask, bool set, int* old = nullptr);
    // The property AND the mask; 0 when the read fails.
    uint32_t TestBits(int property, uint32_t mask);
    // 4 with the first word too many when more than allowed words remain, else 0.
    int RefuseExtraWords(int allowed, const std::string& takes);

    // The option as the command names it: the features entered and its own name ("scroll vert speed").
    std::string Path() const;

    bool HasRange() const { return !(m_lMinimum == 0 && m_lMaximum == -1); }
    int Minimum() const { return m_lMinimum; }
    int Maximum() const { return m_lMaximum; }
    ETPOptionKind GetKind() const { return m_eKind; }
    int GetProperty() const { return m_lProperty; }
    uint32_t GetMaskOrValue() const { return m_ulValue; }

    // Help texts wrap to pieces of at most this many characters.
    static const size_t kHelpWidth = 60;
    static const size_t kNameField = 20;

protected:
    std::string m_sName;
    std::string m_sHelp;
    ETPOptionKind m_eKind;
    int m_lProperty;
    int m_lMinimum;
    int m_lMaximum;
    Callback m_pfnCallback;
    uint32_t m_ulValue;
};

class CTPFeature : public CTPOption
{
public:
    // A feature without options.
    CTPFeature(const std::string& name, const std::string& help);
    // A flag feature with the options help, enable, disable and status on the property's mask bits.
    CTPFeature(const std::string& name, const std::string& displayName, const std::string& help, int property,
               uint32_t mask);
    ~CTPFeature() override;

    int Execute() override;
    // The help lines of every option, in order; a nested feature gives its own single line.
    std::string ListOptions() const;
    // Takes ownership; null is not added.
    void AddOption(CTPOption* option);
    const std::vector<CTPOption*>& Options() const { return m_Options; }

protected:
    std::vector<CTPOption*> m_Options;
};
