#include "RegistryHive.h"
#include "TempRoot.h"
#include "UserFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
const HKEY HKLM = HKEY_LOCAL_MACHINE;
const HKEY HKCU = HKEY_CURRENT_USER;

// A hive whose machine and user files live in the test's temporary root.
class HiveFileTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        m_hklmPath = Prepare("/opt/Qelvaro/HKLM_Test");
        m_hkcuPath = Prepare("/var/lib/Qelvaro/u.1/HKCU-Test");
        m_hive.reset(new CRegistryHive(nullptr, m_hklmPath.c_str(), m_hkcuPath.c_str(), nullptr));
    }

    CRegistryMap& Map(HKEY root) { return *m_hive->GetMap(root); }

    std::string m_hklmPath;
    std::string m_hkcuPath;
    std::unique_ptr<CRegistryHive> m_hive;
};

std::string Binary(const CRegistryValue* value)
{
    if (!value || value->m_eType != eRegistryValueBinary)
        return "<none>";
    return std::string(reinterpret_cast<const char*>(value->m_pbData), value->m_uLength);
}

std::string Bytes(size_t count)
{
    std::string bytes;
    for (size_t i = 0; i < count; ++i)
        bytes.push_back(static_cast<char>(i * 37 + 5));
    return bytes;
}

size_t CountLines(const std::string& text)
{
    size_t lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}
}  // namespace

TEST_F(HiveFileTest, RoundTripKeyForKey)
{
    CRegistryHive& hive = *m_hive;
    ASSERT_EQ(1, hive.SetDWORD(HKLM, "SOFTWARE\\QELVARO\\A\\NUMBER", 0xDEADBEEF));
    ASSERT_EQ(1, hive.SetDWORD(HKLM, "SOFTWARE\\QELVARO\\A\\ZERO", 0));
    ASSERT_EQ(1, hive.SetString(HKLM, "SOFTWARE\\QELVARO\\A\\NARROW", "plain text \xE9 with \\ and \"inner\" quotes"));
    ASSERT_EQ(1, hive.SetString(HKLM, "SOFTWARE\\QELVARO\\A\\EMPTYNARROW", ""));
    ASSERT_EQ(1, hive.SetString(HKLM, "SOFTWARE\\QELVARO\\A\\WIDE", L"Gr\u00fc\u00dfe \u65e5\u672c \U0001F600 LabeL"));
    ASSERT_EQ(1, hive.SetString(HKLM, "SOFTWARE\\QELVARO\\A\\EMPTYWIDE", L""));
    ASSERT_EQ(1, hive.SetString(HKLM, "SOFTWARE\\QELVARO\\A\\LEADINGL", "LLama"));
    for (size_t count : {1, 25, 26, 30})
    {
        const std::string bytes = Bytes(count);
        ASSERT_EQ(1, hive.SetBinary(HKLM, "SOFTWARE\\QELVARO\\B\\BIN" + std::to_string(count), bytes.data(),
                                    static_cast<uint32_t>(count)));
    }
    ASSERT_EQ(1, hive.SetBinary(HKLM, "SOFTWARE\\QELVARO\\B\\EMPTY", "", 0));

    ASSERT_EQ(1, hive.StoreToDisk(CRegistryHive::eSaveHiveHKLM));
    CRegistryHive reloaded(nullptr, m_hklmPath.c_str(), nullptr, nullptr);
    ASSERT_EQ(1, reloaded.LoadFromDisk(1));

    const CRegistryMap& before = Map(HKLM);
    const CRegistryMap& after = *reloaded.GetMap(HKLM);
    ASSERT_EQ(before.size(), after.size());
    for (auto a = before.begin(), b = after.begin(); a != before.end(); ++a, ++b)
    {
        SCOPED_TRACE(a->first);
        EXPECT_EQ(a->first, b->first);
        const CRegistryValue& x = *a->second;
        const CRegistryValue& y = *b->second;
        ASSERT_EQ(x.m_eType, y.m_eType);
        EXPECT_EQ(x.m_bNarrow, y.m_bNarrow);
        EXPECT_EQ(x.m_uLength, y.m_uLength);
        if (x.m_eType == eRegistryValueDWORD)
            EXPECT_EQ(x.m_dwValue, y.m_dwValue);
        else if (x.m_eType == eRegistryValueBinary)
            EXPECT_EQ(Binary(&x), Binary(&y));
        else if (x.m_bNarrow)
            EXPECT_EQ(*x.m_pstrNarrow, *y.m_pstrNarrow);
        else
            EXPECT_EQ(*x.m_pstrWide, *y.m_pstrWide);
    }
}

