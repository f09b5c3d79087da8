// The check every translation table passes: the same identifiers as the US English table, and in
// each text a sequence of "%s" and "%d" that is a prefix of its US text's. Read from the tables
// themselves, and compared with what the built libraries hand out.
#include "Languages.h"
#include "StringMgr.h"
#include "StringMgrTestUtil.h"
#include "TempRoot.h"
#include "TextRuns.h"
#include "UiTextTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace
{
std::string TablePath(const std::string& code) { return std::string(QEL_UITEXT_TABLES_DIR) + "/" + code + ".txt"; }

UiTextMap ReadTable(const std::string& path)
{
    SUiTextTable table;
    std::string error;
    EXPECT_TRUE(ReadUiTextTable(path, table, error)) << error;
    return UiTextTableMap(table);
}

UiTextMap ParseTable(const std::string& content)
{
    SUiTextTable table;
    std::string error;
    std::istringstream in(content);
    EXPECT_TRUE(ParseUiTextTable("t.txt", in, table, error)) << error;
    return UiTextTableMap(table);
}
}  // namespace

TEST(TranslationTablesTest, EveryTableFollowsTheUsTable)
{
    const UiTextMap us = ReadTable(TablePath("US"));
    ASSERT_EQ(1173u, us.size());
    std::vector<UiTextId> keys;
    for (const auto& entry : us)
        keys.push_back(entry.first);
    EXPECT_EQ(UiTextIdentifiers(), keys);

    size_t tables = 0;
    for (const auto& file : std::filesystem::directory_iterator(QEL_UITEXT_TABLES_DIR))
    {
        const std::string code = file.path().stem().string();
        ASSERT_EQ(".txt", file.path().extension().string()) << file.path();
        const SUiLanguage* language = FindUiLanguage(code.c_str());
        ASSERT_NE(nullptr, language) << file.path() << " is not a table of one of the 33 codes";
        ++tables;
        const UiTextMap translation = ReadTable(file.path().string());
        for (const std::string& problem : UiTextTranslationProblems(us, translation))
            ADD_FAILURE() << file.path().filename().string() << ": " << problem;
        const std::string line = UiLanguageLine(*language);
        EXPECT_EQ(std::wstring(line.begin(), line.end()), translation.at(6)) << code;
    }
    EXPECT_EQ(33u, tables);
}

TEST(TranslationTablesTest, BrokenTranslationsFailTheCheck)
{
    const UiTextMap us = ParseTable("100: \"Qelvaro %sTouchPad V%d.%d on %s Port%s\"\n2322: \"%d Seconds\"\n"
                                    "1: \"Qelvaro Pointing Device\"\n");
    // Allowed: the same placeholders, trailing ones left out, none at all.
    EXPECT_TRUE(UiTextTranslationProblems(
                    us, ParseTable("100: \"%sTouchPad V%d.%d (%s)\"\n2322: \"%d s\"\n1: \"Zeigegerat\"\n"))
                    .empty());
    EXPECT_TRUE(UiTextTranslationProblems(us, ParseTable("100: \"%sTouchPad V%d\"\n2322: \"Sekunden\"\n1: \"x\"\n"))
                    .empty());

    struct SBroken
    {
        const char* table;
        const char* problem;
    };
    const SBroken broken[] = {
        {"100: \"V%d.%d %sTouchPad on %s Port%s\"\n2322: \"%d\"\n1: \"x\"\n", "identifier 100 has the placeholders"},
        {"100: \"%sTouchPad V%d.%d on %s Port%s %s\"\n2322: \"%d\"\n1: \"x\"\n", "identifier 100"},
        {"100: \"%sTouchPad V%d.%d on %s Port%s\"\n2322: \"%s Seconds\"\n1: \"x\"\n", "identifier 2322"},
        {"100: \"%sTouchPad V%d.%d on %s Port%s\"\n2322: \"%d\"\n1: \"%d devices\"\n", "identifier 1 has"},
        {"100: \"%sTouchPad V%d.%d on %s Port%s\"\n2322: \"%d\"\n", "identifier 1 is missing"},
        {"100: \"%s\"\n2322: \"%d\"\n1: \"x\"\n6: \"extra\"\n", "identifier 6 is not in the US English table"},
    };
    for (const SBroken& item : broken)
    {
        const std::vector<std::string> problems = UiTextTranslationProblems(us, ParseTable(item.table));
        ASSERT_EQ(1u, problems.size()) << item.table;
        EXPECT_EQ(0u, problems[0].find(item.problem)) << problems[0];
    }
}

TEST(TranslationTablesTest, LibrariesHandOutTheirTablesTextForText)
{
    CScopedTempRoot root;
    const std::string directory = RavlinCplResourceDir();
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        unsetenv(name);
    for (const SUiLanguage& language : g_aUiLanguages)
    {
        CopyFileTo(std::string(QEL_UITEXT_STAGING_CPL_DIR) + "/libuitext" + language.code + ".so",
                   CStringMgr::LanguageFilePath(directory, language.code));
        setenv("QELLANG", language.code, 1);
        CStringMgr manager;
        manager.LoadLangResources(directory);
        const UiTextMap table = ReadTable(TablePath(language.code));
        EXPECT_TRUE(table == static_cast<const UiTextMap&>(manager)) << language.code;
    }
    unsetenv("QELLANG");
}
