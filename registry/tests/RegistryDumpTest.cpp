#include "OsUtil.h"
#include "RegistryHive.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <sstream>
#include <vector>

namespace
{
// Hex bytes 00, 01, ... for a binary hive value of count bytes.
std::string BinaryData(int count)
{
    std::ostringstream text;
    for (int i = 0; i < count; ++i)
    {
        char byte[8];
        std::snprintf(byte, sizeof(byte), "%s%02x", i ? "," : "", i & 0xFF);
        text << byte;
    }
    return text.str();
}

// What the dump writes for bytes 00 .. count-1 after "= REG_BINARY", with P blanks of indent.
std::string BinaryText(int count, int indent)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
    {
        char byte[8];
        std::snprintf(byte, sizeof(byte), " %02X", (i - 1) & 0xFF);
        text += byte;
        if (i % 31 == 30 && i < count)
            text += "\n" + std::string(indent, ' ') + " ";
    }
    return text + "\n";
}

// Everything written to a fresh file by write.
std::string Capture(const std::function<void(FILE*)>& write)
{
    FILE* file = std::tmpfile();
    if (!file)
        return "<no file>";
    write(file);
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.append(buffer, got);
    std::fclose(file);
    return text;
}

class RegistryDumpTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        WriteWholeFile(Prepare("/opt/Qelvaro/HKLM_Kernel"),
                       "HKLM,Software\\Qelvaro\\Dump,Speed,0x00010001,0x0000002A\n"
                       "HKLM,Software\\Qelvaro\\Dump,Name,0x00000000,\"machine\"\n"
                       "HKLM,Software\\Qelvaro\\Dump,Blob31,0x00000001," + BinaryData(31) + "\n"
                       "HKLM,Software\\Qelvaro\\Dump,Blob30,0x00000001," + BinaryData(30) + "\n"
                       "HKLM,Software\\Qelvaro\\Dump,AAHuge,0x00000001," + BinaryData(33000) + "\n"
                       "HKLM,Software\\Qelvaro\\Dump,LongText,0x00000000,\"" + std::string(8200, 'x') + "\"\n"
                       "HKLM,Software\\Qelvaro\\Dump\\Sub,Inner,0x00010001,0x1\n"
                       "HKLM,Software\\Qelvaro\\Dump\\Sub\\Deep,Leaf,0x00000000,\"leaf\"\n"
                       "HKLM,Software\\Qelvaro\\Dump\\Zed,Z,0x00010001,0x2\n"
                       "HKLM,Software\\Qelvaro\\DumpSibling,X,0x00010001,0x3\n");
        ASSERT_EQ(1, CRegistryHive::InitHive(nullptr, eRegistryKernel, nullptr));
        // A value without a name, as only the API can store one.
        ASSERT_EQ(1, CRegistryHive::s_pcRegistryHive->SetDWORD(HKEY_LOCAL_MACHINE, "SOFTWARE\\QELVARO\\DUMP\\", 7));
    }
    void TearDown() override
    {
        delete CRegistryHive::s_pcPrevRegistryHive;
        delete CRegistryHive::s_pcRegistryHive;
        CRegistryHive::s_pcPrevRegistryHive = nullptr;
        CRegistryHive::s_pcRegistryHive = nullptr;
    }
};
}  // namespace

TEST_F(RegistryDumpTest, TreeOfValuesAndSubkeys)
{
    const std::string expected = "\n"
                                 " HKLM\\Software\\Qelvaro\\Dump\n"
                                 "   (Default) = REG_DWORD 0x00000007\n"
                                 // Too large for the dump's buffer: its entry stays, with its size.
                                 "   AAHUGE = REG_BINARY [33000 bytes, too large to show]\n"
                                 "   BLOB30 = REG_BINARY" + BinaryText(30, 3) +
                                 "   BLOB31 = REG_BINARY" + BinaryText(31, 3) +
                                 "   LONGTEXT = [32804 bytes, too large to show]\n"
                                 "   NAME = machine\n"
                                 "   SPEED = REG_DWORD 0x0000002A\n"
                                 "\n"
                                 "   HKLM\\Software\\Qelvaro\\Dump\\SUB\n"
                                 "     INNER = REG_DWORD 0x00000001\n"
                                 "\n"
                                 "     HKLM\\Software\\Qelvaro\\Dump\\SUB\\DEEP\n"
                                 "       LEAF = leaf\n"
                                 "\n"
                                 "   HKLM\\Software\\Qelvaro\\Dump\\ZED\n"
                                 "     Z = REG_DWORD 0x00000002\n";
    EXPECT_EQ(expected, Capture([](FILE* file) { DumpRegistryKey(file, HKEY_LOCAL_MACHINE, L"Software\\Qelvaro\\Dump", 0); }));
}