TEST_F(HiveFileTest, LineFormat)
{
    CRegistryHive& hive = *m_hive;
    hive.SetDWORD(HKCU, "K\\D", 0x1A);
    hive.SetString(HKCU, "K\\N", "text");
    hive.SetString(HKCU, "K\\W", L"\u00e9t\u00e9");
    hive.SetBinary(HKCU, "K\\X", "\x01\xAB", 2);
    hive.SetBinary(HKCU, "K\\Y", "", 0);
    ASSERT_EQ(1, hive.StoreToDisk(CRegistryHive::eSaveHiveHKCU));
    EXPECT_EQ("HKCU,K,D,0x00010001,0x0000001A\n"
              "HKCU,K,N,0x00000000,\"text\"\n"
              "HKCU,K,W,0x00000000,L\"\xC3\xA9t\xC3\xA9\"\n"
              "HKCU,K,X,0x00000001,\\\n01,AB\n"
              "HKCU,K,Y,0x00000001,\n",
              ReadWholeFile(m_hkcuPath));
}

TEST_F(HiveFileTest, BinaryLinesOf25Bytes)
{
    struct Case
    {
        size_t bytes;
        size_t physicalLines;
    };
    for (const Case c : {Case{1, 2}, Case{25, 2}, Case{26, 3}, Case{30, 3}, Case{50, 3}, Case{51, 4}})
    {
        SCOPED_TRACE(c.bytes);
        Map(HKLM).clear();
        const std::string bytes = Bytes(c.bytes);
        ASSERT_EQ(1, m_hive->SetBinary(HKLM, "K\\B", bytes.data(), static_cast<uint32_t>(c.bytes)));
        ASSERT_EQ(1, m_hive->StoreToDisk(CRegistryHive::eSaveHiveHKLM));
        const std::string text = ReadWholeFile(m_hklmPath);
        EXPECT_EQ(c.physicalLines, CountLines(text));
        EXPECT_EQ(0u, text.find("HKLM,K,B,0x00000001,\\\n"));
        // Every continued line ends with the comma of its last byte and the backslash.
        size_t start = text.find('\n') + 1;
        size_t line = 0;
        while (start < text.size())
        {
            const size_t end = text.find('\n', start);
            const std::string physical = text.substr(start, end - start);
            const size_t inLine = std::min<size_t>(25, c.bytes - line * 25);
            if (end + 1 < text.size())
                EXPECT_EQ(inLine * 3 + 1, physical.size()) << physical;
            else
                EXPECT_EQ(inLine * 3 - 1, physical.size()) << physical;
            start = end + 1;
            ++line;
        }
        ASSERT_EQ(1, m_hive->LoadHive(HKLM, nullptr));
        EXPECT_EQ(bytes, Binary(m_hive->GetValue(HKLM, "K\\B")));
    }
}

TEST_F(HiveFileTest, EmptyBinaryKeepsZeroLength)
{
    ASSERT_EQ(1, m_hive->SetBinary(HKCU, "K\\EMPTY", nullptr, 0));
    ASSERT_EQ(1, m_hive->StoreToDisk(CRegistryHive::eSaveHiveHKCU));
    ASSERT_EQ(1, m_hive->LoadFromDisk(0));
    const CRegistryValue* value = m_hive->GetValue(HKCU, "K\\EMPTY");
    ASSERT_NE(nullptr, value);
    EXPECT_EQ(static_cast<uint32_t>(eRegistryValueBinary), value->m_eType);
    EXPECT_EQ(0u, value->m_uLength);
    // Written by hand with four fields, or with an empty last field and a carriage return.
    EXPECT_EQ(1, m_hive->ParseLine(HKCU, "HKCU,K,FOUR,1"));
    EXPECT_EQ(0u, m_hive->GetValue(HKCU, "K\\FOUR")->m_uLength);
    EXPECT_EQ(1, m_hive->ParseLine(HKCU, "HKCU,K,CR,1,\r"));
    EXPECT_EQ(0u, m_hive->GetValue(HKCU, "K\\CR")->m_uLength);
    // Two empty fields are two bytes 0.
    EXPECT_EQ(1, m_hive->ParseLine(HKCU, "HKCU,K,TWO,1,,"));
    EXPECT_EQ(std::string(2, '\0'), Binary(m_hive->GetValue(HKCU, "K\\TWO")));
}

TEST_F(HiveFileTest, MachineValueAtTheHiveRootSurvivesAStore)
{
    // The driver reads its port type from such a value; a plain record without subkey is refused.
    ASSERT_EQ(1, m_hive->ParseLine(HKLM, "HKR,,QelPortType,0x00010001,3"));
    ASSERT_EQ(1, m_hive->ParseLine(HKLM, "HKLM,Software\\Qelvaro,Plain,0x00010001,4"));
    ASSERT_EQ(1, m_hive->StoreToDisk(CRegistryHive::eSaveHiveHKLM));
    const std::string text = ReadWholeFile(m_hklmPath);
    EXPECT_NE(std::string::npos, text.find("HKR,,QELPORTTYPE,0x00010001,0x00000003\n"));
    EXPECT_NE(std::string::npos, text.find("HKLM,SOFTWARE\\QELVARO,PLAIN,0x00010001,0x00000004\n"));
    ASSERT_EQ(1, m_hive->LoadHive(HKLM, nullptr));
    uint32_t number = 0;
    EXPECT_EQ(1, m_hive->GetDWORD(HKLM, "\\QELPORTTYPE", number));
    EXPECT_EQ(3u, number);
    EXPECT_EQ(1, m_hive->GetDWORD(HKLM, "SOFTWARE\\QELVARO\\PLAIN", number));
    EXPECT_EQ(4u, number);
}

