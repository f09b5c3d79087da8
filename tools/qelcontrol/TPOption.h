// The option tree of qelcontrol: every top-level feature is a CTPFeature holding options and nested
// features; a leaf option reads or changes one device property, or calls a function of its own. The
// words of one command live in the CTPArgList singleton, whose cursor each level moves on.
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

    // Appends count words (none for a count of 0 or less); the cursor goes back to the first word.
    void Append(int count, const char* const* words);
    // Replaces the words; the cursor goes to the first word.
    void SetArgs(const std::vector<std::string>& words);
    // The word under the cursor; empty past the end.
    std::string Current() const;
    bool HasMore() const { return m_Cursor < m_Words.size(); }
    void Next();
    int Remaining() const { return m_lRemaining; }

private:
    CTPArgList() = default;
    std::vector<std::string> m_Words;
    size_t m_Cursor = 0;
    int32_t m_lRemaining = 0;
};

// The number at the start of word (base 0: decimal, "0x" hexadecimal, leading "0" octal; blanks and a
// sign accepted, anything after the number ignored): 0 with its low 32 bits in *value, or 2 when no
// digit was read and *value is untouched.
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
    // Acts by kind; the exit status (0 to 5) of the command.
    virtual int Execute();

    // Reads a property of the selected device; true on success.
    bool GetValue(int property, int* value);
    // Range check, then the write: 0 written, 1 the write failed, 3 outside the range.
    int SetValue(int property, int value);
    // ParseNumber, then SetValue: 2 when the word is not a number.
    int SetValueText(int property, const std::string& word);
    // Read, set or clear the mask, write back (also when nothing changed); true when both worked.
    bool ChangeBits(int property, uint32_t mask, bool set);
    // The property AND the mask; 0 when the read fails.
    uint32_t TestBits(int property, uint32_t mask);

    bool HasRange() const { return !(m_lMinimum == 0 && m_lMaximum == -1); }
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
