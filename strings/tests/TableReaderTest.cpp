// The table notation and the generator that the build runs on it: every
// accepted form, and every refused line stopping the generator with file and line.
#include "UiTextTable.h"

#include "StringMgrTestUtil.h"
#include "TempRoot.h"
#include "TextRuns.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
int ParseLine(const std::string& line, UiTextId& id, std::wstring& text)
{
    std::string why;
    return ParseUiTextLine(line, id, text, why);
}

std::string WhyNot(const std::string& line)
{
    UiTextId id = 0;
    std::wstring text;
    std::string why;
    EXPECT_EQ(-1, ParseUiTextLine(line, id, text, why)) << line;
    return why;
}

bool ParseTable(const std::string& content, SUiTextTable& table, std::string& error)
{
    std::istringstream in(content);
    return ParseUiTextTable("t.txt", in, table, error);
}
}  // namespace

TEST(TableNotationTest, EntriesAndEscapes)
{
    UiTextId id = 0;
    std::wstring text;
    ASSERT_EQ(1, ParseLine("1: \"Qelvaro Pointing Device\"", id, text));
    EXPECT_EQ(1u, id);
    EXPECT_EQ(L"Qelvaro Pointing Device", text);
    ASSERT_EQ(1, ParseLine("9: \"a\\n\\nb\"", id, text));
    EXPECT_EQ(L"a\n\nb", text);
    ASSERT_EQ(1, ParseLine("1316: \"Tapping\\\\r\\nThis\"", id, text));
    EXPECT_EQ(L"Tapping\\r\nThis", text);
    ASSERT_EQ(1, ParseLine("1201: \"say \\\"hi\\\"\"", id, text));
    EXPECT_EQ(L"say \"hi\"", text);
    ASSERT_EQ(1, ParseLine("1257: \"   \"", id, text));
    EXPECT_EQ(L"   ", text);
    ASSERT_EQ(1, ParseLine("105:\"Combo \"  \t", id, text));
    EXPECT_EQ(L"Combo ", text);
    ASSERT_EQ(1, ParseLine("2119:   \"Drag && Drop %s %d\"", id, text));
    EXPECT_EQ(2119u, id);
    EXPECT_EQ(L"Drag && Drop %s %d", text);
    ASSERT_EQ(1, ParseLine("5: \"\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80\"", id, text));
    EXPECT_EQ(L"\u00e9\u65e5\U0001F600", text);
    // An identifier outside the runs still parses as a line; the table check refuses it.
    ASSERT_EQ(1, ParseLine("10: \"x\"", id, text));
    EXPECT_EQ(10u, id);
}

TEST(TableNotationTest, BlankAndCommentLines)
{
    UiTextId id = 0;
    std::wstring text;
    EXPECT_EQ(0, ParseLine("", id, text));
    EXPECT_EQ(0, ParseLine("   \t", id, text));
    EXPECT_EQ(0, ParseLine("# Identifiers 1-9", id, text));
    EXPECT_EQ(0, ParseLine("  # indented comment", id, text));
}

TEST(TableNotationTest, LinesThatDoNotParse)
{
    EXPECT_NE("", WhyNot("- 1: \"Markdown list item\""));
    EXPECT_NE("", WhyNot(" 1: \"indented\""));
    EXPECT_NE("", WhyNot("one: \"x\""));
    EXPECT_NE("", WhyNot("01: \"leading zero\""));
    EXPECT_NE("", WhyNot("1 \"no colon\""));
    EXPECT_NE("", WhyNot("1 : \"blank before colon\""));
    EXPECT_NE("", WhyNot("1: no quotes"));
    EXPECT_NE("", WhyNot("1: 'single quotes'"));
    EXPECT_NE("", WhyNot("1: \"unterminated"));
    EXPECT_NE("", WhyNot("1: \"ends in a backslash\\"));
    EXPECT_NE("", WhyNot("1: \"text\" trailing"));
    EXPECT_NE("", WhyNot("1: \"a\" \"b\""));
    EXPECT_NE("", WhyNot("1: \"unknown \\t escape\""));
    EXPECT_NE("", WhyNot("1: \"\\r is no escape\""));
    EXPECT_NE("", WhyNot("1: \"\""));
    EXPECT_NE("", WhyNot("1: \"crlf\"\r"));
    EXPECT_NE("", WhyNot("1: \"bad \xc3 utf-8\""));
    EXPECT_NE("", WhyNot("1: \"overlong \xc0\xaf\""));
    EXPECT_NE("", WhyNot("1: \"surrogate \xed\xa0\x80\""));
    EXPECT_NE("", WhyNot("1: \"control \x01\""));
    EXPECT_NE("", WhyNot("12345678901: \"huge\""));
    EXPECT_NE("", WhyNot("1:"));
}

