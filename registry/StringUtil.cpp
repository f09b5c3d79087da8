#include "StringUtil.h"

#include "RegistryHive.h"


int toupperchar(int ch)
{
    if (ch >= 'a' && ch <= 'z')
        return ch - ('a' - 'A');
    return ch;
}

void CRegistryHive::StrUpper(char* text)
{
    if (!text)
        return;
    for (; *text; ++text)
        *text = static_cast<char>(toupperchar(static_cast<unsigned char>(*text)));
}

std::string ConvertToUpper(const std::string& text)
{
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(toupperchar(static_cast<unsigned char>(c)));
    return result;
}

template <typename S>
static S TrimAny(const S& text, const S& set)
{
    const auto first = text.find_first_not_of(set);
    if (first == S::npos)
        return S();
    const auto last = text.find_last_not_of(set);
    return text.substr(first, last - first + 1);
}

std::string TrimString(const std::string& text, const std::string& set) { return TrimAny(text, set); }

std::wstring TrimString(const std::wstring& text, const std::wstring& set) { return TrimAny(text, set); }

std::string TruncateString(const std::string& text, const std::string& separators, ETruncateString mode)
{
    const auto pos = text.find_first_of(separators);
    if (pos == std::string::npos)
        return text;
    if (mode == eTruncateAfter)
        return text.substr(pos + 1);
    return text.substr(0, pos);
}

int IsLineContinuous(const std::string& line)
{
    const auto last = line.find_last_not_of("\r\n");
    return (last != std::string::npos && line[last] == '\\') ? 1 : 0;
}

template <typename S>
static void TokenizeAny(const S& text, std::vector<S>& pieces, const S& separators)
{
    if (text.empty())
        return;
    typename S::size_type start = 0;
    for (;;)
    {
        const auto pos = text.find_first_of(separators, start);
        if (pos == S::npos)
        {
            pieces.push_back(text.substr(start));
            return;
        }
        pieces.push_back(text.substr(start, pos - start));
        start = pos + 1;
    }
}

void TokenizeString(const std::string& text, std::vector<std::string>& pieces, const std::string& separators)
{
    TokenizeAny(text, pieces, separators);
}

void TokenizeString(const std::wstring& text, std::vector<std::wstring>& pieces, const std::wstring& separators)
{
    TokenizeAny(text, pieces, separators);
}

std::string NarrowLow8(const wchar_t* text, size_t maxChars)
{
    std::string result;
    if (!text)
        return result;
    for (size_t i = 0; text[i] != L'\0' && i < maxChars; ++i)
        result.push_back(static_cast<char>(static_cast<uint32_t>(text[i]) & 0xFFu));
    return result;
}

std::wstring WidenUnsigned(const std::string& text)
{
    std::wstring result;
    result.reserve(text.size());
    for (unsigned char c : text)
        result.push_back(static_cast<wchar_t>(c));
    return result;
}
