#include "TPOption.h"

#include "TouchpadAPI.h"

#include "StringUtil.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

CTPArgList* CTPArgList::s_pInstance = nullptr;

CTPArgList* CTPArgList::Instance()
{
    if (!s_pInstance)
        s_pInstance = new CTPArgList;
    return s_pInstance;
}

void CTPArgList::Release()
{
    delete s_pInstance;
    s_pInstance = nullptr;
}

void CTPArgList::Append(int count, const char* const* words)
{
    for (int i = 0; i < count; ++i)
        m_Words.push_back(words[i] ? words[i] : "");
    m_Cursor = 0;
    m_lRemaining = static_cast<int32_t>(m_Words.size());
    m_sFeaturePath.clear();
}

void CTPArgList::SetArgs(const std::vector<std::string>& words)
{
    m_Words = words;
    m_Cursor = 0;
    m_lRemaining = static_cast<int32_t>(m_Words.size());
    m_sFeaturePath.clear();
}

std::string CTPArgList::Current() const { return HasMore() ? m_Words[m_Cursor] : std::string(); }

std::string CTPArgList::Ahead(int offset) const
{
    const size_t position = m_Cursor + static_cast<size_t>(offset < 0 ? 0 : offset);
    return position < m_Words.size() ? m_Words[position] : std::string();
}

void CTPArgList::Next()
{
    if (m_Cursor < m_Words.size())
        ++m_Cursor;
    --m_lRemaining;
}

void CTPArgList::EnterFeature(const std::string& name)
{
    if (!m_sFeaturePath.empty())
        m_sFeaturePath += ' ';
    m_sFeaturePath += name;
}

std::string CTPFailure::s_sText;

int CTPFailure::Record(int status, const std::string& why, const std::string& helpOf)
{
    s_sText = why + "; see \"qelcontrol " + (helpOf.empty() ? std::string() : helpOf + " ") + "help\"";
    return status;
}

int CTPFailure::Usage(int status, const std::string& why)
{
    return Record(status, why, CTPArgList::Instance()->FeaturePath());
}

int CTPFailure::Device(const std::string& why) { return Record(1, why, std::string()); }

void CTPFailure::Clear() { s_sText.clear(); }

std::string QuoteWord(const std::string& word)
{
    std::string quoted = "\"";
    for (unsigned char c : word)
    {
        if (c < 0x20 || c == 0x7F)
        {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            quoted += escaped;
        }
        else
        {
            quoted += static_cast<char>(c);
        }
    }
    return quoted + "\"";
}

int ParseNumber(const std::string& word, int* value)
{
    const char* text = word.c_str();
    char* end = nullptr;
    errno = 0;
    // Wider than the 32 bits kept, so that a number too large for them is seen rather than cut.
    const long long number = std::strtoll(text, &end, 0);
    if (end == text || *end != '\0' || errno == ERANGE)
        return 2;
    if (number < INT32_MIN || number > static_cast<long long>(UINT32_MAX))
        return 2;
    *value = static_cast<int>(static_cast<uint32_t>(static_cast<unsigned long long>(number)));
    return 0;
}

CTPOption::CTPOption(const std::string& name, const std::string& help, ETPOptionKind kind, int property,
                     uint32_t value, int minimum, int maximum, Callback callback)
    : m_sName(name), m_sHelp(help), m_eKind(kind), m_lProperty(property), m_lMinimum(minimum), m_lMaximum(maximum),
      m_pfnCallback(callback), m_ulValue(value)
{
}

std::string CTPOption::GetHelp() const
{
    std::string line = m_sName;
    if (line.size() < kNameField)
        line.append(kNameField - line.size(), ' ');
    std::string rest = m_sHelp;
    while (rest.size() > kHelpWidth)
    {
        // The last blank within the first 61 characters. A piece without one (a blank at 0 is the one
        // the previous line broke at) is cut hard at 60, so that every turn moves on.
        const size_t blank = rest.rfind(' ', kHelpWidth);
        const bool hardBreak = blank == std::string::npos || blank == 0;
        const size_t cut = hardBreak ? kHelpWidth : blank;
        line += rest.substr(0, cut);
        line += '\n';
        // The continuation starts after 20 blanks: 19 here and the blank it begins with.
        line.append(kNameField - 1, ' ');
        if (hardBreak)
            line += ' ';
        rest = rest.substr(cut);
    }
    line += rest;
    if (HasRange())
        line += ": Range (" + std::to_string(m_lMinimum) + ", " + std::to_string(m_lMaximum) + ")";
    line += '\n';
    return line;
}

std::string CTPOption::Path() const
{
    const std::string& features = CTPArgList::Instance()->FeaturePath();
    return features.empty() ? m_sName : features + " " + m_sName;
}

bool CTPOption::GetValue(int property, int* value)
{
    CTouchpadAPI* api = CTouchpadAPI::Instance();
    if (api->GetProperty(property, value))
        return true;
    CTPFailure::Device(Path() + ": cannot read it: " + api->LastFailure());
    return false;
}

int CTPOption::CheckValueText(const std::string& word, int* value)
{
    if (ParseNumber(word, value) != 0)
        return CTPFailure::Usage(2, Path() + ": " + QuoteWord(word) + " is not a whole number" +
                                        (HasRange() ? " from " + std::to_string(m_lMinimum) + " to " +
                                                          std::to_string(m_lMaximum)
                                                    : std::string()));
    if (HasRange() && (*value < m_lMinimum || *value > m_lMaximum))
        return CTPFailure::Usage(3, Path() + ": " + std::to_string(*value) + " is outside the range " +
                                        std::to_string(m_lMinimum) + " to " + std::to_string(m_lMaximum));
    return 0;
}