// One line read into a hive and what it leaves under a key.
struct SParseCase
{
    const char* line;
    bool intoHKLM;
    int result;
    const char* key;        // key to look at, null for none
    uint32_t type;          // expected type when result is 1 and the record stores
    const char* narrow;     // expected narrow text
    const wchar_t* wide;    // expected wide text
    uint32_t number;        // expected DWORD
    const char* bytes;      // expected binary bytes
    size_t byteCount;
};

TEST_F(HiveFileTest, ReaderRules)
{
    const uint32_t S = eRegistryValueString, B = eRegistryValueBinary, D = eRegistryValueDWORD;
    const SParseCase cases[] = {
        {"HKR,Parameters\\Foo,Bar,0x00010001,1", true, 1, "SYSTEM\\CURRENTCONTROLSET\\SERVICES\\RAVLIN\\PARAMETERS\\FOO\\BAR", D, nullptr, nullptr, 1, nullptr, 0},
        {"HKR,pArAmEtErS\\x,y,0x10001,2", true, 1, "SYSTEM\\CURRENTCONTROLSET\\SERVICES\\RAVLIN\\PARAMETERS\\X\\Y", D, nullptr, nullptr, 2, nullptr, 0},
        {"HKR,Other\\Key,V,0x10001,3", true, 1, "OTHER\\KEY\\V", D, nullptr, nullptr, 3, nullptr, 0},
        {"HKR,,QelPortType,0x00010001,2", true, 1, "\\QELPORTTYPE", D, nullptr, nullptr, 2, nullptr, 0},
        {"HKR,Parameters,V,0x10001,4", true, 1, "PARAMETERS\\V", D, nullptr, nullptr, 4, nullptr, 0},
        {"HKR,Parameters\\Foo,Bar,0x00010001,1", false, 0, nullptr, 0, nullptr, nullptr, 0, nullptr, 0},
        {"HKLM,K,Octal,00010001,5", true, 0, "K\\OCTAL", 0, nullptr, nullptr, 0, nullptr, 0},
        {"HKLM,K,Dec,65537,5", true, 1, "K\\DEC", D, nullptr, nullptr, 5, nullptr, 0},
        {"HKLM,K,Minus,0x10001,-1", true, 1, "K\\MINUS", D, nullptr, nullptr, 0xFFFFFFFF, nullptr, 0},
        {"HKLM,K,Quoted,0x10001, \"0x20\" ", true, 1, "K\\QUOTED", D, nullptr, nullptr, 0x20, nullptr, 0},
        {"HKLM,K,Big,0x10001,0x123456789", true, 1, "K\\BIG", D, nullptr, nullptr, 0x23456789, nullptr, 0},
        {"HKLM,K,Huge,0x10001,0x1234567890123456789", true, 0, "K\\HUGE", 0, nullptr, nullptr, 0, nullptr, 0},
        {"HKLM,K,NoData,0x10001", true, 0, "K\\NODATA", 0, nullptr, nullptr, 0, nullptr, 0},
        {"HKLM,K,Blank,0x10001, \"\" ", true, 0, "K\\BLANK", 0, nullptr, nullptr, 0, nullptr, 0},
        {"HKLM,K,HugeFlags,0x100000000000000000,1", true, 0, "K\\HUGEFLAGS", 0, nullptr, nullptr, 0, nullptr, 0},
        {"HKLM,K,NoFlags, ,1", true, 0, "K\\NOFLAGS", 0, nullptr, nullptr, 0, nullptr, 0},
        {"HKLM,K,Word,abc,\"x\"", true, 1, "K\\WORD", S, "x", nullptr, 0, nullptr, 0},
        {"HKLM,K,Other,2,\"x\"", true, 0, "K\\OTHER", 0, nullptr, nullptr, 0, nullptr, 0},
        {"hklm,K,Lower,0,\"x\"", true, 0, "K\\LOWER", 0, nullptr, nullptr, 0, nullptr, 0},
        {" HKLM,K,Blank,0,\"x\"", true, 0, "K\\BLANK", 0, nullptr, nullptr, 0, nullptr, 0},
        {"HKCU,K,WrongRoot,0,\"x\"", true, 0, "K\\WRONGROOT", 0, nullptr, nullptr, 0, nullptr, 0},
        {"HKLM,K,WrongRoot,0,\"x\"", false, 0, "K\\WRONGROOT", 0, nullptr, nullptr, 0, nullptr, 0},
        {"HKLM,K,Short", true, 0, "K\\SHORT", 0, nullptr, nullptr, 0, nullptr, 0},
        {"HKLM, \t ,NoKey,0,\"x\"", true, 0, "\\NOKEY", 0, nullptr, nullptr, 0, nullptr, 0},
        {"HKLM,K, \t,0,\"x\"", true, 1, "K\\", S, "x", nullptr, 0, nullptr, 0},  // the unnamed value
        {"HKLM, Soft ware\\Q ,\tName x ,0x20000, \"quoted text\" \r", true, 1, "SOFT WARE\\Q\\NAME X", S, "quoted text", nullptr, 0, nullptr, 0},
        {"HKLM,K,Label,0,LABEL", true, 1, "K\\LABEL", S, nullptr, L"ABE", 0, nullptr, 0},
        {"HKLM,K,Wide,0,L\"caf\xC3\xA9\"", true, 1, "K\\WIDE", S, nullptr, L"caf\u00e9", 0, nullptr, 0},
        {"HKLM,K,BadUtf8,0,L\"caf\xC3\"", true, 0, "K\\BADUTF8", 0, nullptr, nullptr, 0, nullptr, 0},
        // A quoted text runs to the record's last quote: commas and quotes inside it are its own.
        {"HKLM,K,Comma,0,\"a,b\"", true, 1, "K\\COMMA", S, "a,b", nullptr, 0, nullptr, 0},
        {"HKLM,K,Fields,0, \"1, 2,,3\" \r", true, 1, "K\\FIELDS", S, "1, 2,,3", nullptr, 0, nullptr, 0},
        {"HKLM,K,WideComma,0,L\"x, y\"", true, 1, "K\\WIDECOMMA", S, nullptr, L"x, y", 0, nullptr, 0},
        {"HKLM,K,Cut,0,\"a\",\"b\"", true, 1, "K\\CUT", S, "a\",\"b", nullptr, 0, nullptr, 0},
        {"HKLM,K,After,0,\"a\",b", true, 1, "K\\AFTER", S, "a", nullptr, 0, nullptr, 0},
        {"HKLM,K,Unclosed,0,\"a,b", true, 1, "K\\UNCLOSED", S, "a", nullptr, 0, nullptr, 0},
        {"HKLM,K,Unquoted,0,a,b", true, 1, "K\\UNQUOTED", S, "a", nullptr, 0, nullptr, 0},
        {"HKLM,K,NoString,0", true, 0, "K\\NOSTRING", 0, nullptr, nullptr, 0, nullptr, 0},
        {"HKLM,K,Quotes,0,\"\"inner\"\"", true, 1, "K\\QUOTES", S, "\"inner\"", nullptr, 0, nullptr, 0},
        {"HKLM,K,Bin,1,01, 0xfe,zz,1FF,", true, 1, "K\\BIN", B, nullptr, nullptr, 0, "\x01\xFE\x00\xFF\x00", 5},
        {"HKLM,K,Del,4", true, 1, nullptr, 0, nullptr, nullptr, 0, nullptr, 0},
    };
    for (const SParseCase& c : cases)
    {
        SCOPED_TRACE(c.line);
        const HKEY root = c.intoHKLM ? HKLM : HKCU;
        m_hive->ClearMaps();
        EXPECT_EQ(c.result, m_hive->ParseLine(root, c.line));
        if (!c.key)
            continue;
        const CRegistryValue* value = m_hive->GetValue(root, c.key);
        if (c.result == 0)
        {
            EXPECT_TRUE(m_hive->GetMap(HKLM)->empty());
            EXPECT_TRUE(m_hive->GetMap(HKCU)->empty());
            continue;
        }
        EXPECT_EQ(1u, m_hive->GetMap(root)->size());
        ASSERT_NE(nullptr, value);
        ASSERT_EQ(c.type, value->m_eType);
        if (c.type == eRegistryValueDWORD)
            EXPECT_EQ(c.number, value->m_dwValue);
        else if (c.type == eRegistryValueBinary)
            EXPECT_EQ(std::string(c.bytes, c.byteCount), Binary(value));
        else if (c.narrow)
        {
            ASSERT_EQ(1, value->m_bNarrow);
            EXPECT_EQ(c.narrow, *value->m_pstrNarrow);
        }
        else
        {
            ASSERT_EQ(0, value->m_bNarrow);
            EXPECT_EQ(c.wide, *value->m_pstrWide);
        }
    }
}

