// String manager: language choice, loading the language library of a resource
// directory in a temporary root with a real dlopen, the US fallback, the failure cases and the
// shared instance.
#include "StringMgr.h"

#include "Languages.h"
#include "Paths.h"
#include "StringMgrTestUtil.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <sstream>

namespace
{
std::string StagedLibrary(const std::string& code)
{
    return std::string(QEL_UITEXT_STAGING_CPL_DIR) + "/libuitext" + code + ".so";
}

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

std::wstring LanguageLine(const char* code) { return Wide(UiLanguageLine(*FindUiLanguage(code))); }

std::string LanguageOf(const std::vector<SEnvSetting>& settings)
{
    return RunWithLocale(settings, []() { return CStringMgr::GetLanguage(); });
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// GetLanguage, one table: each case runs in a child process with only its own variables set.

struct SLanguageCase
{
    std::vector<SEnvSetting> settings;
    const char* expected;
};

TEST(StringMgrLanguageTest, ChoosesTheCodeFromTheEnvironment)
{
    const SLanguageCase cases[] = {
        // QELLANG first, even against the locale.
        {{{"QELLANG", "FR"}, {"LANG", "de_DE"}}, "FR"},
        {{{"QELLANG", "FR"}, {"LC_ALL", "ja_JP.UTF-8"}}, "FR"},
        {{{"QELLANG", ""}}, "US"},
        {{{"QELLANG", ""}, {"LANG", "de_DE"}}, "US"},
        // "C" and "POSIX" are passed over.
        {{{"LC_ALL", "C"}, {"LANG", "de_DE.UTF-8"}}, "GR"},
        {{{"LC_ALL", "POSIX"}, {"LC_MESSAGES", "C"}, {"LANG", "it_IT"}}, "IT"},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", "POSIX"}, {"LANG", "fr_FR"}}, "FR"},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "ru_RU"}}, "RU"},
        // The order LC_ALL, LC_MESSAGES, LANG.
        {{{"LC_ALL", "ru_RU"}, {"LC_MESSAGES", "ja_JP"}, {"LANG", "de_DE"}}, "RU"},
        {{{"LC_MESSAGES", "ja_JP"}, {"LANG", "de_DE"}}, "JP"},
        {{{"LC_ALL", "C"}, {"LC_MESSAGES", "ko_KR"}, {"LANG", "de_DE"}}, "KR"},
        {{{"LANG", "da_DK"}}, "DK"},
        // Country exceptions.
        {{{"LANG", "pt"}}, "BR"},
        {{{"LANG", "pt_BR"}}, "BR"},
        {{{"LANG", "pt_PT"}}, "PT"},
        {{{"LANG", "pt_PT.UTF-8"}}, "PT"},
        {{{"LANG", "zh_TW"}}, "TW"},
        {{{"LANG", "zh_HK"}}, "TZ"},
        {{{"LANG", "zh_CN"}}, "CH"},
        {{{"LANG", "zh_SG.UTF-8"}}, "CH"},
        {{{"LANG", "zh"}}, "CH"},
        {{{"LANG", "es_MX"}}, "LA"},
        {{{"LANG", "es_ES"}}, "SP"},
        {{{"LANG", "es"}}, "SP"},
        {{{"LANG", "fr_CA"}}, "FC"},
        {{{"LANG", "fr_BE"}}, "FR"},
        {{{"LANG", "sk"}}, "SK"},
        {{{"LANG", "sl"}}, "SV"},
        {{{"LANG", "nb_NO"}}, "NO"},
        {{{"LANG", "nn_NO"}}, "US"},
        {{{"LANG", "no_NO"}}, "US"},
        // One character: US, even with LANG set.
        {{{"LC_ALL", "x"}, {"LANG", "de_DE"}}, "US"},
        {{{"LANG", "d"}}, "US"},
        // Nothing set.
        {{}, "US"},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", ""}}, "US"},
        {{{"LC_ALL", "C"}, {"LC_MESSAGES", "POSIX"}, {"LANG", "C"}}, "US"},
        // The rest of the language table.
        {{{"LANG", "en_US.UTF-8"}}, "US"},
        {{{"LANG", "en_GB"}}, "US"},
        {{{"LANG", "de"}}, "GR"},
        {{{"LANG", "ar_SA"}}, "AR"},
        {{{"LANG", "hr_HR"}}, "CR"},
        {{{"LANG", "cs_CZ"}}, "CZ"},
        {{{"LANG", "nl_NL"}}, "NL"},
        {{{"LANG", "fi_FI"}}, "FI"},
        {{{"LANG", "el_GR"}}, "GK"},
        {{{"LANG", "he_IL"}}, "IL"},
        {{{"LANG", "hu_HU"}}, "HU"},
        {{{"LANG", "id_ID"}}, "ID"},
        {{{"LANG", "pl_PL"}}, "PO"},
        {{{"LANG", "ro_RO"}}, "RM"},
        {{{"LANG", "sv_SE"}}, "SE"},
        {{{"LANG", "th_TH"}}, "TH"},
        {{{"LANG", "tr_TR"}}, "TU"},
        // Odd values: the separator is not examined, comparisons are case-sensitive, a value of
        // two to four characters has no country.
        {{{"LANG", "zh-TW"}}, "TW"},
        {{{"LANG", "zh.HK"}}, "TZ"},
        {{{"LANG", "zh_TW"}}, "TW"},
        {{{"LANG", "zh_T"}}, "CH"},
        {{{"LANG", "es_mx"}}, "SP"},
        {{{"LANG", "DE_DE"}}, "US"},
        {{{"LANG", "C.UTF-8"}}, "US"},
        {{{"LANG", "POSIX.x"}}, "US"},
        {{{"LANG", "xx_YY"}}, "US"},
        {{{"LANG", "\xc3\xa9t"}}, "US"},
    };
    for (const SLanguageCase& item : cases)
    {
        std::ostringstream label;
        for (const SEnvSetting& setting : item.settings)
            label << setting.first << "=" << (setting.second ? setting.second : "<unset>") << " ";
        EXPECT_EQ(item.expected, LanguageOf(item.settings)) << label.str();
    }
}

// Fault mended: QELLANG went unchanged into the dlopen path. Only the 33 codes are taken from it.
TEST(StringMgrLanguageTest, QellangTakesOnlyTheCodesOfTheTable)
{
    for (const SUiLanguage& language : g_aUiLanguages)
        EXPECT_EQ(language.code, LanguageOf({{"QELLANG", language.code}, {"LANG", "de_DE"}}));
    for (const char* odd : {"../x", "../../tmp/evil", "/tmp/evil", "fr", "Fr", "FRA", "F", "XX", "US/../FR",
                            "FR ", " FR", "FR\n", "..", ".", "FR/"})
        EXPECT_EQ("US", LanguageOf({{"QELLANG", odd}, {"LANG", "de_DE"}})) << odd;
}

// ---------------------------------------------------------------------------------------------
// Loading from a resource directory in a temporary root.

class StringMgrLoadTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        for (const char* name : {"QELLANG", "LC_ALL", "LC_MESSAGES", "LANG"})
            unsetenv(name);
        m_enhDir = RavlinEnhResourceDir();
        m_cplDir = RavlinCplResourceDir();
    }
    void TearDown() override { unsetenv("QELLANG"); }

