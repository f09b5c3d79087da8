// Wide printf-style formatting into toolkit strings, and the check that decides whether a text may
// be given one integer as its only argument.
#include "FormatString.h"

#include <gtest/gtest.h>

#include <string>

TEST(FormatStringTest, FormatsIntegersAndWideStrings)
{
    wxString out = "stale";
    FormatString(out, L"%d px", 30);
    EXPECT_EQ(wxString(L"30 px"), out);
    FormatString(out, L"%s=%x", L"Zone", 255);
    EXPECT_EQ(wxString(L"Zone=ff"), out);
    FormatString(out, nullptr);
    EXPECT_TRUE(out.empty());
}

TEST(FormatStringTest, TextsLongerThanAFirstBufferComeWhole)
{
    const std::wstring word(5000, L'a');
    wxString out;
    FormatString(out, L"%s|%d", word.c_str(), -7);
    EXPECT_EQ(wxString(word + L"|-7"), out);
}

TEST(FormatStringTest, OnlyTextsWithExactlyOneIntegerConversionTakeAnInteger)
{
    struct SCase
    {
        const wchar_t* format;
        int conversions;
        bool single;
    };
    const SCase cases[] = {
        {L"%d ms", 1, true},
        {L"%5.2i%%", 1, true},
        {L"100%% of %u", 1, true},
        {L"%hX", 1, true},
        {L"no conversion", 0, false},
        {L"50%%", 0, false},
        {L"%s", 1, false},
        {L"%d and %d", 2, false},
        {L"%ld", 1, false},
        {L"%*d", 1, false},
        {L"%f", 1, false},
        {L"trailing %", 1, false},
        {nullptr, 0, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.format ? std::string(c.format, c.format + wcslen(c.format)) : "null");
        EXPECT_EQ(c.conversions, CountConversions(c.format));
        EXPECT_EQ(c.single, IsSingleIntegerFormat(c.format));
    }
}
