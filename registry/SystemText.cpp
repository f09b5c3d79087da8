#include "SystemText.h"

#include <cstdint>
#include <cwchar>

namespace
{
constexpr uint32_t kKeptByteBase = 0xDC00;

// The length of the UTF-8 character at text (at most left bytes) and its value; 0 when the bytes
// there are no valid, shortest form of a character other than a surrogate.
size_t DecodeOne(const unsigned char* text, size_t left, uint32_t& value)
{
    const unsigned char lead = text[0];
    if (lead < 0x80)
    {
        value = lead;
        return 1;
    }
    size_t length = 0;
    uint32_t lowest = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
        value = lead & 0x1Fu;
        lowest = 0x80;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        value = lead & 0x0Fu;
        lowest = 0x800;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        value = lead & 0x07u;
        lowest = 0x10000;
    }
    else
    {
        return 0;
    }
    if (left < length)
        return 0;
    for (size_t i = 1; i < length; ++i)
    {
        if ((text[i] & 0xC0u) != 0x80u)
            return 0;
        value = (value << 6) | (text[i] & 0x3Fu);
    }
    if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return length;
}
}  // namespace

std::wstring SystemToWide(const char* bytes, size_t length)
{
    std::wstring wide;
    if (!bytes)
        return wide;
    wide.reserve(length);
    const unsigned char* text = reinterpret_cast<const unsigned char*>(bytes);
    size_t at = 0;
    while (at < length)
    {
        uint32_t value = 0;
        const size_t taken = DecodeOne(text + at, length - at, value);
        if (taken == 0)
        {
            wide.push_back(static_cast<wchar_t>(kKeptByteBase + text[at]));
            ++at;
            continue;
        }
        wide.push_back(static_cast<wchar_t>(value));
        at += taken;
    }
    return wide;
}

std::wstring SystemToWide(const std::string& bytes)
{
    return SystemToWide(bytes.data(), bytes.size());
}

std::wstring SystemToWide(const char* text)
{
    return text ? SystemToWide(text, std::char_traits<char>::length(text)) : std::wstring();
}

bool WideToSystem(const wchar_t* text, size_t length, std::string& out)
{
    out.clear();
    if (!text)
        return false;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i)
    {
        const uint32_t value = static_cast<uint32_t>(text[i]);
        if (value == 0 || value > 0x10FFFF)
        {
            out.clear();
            return false;
        }
        if (value >= 0xD800 && value <= 0xDFFF)
        {
            // Only the form of a kept byte (one that was no part of a character) goes back.
            if (value < kKeptByteBase + 0x80 || value > kKeptByteBase + 0xFF)
            {
                out.clear();
                return false;
            }
            out.push_back(static_cast<char>(value - kKeptByteBase));
        }
        else if (value < 0x80)
        {
            out.push_back(static_cast<char>(value));
        }
        else if (value < 0x800)
        {
            out.push_back(static_cast<char>(0xC0 | (value >> 6)));
            out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
        }
        else if (value < 0x10000)
        {
            out.push_back(static_cast<char>(0xE0 | (value >> 12)));
            out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
        }
        else
        {
            out.push_back(static_cast<char>(0xF0 | (value >> 18)));
            out.push_back(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
        }
    }
    return true;
}

bool WideToSystem(const std::wstring& text, std::string& out)
{
    return WideToSystem(text.data(), text.size(), out);
}

bool WideToSystem(const wchar_t* text, std::string& out)
{
    if (!text)
    {
        out.clear();
        return false;
    }
    return WideToSystem(text, std::wcslen(text), out);
}