TEST_F(HiveFileTest, DeleteRecordsAndLastRecordWins)
{
    WriteWholeFile(m_hklmPath,
                   "HKLM,K,A,0x10001,1\n"
                   "HKLM,K,A,0x10001,2\n"
                   "HKLM,K,B,0,\"first\"\n"
                   "HKLM,k,b,0,\"second\"\n"
                   "HKLM,K,C,0x10001,3\n"
                   "HKLM,K,C,4\n"
                   "HKLM,K,Absent,4,ignored\n");
    ASSERT_EQ(1, m_hive->LoadHive(HKLM, nullptr));
    uint32_t number = 0;
    EXPECT_EQ(1, m_hive->GetDWORD(HKLM, "K\\A", number));
    EXPECT_EQ(2u, number);
    std::string text;
    EXPECT_EQ(1, m_hive->GetString(HKLM, "K\\B", text));
    EXPECT_EQ("second", text);
    EXPECT_EQ(nullptr, m_hive->GetValue(HKLM, "K\\C"));
    EXPECT_EQ(2u, Map(HKLM).size());
    EXPECT_EQ(1, m_hive->ParseLine(HKLM, "HKLM,K,NeverThere,4"));
}

TEST_F(HiveFileTest, CarriageReturnLineEnds)
{
    WriteWholeFile(m_hklmPath,
                   "HKLM,K,S,0,\"text\"\r\n"
                   "HKLM,K,W,0,L\"wide\"\r\n"
                   "HKLM,K,D,0x00010001,0x0000002A\r\n"
                   "HKLM,K,Gone,0x00010001,1\r\n"
                   "HKLM,K,Gone,4\r\n"
                   "\r\n"
                   "HKLM,K,Bin,0x00000001,\\\r\n"
                   "01,02\r\n");
    ASSERT_EQ(1, m_hive->LoadHive(HKLM, nullptr));
    std::string narrow;
    EXPECT_EQ(1, m_hive->GetString(HKLM, "K\\S", narrow));
    EXPECT_EQ("text", narrow);
    std::wstring wide;
    EXPECT_EQ(1, m_hive->GetString(HKLM, "K\\W", wide));
    EXPECT_EQ(L"wide", wide);
    uint32_t number = 0;
    EXPECT_EQ(1, m_hive->GetDWORD(HKLM, "K\\D", number));
    EXPECT_EQ(42u, number);
    EXPECT_EQ(nullptr, m_hive->GetValue(HKLM, "K\\GONE"));
    // A backslash before the carriage return does not continue the line: the bytes are lost.
    EXPECT_NE(std::string("\x01\x02"), Binary(m_hive->GetValue(HKLM, "K\\BIN")));
}

