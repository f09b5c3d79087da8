#include "LinuxEncoding.h"
#include "RegistryHive.h"
#include "StringUtil.h"

#include <gtest/gtest.h>


TEST(CaseTest, OnlyAsciiLettersAreUpperCased)
{
    for (int ch = 0; ch < 256; ++ch)
    {
        const int expected = (ch >= 'a' && ch <= 'z') ? ch - 32 : ch;
        EXPECT_EQ(expected, toupperchar(ch)) << ch;
    }
    const std::string withZero("ab\0c\xe9", 5);
    EXPECT_EQ(std::string("AB\0C\xe9", 5), ConvertToUpper(withZero));
    EXPECT_EQ("SOFTWARE\\QELVARO\\KEY-1.X", ConvertToUpper("Software\\Qelvaro\\key-1.x"));

    char text[] = "Parameters\\foo";
    CRegistryHive::StrUpper(text);
    EXPECT_STREQ("PARAMETERS\\FOO", text);
    CRegistryHive::StrUpper(nullptr);  // must not crash
}

TEST(TrimTest, NarrowAndWide)
{
    EXPECT_EQ("", TrimString(std::string(" \t \t"), " \t"));
    EXPECT_EQ("", TrimString(std::string(""), " \t"));
    EXPECT_EQ("a b", TrimString(std::string("\t a b  "), " \t"));
    EXPECT_EQ("ABE", TrimString(std::string("LLABEL"), "L"));
    EXPECT_EQ(L"x\u00e9 y", TrimString(std::wstring(L"  x\u00e9 y\n"), std::wstring(L" \n")));
    EXPECT_EQ(L"", TrimString(std::wstring(L"LL"), std::wstring(L"L")));
}

TEST(TruncateTest, BeforeAndAfterFirstSeparator)
{
    EXPECT_EQ("key", TruncateString("key=a=b", "=", eTruncateBefore));
    EXPECT_EQ("a=b", TruncateString("key=a=b", "=", eTruncateAfter));
    EXPECT_EQ("plain", TruncateString("plain", "=;", eTruncateBefore));
    EXPECT_EQ("plain", TruncateString("plain", "=;", eTruncateAfter));
    EXPECT_EQ("a", TruncateString("a;b=c", "=;", eTruncateBefore));
}

TEST(ContinuationTest, BackslashBeforeLineEnd)
{
    EXPECT_EQ(1, IsLineContinuous("01,02,\\"));
    EXPECT_EQ(1, IsLineContinuous("01,02,\\\r\n"));
    EXPECT_EQ(1, IsLineContinuous("\\\n\n"));
    EXPECT_EQ(0, IsLineContinuous("a\\b"));
    EXPECT_EQ(0, IsLineContinuous("\\ \n"));
    EXPECT_EQ(0, IsLineContinuous(""));
}

TEST(TokenizeTest, KeepsEmptyPieces)
{
    std::vector<std::string> pieces;
    TokenizeString(",a,,b,", pieces, ",");
    EXPECT_EQ((std::vector<std::string>{"", "a", "", "b", ""}), pieces);

    pieces.assign(1, "kept");
    TokenizeString("", pieces, ",");
    EXPECT_EQ(1u, pieces.size());  // appends, and an empty text appends nothing
    TokenizeString(" x ", pieces, ",");
    EXPECT_EQ((std::vector<std::string>{"kept", " x "}), pieces);

    std::vector<std::wstring> wide;
    TokenizeString(std::wstring(L"/bin::/usr/bin"), wide, std::wstring(L":"));
    EXPECT_EQ((std::vector<std::wstring>{L"/bin", L"", L"/usr/bin"}), wide);
}

TEST(EncodingTest, Utf8AndWideRoundTrip)
{
    const std::string utf8 = "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x96\xb1";
    CLinuxEncoding toWide("WCHAR_T", "UTF-8");
    std::wstring wide;
    ASSERT_EQ(1, toWide.Convert(utf8.data(), utf8.size(), wide));
    EXPECT_EQ(std::wstring(L"Gr\u00fc\u00dfe \u20ac \U0001F5B1"), wide);

    CLinuxEncoding toUtf8("UTF-8", "WCHAR_T");
    std::string back;
    ASSERT_EQ(1, toUtf8.Convert(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t), back));
    EXPECT_EQ(utf8, back);
}

TEST(EncodingTest, LongInputCrossesChunks)
{
    std::string utf8;
    for (int i = 0; i < 3000; ++i)
        utf8 += "\xc3\xa9";  // more than one 4096-byte output chunk
    CLinuxEncoding toWide("WCHAR_T", "UTF-8");
    std::wstring wide;
    ASSERT_EQ(1, toWide.Convert(utf8.data(), utf8.size(), wide));
    EXPECT_EQ(std::wstring(3000, L'\u00e9'), wide);

    CLinuxEncoding toUtf8("UTF-8", "WCHAR_T");
    std::string back;
    ASSERT_EQ(1, toUtf8.Convert(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t), back));
    EXPECT_EQ(utf8, back);
}

TEST(EncodingTest, ErrorsAndEmptyInput)
{
    CLinuxEncoding toWide("WCHAR_T", "UTF-8");
    std::wstring wide = L"old";
    EXPECT_EQ(1, toWide.Convert("", 0, wide));
    EXPECT_TRUE(wide.empty());

    // The text before an invalid sequence is kept; the result reports the failure.
    const std::string bad = "ok\xff\xfe";
    EXPECT_EQ(0, toWide.Convert(bad.data(), bad.size(), wide));
    EXPECT_EQ(L"ok", wide);
    const std::string truncated = "a\xe2\x82";
    EXPECT_EQ(0, toWide.Convert(truncated.data(), truncated.size(), wide));
    EXPECT_EQ(0, toWide.Convert(nullptr, 3, wide));

    // A converter that failed before still works afterwards.
    EXPECT_EQ(1, toWide.Convert("fine", 4, wide));
    EXPECT_EQ(L"fine", wide);

    CLinuxEncoding unknown("NO-SUCH-ENCODING", "UTF-8");
    EXPECT_FALSE(unknown.IsValid());
    EXPECT_EQ(0, unknown.Convert("x", 1, wide));
}

TEST(NarrowingTest, LowBytesAndUnsignedWidening)
{
    EXPECT_EQ("A\xe9" "B", NarrowLow8(std::wstring(L"A\u01e9B")));
    EXPECT_EQ("abc", NarrowLow8(L"abcdef", 3));
    EXPECT_EQ("", NarrowLow8(nullptr));
    EXPECT_EQ(std::wstring(L"\u00e9x"), WidenUnsigned("\xe9x"));
}
