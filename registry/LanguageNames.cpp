#include "OsUtil.h"

#include <cstdint>

namespace
{
// A name for one whole identifier within a primary language.
struct SExactName
{
    uint16_t id;
    const wchar_t* name;
};

// Languages whose name depends on the whole identifier: the exact names, then the rest.
struct SLanguageNames
{
    uint8_t primary;
    SExactName exact[3];
    const wchar_t* others;
};

const SLanguageNames kLanguages[] = {
    {0x01, {{0x401, L"Arabic (Saudi Arabia)"}}, L"Arabic (Others)"},
    {0x04, {{0x804, L"Chinese (P.R.C.)"}, {0xC04, L"Chinese (Hong Kong)"}, {0x404, L"Chinese (Taiwan)"}}, L"Chinese (Others)"},
    {0x05, {}, L"Czech"},
    {0x06, {}, L"Danish"},
    {0x07, {{0x407, L"German (Neutral)"}}, L"German (Others)"},
    {0x08, {}, L"Greek"},
    {0x09, {{0x409, L"English (US)"}}, L"English (Others)"},
    {0x0A, {{0x80A, L"Spanish (Mexican)"}, {0xC0A, L"Spanish (Neutral)"}}, L"Spanish (Others)"},
    {0x0B, {}, L"Finish"},
    {0x0C, {{0x40C, L"French (Neutral)"}, {0xC0C, L"French (Canada)"}}, L"French (Others)"},
    {0x0D, {}, L"Hebrew"},
    {0x0E, {}, L"Hungarian"},
    {0x10, {{0x410, L"Italian (Neutral)"}}, L"Italian (Others)"},
    {0x11, {}, L"Japanese"},
    {0x12, {}, L"Korean"},
    {0x13, {}, L"Dutch (Neutral)"},
    {0x14, {{0x414, L"Norwegian (Bokmal)"}}, L"Norwegian (Nynorsk)"},
    {0x15, {}, L"Polish"},
    {0x16, {{0x416, L"Portugese (Brazil)"}}, L"Portugese (Protugal)"},
    {0x18, {}, L"Romanian"},
    {0x19, {}, L"Russian"},
    {0x1A, {}, L"Croatian"},
    {0x1B, {}, L"Slovakia"},
    {0x1D, {}, L"Swedish"},
    {0x1E, {}, L"Thai"},
    {0x1F, {}, L"Turkish"},
    {0x21, {}, L"Indonesian"},
    {0x24, {}, L"Slovenian"},
};

struct SLanguageCode
{
    const wchar_t* code;
    uint16_t id;
};

// The codes of the language libraries.
const SLanguageCode kCodes[] = {
    {L"AR", 0x401}, {L"CZ", 0x405}, {L"CH", 0x804}, {L"TW", 0x404}, {L"TZ", 0xC04}, {L"CR", 0x41A}, {L"DK", 0x406},
    {L"NL", 0x413}, {L"US", 0x409}, {L"FI", 0x40B}, {L"FR", 0x40C}, {L"FC", 0xC0C}, {L"GR", 0x407}, {L"IL", 0x40D},
    {L"HU", 0x40E}, {L"ID", 0x421}, {L"IT", 0x410}, {L"JP", 0x411}, {L"KR", 0x412}, {L"NO", 0x414}, {L"PO", 0x415},
    {L"PT", 0x816}, {L"BR", 0x416}, {L"GK", 0x408}, {L"RM", 0x418}, {L"RU", 0x419}, {L"SE", 0x41D}, {L"SK", 0x41B},
    {L"SV", 0x424}, {L"SP", 0xC0A}, {L"LA", 0x80A}, {L"TH", 0x41E}, {L"TU", 0x41F},
};
static_assert(sizeof(kCodes) / sizeof(kCodes[0]) == 33, "one code per language library");
}  // namespace

const wchar_t* LangIDToStr(uint16_t languageId)
{
    const uint8_t primary = static_cast<uint8_t>(languageId & 0xFF);
    for (const SLanguageNames& language : kLanguages)
    {
        if (language.primary != primary)
            continue;
        for (const SExactName& exact : language.exact)
            if (exact.name && exact.id == languageId)
                return exact.name;
        return language.others;
    }
    return L"Others";
}

uint16_t LangAbbrToID(const std::wstring& code)
{
    for (const SLanguageCode& entry : kCodes)
        if (code == entry.code)
            return entry.id;
    return 0x409;
}