TEST_F(RegistryDumpTest, IndentLimitsAndRoots)
{
    const std::string deep = Capture([](FILE* file) { DumpRegistryKey(file, HKEY_LOCAL_MACHINE, L"Software\\Qelvaro\\Dump\\Zed", 1000); });
    EXPECT_EQ("\n" + std::string(254, ' ') + "HKLM\\Software\\Qelvaro\\Dump\\Zed\n" + std::string(256, ' ') +
                  "Z = REG_DWORD 0x00000002\n",
              deep);
    const std::string flat = Capture([](FILE* file) { DumpRegistryKey(file, HKEY_LOCAL_MACHINE, L"Software\\Qelvaro\\Dump\\Zed", -5); });
    EXPECT_EQ("\n HKLM\\Software\\Qelvaro\\Dump\\Zed\n   Z = REG_DWORD 0x00000002\n", flat);

    struct Case
    {
        HKEY root;
        const wchar_t* path;
        const char* expected;
    };
    const Case cases[] = {
        {HKEY_LOCAL_MACHINE, L"Software\\Qelvaro\\Missing", "\n  HKLM\\Software\\Qelvaro\\Missing\n"},
        {HKEY_CLASSES_ROOT, L"Software\\Qelvaro\\Dump", "\n  HKCR\\Software\\Qelvaro\\Dump\n"},
        {reinterpret_cast<HKEY>(static_cast<intptr_t>(0x12345)), L"X", "\n  HK??\\X\n"},
        {HKEY_CURRENT_USER, L"Software\\Nothing", "\n  HKCU\\Software\\Nothing\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Capture([&](FILE* file) { DumpRegistryKey(file, c.root, c.path, 1); })) << c.expected;

    ASSERT_EQ(1, CRegistryHive::s_pcRegistryHive->SetString(HKEY_CURRENT_USER, "SOFTWARE\\U\\WHO", "me"));
    EXPECT_EQ("\n HKCU\\Software\\U\n   WHO = me\n",
              Capture([](FILE* file) { DumpRegistryKey(file, HKEY_CURRENT_USER, L"Software\\U", 0); }));
}

TEST(RegistryDumpValueTest, ValueLines)
{
    const wchar_t list[] = L"a\0bb\0\0";
    const wchar_t text[] = L"text";
    const uint32_t number = 0xBEEF;
    struct Case
    {
        uint32_t type;
        const void* data;
        uint32_t length;
        const char* expected;
    };
    const Case cases[] = {
        {REG_SZ, text, sizeof(text), "  N = text\n"},
        {REG_EXPAND_SZ, text, sizeof(text), "  N = text\n"},
        {REG_SZ, text, 2 * sizeof(wchar_t), "  N = te\n"},  // no terminator within the data
        {REG_DWORD, &number, 4, "  N = REG_DWORD 0x0000BEEF\n"},
        {REG_MULTI_SZ, list, sizeof(list), "  N = a | bb\n"},
        {REG_MULTI_SZ, L"", sizeof(wchar_t), "  N = \n"},
        {99, text, sizeof(text), "  N = [TYPE=99] ...\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Capture([&](FILE* file) { DumpRegistryValue(file, 2, L"N", c.type, c.data, c.length); }));

    // The line breaks fall after the 30th, the 61st, ... byte, and only when more bytes follow.
    unsigned char bytes[62];
    for (int i = 0; i < 62; ++i)
        bytes[i] = static_cast<unsigned char>(0xA0 + i % 16);
    struct Lines
    {
        uint32_t count;
        std::vector<int> bytesPerLine;
    };
    const Lines lines[] = {
        {0, {0}}, {1, {1}}, {30, {30}}, {31, {30, 1}}, {60, {30, 30}}, {61, {30, 31}}, {62, {30, 31, 1}},
    };
    for (const Lines& c : lines)
    {
        const std::string out = Capture([&](FILE* file) { DumpRegistryValue(file, 2, L"N", REG_BINARY, bytes, c.count); });
        ASSERT_EQ(0u, out.rfind("  N = REG_BINARY", 0)) << out;
        std::vector<int> perLine;
        std::istringstream stream(out);
        std::string line;
        bool first = true;
        while (std::getline(stream, line))
        {
            if (!first)
            {
                EXPECT_EQ(0u, line.rfind("    ", 0)) << "continuation indent: " << line;
            }
            first = false;
            int hexBytes = 0;
            std::istringstream words(line);
            std::string word;
            while (words >> word)
                hexBytes += (word.size() == 2 && std::isxdigit(static_cast<unsigned char>(word[0])) &&
                             std::isupper(static_cast<unsigned char>(word[0])))
                                ? 1
                                : 0;
            perLine.push_back(hexBytes);
        }
        EXPECT_EQ(c.bytesPerLine, perLine) << c.count;
        EXPECT_EQ('\n', out.back());
    }
}
