#include "RegistryEx.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
const HKEY HKLM = HKEY_LOCAL_MACHINE;
const HKEY HKCU = HKEY_CURRENT_USER;

// A current hive loaded from hand-written files in the test's temporary root.
class RegistryExTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        m_hklmPath = Prepare("/opt/Qelvaro/HKLM_Kernel");
        m_hkcuPath = Prepare("/var/lib/Qelvaro/u.1/HKCU-Kernel-u.1");
    }
    void TearDown() override { ResetStatics(); }

    static void ResetStatics()
    {
        delete CRegistryHive::s_pcPrevRegistryHive;
        delete CRegistryHive::s_pcRegistryHive;
        CRegistryHive::s_pcPrevRegistryHive = nullptr;
        CRegistryHive::s_pcRegistryHive = nullptr;
    }

    void Load(const std::string& hklm, const std::string& hkcu)
    {
        WriteWholeFile(m_hklmPath, hklm);
        WriteWholeFile(m_hkcuPath, hkcu);
        ASSERT_EQ(1, CRegistryHive::InitHive(nullptr, eRegistryKernel, m_hkcuPath.c_str()));
    }

    CRegistryHive& Hive() { return *CRegistryHive::s_pcRegistryHive; }

    std::string m_hklmPath;
    std::string m_hkcuPath;
};

std::wstring Repeat(wchar_t unit, size_t count) { return std::wstring(count, unit); }

std::wstring W(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// One value returned by EnumerateNextValue.
struct SEnumerated
{
    int result;
    std::wstring name;
    uint32_t nameLength;
    uint32_t type;
    uint32_t dataLength;
};
}  // namespace

TEST_F(RegistryExTest, OpenAddressesTheSameKeyWhateverTheCase)
{
    Load("HKLM,Software\\Qelvaro\\Only\\Sub,V,0x10001,1\n"
         "HKLM,Software\\Qelvaro\\Direct,V,0x10001,2\n",
         "");
    CRegistryEx mixed;
    ASSERT_EQ(1, mixed.Open(HKLM, L"software\\QelVaro\\Direct\\", 0));
    EXPECT_STREQ("SOFTWARE\\QELVARO\\DIRECT", mixed.GetNarrowPath());
    EXPECT_STREQ(L"software\\QelVaro\\Direct\\", mixed.GetPath());
    CRegistryEx upper(HKLM, L"SOFTWARE\\QELVARO\\DIRECT", 0);
    ASSERT_TRUE(upper.IsOpen());
    uint32_t a = 0, b = 0;
    EXPECT_EQ(1, mixed.GetDWORD(L"v", &a));
    EXPECT_EQ(1, upper.GetDWORD(L"V", &b));
    EXPECT_EQ(2u, a);
    EXPECT_EQ(a, b);

    CRegistryEx key;
    EXPECT_EQ(1, key.Open(HKLM, L"Software\\Qelvaro\\Only"));  // values only in a subkey
    EXPECT_EQ(1, key.Open(HKLM, L"Software"));
    EXPECT_EQ(0, key.Open(HKLM, L"Software\\Qelvaro\\Nothing"));
    EXPECT_FALSE(key.IsOpen());
    EXPECT_EQ(1, key.Create(HKLM, L"Software\\Qelvaro\\Nothing"));
    EXPECT_TRUE(key.IsOpen());
    EXPECT_EQ(0, key.Open(HKLM, L"Software\\Qelvaro\\Onl"));  // a prefix of a name is no key
    EXPECT_EQ(1, key.Open(HKCU, L"Anything\\At\\All"));       // HKCU keys always open
    EXPECT_TRUE(key.IsOpen());

    // Another root, or no path: 0, and the open key stays as it was.
    EXPECT_EQ(0, key.Open(reinterpret_cast<HKEY>(0x80000003), L"Software"));
    EXPECT_EQ(0, key.Open(HKLM, nullptr));
    EXPECT_TRUE(key.IsOpen());
    EXPECT_EQ(HKCU, key.GetRoot());
    EXPECT_STREQ("ANYTHING\\AT\\ALL", key.GetNarrowPath());

    // After a failed HKLM open the path stays stored, and value calls address it.
    EXPECT_EQ(0, key.Open(HKLM, L"Software\\Qelvaro\\Later"));
    EXPECT_STREQ("SOFTWARE\\QELVARO\\LATER", key.GetNarrowPath());
    EXPECT_EQ(1, key.SetDWORD(L"Made", 5));
    EXPECT_NE(nullptr, Hive().GetValue(HKLM, "SOFTWARE\\QELVARO\\LATER\\MADE"));
    EXPECT_EQ(1, key.Open(HKLM, L"Software\\Qelvaro\\Later"));

    key.Close();
    EXPECT_EQ(nullptr, key.GetRoot());
    EXPECT_EQ(nullptr, key.GetPath());
    EXPECT_EQ(nullptr, key.GetNarrowPath());
    EXPECT_FALSE(key.IsOpen());
}