int CTPOption::SetValue(int property, int value)
{
    if (HasRange() && (value < m_lMinimum || value > m_lMaximum))
        return CTPFailure::Usage(3, Path() + ": " + std::to_string(value) + " is outside the range " +
                                        std::to_string(m_lMinimum) + " to " + std::to_string(m_lMaximum));
    return WriteValue(property, value);
}

int CTPOption::WriteValue(int property, int value)
{
    CTouchpadAPI* api = CTouchpadAPI::Instance();
    if (api->SetProperty(property, value))
        return 0;
    return CTPFailure::Device(Path() + ": cannot change it: " + api->LastFailure());
}

int CTPOption::SetValueText(int property, const std::string& word)
{
    int value = 0;
    const int status = CheckValueText(word, &value);
    return status != 0 ? status : SetValue(property, value);
}

bool CTPOption::ChangeBits(int property, uint32_t mask, bool set, int* old)
{
    int value = 0;
    if (!GetValue(property, &value))
        return false;
    if (old)
        *old = value;
    const uint32_t bits = set ? (static_cast<uint32_t>(value) | mask) : (static_cast<uint32_t>(value) & ~mask);
    CTouchpadAPI* api = CTouchpadAPI::Instance();
    if (api->SetProperty(property, static_cast<int>(bits)))
        return true;
    CTPFailure::Device(Path() + ": cannot change it: " + api->LastFailure());
    return false;
}

uint32_t CTPOption::TestBits(int property, uint32_t mask)
{
    int value = 0;
    GetValue(property, &value);
    return static_cast<uint32_t>(value) & mask;
}

int CTPOption::RefuseExtraWords(int allowed, const std::string& takes)
{
    CTPArgList* args = CTPArgList::Instance();
    if (args->Remaining() <= allowed)
        return 0;
    // Named by the first word past what the option takes; nothing has been read or written yet.
    return CTPFailure::Usage(4, Path() + ": " + QuoteWord(args->Ahead(allowed)) + " is a word too many (" + takes +
                                    ")");
}

int CTPOption::Execute()
{
    CTPArgList* args = CTPArgList::Instance();
    switch (m_eKind)
    {
    case OptSetBits:
    case OptClearBits:
        if (RefuseExtraWords(0, "it takes none"))
            return 4;
        return ChangeBits(m_lProperty, m_ulValue, m_eKind == OptSetBits) ? 0 : 1;
    case OptStatus:
    {
        if (RefuseExtraWords(0, "it takes none"))
            return 4;
        // A status the device did not give is not shown: a failed read is a failure.
        int value = 0;
        if (!GetValue(m_lProperty, &value))
            return 1;
        std::fputs((static_cast<uint32_t>(value) & m_ulValue) ? "enabled\n" : "disabled\n", stdout);
        return 0;
    }
    case OptValue:
        if (RefuseExtraWords(1, "it takes one value or none"))
            return 4;
        if (args->HasMore())
            return SetValueText(m_lProperty, args->Current());
        {
            int value = 0;
            if (!GetValue(m_lProperty, &value))
                return 1;
            std::printf("%d\n", value);
        }
        return 0;
    case OptFixedValue:
        if (RefuseExtraWords(0, "it takes none"))
            return 4;
        return SetValue(m_lProperty, static_cast<int>(m_ulValue));
    case OptCallback:
        return m_pfnCallback ? m_pfnCallback(this) : 0;
    case OptHelp:
        if (RefuseExtraWords(0, "it takes none"))
            return 4;
        return 0;
    case OptNone:
    default:
        return 0;
    }
}

CTPFeature::CTPFeature(const std::string& name, const std::string& help) : CTPOption(name, help, OptNone) {}

CTPFeature::CTPFeature(const std::string& name, const std::string& displayName, const std::string& help,
                       int property, uint32_t mask)
    : CTPOption(name, help, OptNone)
{
    AddOption(new CTPOption("help", "Print Option Help", OptHelp));
    AddOption(new CTPOption("enable", "Enable " + displayName, OptSetBits, property, mask));
    AddOption(new CTPOption("disable", "Disable " + displayName, OptClearBits, property, mask));
    AddOption(new CTPOption("status", "Get Status of " + displayName, OptStatus, property, mask));
}

CTPFeature::~CTPFeature()
{
    for (CTPOption* option : m_Options)
        delete option;
}

void CTPFeature::AddOption(CTPOption* option)
{
    if (option)
        m_Options.push_back(option);
}

std::string CTPFeature::ListOptions() const
{
    std::string listing;
    for (const CTPOption* option : m_Options)
        listing += option->GetHelp();
    return listing;
}

int CTPFeature::Execute()
{
    CTPArgList* args = CTPArgList::Instance();
    args->EnterFeature(m_sName);
    const std::string& path = args->FeaturePath();
    if (!args->HasMore())
        return CTPFailure::Usage(5, path + " needs an option");
    const std::string word = args->Current();
    if (ConvertToUpper(word) == "HELP")
    {
        if (args->Remaining() > 1)
        {
            args->Next();
            return CTPFailure::Usage(4, path + " help: " + QuoteWord(args->Current()) + " is a word too many");
        }
        std::fputs(ListOptions().c_str(), stdout);
        return 0;
    }
    for (CTPOption* option : m_Options)
    {
        if (word == option->GetName())
        {
            args->Next();
            return option->Execute();
        }
    }
    // Option names are matched exactly; a name in other case gets its right spelling named.
    for (CTPOption* option : m_Options)
        if (ConvertToUpper(word) == ConvertToUpper(option->GetName()))
            return CTPFailure::Usage(5, QuoteWord(word) + " is not an option of " + path + " (option names are " +
                                            "in lower case: " + QuoteWord(option->GetName()) + ")");
    return CTPFailure::Usage(5, QuoteWord(word) + " is not an option of " + path);
}