    void Stage(const std::string& directory, const std::string& code)
    {
        CopyFileTo(StagedLibrary(code), CStringMgr::LanguageFilePath(directory, code));
    }

    std::string m_enhDir;
    std::string m_cplDir;
};

TEST_F(StringMgrLoadTest, ResourceDirectoriesGoThroughThePathResolver)
{
    EXPECT_STREQ("/opt/Qelvaro/Ravlin/Enh", pszRAVLIN_ENH_RESOURCE_DIR);
    EXPECT_STREQ("/opt/Qelvaro/Ravlin/Cpl", pszRAVLIN_CPL_RESOURCE_DIR);
    EXPECT_EQ(Root() + "/opt/Qelvaro/Ravlin/Enh", m_enhDir);
    EXPECT_EQ(Root() + "/opt/Qelvaro/Ravlin/Cpl", m_cplDir);
    EXPECT_EQ(QelvaroPath(pszRAVLIN_ENH_RESOURCE_DIR), m_enhDir);
    EXPECT_EQ(Root() + "/opt/Qelvaro/Ravlin/Enh/libuitextIT.so", CStringMgr::LanguageFilePath(m_enhDir, "IT"));
}

TEST_F(StringMgrLoadTest, LoadsTheChosenLanguageOfTheDirectory)
{
    Stage(m_enhDir, "US");
    Stage(m_enhDir, "FR");
    Stage(m_cplDir, "US");
    Stage(m_cplDir, "GR");
    setenv("QELLANG", "FR", 1);
    CStringMgr enh;
    enh.LoadLangResources(m_enhDir);
    EXPECT_EQ(LanguageLine("FR"), enh.LoadString(6));

    setenv("QELLANG", "GR", 1);
    CStringMgr cpl;
    cpl.LoadLangResources(m_cplDir);
    EXPECT_EQ(LanguageLine("GR"), cpl.LoadString(6));

    unsetenv("QELLANG");
    setenv("LANG", "de_DE.UTF-8", 1);
    CStringMgr byLocale;
    byLocale.LoadLangResources(m_cplDir);
    EXPECT_EQ(LanguageLine("GR"), byLocale.LoadString(6));
    unsetenv("LANG");
}