TEST_F(HiveFileTest, MalformedFileLoadsEveryGoodRecord)
{
    WriteWholeFile(m_hklmPath,
                   "HKLM,K,Good1,0x10001,1\n"
                   "HKLM\n"
                   "HKLM,K\n"
                   ",,,\n"
                   "HKCX,K,Bad,0x10001,1\n"
                   "HKLM,K,BadNumber,0x10001,99999999999999999999999\n"
                   "HKLM,K,BadUtf8,0,L\"\xFF\xFE\"\n"
                   "HKLM,K,Good2,0,\"two\"\n"
                   "\\\n"
                   "\\\\\n"
                   "garbage,,,\n"
                   "HKLM,K,Good3,1,\\\n"
                   "0A,\\\n"
                   "0B\n"
                   ",\\\n"
                   "HKLM,K,Good4,0x10001,4\n"
                   "HKLM,K,Stray,0x10001,5\\");
    ASSERT_EQ(1, m_hive->LoadHive(HKLM, nullptr));
    const CRegistryMap& map = Map(HKLM);
    std::vector<std::string> keys;
    for (const auto& entry : map)
        keys.push_back(entry.first);
    EXPECT_EQ((std::vector<std::string>{"K\\GOOD1", "K\\GOOD2", "K\\GOOD3", "K\\STRAY"}), keys);
    EXPECT_EQ(std::string("\x0A\x0B"), Binary(m_hive->GetValue(HKLM, "K\\GOOD3")));
    uint32_t number = 0;
    EXPECT_EQ(1, m_hive->GetDWORD(HKLM, "K\\STRAY", number));
    EXPECT_EQ(5u, number);
}