TEST(TableNotationTest, TableRefusesIdentifiersOutsideTheRunsAndRepeats)
{
    SUiTextTable table;
    std::string error;
    EXPECT_TRUE(ParseTable("# c\n\n6: \"six\"\n1: \"one\"\n2381: \"last\"\n", table, error)) << error;
    ASSERT_EQ(3u, table.entries.size());
    EXPECT_EQ(6u, table.entries[0].id);
    EXPECT_EQ(3, table.entries[0].line);
    EXPECT_EQ(5, table.entries[2].line);

    EXPECT_FALSE(ParseTable("1: \"a\"\n10: \"b\"\n", table, error));
    EXPECT_EQ("t.txt:2: identifier 10 is outside the 61 runs of the text table", error);
    EXPECT_FALSE(ParseTable("0: \"zero\"\n", table, error));
    EXPECT_EQ(0u, error.find("t.txt:1: "));
    EXPECT_FALSE(ParseTable("2382: \"past the end\"\n", table, error));
    EXPECT_EQ(0u, error.find("t.txt:1: "));
    EXPECT_FALSE(ParseTable("1: \"a\"\n# c\n1: \"again\"\n", table, error));
    EXPECT_EQ("t.txt:3: identifier 1 is named twice (first on line 1)", error);
    EXPECT_FALSE(ParseTable("1: \"a\"\n2: b\n", table, error));
    EXPECT_EQ(0u, error.find("t.txt:2: ")) << error;
}

TEST(TableNotationTest, Placeholders)
{
    EXPECT_EQ("sddss", UiTextPlaceholders(L"Qelvaro %sTouchPad V%d.%d on %s Port%s"));
    EXPECT_EQ("", UiTextPlaceholders(L"100%% sure, 5% off, %x"));
    EXPECT_EQ("d", UiTextPlaceholders(L"%%%d"));
    EXPECT_TRUE(UiTextPlaceholdersArePrefix(L"%s V%d.%d", L"%s V%d.%d on %s"));
    EXPECT_TRUE(UiTextPlaceholdersArePrefix(L"no placeholders", L"%s V%d"));
    EXPECT_TRUE(UiTextPlaceholdersArePrefix(L"%s %d", L"%s %d"));
    EXPECT_FALSE(UiTextPlaceholdersArePrefix(L"%d %s", L"%s %d"));
    EXPECT_FALSE(UiTextPlaceholdersArePrefix(L"%s %d %d", L"%s %d"));
    EXPECT_FALSE(UiTextPlaceholdersArePrefix(L"%s", L"plain"));
}

TEST(TableNotationTest, WideLiteral)
{
    EXPECT_EQ("L\"a\\\\b\\\"c\\nd\\?\"", UiTextWideLiteral(L"a\\b\"c\nd?"));
    EXPECT_EQ("L\"\\011x\\U000000E9\\U0001F600\"", UiTextWideLiteral(L"\tx\u00e9\U0001F600"));
}

// ---------------------------------------------------------------------------------------------
// The generator program itself.

class GeneratorTest : public TempRootTest
{
protected:
    // With identifiers, the table's identifiers are those of the list.
    int Generate(const std::string& table, std::string& output, const char* identifiers = nullptr)
    {
        WriteWholeFile(Root() + "/table.txt", table);
        std::string listArguments;
        if (identifiers)
        {
            WriteWholeFile(Root() + "/ids.txt", identifiers);
            listArguments = "--ids '" + Root() + "/ids.txt' ";
        }
        int status = -1;
        output = RunCommand(std::string("'") + QEL_UITEXTGEN + "' " + listArguments + "'" + Root() + "/table.txt' '" +
                                Root() + "/out.inc'",
                            &status);
        return status;
    }
};

