// The one conversion between wide text and the system's bytes: UTF-8 both ways, every byte string
// back unchanged through the kept-byte form, and refusals where a name would change.
#include "SystemText.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

TEST(SystemTextTest, CharactersAndTheirBytes)
{
    const struct
    {
        const char* what;
        std::string bytes;
        std::wstring wide;
    } cases[] = {
        {"ASCII with a quote and a blank", "/usr/bin/it's me", L"/usr/bin/it's me"},
        {"two bytes", "\xC3\xA9-app", L"\u00E9-app"},
        {"three bytes", "\xE6\x97\xA5\xE6\x9C\xAC", L"\u65E5\u672C"},
        // Their low bytes are '"' and '`': no trace of either in the bytes.
        {"low bytes that are shell characters", "\xC4\xA2\xC5\xA0", L"\u0122\u0160"},
        {"four bytes", "\xF0\x9F\x98\x80", L"\U0001F600"},
        {"the highest character", "\xF4\x8F\xBF\xBF", L"\U0010FFFF"},
        {"an embedded character 0 from a byte count", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.wide, SystemToWide(c.bytes));
        std::string back;
        const bool converted = WideToSystem(c.wide, back);
        // A character 0 has no place in a name: refused rather than cut.
        EXPECT_EQ(c.wide.find(L'\0') == std::wstring::npos, converted);
        if (converted)
        {
            EXPECT_EQ(c.bytes, back);
        }
    }
    EXPECT_EQ(L"", SystemToWide(static_cast<const char*>(nullptr)));
    EXPECT_EQ(L"\u00E9", SystemToWide("\xC3\xA9"));
}

TEST(SystemTextTest, BytesThatAreNoCharacterAreKeptAndComeBackUnchanged)
{
    const struct
    {
        const char* what;
        std::string bytes;
        std::wstring wide;
    } cases[] = {
        // A Latin-1 name: never a negative character, never the Latin-1 letter.
        {"a lone byte", "caf\xE9", L"caf\xDCE9"},
        {"an overlong slash", "\xC0\xAF", L"\xDCC0\xDCAF"},
        {"an encoded surrogate", "\xED\xA0\x80", L"\xDCED\xDCA0\xDC80"},
        {"a character cut short", "\xE6\x97", L"\xDCE6\xDC97"},
        {"beyond the last character", "\xF4\x90\x80\x80", L"\xDCF4\xDC90\xDC80\xDC80"},
        {"a continuation byte alone, then a character", "\x80\xC3\xA9", L"\xDC80\u00E9"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.wide, SystemToWide(c.bytes));
        std::string back;
        ASSERT_TRUE(WideToSystem(SystemToWide(c.bytes), back));
        EXPECT_EQ(c.bytes, back);
    }
    // Any byte string at all, as a file name or /proc entry may hold.
    std::mt19937 random(153);
    for (int round = 0; round < 2000; ++round)
    {
        std::string bytes(random() % 12, '\0');
        for (char& byte : bytes)
            byte = static_cast<char>(1 + random() % 255);
        std::string back;
        ASSERT_TRUE(WideToSystem(SystemToWide(bytes), back));
        ASSERT_EQ(bytes, back);
    }
}

TEST(SystemTextTest, TextWithoutSystemBytesIsRefused)
{
    const struct
    {
        const char* what;
        std::wstring wide;
    } cases[] = {
        {"a character 0", std::wstring(L"/bin/sh\0 -c x", 13)},
        {"a surrogate", L"a\xD800"},
        {"the kept form of a byte that is always a character", L"\xDC41"},
        {"beyond the last character", std::wstring(1, static_cast<wchar_t>(0x110000))},
        {"a sign-extended byte", std::wstring(1, static_cast<wchar_t>(-23))},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string out = "left over";
        EXPECT_FALSE(WideToSystem(c.wide, out));
        EXPECT_EQ("", out);
    }
    std::string out;
    EXPECT_FALSE(WideToSystem(static_cast<const wchar_t*>(nullptr), out));
    EXPECT_TRUE(WideToSystem(L"", out));
    EXPECT_EQ("", out);
}
