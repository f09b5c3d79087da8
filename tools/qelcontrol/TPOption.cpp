#include "TPOption.h"

#include "TouchpadAPI.h"

#include "StringUtil.h"

#include <cerrno>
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
}

void CTPArgList::SetArgs(const std::vector<std::string>& words)
{
    m_Words = words;
    m_Cursor = 0;
    m_lRemaining = static_cast<int32_t>(m_Words.size());
}

std::string CTPArgList::Current() const { return HasMore() ? m_Words[m_Cursor] : std::string(); }

void CTPArgList::Next()
{
    if (m_Cursor < m_Words.size())
        ++m_Cursor;
    --m_lRemaining;
}

int ParseNumber(const std::string& word, int* value)
{
    const char* text = word.c_str();
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(text, &end, 0);
    if (end == text)
        return 2;
    *value = static_cast<int>(static_cast<uint32_t>(static_cast<unsigned long>(number)));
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

bool CTPOption::GetValue(int property, int* value)
{
    return CTouchpadAPI::Instance()->GetProperty(property, value);
}

int CTPOption::SetValue(int property, int value)
{
    if (HasRange() && (value < m_lMinimum || value > m_lMaximum))
        return 3;
    return CTouchpadAPI::Instance()->SetProperty(property, value) ? 0 : 1;
}

int CTPOption::SetValueText(int property, const std::string& word)
{
    int value = 0;
    if (ParseNumber(word, &value) != 0)
        return 2;
    return SetValue(property, value);
}

bool CTPOption::ChangeBits(int property, uint32_t mask, bool set)
{
    int value = 0;
    if (!GetValue(property, &value))
        return false;
    const uint32_t bits = set ? (static_cast<uint32_t>(value) | mask) : (static_cast<uint32_t>(value) & ~mask);
    return CTouchpadAPI::Instance()->SetProperty(property, static_cast<int>(bits));
}

uint32_t CTPOption::TestBits(int property, uint32_t mask)
{
    int value = 0;
    GetValue(property, &value);
    return static_cast<uint32_t>(value) & mask;
}

int CTPOption::Execute()
{
    CTPArgList* args = CTPArgList::Instance();
    switch (m_eKind)
    {
    case OptSetBits:
    case OptClearBits:
        return ChangeBits(m_lProperty, m_ulValue, m_eKind == OptSetBits) ? 0 : 1;
    case OptStatus:
        std::fputs(TestBits(m_lProperty, m_ulValue) ? "enabled\n" : "disabled\n", stdout);
        return 0;
    case OptValue:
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
        return SetValue(m_lProperty, static_cast<int>(m_ulValue));
    case OptCallback:
        return m_pfnCallback ? m_pfnCallback(this) : 0;
    case OptNone:
    case OptHelp:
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
    if (!args->HasMore())
        return 5;
    const std::string word = args->Current();
    if (ConvertToUpper(word) == "HELP")
    {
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
    return 5;
}