TEST_F(GeneratorTest, WritesTheTableInAscendingOrder)
{
    std::string output;
    ASSERT_EQ(0, Generate("6: \"six\"\n1: \"a\\\\b\"\n", output)) << output;
    const std::string inc = ReadWholeFile(Root() + "/out.inc");
    const size_t one = inc.find("{1u, 3u, L\"a\\\\b\"}");
    const size_t six = inc.find("{6u, 3u, L\"six\"}");
    ASSERT_NE(std::string::npos, one) << inc;
    ASSERT_NE(std::string::npos, six) << inc;
    EXPECT_LT(one, six);
    EXPECT_NE(std::string::npos, inc.find("s_nUiTexts = 2u;"));
}

TEST_F(GeneratorTest, BadTablesStopWithFileAndLine)
{
    struct SBad
    {
        const char* table;
        int line;
        const char* message;
    };
    const SBad bad[] = {
        {"1: \"a\"\n2: \"b\n", 2, "no closing double quote"},
        {"# heading\n\n10: \"outside\"\n", 3, "identifier 10 is outside the 61 runs"},
        {"1: \"a\"\n6: \"b\"\n1: \"c\"\n", 3, "identifier 1 is named twice (first on line 1)"},
        {"1 \"no colon\"\n", 1, "expected ':'"},
        {"1: \"\\x\"\n", 1, "unknown escape"},
        {"1: \"\"\n", 1, "empty text"},
        {"1: \"a\" b\n", 1, "after the closing double quote"},
        {"\n\n\n\n2382: \"x\"\n", 5, "outside the 61 runs"},
    };
    for (const SBad& item : bad)
    {
        std::string output;
        WriteWholeFile(Root() + "/out.inc", "stale");
        EXPECT_EQ(1, Generate(item.table, output)) << item.table;
        const std::string where = Root() + "/table.txt:" + std::to_string(item.line) + ": ";
        EXPECT_EQ(0u, output.find(where)) << output;
        EXPECT_NE(std::string::npos, output.find(item.message)) << output;
        EXPECT_FALSE(FileExists(Root() + "/out.inc")) << "no output on failure";
    }
}

TEST_F(GeneratorTest, AnIdentifierListReplacesTheRunsAndAListThatDoesNotParseStopsTheBuild)
{
    std::string output;
    ASSERT_EQ(0, Generate("10: \"ten\"\n2382: \"x\"\n", output, "# the program's texts\n10\n2382   # a caption\n\n7\n"))
        << output;
    const std::string inc = ReadWholeFile(Root() + "/out.inc");
    EXPECT_NE(std::string::npos, inc.find("{10u, 3u, L\"ten\"}")) << inc;
    EXPECT_NE(std::string::npos, inc.find("s_nUiTexts = 2u;"));

    struct SBad
    {
        const char* table;
        const char* identifiers;
        const char* where;
        const char* message;
    };
    const SBad bad[] = {
        {"1: \"a\"\n", "10\n", "/table.txt:1: ", "identifier 1 is not in the identifier list"},
        {"10: \"a\"\n", "10\nten\n", "/ids.txt:2: ", "expected one decimal identifier"},
        {"10: \"a\"\n", "0\n", "/ids.txt:1: ", "outside 1 to 65535"},
        {"10: \"a\"\n", "65536\n", "/ids.txt:1: ", "outside 1 to 65535"},
        {"10: \"a\"\n", "10\n# again\n10\n", "/ids.txt:3: ", "named twice (first on line 1)"},
    };
    for (const SBad& item : bad)
    {
        WriteWholeFile(Root() + "/out.inc", "stale");
        EXPECT_EQ(1, Generate(item.table, output, item.identifiers)) << item.identifiers;
        EXPECT_EQ(0u, output.find(Root() + item.where)) << output;
        EXPECT_NE(std::string::npos, output.find(item.message)) << output;
        EXPECT_FALSE(FileExists(Root() + "/out.inc"));
    }
    int status = -1;
    RunCommand(std::string("'") + QEL_UITEXTGEN + "' --ids '" + Root() + "/none.txt' '" + Root() + "/table.txt' '" +
                   Root() + "/out.inc'",
               &status);
    EXPECT_EQ(1, status);
}