TEST_F(RegistryExTest, NoHiveAnswersZeroOrTheDefault)
{
    CRegistryEx key;
    EXPECT_EQ(0, key.Open(HKCU, L"Software"));
    EXPECT_EQ(nullptr, key.GetNarrowPath());
    uint32_t number = 9;
    const uint32_t fallback = 4;
    EXPECT_EQ(0, key.GetDWORD(L"V", &number));
    EXPECT_EQ(9u, number);
    EXPECT_EQ(1, key.GetDWORD(L"V", &number, &fallback));
    EXPECT_EQ(4u, number);
    wchar_t text[8];
    uint32_t size = sizeof text;
    EXPECT_EQ(1, key.GetString(L"V", text, &size, L"def"));
    EXPECT_STREQ(L"def", text);
    EXPECT_EQ(0, key.SetDWORD(L"V", 1));
    EXPECT_EQ(0, key.SetString(L"V", L"x"));
    EXPECT_EQ(0, key.StartEnumerating());
    EXPECT_EQ(0, key.EnumerateNextKey(text, 8));
    EXPECT_EQ(0, key.EnumerateNextValue(text, 8, nullptr, nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(0, key.Delete(HKCU, L"Software"));
    EXPECT_EQ(1, key.Delete());
    EXPECT_EQ(0, key.DeleteValue(L"V"));

    // An unopened key of a loaded hive has no values.
    Load("", "HKCU,K,V,0x10001,1\n");
    EXPECT_EQ(0, key.GetDWORD(L"V", &number));
    EXPECT_EQ(1, key.GetDWORD(L"V", &number, &fallback));
    EXPECT_EQ(0, key.SetDWORD(L"V", 1));
    EXPECT_EQ(0, key.EnumerateNextKey(text, 8));
}

TEST_F(RegistryExTest, GetDWORDWithAndWithoutDefault)
{
    Load("", "HKCU,K,D,0x10001,7\nHKCU,K,S,0,\"7\"\n");
    CRegistryEx key(HKCU, L"k", 0);
    const uint32_t fallback = 42;
    struct Case
    {
        const wchar_t* name;
        const uint32_t* fallback;
        int result;
        uint32_t out;
    };
    const Case cases[] = {
        {L"D", nullptr, 1, 7}, {L"d", &fallback, 1, 7},     {L"ABSENT", &fallback, 1, 42},
        {L"ABSENT", nullptr, 0, 99}, {L"S", &fallback, 1, 42}, {L"S", nullptr, 0, 99},
    };
    for (const Case& c : cases)
    {
        uint32_t out = 99;
        EXPECT_EQ(c.result, key.GetDWORD(c.name, &out, c.fallback));
        EXPECT_EQ(c.out, out);
    }
    uint32_t out = 99;
    EXPECT_EQ(0, key.GetDWORD(nullptr, &out, &fallback));
    EXPECT_EQ(0, key.GetDWORD(L"D", nullptr, &fallback));
    EXPECT_EQ(99u, out);
    EXPECT_EQ(1, key.GetDWORD(L"V", &out, &fallback, L"absentsub"));
    EXPECT_EQ(1, key.SetDWORD(L"V", 3, L"Sub"));
    EXPECT_EQ(1, key.GetDWORD(L"v", &out, nullptr, L"SUB"));
    EXPECT_EQ(3u, out);
    EXPECT_NE(nullptr, Hive().GetValue(HKCU, "K\\SUB\\V"));
}

TEST_F(RegistryExTest, GetStringSizesAndDefaultStep)
{
    Load("", "HKCU,K,FOUR,0,\"abcd\"\nHKCU,K,WIDE,0,L\"\xC3\xA9t\xC3\xA9\"\nHKCU,K,D,0x10001,1\n");
    CRegistryEx key(HKCU, L"K", 0);
    struct Case
    {
        const wchar_t* name;
        uint32_t size;
        const wchar_t* fallback;
        int result;
        uint32_t sizeOut;
        const wchar_t* text;  // null: buffer untouched
    };
    const Case cases[] = {
        {L"FOUR", 20, nullptr, 1, 16, L"abcd"},
        {L"FOUR", 17, nullptr, 1, 16, L"abcd"},
        {L"FOUR", 16, nullptr, 0, 20, nullptr},
        {L"FOUR", 16, L"xyz", 1, 12, L"xyz"},
        {L"FOUR", 16, L"wxyz", 0, 20, nullptr},
        {L"FOUR", 0, nullptr, 0, 20, nullptr},
        {L"WIDE", 16, nullptr, 1, 12, L"\u00e9t\u00e9"},
        {L"ABSENT", 16, nullptr, 0, 16, nullptr},
        {L"ABSENT", 16, L"", 1, 0, L""},
        {L"ABSENT", 13, L"abc", 1, 12, L"abc"},
        {L"ABSENT", 12, L"abc", 0, 16, nullptr},
        {L"D", 64, L"dw", 1, 8, L"dw"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.size) + " " + std::string(c.name, c.name + std::wcslen(c.name)));
        wchar_t buffer[16];
        std::wmemset(buffer, L'#', 16);
        uint32_t size = c.size;
        EXPECT_EQ(c.result, key.GetString(c.name, buffer, &size, c.fallback));
        EXPECT_EQ(c.sizeOut, size);
        if (c.text)
            EXPECT_STREQ(c.text, buffer);
        else
            EXPECT_EQ(L'#', buffer[0]);
    }
    wchar_t buffer[4];
    uint32_t size = sizeof buffer;
    EXPECT_EQ(0, key.GetString(nullptr, buffer, &size, L"x"));
    EXPECT_EQ(0, key.GetString(L"FOUR", nullptr, &size, L"x"));
    EXPECT_EQ(0, key.GetString(L"FOUR", buffer, nullptr, L"x"));
}

TEST_F(RegistryExTest, GetBinaryDefaultComesWithItsLength)
{
    Load("", "HKCU,K,B,1,01,02,03\nHKCU,K,E,1\nHKCU,K,D,0x10001,1\n");
    CRegistryEx key(HKCU, L"K", 0);
    const unsigned char fallback[] = {9, 8};
    struct Case
    {
        const wchar_t* name;
        uint32_t size;
        const void* fallback;
        uint32_t fallbackLength;
        int result;
        uint32_t sizeOut;
        std::vector<unsigned char> bytes;  // expected start of the buffer
    };
    const Case cases[] = {
        {L"B", 8, nullptr, 0, 1, 3, {1, 2, 3, 0xEE}},
        {L"B", 3, fallback, 2, 1, 3, {1, 2, 3, 0xEE}},
        {L"B", 2, nullptr, 0, 0, 3, {0xEE}},
        {L"B", 2, fallback, 2, 1, 2, {9, 8, 0xEE}},
        {L"B", 1, fallback, 2, 0, 2, {0xEE}},
        {L"E", 0, nullptr, 0, 1, 0, {0xEE}},
        {L"ABSENT", 8, fallback, 2, 1, 2, {9, 8, 0xEE}},
        {L"ABSENT", 1, fallback, 2, 0, 2, {0xEE}},
        {L"ABSENT", 8, nullptr, 0, 0, 8, {0xEE}},
        {L"D", 8, fallback, 2, 1, 2, {9, 8, 0xEE}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        unsigned char buffer[8];
        std::memset(buffer, 0xEE, sizeof buffer);
        uint32_t size = c.size;
        EXPECT_EQ(c.result, key.GetBinary(c.name, buffer, &size, c.fallback, c.fallbackLength));
        EXPECT_EQ(c.sizeOut, size);
        EXPECT_EQ(c.bytes, std::vector<unsigned char>(buffer, buffer + c.bytes.size()));
    }
}

TEST_F(RegistryExTest, NamesAreCutTo255Characters)
{
    Load("", "");
    const std::wstring longName = Repeat(L'n', 300);
    const std::wstring cutName = Repeat(L'N', 255);
    const std::wstring longSub = Repeat(L's', 300);
    const std::wstring longPath = Repeat(L'p', 300);
    CRegistryEx key(HKCU, longPath.c_str(), 0);
    EXPECT_EQ(300u, std::strlen(key.GetNarrowPath()));  // the path is not cut
    EXPECT_EQ(1, key.SetDWORD(longName.c_str(), 1, longSub.c_str()));
    uint32_t number = 0;
    EXPECT_EQ(1, key.GetDWORD(cutName.c_str(), &number, nullptr, Repeat(L'S', 255).c_str()));
    const std::string expected =
        std::string(300, 'P') + "\\" + std::string(255, 'S') + "\\" + std::string(255, 'N');
    EXPECT_NE(nullptr, Hive().GetValue(HKCU, expected));
    EXPECT_EQ(1u, Hive().GetMap(HKCU)->size());
    EXPECT_EQ(expected, CRegistryEx::ValuePath(key.GetNarrowPath(), longSub.c_str(), longName.c_str()));
}

TEST_F(RegistryExTest, SetStringNarrowUnlessAUnitIs128OrMore)
{
    Load("", "");
    CRegistryEx key(HKCU, L"Software\\Qelvaro", 0);
    EXPECT_EQ(1, key.SetString(L"Ascii", L"plain \x7f text"));
    EXPECT_EQ(1, key.SetString(L"Latin", L"caf\u00e9"));
    // A unit that no character has could not be written to the file: refused.
    EXPECT_EQ(0, key.SetString(L"Negative", std::wstring(1, static_cast<wchar_t>(-5)).c_str()));
    uint32_t type = 0;
    int narrow = -1;
    ASSERT_EQ(1, Hive().GetType(HKCU, "SOFTWARE\\QELVARO\\ASCII", type, narrow));
    EXPECT_EQ(1, narrow);
    ASSERT_EQ(1, Hive().GetType(HKCU, "SOFTWARE\\QELVARO\\LATIN", type, narrow));
    EXPECT_EQ(0, narrow);
    EXPECT_EQ(0, Hive().GetType(HKCU, "SOFTWARE\\QELVARO\\NEGATIVE", type, narrow));
    std::wstring wide;
    EXPECT_EQ(1, Hive().GetString(HKCU, "SOFTWARE\\QELVARO\\LATIN", wide));
    EXPECT_EQ(L"caf\u00e9", wide);

    const unsigned char bytes[] = {1, 2};
    EXPECT_EQ(1, key.SetBinary(L"Bin", bytes, 2));
    EXPECT_EQ(1, key.SetBinary(L"Empty", bytes, 0));
    const size_t before = Hive().GetMap(HKCU)->size();
    EXPECT_EQ(0, key.SetMultiSZ(L"Multi", L"a"));
    EXPECT_EQ(0, key.SetValue(L"Value", REG_DWORD, bytes, 2));
    EXPECT_EQ(0, key.SetString(nullptr, L"x"));
    EXPECT_EQ(0, key.SetString(L"Null", nullptr));
    EXPECT_EQ(0, key.SetDWORD(nullptr, 1));
    EXPECT_EQ(0, key.SetBinary(nullptr, bytes, 2));
    EXPECT_EQ(0, key.SetBinary(L"Null", nullptr, 2));
    EXPECT_EQ(0, key.SetString(L"Break", L"a\nb"));  // the hive refuses what the file cannot carry
    EXPECT_EQ(before, Hive().GetMap(HKCU)->size());

    // What the key API writes reaches the file once the hive is stored.
    ASSERT_EQ(1, Hive().StoreToDisk(CRegistryHive::eSaveHiveHKCU));
    const std::string file = ReadWholeFile(m_hkcuPath);
    EXPECT_NE(std::string::npos, file.find("HKCU,SOFTWARE\\QELVARO,ASCII,0x00000000,\"plain \x7f text\"\n"));
    EXPECT_NE(std::string::npos, file.find("HKCU,SOFTWARE\\QELVARO,LATIN,0x00000000,L\"caf\xC3\xA9\"\n"));
    EXPECT_NE(std::string::npos, file.find("HKCU,SOFTWARE\\QELVARO,BIN,0x00000001,\\\n01,02\n"));
}

TEST_F(RegistryExTest, HighBytesOfNarrowValuesWidenUnsigned)
{
    Load("", "HKCU,K,HAND,0,\"caf\xE9\"\n");
    CRegistryEx key(HKCU, L"K", 0);
    wchar_t buffer[16];
    uint32_t size = sizeof buffer;
    ASSERT_EQ(1, key.GetString(L"Hand", buffer, &size));
    EXPECT_STREQ(L"caf\u00e9", buffer);
    // Written back it is stored wide and stays storable.
    ASSERT_EQ(1, key.SetString(L"Hand", buffer));
    ASSERT_EQ(1, Hive().StoreToDisk(CRegistryHive::eSaveHiveHKCU));
    EXPECT_EQ("HKCU,K,HAND,0x00000000,L\"caf\xC3\xA9\"\n", ReadWholeFile(m_hkcuPath));

    // Enumeration widens the same way, names included.
    Load("", "HKCU,K,N\xE9,0,\"\xFF\"\n");
    CRegistryEx walk(HKCU, L"K", 0);
    ASSERT_EQ(1, walk.StartEnumerating());
    wchar_t name[8];
    uint32_t type = 0, length = 0;
    ASSERT_EQ(1, walk.EnumerateNextValue(name, 8, nullptr, &type, buffer, sizeof buffer, &length));
    EXPECT_STREQ(L"N\u00e9", name);
    EXPECT_STREQ(L"\u00ff", buffer);
}

TEST_F(RegistryExTest, EnumerateValuesOfTheKeyOnly)
{
    Load("",
         "HKCU,KEY,DWORD,0x10001,0x2A\n"
         "HKCU,KEY,STRING,0,\"text\"\n"
         "HKCU,KEY,BINARY,1,01,02,03\n"
         "HKCU,KEY,WIDE,0,L\"\xC3\xA9\"\n"
         "HKCU,KEY\\SUB,INSUB,0x10001,1\n"
         "HKCU,KEYA,SIBLING,0x10001,1\n"
         "HKCU,KEY_B,SIBLING,0x10001,1\n"
         "HKCU,KEY-1,SIBLING,0x10001,1\n");
    CRegistryEx key(HKCU, L"Key", 0);
    ASSERT_EQ(1, key.StartEnumerating());
    std::vector<SEnumerated> got;
    for (int i = 0; i < 10; ++i)
    {
        wchar_t name[64];
        unsigned char data[64];
        SEnumerated e{0, L"", 0, 0, 0};
        e.result = key.EnumerateNextValue(name, 64, &e.nameLength, &e.type, data, sizeof data, &e.dataLength);
        if (e.result == 0)
            break;
        e.name = name;
        got.push_back(e);
        if (e.type == REG_DWORD)
        {
            EXPECT_EQ(42u, *reinterpret_cast<uint32_t*>(data));
        }
        if (e.type == REG_SZ && e.name == L"STRING")
        {
            EXPECT_STREQ(L"text", reinterpret_cast<wchar_t*>(data));
        }
        if (e.type == REG_BINARY)
        {
            EXPECT_EQ(0, std::memcmp(data, "\x01\x02\x03", 3));
        }
    }
    ASSERT_EQ(4u, got.size());
    EXPECT_EQ(L"BINARY", got[0].name);
    EXPECT_EQ(static_cast<uint32_t>(REG_BINARY), got[0].type);
    EXPECT_EQ(3u, got[0].dataLength);
    EXPECT_EQ(L"DWORD", got[1].name);
    EXPECT_EQ(static_cast<uint32_t>(REG_DWORD), got[1].type);
    EXPECT_EQ(4u, got[1].dataLength);
    EXPECT_EQ(L"STRING", got[2].name);
    EXPECT_EQ(static_cast<uint32_t>(REG_SZ), got[2].type);
    EXPECT_EQ(20u, got[2].dataLength);
    EXPECT_EQ(6u, got[2].nameLength);
    EXPECT_EQ(L"WIDE", got[3].name);
    EXPECT_EQ(8u, got[3].dataLength);
    // The walk stays at its end.
    wchar_t name[8];
    EXPECT_EQ(0, key.EnumerateNextValue(name, 8, nullptr, nullptr, nullptr, 0, nullptr));
}

TEST_F(RegistryExTest, EnumerationGoesOnPastValuesThatDoNotFit)
{
    Load("", "HKCU,K,A,0,\"long text\"\nHKCU,K,B,0x10001,1\nHKCU,K,C,1,01,02\nHKCU,K,D,0x10001,2\n");
    CRegistryEx key(HKCU, L"K", 0);
    ASSERT_EQ(1, key.StartEnumerating());
    wchar_t name[4];
    uint32_t data[2] = {0, 0};
    uint32_t type = 0, length = 0;
    EXPECT_EQ(0, key.EnumerateNextValue(name, 4, nullptr, &type, data, 8, &length));
    EXPECT_STREQ(L"A", name);
    EXPECT_EQ(40u, length);
    EXPECT_EQ(0, key.EnumerateNextValue(name, 4, nullptr, &type, nullptr, 0, &length));  // no data buffer
    EXPECT_STREQ(L"B", name);
    EXPECT_EQ(4u, length);
    EXPECT_EQ(0, key.EnumerateNextValue(name, 4, nullptr, &type, data, 1, &length));
    EXPECT_STREQ(L"C", name);
    EXPECT_EQ(2u, length);
    EXPECT_EQ(1, key.EnumerateNextValue(name, 4, nullptr, nullptr, data, 4, nullptr));
    EXPECT_STREQ(L"D", name);
    EXPECT_EQ(2u, data[0]);
    EXPECT_EQ(0, key.EnumerateNextValue(name, 4, nullptr, &type, data, 8, &length));
}

TEST_F(RegistryExTest, EnumerateEachSubkeyOnceInUpperCase)
{
    Load("",
         "HKCU,Key,Own,0x10001,1\n"
         "HKCU,Key\\Alpha,V1,0x10001,1\n"
         "HKCU,Key\\Alpha,V2,0x10001,1\n"
         "HKCU,Key\\Alpha\\Deep,V3,0x10001,1\n"
         "HKCU,Key\\Alpha.B,V,0x10001,1\n"
         "HKCU,Key\\beta,V,0x10001,1\n"
         "HKCU,KeyA\\Sibling,V,0x10001,1\n");
    CRegistryEx key(HKCU, L"KEY", 0);
    ASSERT_EQ(1, key.StartEnumerating());
    std::vector<std::wstring> names;
    wchar_t name[32];
    while (key.EnumerateNextKey(name, 32))
        names.push_back(name);
    EXPECT_EQ((std::vector<std::wstring>{L"ALPHA.B", L"ALPHA", L"BETA"}), names);
    EXPECT_EQ(0, key.EnumerateNextKey(name, 32));
    // A fresh start walks again.
    ASSERT_EQ(1, key.StartEnumerating());
    EXPECT_EQ(1, key.EnumerateNextKey(name, 32));
    EXPECT_STREQ(L"ALPHA.B", name);
    EXPECT_EQ(0, key.EnumerateNextKey(nullptr, 32));
    EXPECT_EQ(0, key.EnumerateNextKey(name, 0));
}

TEST_F(RegistryExTest, OverlongNamesAreCutAndTheWalkGoesOn)
{
    // Names far beyond 255 characters can only come from hand-written files.
    const std::string longValue(5000, 'V');
    const std::string longSub(4000, 'S');
    const std::string longPath(6000, 'P');
    Load("",
         "HKCU,K," + longValue + ",0x10001,1\n" +
         "HKCU,K,SHORT,0x10001,2\n" +
         "HKCU,K\\" + longSub + ",V,0x10001,1\n" +
         "HKCU,K\\" + longSub + "X,V,0x10001,1\n" +
         "HKCU,K\\T,V,0x10001,1\n" +
         "HKCU," + longPath + ",V,0x10001,7\n");
    CRegistryEx key(HKCU, L"K", 0);
    ASSERT_EQ(1, key.StartEnumerating());
    wchar_t name[10];
    std::wmemset(name, L'#', 10);
    uint32_t nameLength = 0, data = 0, dataLength = 0, type = 0;
    EXPECT_EQ(1, key.EnumerateNextValue(name, 8, &nameLength, &type, &data, 4, &dataLength));
    EXPECT_STREQ(L"SHORT", name);
    EXPECT_EQ(5u, nameLength);
    // The long subkeys' entries are passed over; then the long value, cut with its terminator.
    EXPECT_EQ(1, key.EnumerateNextValue(name, 8, &nameLength, &type, &data, 4, &dataLength));
    EXPECT_STREQ(L"VVVVVVV", name);
    EXPECT_EQ(L'#', name[8]);
    EXPECT_EQ(5000u, nameLength);
    EXPECT_EQ(1u, data);
    EXPECT_EQ(0, key.EnumerateNextValue(name, 8, &nameLength, &type, &data, 4, &dataLength));

    ASSERT_EQ(1, key.StartEnumerating());
    std::vector<std::wstring> names;
    while (key.EnumerateNextKey(name, 8))
    {
        EXPECT_EQ(L'#', name[8]);
        names.push_back(name);
    }
    // Two long subkeys that differ only after the cut are both reported.
    EXPECT_EQ((std::vector<std::wstring>{L"SSSSSSS", L"SSSSSSS", L"T"}), names);

    CRegistryEx deep(HKCU, W(longPath).c_str(), 0);
    uint32_t number = 0;
    EXPECT_EQ(1, deep.GetDWORD(L"V", &number));
    EXPECT_EQ(7u, number);
}

TEST_F(RegistryExTest, DeleteHKCUKeysOnly)
{
    Load("HKLM,Software\\Q,V,0x10001,1\n",
         "HKCU,Software\\Q,V,0x10001,1\n"
         "HKCU,Software\\Q\\Sub,V,0x10001,1\n"
         "HKCU,Software\\Q\\Sub\\Deep,V,0x10001,1\n"
         "HKCU,Software\\QX,V,0x10001,1\n"
         "HKCU,Software\\Q-1,V,0x10001,1\n"
         "HKCU,Software\\Other,V,0x10001,1\n");
    CRegistryEx key;
    EXPECT_EQ(1, key.Delete(HKCU, L"software\\q\\"));
    std::vector<std::string> left;
    for (const auto& entry : *Hive().GetMap(HKCU))
        left.push_back(entry.first);
    EXPECT_EQ((std::vector<std::string>{"SOFTWARE\\OTHER\\V", "SOFTWARE\\Q-1\\V", "SOFTWARE\\QX\\V"}), left);
    EXPECT_EQ(0, key.Delete(HKCU, L"Software\\Q"));  // nothing left to remove
    EXPECT_EQ(0, key.Delete(HKCU, nullptr));

    EXPECT_EQ(0, key.Delete(HKLM, L"Software\\Q"));
    EXPECT_NE(nullptr, Hive().GetValue(HKLM, "SOFTWARE\\Q\\V"));
    CRegistryEx machine(HKLM, L"Software\\Q", 0);
    ASSERT_TRUE(machine.IsOpen());
    EXPECT_EQ(0, machine.DeleteValue(L"V"));
    EXPECT_EQ(0, machine.Delete());
    EXPECT_FALSE(machine.IsOpen());
    EXPECT_NE(nullptr, Hive().GetValue(HKLM, "SOFTWARE\\Q\\V"));

    CRegistryEx closed;
    EXPECT_EQ(1, closed.Delete());
    CRegistryEx open(HKCU, L"Software\\QX", 0);
    EXPECT_EQ(1, open.Delete());
    EXPECT_FALSE(open.IsOpen());
    EXPECT_EQ(nullptr, open.GetPath());
    EXPECT_EQ(nullptr, Hive().GetValue(HKCU, "SOFTWARE\\QX\\V"));
}

TEST_F(RegistryExTest, DeleteValue)
{
    Load("", "HKCU,K,V,0x10001,1\nHKCU,K,W,0x10001,1\nHKCU,K\\Sub,V,0x10001,1\n");
    CRegistryEx key(HKCU, L"k", 0);
    EXPECT_EQ(1, key.DeleteValue(L"v"));
    EXPECT_EQ(nullptr, Hive().GetValue(HKCU, "K\\V"));
    EXPECT_NE(nullptr, Hive().GetValue(HKCU, "K\\SUB\\V"));
    EXPECT_EQ(0, key.DeleteValue(L"v"));
    EXPECT_EQ(1, key.DeleteValue(L"V", L"sub"));
    EXPECT_EQ(nullptr, Hive().GetValue(HKCU, "K\\SUB\\V"));
    EXPECT_EQ(0, key.DeleteValue(nullptr));

    // Removing the value the walk stands on keeps the walk going.
    ASSERT_EQ(1, key.StartEnumerating());
    EXPECT_EQ(1, key.DeleteValue(L"W"));
    wchar_t name[8];
    EXPECT_EQ(0, key.EnumerateNextValue(name, 8, nullptr, nullptr, nullptr, 0, nullptr));
}

TEST_F(RegistryExTest, AReplacedHiveEndsTheWalk)
{
    Load("", "HKCU,K,A,0x10001,1\nHKCU,K,B,0x10001,1\n");
    CRegistryEx key(HKCU, L"K", 0);
    ASSERT_EQ(1, key.StartEnumerating());
    CRegistryHive::InitHive(nullptr, eRegistryKernel, m_hkcuPath.c_str());
    wchar_t name[8];
    EXPECT_EQ(0, key.EnumerateNextValue(name, 8, nullptr, nullptr, nullptr, 0, nullptr));
    ASSERT_EQ(1, key.StartEnumerating());
    EXPECT_EQ(0, key.EnumerateNextValue(name, 8, nullptr, nullptr, nullptr, 0, nullptr));
    EXPECT_STREQ(L"A", name);
}
