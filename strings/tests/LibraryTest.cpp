// The language libraries: LoadStrings's contract on a library built from the small
// test table, and the 33 built libraries: their names and places, their one export, their
// dependencies and each one's text 6, loaded through the string manager from a temporary root.
#include "Languages.h"
#include "StringMgr.h"
#include "StringMgrTestUtil.h"
#include "TempRoot.h"
#include "TextRuns.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <set>
#include <sstream>

namespace
{
std::vector<std::string> BuiltCodes()
{
    std::vector<std::string> codes;
    std::istringstream in(QEL_UITEXT_CODES);
    std::string code;
    while (std::getline(in, code, ','))
        codes.push_back(code);
    return codes;
}

std::string StagedLibrary(const std::string& code)
{
    return std::string(QEL_UITEXT_STAGING_CPL_DIR) + "/libuitext" + code + ".so";
}

// Loads a library with dlopen and calls its LoadStrings on the map; closes it again.
bool CallLoadStrings(const std::string& path, UiTextMap& map)
{
    void* handle = dlopen(path.c_str(), RTLD_NOW);
    if (!handle)
        return false;
    auto loadStrings = reinterpret_cast<PFN_LoadStrings>(dlsym(handle, "LoadStrings"));
    if (loadStrings)
        loadStrings(map);
    dlclose(handle);
    return loadStrings != nullptr;
}

const UiTextMap& TestTableTexts()
{
    static const UiTextMap texts = {
        {1, L"First line\nsecond line"},
        {2, L"C:\\Program Files\\Qelvaro\\"},
        {3, L"Click \"OK\" to go on"},
        {4, L"  leading and trailing blanks  "},
        {5, L"Gr\u00FC\u00DFe, \u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC, \u65E5\u672C\u8A9E, emoji "
            L"\U0001F600, \u00E9 at the end \u00E9"},
        {6, L"0x0409 (XT) Test table"},
        {7, L"\n"},
        {8, L"\\n is a backslash and the letter n, \\\" a backslash and a quote"},
        {9, L"tab\tinside and &&, %s, %d, What\?\?! \\\\ two backslashes"},
        {100, L"out of order in the file"},
        {105, L"Combo "},
        {1257, L"   "},
        {2381, L"last of the span"},
    };
    return texts;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// LoadStrings on the library of the small test table.

TEST(LoadStringsTest, ReadsBackEveryTextExactly)
{
    UiTextMap map;
    ASSERT_TRUE(CallLoadStrings(QEL_UITEXT_TEST_TABLE_LIB, map));
    ASSERT_EQ(TestTableTexts().size(), map.size());
    for (const auto& [id, text] : TestTableTexts())
    {
        ASSERT_EQ(1u, map.count(id)) << id;
        EXPECT_EQ(text, map[id]) << id << ": " << Printable(map[id]);
    }
    // Every text is readable after the close (the library is no longer loaded).
    EXPECT_FALSE(IsLibraryLoaded(QEL_UITEXT_TEST_TABLE_LIB));
    EXPECT_EQ(7u, map[5].find(L"\u0395"));
}

TEST(LoadStringsTest, CreatesOrReplacesOnlyItsOwnIdentifiers)
{
    UiTextMap map;
    map[10] = L"ten, not in the table";
    map[105] = L"old combo";
    map[1] = L"old one";
    map[70000] = L"far away";
    map[0] = L"zero";
    ASSERT_TRUE(CallLoadStrings(QEL_UITEXT_TEST_TABLE_LIB, map));
    EXPECT_EQ(L"ten, not in the table", map[10]);
    EXPECT_EQ(L"far away", map[70000]);
    EXPECT_EQ(L"zero", map[0]);
    EXPECT_EQ(L"Combo ", map[105]);
    EXPECT_EQ(L"First line\nsecond line", map[1]);
    EXPECT_EQ(TestTableTexts().size() + 3, map.size());

    // A second call leaves the map as the first left it.
    const UiTextMap afterFirst = map;
    ASSERT_TRUE(CallLoadStrings(QEL_UITEXT_TEST_TABLE_LIB, map));
    EXPECT_EQ(afterFirst, map);
}

TEST(LoadStringsTest, LoadedThroughTheStringManagerFromATemporaryRoot)
{
    CScopedTempRoot root;
    const std::string path = RavlinEnhResourceDir() + "/libuitextXT.so";
    CopyFileTo(QEL_UITEXT_TEST_TABLE_LIB, path);
    CStringMgr manager;
    manager.LoadResourceFile(path);
    EXPECT_FALSE(IsLibraryLoaded(path));
    for (const auto& [id, text] : TestTableTexts())
        EXPECT_EQ(text, manager.LoadString(id)) << id;
    EXPECT_EQ(L"", manager.LoadString(10));
}

// ---------------------------------------------------------------------------------------------
// The 33 libraries.

TEST(LanguageLibrariesTest, OnePerCodeInBothResourceDirectoriesOfTheStagingRoot)
{
    std::set<std::string> fromHeader;
    for (const SUiLanguage& language : g_aUiLanguages)
        fromHeader.insert(language.code);
    const std::vector<std::string> built = BuiltCodes();
    EXPECT_EQ(fromHeader, std::set<std::string>(built.begin(), built.end()));
    EXPECT_EQ(33u, built.size());

    for (const char* directory : {QEL_UITEXT_STAGING_ENH_DIR, QEL_UITEXT_STAGING_CPL_DIR})
    {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(directory))
        {
            const std::string name = entry.path().filename().string();
            if (name.rfind("libuitext", 0) == 0)
                found.insert(name);
        }
        std::set<std::string> expected;
        for (const std::string& code : fromHeader)
            expected.insert("libuitext" + code + ".so");
        EXPECT_EQ(expected, found) << directory;
    }
    EXPECT_EQ(std::string(QEL_UITEXT_STAGING_ENH_DIR).substr(0, std::string(QEL_UITEXT_STAGING_ENH_DIR).size() - 3),
              std::string(QEL_UITEXT_STAGING_CPL_DIR).substr(0, std::string(QEL_UITEXT_STAGING_CPL_DIR).size() - 3));
    EXPECT_NE(std::string::npos, std::string(QEL_UITEXT_STAGING_ENH_DIR).find("/root/opt/Qelvaro/Ravlin/Enh"));
}

TEST(LanguageLibrariesTest, LoadStringsIsTheOnlyExport)
{
    for (const std::string& code : BuiltCodes())
    {
        int status = -1;
        const std::string output = RunCommand("nm -D --defined-only '" + StagedLibrary(code) + "'", &status);
        ASSERT_EQ(0, status) << output;
        std::vector<std::string> symbols;
        std::istringstream in(output);
        std::string line;
        while (std::getline(in, line))
        {
            if (line.empty())
                continue;
            symbols.push_back(line.substr(line.find_last_of(' ') + 1));
        }
        EXPECT_EQ(std::vector<std::string>{"LoadStrings"}, symbols) << code << ":\n" << output;
        EXPECT_NE(std::string::npos, output.find(" T LoadStrings")) << code;
    }
}

TEST(LanguageLibrariesTest, NeedOnlyTheStandardRuntimeLibraries)
{
    std::set<std::string> allowed = {"libstdc++.so.6", "libm.so.6", "libgcc_s.so.1", "libc.so.6"};
#ifdef QEL_SANITIZER_RUNTIME_LIBRARIES
    // A sanitized tree shares the sanitizers' runtime libraries, named with spaces between.
    std::istringstream runtimes(QEL_SANITIZER_RUNTIME_LIBRARIES);
    for (std::string runtime; runtimes >> runtime;)
        allowed.insert(runtime);
#endif
    for (const std::string& code : BuiltCodes())
    {
        int status = -1;
        const std::string output = RunCommand("readelf -d '" + StagedLibrary(code) + "'", &status);
        ASSERT_EQ(0, status) << output;
        std::set<std::string> needed;
        std::istringstream in(output);
        std::string line;
        while (std::getline(in, line))
        {
            if (line.find("(NEEDED)") == std::string::npos)
                continue;
            const size_t open = line.find('[');
            const size_t close = line.find(']', open);
            needed.insert(line.substr(open + 1, close - open - 1));
        }
        EXPECT_EQ(1u, needed.count("libstdc++.so.6")) << code;
        for (const std::string& library : needed)
            EXPECT_EQ(1u, allowed.count(library)) << code << " needs " << library;
        EXPECT_NE(std::string::npos, output.find("Library soname: [libuitext" + code + ".so]")) << code;
    }
}

TEST(LanguageLibrariesTest, TextSixOfEveryLibrary)
{
    // The language table, as text 6 of each library writes it.
    const std::pair<const char*, const wchar_t*> expected[] = {
        {"AR", L"0x0401 (AR) Arabic - Saudi Arabia"}, {"BR", L"0x0416 (BR) Portuguese - Brazil"},
        {"CH", L"0x0804 (CH) Chinese - P.R.C"},       {"CR", L"0x041A (CR) Croatian"},
        {"CZ", L"0x0405 (CZ) Czech"},                 {"DK", L"0x0406 (DK) Danish"},
        {"FC", L"0x0C0C (FC) French - Canada"},       {"FI", L"0x040B (FI) Finnish"},
        {"FR", L"0x040C (FR) French - France"},       {"GK", L"0x0408 (GK) Greek"},
        {"GR", L"0x0407 (GR) German - Germany"},      {"HU", L"0x040E (HU) Hungarian"},
        {"ID", L"0x0421 (ID) Indonesian"},            {"IL", L"0x040D (IL) Hebrew"},
        {"IT", L"0x0410 (IT) Italian - Italy"},       {"JP", L"0x0411 (JP) Japanese"},
        {"KR", L"0x0412 (KR) Korean"},                {"LA", L"0x080A (LA) Spanish - Mexican"},
        {"NL", L"0x0413 (NL) Dutch - Netherlands"},   {"NO", L"0x0414 (NO) Norwegian - Bokmal"},
        {"PO", L"0x0415 (PO) Polish"},                {"PT", L"0x0816 (PT) Portuguese - Portugal"},
        {"RM", L"0x0418 (RM) Romanian"},              {"RU", L"0x0419 (RU) Russian"},
        {"SE", L"0x041D (SE) Swedish"},               {"SK", L"0x041B (SK) Slovak"},
        {"SP", L"0x0C0A (SP) Spanish - Castilian"},   {"SV", L"0x0424 (SV) Slovenian"},
        {"TH", L"0x041E (TH) Thai"},                  {"TU", L"0x041F (TU) Turkish"},
        {"TW", L"0x0404 (TW) Chinese - Taiwan"},      {"TZ", L"0x0C04 (TZ) Chinese - Hong Kong"},
        {"US", L"0x0409 (US) English - U.S.A."},
    };
    ASSERT_EQ(33u, std::size(expected));

    CScopedTempRoot root;
    const std::string directory = RavlinEnhResourceDir();
    for (const auto& [code, line] : expected)
        CopyFileTo(StagedLibrary(code), CStringMgr::LanguageFilePath(directory, code));
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        unsetenv(name);
    for (const auto& [code, line] : expected)
    {
        setenv("QELLANG", code, 1);
        CStringMgr manager;
        manager.LoadLangResources(directory);
        EXPECT_EQ(std::wstring(line), manager.LoadString(6)) << code;
        const std::string fromHeader = UiLanguageLine(*FindUiLanguage(code));
        EXPECT_EQ(std::wstring(line), std::wstring(fromHeader.begin(), fromHeader.end())) << code;
        for (const auto& entry : manager)
            EXPECT_TRUE(IsUiTextIdentifier(entry.first)) << code << " " << entry.first;
    }
    unsetenv("QELLANG");
}