TEST_F(GeneratorTest, MissingTableAndUsage)
{
    int status = -1;
    const std::string output = RunCommand(std::string("'") + QEL_UITEXTGEN + "' '" + Root() + "/none.txt' '" +
                                              Root() + "/out.inc'",
                                          &status);
    EXPECT_EQ(1, status);
    EXPECT_NE(std::string::npos, output.find("none.txt: cannot open the table")) << output;
    RunCommand(std::string("'") + QEL_UITEXTGEN + "'", &status);
    EXPECT_EQ(2, status);
}

TEST(TextRunsTest, TheSixtyOneRuns)
{
    // The runs as the text table lists them, parsed here and compared with TextRuns.h.
    const std::string runs =
        "1-9, 100-199, 225-226, 1104-1141, 1153, 1157, 1161-1163, 1173-1178, 1180-1228, 1230-1231, "
        "1250-1319, 1321-1331, 1334-1340, 1343-1353, 1355-1361, 1363-1384, 1386-1509, 1511-1647, "
        "1651-1674, 1677-1710, 1712-1725, 1727-1797, 1799-1813, 1815-1843, 1849, 1853-1854, 1856-1868, "
        "1871, 1875-1913, 1916-1922, 1932-1934, 1941-1951, 1953-1954, 1958-1964, 1966-1968, 1970, "
        "1977-1985, 1989-1998, 2000-2008, 2011-2014, 2016, 2019-2024, 2026-2034, 2037-2046, 2069-2075, "
        "2077-2083, 2090-2097, 2099-2171, 2173, 2182, 2184, 2205-2213, 2218-2224, 2229-2237, 2240-2327, "
        "2329, 2333-2334, 2336, 2348-2358, 2368-2375, 2378-2381";
    std::vector<STextRun> parsed;
    std::istringstream in(runs);
    std::string item;
    while (std::getline(in, item, ','))
    {
        const size_t dash = item.find('-');
        const UiTextId first = std::stoul(item.substr(0, dash));
        const UiTextId last = dash == std::string::npos ? first : std::stoul(item.substr(dash + 1));
        parsed.push_back({first, last});
    }
    ASSERT_EQ(61u, parsed.size());
    ASSERT_EQ(61u, g_nTextRunCount);
    for (size_t i = 0; i < parsed.size(); ++i)
    {
        EXPECT_EQ(parsed[i].first, g_aTextRuns[i].first) << i;
        EXPECT_EQ(parsed[i].last, g_aTextRuns[i].last) << i;
        if (i > 0)
        {
            EXPECT_GT(g_aTextRuns[i].first, g_aTextRuns[i - 1].last + 1) << "runs are separate and ascending";
        }
    }
    const std::vector<UiTextId> ids = UiTextIdentifiers();
    ASSERT_EQ(1173u, ids.size());
    EXPECT_EQ(1u, ids.front());
    EXPECT_EQ(2381u, ids.back());
    for (size_t i = 1; i < ids.size(); ++i)
        EXPECT_LT(ids[i - 1], ids[i]);
    size_t inside = 0;
    for (UiTextId id = 0; id <= 70000; ++id)
        inside += IsUiTextIdentifier(id);
    EXPECT_EQ(1173u, inside);
    for (UiTextId id : {1u, 9u, 100u, 1207u, 1301u, 1318u, 1970u, 2336u, 2381u})
        EXPECT_TRUE(IsUiTextIdentifier(id)) << id;
    for (UiTextId id : {0u, 10u, 99u, 200u, 1229u, 1320u, 1914u, 2382u, 65535u})
        EXPECT_FALSE(IsUiTextIdentifier(id)) << id;
}