TEST_F(HiveFileTest, RandomLinesNeverCrashOrInvent)
{
    // Lines built from the pieces of the format; only lines that start with the root text may store.
    const char* const pieces[] = {"HKLM", "HKCU", "HKR", ",", ",", ",", "\\", "\"", "L", "0x10001", "0x20000",
                                  "1", "4", "0", "-", "0x", "FF", "\xC3", "\xA9", " ", "\t", "\r", "Parameters\\",
                                  "key", "Name", "\n", "\x00"};
    std::mt19937 random(12345);
    std::string text;
    for (int line = 0; line < 3000; ++line)
    {
        const int count = static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i)
        {
            const char* piece = pieces[random() % (sizeof pieces / sizeof pieces[0])];
            text += *piece ? std::string(piece) : std::string(1, '\0');
        }
        text += '\n';
    }
    WriteWholeFile(m_hklmPath, text);
    WriteWholeFile(m_hkcuPath, text);
    ASSERT_EQ(1, m_hive->LoadFromDisk(1));
    for (HKEY root : {HKLM, HKCU})
    {
        for (const auto& entry : Map(root))
        {
            ASSERT_FALSE(entry.first.empty());
            const uint32_t type = entry.second->m_eType;
            EXPECT_TRUE(type == eRegistryValueString || type == eRegistryValueBinary || type == eRegistryValueDWORD);
        }
    }
    // Storing what was read and reading it again invents nothing.
    std::set<std::pair<std::string, uint32_t>> before;
    for (const auto& entry : Map(HKLM))
        before.insert({entry.first, entry.second->m_eType});
    ASSERT_EQ(1, m_hive->StoreToDisk(CRegistryHive::eSaveHiveAll));
    ASSERT_EQ(1, m_hive->LoadFromDisk(1));
    for (const auto& entry : Map(HKLM))
        EXPECT_EQ(1u, before.count({entry.first, entry.second->m_eType})) << entry.first;
}

TEST_F(HiveFileTest, MissingFileIsReadFromTemporaryFile)
{
    EXPECT_EQ(0, m_hive->LoadFromDisk(HKLM, m_hklmPath));
    WriteWholeFile(m_hklmPath + ".tmp", "HKLM,K,FromTmp,0x10001,7\n");
    EXPECT_EQ(1, m_hive->LoadFromDisk(HKLM, m_hklmPath));
    EXPECT_NE(nullptr, m_hive->GetValue(HKLM, "K\\FROMTMP"));
    // With the file present the temporary file is not read.
    m_hive->ClearMaps();
    WriteWholeFile(m_hklmPath, "HKLM,K,FromFile,0x10001,8\n");
    EXPECT_EQ(1, m_hive->LoadFromDisk(HKLM, m_hklmPath));
    EXPECT_EQ(nullptr, m_hive->GetValue(HKLM, "K\\FROMTMP"));
    EXPECT_NE(nullptr, m_hive->GetValue(HKLM, "K\\FROMFILE"));
    EXPECT_EQ(1, m_hive->LoadFromDisk(HKLM, ""));
}

TEST_F(HiveFileTest, StoreGoesThroughTemporaryFileWithMode0600)
{
    const mode_t previous = umask(0);
    m_hive->SetDWORD(HKLM, "K\\A", 1);
    ASSERT_EQ(1, m_hive->StoreToDisk(CRegistryHive::eSaveHiveHKLM));
    umask(previous);
    struct stat status;
    ASSERT_EQ(0, lstat(m_hklmPath.c_str(), &status));
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(0600u, status.st_mode & 07777);
    EXPECT_EQ(geteuid(), status.st_uid);  // HKLM keeps the writer's owner
    EXPECT_FALSE(FileExists(m_hklmPath + ".tmp"));

    // A stale temporary file of a crashed store does not block the next one.
    WriteWholeFile(m_hklmPath + ".tmp", "junk that must go\n");
    m_hive->SetDWORD(HKLM, "K\\B", 2);
    ASSERT_EQ(1, m_hive->StoreToDisk(CRegistryHive::eSaveHiveHKLM));
    EXPECT_EQ("HKLM,K,A,0x00010001,0x00000001\nHKLM,K,B,0x00010001,0x00000002\n", ReadWholeFile(m_hklmPath));
    EXPECT_FALSE(FileExists(m_hklmPath + ".tmp"));

    // A link planted at the temporary path is removed, never written through.
    const std::string victim = Root() + "/victim";
    WriteWholeFile(victim, "victim");
    ASSERT_EQ(0, symlink(victim.c_str(), (m_hklmPath + ".tmp").c_str()));
    ASSERT_EQ(1, m_hive->StoreToDisk(CRegistryHive::eSaveHiveHKLM));
    EXPECT_EQ("victim", ReadWholeFile(victim));
    ASSERT_EQ(0, lstat(m_hklmPath.c_str(), &status));
    EXPECT_TRUE(S_ISREG(status.st_mode));
}

