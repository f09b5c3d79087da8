// The texts of message boxes and mnemonics: pure text rules, no window needed.
#include "Localizer.h"

#include <gtest/gtest.h>

TEST(MessageTextTest, SingleLineFeedsJoinAndParagraphBreaksStay)
{
    struct SAdjustCase
    {
        const char* text;
        const char* shown;
    };
    const SAdjustCase cases[] = {
        {"one\ntwo", "onetwo"},
        {"one\n\ntwo", "one\n\ntwo"},
        {"one\n\n\ntwo", "one\n\ntwo"},
        {"one\n\n\n\ntwo", "one\n\n\n\ntwo"},
        {"a\nb\nc\n", "abc"},
        {"\n", ""},
        {"end\n\n", "end\n\n"},
        {"", ""},
    };
    for (const SAdjustCase& entry : cases)
        EXPECT_EQ(wxString(entry.shown), AdjustMessageBoxText(entry.text)) << entry.text;
}

TEST(MnemonicTest, TheCharacterAfterTheFirstSingleAmpersand)
{
    struct SMnemonicCase
    {
        const wchar_t* label;
        wchar_t expected;
    };
    const SMnemonicCase cases[] = {
        {L"E&xit", L'x'},   {L"Save && Exit", 0}, {L"Tom && &Jerry", L'J'}, {L"Trailing&", 0},
        {L"&&&a", L'a'},    {L"&&", 0},           {L"", 0},                {nullptr, 0},
    };
    for (const SMnemonicCase& entry : cases)
        EXPECT_EQ(entry.expected, GetMnemonicChar(entry.label)) << (entry.label ? entry.label : L"(null)");
}