TEST_F(StringMgrLoadTest, MissingLanguageFallsBackToUsOfTheSameDirectory)
{
    Stage(m_enhDir, "US");
    Stage(m_cplDir, "FR");  // another directory's FR does not count
    setenv("QELLANG", "FR", 1);
    CStringMgr manager;
    manager.LoadLangResources(m_enhDir);
    EXPECT_EQ(LanguageLine("US"), manager.LoadString(6));

    // Unknown and empty QELLANG values give US as well.
    for (const char* value : {"", "XX", "../x"})
    {
        setenv("QELLANG", value, 1);
        CStringMgr other;
        other.LoadLangResources(m_enhDir);
        EXPECT_EQ(LanguageLine("US"), other.LoadString(6)) << value;
    }
}

TEST_F(StringMgrLoadTest, QellangCannotReachALibraryOutsideTheTable)
{
    Stage(m_enhDir, "US");
    // A library planted where "QELLANG=../evil" would have pointed: <dir>/libuitext../evil.so.
    CopyFileTo(StagedLibrary("FR"), m_enhDir + "/libuitext../evil.so");
    CopyFileTo(StagedLibrary("FR"), m_enhDir + "/libuitextFR/../evil.so");
    for (const char* value : {"../evil", "FR/../evil"})
    {
        setenv("QELLANG", value, 1);
        CStringMgr manager;
        manager.LoadLangResources(m_enhDir);
        EXPECT_EQ(LanguageLine("US"), manager.LoadString(6)) << value;
        EXPECT_FALSE(IsLibraryLoaded(m_enhDir + "/libuitext../evil.so"));
        EXPECT_FALSE(IsLibraryLoaded(m_enhDir + "/evil.so"));
    }
}

TEST_F(StringMgrLoadTest, NoLibraryAtAllLeavesTheMapEmpty)
{
    std::filesystem::create_directories(m_enhDir);
    setenv("QELLANG", "FR", 1);
    CStringMgr manager;
    manager[6] = L"old";
    manager.LoadLangResources(m_enhDir);
    EXPECT_TRUE(manager.empty());
    EXPECT_EQ(L"", manager.LoadString(6));
    // A directory that does not exist at all.
    manager.LoadLangResources(Root() + "/no/such/dir");
    EXPECT_TRUE(manager.empty());
}

TEST_F(StringMgrLoadTest, UnusableLibraryLeavesTheMapEmptyWithoutSecondFallback)
{
    Stage(m_enhDir, "US");
    setenv("QELLANG", "FR", 1);
    const std::string frPath = CStringMgr::LanguageFilePath(m_enhDir, "FR");
    const std::string usLibrary = ReadWholeFile(StagedLibrary("US"));

    struct SBadFile
    {
        const char* what;
        std::string content;
    };
    std::vector<SBadFile> badFiles = {
        {"ELF header only", usLibrary.substr(0, 64)},
        {"text file", "this is not a shared library\n"},
        {"empty file", ""},
        {"ELF magic, then garbage", std::string("\x7f" "ELF\x02\x01\x01") + std::string(200, '\xff')},
    };
    // Cut short at many places, inside the headers and inside every loadable segment.
    for (size_t size : {16, 100, 500, 1000, 2000, 3000, 4096, 5000, 8192, 12000, 14000, 16000})
        if (size < usLibrary.size())
            badFiles.push_back({"truncated library", usLibrary.substr(0, size)});
    for (const SBadFile& bad : badFiles)
    {
        WriteWholeFile(frPath, bad.content);
        // In a child, so that a crash of the loader shows as a failure of this case only.
        const std::string outcome = RunInChild([&]() {
            CStringMgr manager;
            manager[6] = L"stale";
            manager.LoadLangResources(m_enhDir);
            return std::string(manager.empty() ? "empty" : "filled") +
                   (manager.LoadString(6).empty() && manager.LoadString(1).empty() ? " no-text" : " text");
        });
        EXPECT_EQ("empty no-text", outcome) << bad.what << " of " << bad.content.size() << " bytes";
    }

    // A library that loads but has no LoadStrings.
    CopyFileTo(QEL_NO_LOADSTRINGS_LIB, frPath);
    CStringMgr manager;
    manager[6] = L"stale";
    manager.LoadLangResources(m_enhDir);
    EXPECT_TRUE(manager.empty());
    EXPECT_EQ(L"", manager.LoadString(6));
    EXPECT_FALSE(IsLibraryLoaded(frPath));
}