TEST_F(HiveFileTest, FailedStoreKeepsOldFileByteForByte)
{
    const std::string old = "HKLM,K,OLD,0x00010001,0x00000001\n";
    WriteWholeFile(m_hklmPath, old);
    ASSERT_EQ(1, m_hive->LoadHive(HKLM, nullptr));

    // A wide text that cannot be written as UTF-8: a lone surrogate, a unit beyond 31 bits. The
    // setters refuse it; put straight into the map, it fails the store.
    m_hive->SetDWORD(HKLM, "K\\NEW", 2);
    for (uint32_t unit : {0xD800u, 0xFFFFFFE9u})
    {
        const wchar_t bad[] = {L'a', static_cast<wchar_t>(unit), L'b', 0};
        ASSERT_EQ(0, m_hive->SetString(HKLM, "K\\BAD", bad));
        std::unique_ptr<CRegistryValue> value(new CRegistryValue);
        value->m_pstrWide = new std::wstring(bad);
        Map(HKLM)["K\\BAD"] = std::move(value);
        EXPECT_EQ(0, m_hive->StoreToDisk(CRegistryHive::eSaveHiveHKLM));
        EXPECT_EQ(old, ReadWholeFile(m_hklmPath));
        EXPECT_FALSE(FileExists(m_hklmPath + ".tmp"));
    }
    Map(HKLM).erase("K\\BAD");

    // Something at the temporary path that cannot be removed.
    ASSERT_EQ(0, mkdir((m_hklmPath + ".tmp").c_str(), 0700));
    EXPECT_EQ(0, m_hive->StoreToDisk(CRegistryHive::eSaveHiveHKLM));
    EXPECT_EQ(old, ReadWholeFile(m_hklmPath));
    ASSERT_EQ(0, rmdir((m_hklmPath + ".tmp").c_str()));

    // A write cut short by the file size limit (a full disk looks the same to the writer).
    for (int i = 0; i < 200; ++i)
        m_hive->SetDWORD(HKLM, "K\\MANY" + std::to_string(i), static_cast<uint32_t>(i));
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0)
    {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {64, 64};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(m_hive->StoreToDisk(CRegistryHive::eSaveHiveHKLM) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ(old, ReadWholeFile(m_hklmPath));
    EXPECT_FALSE(FileExists(m_hklmPath + ".tmp"));

    // A directory that does not exist.
    CRegistryHive elsewhere(nullptr, (Root() + "/missing/HKLM").c_str(), nullptr, nullptr);
    elsewhere.SetDWORD(HKLM, "K\\A", 1);
    EXPECT_EQ(0, elsewhere.StoreToDisk(CRegistryHive::eSaveHiveHKLM));
}

TEST_F(HiveFileTest, UserFileIsGivenToTheUser)
{
    SUserAccount user;
    if (geteuid() != 0 || !LookupUser("nobody", user) || user.uid == 0)
        GTEST_SKIP() << "needs root and the account nobody";
    CRegistryHive hive(user.name.c_str(), m_hklmPath.c_str(), m_hkcuPath.c_str(), nullptr);
    hive.SetDWORD(HKCU, "K\\A", 1);
    hive.SetDWORD(HKLM, "K\\A", 1);
    ASSERT_EQ(1, hive.StoreToDisk(CRegistryHive::eSaveHiveAll));
    struct stat status;
    ASSERT_EQ(0, stat(m_hkcuPath.c_str(), &status));
    EXPECT_EQ(user.uid, status.st_uid);
    EXPECT_EQ(user.gid, status.st_gid);
    EXPECT_EQ(0600u, status.st_mode & 07777);
    ASSERT_EQ(0, stat(m_hklmPath.c_str(), &status));
    EXPECT_EQ(0u, status.st_uid);

    // A hive without user, or with an unknown one, leaves the HKCU file to its writer.
    CRegistryHive unknown("no-such-user-qelvaro", m_hklmPath.c_str(), m_hkcuPath.c_str(), nullptr);
    unknown.SetDWORD(HKCU, "K\\A", 1);
    ASSERT_EQ(1, unknown.StoreToDisk(CRegistryHive::eSaveHiveHKCU));
    ASSERT_EQ(0, stat(m_hkcuPath.c_str(), &status));
    EXPECT_EQ(0u, status.st_uid);
}

TEST_F(HiveFileTest, SettersRefuseTextsThatWouldSplitARecord)
{
    CRegistryHive& hive = *m_hive;
    ASSERT_EQ(1, hive.SetDWORD(HKCU, "K\\KEEP", 1));
    const char* const badTexts[] = {"line\nbreak", "cr\rhere", "\n",
                                    "x\"\nHKCU,SOFTWARE\\EVIL,V,0x00010001,1\n\"y"};
    for (const char* text : badTexts)
    {
        SCOPED_TRACE(text);
        EXPECT_EQ(0, hive.SetString(HKCU, "K\\KEEP", text));
        std::wstring wide(text, text + std::strlen(text));
        EXPECT_EQ(0, hive.SetString(HKCU, "K\\KEEP", wide.c_str()));
        EXPECT_EQ(0, hive.SetString(HKCU, "K\\NEW", text));
    }
    const char* const badKeys[] = {"K,X\\V", "K\\V,X", "K\nHKCU\\V", "K\\V\r"};
    for (const char* key : badKeys)
    {
        SCOPED_TRACE(key);
        EXPECT_EQ(0, hive.SetDWORD(HKCU, key, 1));
        EXPECT_EQ(0, hive.SetString(HKCU, key, "ok"));
        EXPECT_EQ(0, hive.SetBinary(HKCU, key, "x", 1));
        EXPECT_EQ(0, hive.SetValue(HKCU, key, new CRegistryValue));
    }
    ASSERT_EQ(1u, Map(HKCU).size());
    uint32_t number = 0;
    EXPECT_EQ(1, hive.GetDWORD(HKCU, "K\\KEEP", number));
    EXPECT_EQ(1u, number);

}

// Whatever a setter takes comes back unchanged from the file; what could not, it refuses.
TEST_F(HiveFileTest, EveryKeyAndTextASetterTakesComesBackFromTheFile)
{
    struct Case
    {
        HKEY root;
        std::string key;
        std::wstring text;  // a DWORD when empty and not wide
        bool wide;
        bool taken;
    };
    const std::wstring surrogate(1, static_cast<wchar_t>(0xD800));
    const std::wstring beyond(1, static_cast<wchar_t>(0x110000));
    const Case cases[] = {
        // Keys.
        {HKCU, "K\\NAME", L"", false, true},
        {HKLM, "SOFTWARE\\Q\\A B", L"", false, true},
        {HKLM, "\\AT THE ROOT", L"", false, true},
        {HKLM, "PARAMETERS\\NAME", L"", false, true},
        {HKCU, "K\\\\NAME", L"", false, true},
        {HKCU, "K\\\"QUOTED\"", L"", false, true},
        {HKCU, "K\\UNNAMED\\", L"", false, true},
        {HKLM, "\\", L"", false, true},
        {HKCU, "NAME", L"", false, false},
        {HKLM, "NAME", L"", false, false},
        {HKCU, "\\AT THE ROOT", L"", false, false},
        {HKCU, " K\\NAME", L"", false, false},
        {HKCU, "K \\NAME", L"", false, false},
        {HKCU, "K\\ NAME", L"", false, false},
        {HKCU, "K\\NAME\t", L"", false, false},
        {HKCU, "K\\Name", L"", false, false},
        // Texts, narrow and wide.
        {HKCU, "K\\T", L"", true, true},
        {HKCU, "K\\T", L" blanks around ", false, true},
        {HKCU, "K\\T", L"\\", true, true},
        {HKCU, "K\\T", L"ends in \\", false, true},
        {HKCU, "K\\T", L"in \"side\" quotes", true, true},
        {HKCU, "K\\T", L"L first\tand L", false, true},
        {HKCU, "K\\T", L"Gr\u00fc\u00dfe \U0001F600", true, true},
        {HKCU, "K\\T", L"\\\"", false, true},
        {HKCU, "K\\T", L"\\\"", true, true},
        {HKCU, "K\\T", L"\"", false, true},
        {HKCU, "K\\T", L"\"\"", true, true},
        {HKCU, "K\\T", L"a,b", true, true},
        {HKCU, "K\\T", L",", false, true},
        {HKCU, "K\\T", L" \"/opt/my apps/run\" -x ", false, true},
        {HKCU, "K\\T", L"\"C:\\Program Files\\a.exe\"", true, true},
        {HKCU, "K\\T", L"10,20,\"30\",,", false, true},
        {HKCU, "K\\T", L"a\nb", false, false},
        {HKCU, "K\\T", surrogate, true, false},
        {HKCU, "K\\T", beyond, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key + " / " + std::string(c.text.begin(), c.text.end()) + (c.wide ? " (wide)" : ""));
        CRegistryHive& hive = *m_hive;
        hive.ClearMaps();
        int set;
        if (c.wide)
            set = hive.SetString(c.root, c.key, c.text.c_str());
        else if (!c.text.empty())
            set = hive.SetString(c.root, c.key, std::string(c.text.begin(), c.text.end()).c_str());
        else
            set = hive.SetDWORD(c.root, c.key, 7);
        ASSERT_EQ(c.taken ? 1 : 0, set);
        if (!c.taken)
        {
            EXPECT_TRUE(Map(c.root).empty());
            continue;
        }
        ASSERT_EQ(1, hive.StoreToDisk(CRegistryHive::eSaveHiveAll));
        hive.ClearMaps();
        ASSERT_EQ(1, hive.LoadFromDisk(1));
        ASSERT_EQ(1u, Map(c.root).size());
        EXPECT_EQ(c.key, Map(c.root).begin()->first);
        uint32_t number = 0;
        std::string narrow;
        std::wstring wide;
        if (c.wide)
            EXPECT_TRUE(hive.GetString(c.root, c.key, wide) && wide == c.text);
        else if (!c.text.empty())
            EXPECT_TRUE(hive.GetString(c.root, c.key, narrow) && narrow == std::string(c.text.begin(), c.text.end()));
        else
            EXPECT_TRUE(hive.GetDWORD(c.root, c.key, number) && number == 7);
    }
}
