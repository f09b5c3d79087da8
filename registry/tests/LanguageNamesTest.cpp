#include "OsUtil.h"

#include <gtest/gtest.h>

TEST(LanguageNamesTest, NamesOfIdentifiers)
{
    struct Case
    {
        uint16_t id;
        const wchar_t* name;
    };
    const Case cases[] = {
        {0x0401, L"Arabic (Saudi Arabia)"}, {0x0801, L"Arabic (Others)"},
        {0x0804, L"Chinese (P.R.C.)"},      {0x0C04, L"Chinese (Hong Kong)"},
        {0x0404, L"Chinese (Taiwan)"},      {0x1004, L"Chinese (Others)"},
        {0x0405, L"Czech"},                 {0x0406, L"Danish"},
        {0x0407, L"German (Neutral)"},      {0x0807, L"German (Others)"},
        {0x0408, L"Greek"},                 {0x0409, L"English (US)"},
        {0x0809, L"English (Others)"},      {0x080A, L"Spanish (Mexican)"},
        {0x0C0A, L"Spanish (Neutral)"},     {0x040A, L"Spanish (Others)"},
        {0x040B, L"Finish"},                {0x040C, L"French (Neutral)"},
        {0x0C0C, L"French (Canada)"},       {0x080C, L"French (Others)"},
        {0x040D, L"Hebrew"},                {0x040E, L"Hungarian"},
        {0x0410, L"Italian (Neutral)"},     {0x0810, L"Italian (Others)"},
        {0x0411, L"Japanese"},              {0x0412, L"Korean"},
        {0x0813, L"Dutch (Neutral)"},       {0x0414, L"Norwegian (Bokmal)"},
        {0x0814, L"Norwegian (Nynorsk)"},   {0x0415, L"Polish"},
        {0x0416, L"Portugese (Brazil)"},    {0x0816, L"Portugese (Protugal)"},
        {0x0418, L"Romanian"},              {0x0419, L"Russian"},
        {0x041A, L"Croatian"},              {0x041B, L"Slovakia"},
        {0x041D, L"Swedish"},               {0x041E, L"Thai"},
        {0x041F, L"Turkish"},               {0x0421, L"Indonesian"},
        {0x0424, L"Slovenian"},             {0x0000, L"Others"},
        {0x040F, L"Others"},                {0x0417, L"Others"},
        {0x041C, L"Others"},                {0x0420, L"Others"},
        {0x04FF, L"Others"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.name, LangIDToStr(c.id)) << std::hex << c.id;
}

TEST(LanguageNamesTest, IdentifiersOfLibraryCodes)
{
    struct Case
    {
        const wchar_t* code;
        uint16_t id;
    };
    const Case cases[] = {
        {L"AR", 0x401}, {L"CZ", 0x405}, {L"CH", 0x804}, {L"TW", 0x404}, {L"TZ", 0xC04}, {L"CR", 0x41A},
        {L"DK", 0x406}, {L"NL", 0x413}, {L"US", 0x409}, {L"FI", 0x40B}, {L"FR", 0x40C}, {L"FC", 0xC0C},
        {L"GR", 0x407}, {L"IL", 0x40D}, {L"HU", 0x40E}, {L"ID", 0x421}, {L"IT", 0x410}, {L"JP", 0x411},
        {L"KR", 0x412}, {L"NO", 0x414}, {L"PO", 0x415}, {L"PT", 0x816}, {L"BR", 0x416}, {L"GK", 0x408},
        {L"RM", 0x418}, {L"RU", 0x419}, {L"SE", 0x41D}, {L"SK", 0x41B}, {L"SV", 0x424}, {L"SP", 0xC0A},
        {L"LA", 0x80A}, {L"TH", 0x41E}, {L"TU", 0x41F},
        // Anything else falls back to US English.
        {L"us", 0x409}, {L"", 0x409}, {L"fr", 0x409}, {L"FRA", 0x409}, {L"XX", 0x409},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.id, LangAbbrToID(c.code)) << c.code;
}
