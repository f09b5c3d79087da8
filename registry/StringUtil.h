// Locale-independent string helpers shared by the registry store and everything built on it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Which part TruncateString keeps.
enum ETruncateString
{
    eTruncateBefore = 0,  // the part before the first separator
    eTruncateAfter = 1,   // the part after it
};

// Upper case for 'a'..'z' only; every other byte (digits, punctuation, 0x80 and above) unchanged.
int toupperchar(int ch);

// Upper-case copy made byte for byte with toupperchar (embedded zero bytes included).
std::string ConvertToUpper(const std::string& text);

// text without the leading and trailing characters that belong to set.
std::string TrimString(const std::string& text, const std::string& set);
std::wstring TrimString(const std::wstring& text, const std::wstring& set);

// The part before (mode 0) or after (mode 1) the first character of text found in separators;
// a copy of text when there is none.
std::string TruncateString(const std::string& text, const std::string& separators, ETruncateString mode);

// 1 when the line ends in a backslash apart from its carriage returns and line feeds, else 0.
int IsLineContinuous(const std::string& line);

// Appends the parts of text between separator characters to pieces: n separators give n + 1 pieces,
// empty ones included; an empty text appends nothing. Any character of separators separates.
void TokenizeString(const std::string& text, std::vector<std::string>& pieces, const std::string& separators);
void TokenizeString(const std::wstring& text, std::vector<std::wstring>& pieces, const std::wstring& separators);

// Narrow form of a wide registry name or path: the low 8 bits of each code unit.
std::string NarrowLow8(const wchar_t* text, size_t maxChars = std::string::npos);
inline std::string NarrowLow8(const std::wstring& text) { return NarrowLow8(text.c_str(), text.size()); }

// Wide form of narrow registry text: each byte taken as an unsigned value (0xE9 gives U+00E9).
std::wstring WidenUnsigned(const std::string& text);
