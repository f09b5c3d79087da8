// The 33 language codes of the suite: one language library per code, named
// "libuitext" + code + ".so". The codes are the suite's own, not ISO 639-1 codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

struct SUiLanguage
{
    const char* code;     // two capital letters
    std::uint16_t langId; // Windows language identifier
    const char* name;     // English name as text 6 gives it
};

inline constexpr SUiLanguage g_aUiLanguages[] = {
    {"AR", 0x0401, "Arabic - Saudi Arabia"},
    {"BR", 0x0416, "Portuguese - Brazil"},
    {"CH", 0x0804, "Chinese - P.R.C"},
    {"CR", 0x041A, "Croatian"},
    {"CZ", 0x0405, "Czech"},
    {"DK", 0x0406, "Danish"},
    {"FC", 0x0C0C, "French - Canada"},
    {"FI", 0x040B, "Finnish"},
    {"FR", 0x040C, "French - France"},
    {"GK", 0x0408, "Greek"},
    {"GR", 0x0407, "German - Germany"},
    {"HU", 0x040E, "Hungarian"},
    {"ID", 0x0421, "Indonesian"},
    {"IL", 0x040D, "Hebrew"},
    {"IT", 0x0410, "Italian - Italy"},
    {"JP", 0x0411, "Japanese"},
    {"KR", 0x0412, "Korean"},
    {"LA", 0x080A, "Spanish - Mexican"},
    {"NL", 0x0413, "Dutch - Netherlands"},
    {"NO", 0x0414, "Norwegian - Bokmal"},
    {"PO", 0x0415, "Polish"},
    {"PT", 0x0816, "Portuguese - Portugal"},
    {"RM", 0x0418, "Romanian"},
    {"RU", 0x0419, "Russian"},
    {"SE", 0x041D, "Swedish"},
    {"SK", 0x041B, "Slovak"},
    {"SP", 0x0C0A, "Spanish - Castilian"},
    {"SV", 0x0424, "Slovenian"},
    {"TH", 0x041E, "Thai"},
    {"TU", 0x041F, "Turkish"},
    {"TW", 0x0404, "Chinese - Taiwan"},
    {"TZ", 0x0C04, "Chinese - Hong Kong"},
    {"US", 0x0409, "English - U.S.A."},
};

inline constexpr std::size_t g_nUiLanguageCount = sizeof(g_aUiLanguages) / sizeof(g_aUiLanguages[0]);
static_assert(g_nUiLanguageCount == 33, "the suite has 33 languages");

// The language of a code (exact, case-sensitive), or null when the code is not one of the 33.
inline const SUiLanguage* FindUiLanguage(const char* code)
{
    if (!code)
        return nullptr;
    for (const SUiLanguage& language : g_aUiLanguages)
        if (std::strcmp(language.code, code) == 0)
            return &language;
    return nullptr;
}

// Text 6 of the language's library: "0x" and four hex digits, a blank, the code in parentheses,
// a blank and the English name, e.g. "0x0409 (US) English - U.S.A.".
inline std::string UiLanguageLine(const SUiLanguage& language)
{
    char id[8];
    std::snprintf(id, sizeof(id), "0x%04X", static_cast<unsigned>(language.langId));
    return std::string(id) + " (" + language.code + ") " + language.name;
}