TEST_F(StringMgrLoadTest, LoadResourceFileEmptiesTheMapAndClosesTheLibrary)
{
    Stage(m_enhDir, "US");
    Stage(m_enhDir, "IT");
    const std::string us = CStringMgr::LanguageFilePath(m_enhDir, "US");
    const std::string it = CStringMgr::LanguageFilePath(m_enhDir, "IT");

    CStringMgr manager;
    manager[6] = L"before";
    manager[3000] = L"not an identifier of the table";
    manager.LoadResourceFile(it);
    EXPECT_EQ(LanguageLine("IT"), manager.LoadString(6));
    EXPECT_EQ(0u, manager.count(3000)) << "the map is emptied first";
    EXPECT_FALSE(IsLibraryLoaded(it)) << "the library is closed after LoadStrings";

    manager.LoadResourceFile(us);
    EXPECT_EQ(LanguageLine("US"), manager.LoadString(6));
    EXPECT_FALSE(IsLibraryLoaded(us));

    // The texts stay readable after the close, also when copied out.
    const std::wstring copy = manager.LoadString(6);
    EXPECT_EQ(LanguageLine("US"), copy);

    // A file that cannot be opened empties the map as well.
    manager.LoadResourceFile(m_enhDir + "/libuitextXX.so");
    EXPECT_TRUE(manager.empty());
}

TEST_F(StringMgrLoadTest, TextsOfTheTestTableSurviveTheClose)
{
    const std::string path = m_enhDir + "/libuitextXT.so";
    CopyFileTo(QEL_UITEXT_TEST_TABLE_LIB, path);
    CStringMgr manager;
    manager.LoadResourceFile(path);
    ASSERT_FALSE(IsLibraryLoaded(path));
    EXPECT_EQ(L"First line\nsecond line", manager.LoadString(1));
    EXPECT_EQ(L"C:\\Program Files\\Qelvaro\\", manager.LoadString(2));
    EXPECT_EQ(L"Click \"OK\" to go on", manager.LoadString(3));
}

TEST(StringMgrLookupTest, AbsentIdentifierGivesEmptyText)
{
    CStringMgr manager;
    EXPECT_EQ(L"", manager.LoadString(6));
    manager[6] = L"six";
    manager[105] = L"Combo ";
    EXPECT_EQ(L"six", manager.LoadString(6));
    EXPECT_EQ(L"Combo ", manager.LoadString(105));
    EXPECT_EQ(L"", manager.LoadString(7));
    EXPECT_EQ(L"", manager.LoadString(0));
    EXPECT_EQ(L"", manager.LoadString(0xFFFFFFFFu));
    // LoadString hands out a copy.
    std::wstring copy = manager.LoadString(6);
    copy += L"!";
    EXPECT_EQ(L"six", manager.LoadString(6));
}

TEST(StringMgrInstanceTest, SharedInstanceIsCreatedEmptyByItsFirstUser)
{
    const std::string result = RunInChild([]() {
        std::string out;
        out += CStringMgr::s_pInstance == nullptr ? "null " : "set ";
        CStringMgr* first = CStringMgr::GetInstance();
        out += first && first == CStringMgr::s_pInstance ? "created " : "missing ";
        out += first->empty() ? "empty " : "filled ";
        (*first)[6] = L"x";
        out += CStringMgr::GetInstance() == first ? "same " : "other ";
        out += CStringMgr::GetInstance()->LoadString(6) == L"x" ? "kept" : "lost";
        return out;
    });
    EXPECT_EQ("null created empty same kept", result);
}

TEST(StringMgrInstanceTest, ManagerIsTheMapHandedToLoadStrings)
{
    // CStringMgr is the map type of UiTextMap.h itself: a library's LoadStrings fills it directly.
    CStringMgr manager;
    UiTextMap& map = manager;
    map[1] = L"one";
    EXPECT_EQ(L"one", manager.LoadString(1));
    EXPECT_STREQ("LoadStrings", szLOAD_STRINGS_SYMBOL);
}
