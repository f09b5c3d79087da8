// The user-interface texts as the programs get them: every language library copied into a
// resource directory of a temporary root and loaded with dlopen by the string manager.
#include "Languages.h"
#include "StringMgr.h"
#include "StringMgrTestUtil.h"
#include "TempRoot.h"
#include "TextRuns.h"
#include "UiTextTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cwchar>
#include <dlfcn.h>
#include <set>

namespace
{
std::string StagedLibrary(const std::string& code)
{
    return std::string(QEL_UITEXT_STAGING_CPL_DIR) + "/libuitext" + code + ".so";
}

// The US English texts, loaded once per test binary run from a temporary root.
class UsTextsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        CScopedTempRoot root;
        const std::string directory = RavlinEnhResourceDir();
        CopyFileTo(StagedLibrary("US"), CStringMgr::LanguageFilePath(directory, "US"));
        for (const char* name : {"QELLANG", "LC_ALL", "LC_MESSAGES", "LANG"})
            unsetenv(name);
        s_us = new CStringMgr;
        s_us->LoadLangResources(directory);
    }
    static void TearDownTestSuite()
    {
        delete s_us;
        s_us = nullptr;
    }
    static std::wstring Text(UiTextId id) { return s_us->LoadString(id); }

    static CStringMgr* s_us;
};
CStringMgr* UsTextsTest::s_us = nullptr;

// Fills a format the way the programs do: "%s" takes a wide string.
// (The format comes as a pointer: va_start is undefined after a reference parameter.)
std::wstring Format(const wchar_t* format, ...)
{
    const std::wstring text(format);
    std::wstring converted;
    for (size_t i = 0; i < text.size(); ++i)
    {
        converted.push_back(text[i]);
        if (text[i] == L'%' && i + 1 < text.size() && text[i + 1] == L's')
            converted.push_back(L'l');
    }
    wchar_t buffer[512];
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vswprintf(buffer, 512, converted.c_str(), arguments);
    va_end(arguments);
    return written < 0 ? L"<format failed>" : std::wstring(buffer, static_cast<size_t>(written));
}

size_t Count(const std::wstring& text, const std::wstring& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}
}  // namespace

TEST(AllLibrariesTest, OneCallFillsExactlyTheIdentifiersOfTheRuns)
{
    CScopedTempRoot root;
    const std::string directory = RavlinEnhResourceDir();
    for (const SUiLanguage& language : g_aUiLanguages)
        CopyFileTo(StagedLibrary(language.code), CStringMgr::LanguageFilePath(directory, language.code));
    const std::vector<UiTextId> runs = UiTextIdentifiers();
    for (const SUiLanguage& language : g_aUiLanguages)
    {
        setenv("QELLANG", language.code, 1);
        CStringMgr manager;
        manager.LoadLangResources(directory);
        ASSERT_EQ(1173u, manager.size()) << language.code;
        std::vector<UiTextId> keys;
        for (const auto& [id, text] : manager)
        {
            keys.push_back(id);
            EXPECT_FALSE(text.empty()) << language.code << " " << id;
        }
        EXPECT_EQ(runs, keys) << language.code;
        EXPECT_EQ(std::wstring(L"0x") , manager.LoadString(6).substr(0, 2)) << language.code;
    }
    unsetenv("QELLANG");
}

TEST(AllLibrariesTest, LoadStringsKeepsOtherEntriesAndReplacesItsOwn)
{
    CScopedTempRoot root;
    const std::string path = CStringMgr::LanguageFilePath(RavlinEnhResourceDir(), "US");
    CopyFileTo(StagedLibrary("US"), path);
    UiTextMap map;
    map[10] = L"ten";
    map[105] = L"replaced";
    void* handle = dlopen(path.c_str(), RTLD_NOW);
    ASSERT_NE(nullptr, handle) << dlerror();
    auto loadStrings = reinterpret_cast<PFN_LoadStrings>(dlsym(handle, "LoadStrings"));
    ASSERT_NE(nullptr, loadStrings);
    loadStrings(map);
    dlclose(handle);
    EXPECT_EQ(L"ten", map[10]);
    EXPECT_EQ(L"Combo ", map[105]);
    EXPECT_EQ(1174u, map.size());
}

TEST_F(UsTextsTest, ExactTexts)
{
    const std::pair<UiTextId, const wchar_t*> exact[] = {
        {1, L"Qelvaro Pointing Device"},
        {2, L"v"},
        {6, L"0x0409 (US) English - U.S.A."},
        {9, L"Unable to connect to the Qelvaro Pointing Device Driver.\n\nIf you have installed another PS/2 "
            L"Pointing Device Driver please uninstall the Qelvaro driver by clicking on the Yes button.  You then "
            L"need to reinstall your pointing device driver for your external device again.\n\nDo you want to "
            L"uninstall the Qelvaro driver now?"},
        {105, L"Combo "},
        {1502, L"Properties for "},
        {1503, L" at "},
        {1257, L"   "},
        {1691, L"Press-to-Select simulates only one mouse button.  Use this option to choose the Press-to-Select "
               L"feature to work like a Right Click button. "},
        {1663, L" -  Normal Select\n - Normal Drag"},
        {1664, L" -  Context Menu\n - Special Drag"},
        {1316, L"Tapping\\r\nThis section allows you to customize the tapping capabilities of your TouchPad. "
               L"Select subitems in the window at left for additional details."},
        {1337, L"Slow (better with slow computers or\\r\nsome animated pointers)"},
        {2119, L"Drag && Drop"},
        {2120, L"Enable Drag && Drop"},
        {2127, L"Switch\nto Last\nApplication"},
        {2129, L"Toggle\nCharms\nBar"},
        {2352, L"A: Primary Click\nB: Secondary Click"},
        {1970, L"ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        {2322, L"%d Seconds"},
        {2324, L"DXR Version: DXR %d%d.%d"},
        {2325, L"Driver Version: %d.%d.%d"},
        {2326, L"FW Version: %d.%d"},
        {2327, L"Interface: %s"},
    };
    for (const auto& [id, text] : exact)
        EXPECT_EQ(std::wstring(text), Text(id)) << id << ": " << Printable(Text(id));

    for (UiTextId id : {105u, 1502u, 1691u})
    {
        const std::wstring text = Text(id);
        ASSERT_GE(text.size(), 2u) << id;
        EXPECT_EQ(L' ', text.back()) << id;
        EXPECT_NE(L' ', text[text.size() - 2]) << id << " ends with one blank only";
    }
    for (UiTextId id : {1663u, 1664u})
    {
        EXPECT_EQ(L' ', Text(id).front()) << id;
        EXPECT_EQ(1u, Count(Text(id), L"\n")) << id;
    }
    EXPECT_EQ(2u, Count(Text(9), L"\n\n"));
    EXPECT_EQ(4u, Count(Text(9), L"\n"));
    EXPECT_EQ(2u, Count(Text(2127), L"\n"));
    EXPECT_EQ(2u, Count(Text(2129), L"\n"));
    EXPECT_EQ(1u, Count(Text(2352), L"\n"));
    EXPECT_EQ(1u, Count(Text(2119), L"&&"));
    EXPECT_EQ(1u, Count(Text(2120), L"&&"));
}

TEST_F(UsTextsTest, BackslashesAndDoubleQuotesOnlyWhereTheTableHasThem)
{
    // A backslash and the letter r before line breaks: 1316 once, 1319 seven times, 1337 once.
    EXPECT_EQ(1u, Count(Text(1316), L"\\r\n"));
    EXPECT_EQ(7u, Count(Text(1319), L"\\r\n"));
    EXPECT_EQ(1u, Count(Text(1337), L"\\r\n"));
    EXPECT_EQ(0u, Text(1319).find(L"Tap to click\\r\nWhen this box is checked"));
    std::set<UiTextId> withBackslash;
    std::set<UiTextId> withQuote;
    for (const auto& [id, text] : *s_us)
    {
        if (text.find(L'\\') != std::wstring::npos)
            withBackslash.insert(id);
        if (text.find(L'"') != std::wstring::npos)
            withQuote.insert(id);
        EXPECT_EQ(Count(text, L"\\"), Count(text, L"\\r\n")) << id << ": every backslash is one of \\r";
    }
    EXPECT_EQ((std::set<UiTextId>{1316, 1319, 1337}), withBackslash);
    EXPECT_EQ((std::set<UiTextId>{1201, 1203, 1204, 1319, 1446, 1521, 1522, 1545, 1551, 1562, 1563, 1662, 1665,
                                  1669, 2237, 2243}),
              withQuote);
    EXPECT_EQ(4u, Count(Text(1319), L"\""));
    EXPECT_NE(std::wstring::npos, Text(1319).find(L"When the \"Tap to click\" box is unchecked"));
}

TEST_F(UsTextsTest, ATextUsedUnderSeveralIdentifiersIsFoundUnderEach)
{
    for (UiTextId id : {129u, 163u, 1228u, 1373u, 2107u})
        EXPECT_EQ(L"Tap Zones", Text(id)) << id;
    for (UiTextId id : {1463u, 1666u})
        EXPECT_EQ(L"&Apply", Text(id)) << id;
    size_t tapZones = 0;
    for (const auto& entry : *s_us)
        tapZones += entry.second == L"Tap Zones";
    EXPECT_EQ(5u, tapZones);
}

TEST_F(UsTextsTest, DeviceNameFormatsFillInOrder)
{
    EXPECT_EQ(L"Qelvaro TouchPad V7.5 on PS/2 Port 1", Format(Text(100).c_str(), L"", 7, 5, L"PS/2", L" 1"));
    EXPECT_EQ(L"Qelvaro Combo TouchNublet V2.1 on USB Port",
              Format(Text(107).c_str(), Text(105).c_str(), 2, 1, Text(1311).c_str(), L""));
    EXPECT_EQ(L"Wheel Mouse on COM3 Port", Format(Text(104).c_str(), Text(1198).c_str(), L""));
    EXPECT_EQ(L"Pointing Stick on PS/2 Port 0", Format(Text(106).c_str(), Text(1200).c_str(), L" 0"));
    EXPECT_EQ(L"Touchy V3.2 on I2C Port", Format(Text(120).c_str(), L"Touchy", 3, 2, Text(2012).c_str(), L""));
    EXPECT_EQ(L"Qelvaro Knapdeck", Format(Text(2070).c_str(), L""));
    EXPECT_EQ(L"Qelvaro Combo Knapdeck", Format(Text(2070).c_str(), Text(105).c_str()));
    EXPECT_EQ(L"Qelvaro TouchPad", Format(Text(2071).c_str(), L""));
    EXPECT_EQ(L"Qelvaro Strainslate", Format(Text(2096).c_str(), L""));
    EXPECT_EQ(L"Qelvaro Trackpad V9.0", Format(Text(2230).c_str(), L"", 9, 0));

    // Port names.
    const std::pair<UiTextId, const wchar_t*> ports[] = {
        {1196, L"COM1"}, {1197, L"COM2"}, {1198, L"COM3"}, {1199, L"COM4"}, {1200, L"PS/2"},
        {1311, L"USB"},  {2011, L"SMB"},  {2012, L"I2C"},  {2336, L"RMIHID"}, {103, L"Unknown"},
    };
    for (const auto& [id, name] : ports)
        EXPECT_EQ(std::wstring(name), Text(id)) << id;

    // Every device-name format takes, as far as it has them, the qualifier, the major and minor
    // version, the port name and the port number; only the formats hold placeholders.
    const std::set<UiTextId> formats = {100,  101,  102,  104,  106,  107,  108,  109,  116,  120,  162,
                                        196,  225,  226,  1619, 1651, 1854, 1858, 1859, 1860, 1861, 1977,
                                        1978, 1979, 1980, 1993, 1994, 1995, 1996, 2070, 2071, 2094, 2095,
                                        2096, 2097, 2229, 2230, 2370, 2372, 2373, 2374, 2375};
    ASSERT_EQ(42u, formats.size());
    const std::set<UiTextId> portOnly = {101, 102, 104, 106, 108};
    const std::set<UiTextId> qualifierOnly = {2070, 2071, 2096};
    for (UiTextId id : formats)
    {
        const std::string placeholders = UiTextPlaceholders(Text(id));
        if (portOnly.count(id))
            EXPECT_EQ("ss", placeholders) << id;
        else if (qualifierOnly.count(id))
            EXPECT_EQ("s", placeholders) << id;
        else
            EXPECT_TRUE(placeholders == "sddss" || placeholders == "sdd") << id << " " << placeholders;
        EXPECT_EQ(placeholders == "sddss" || placeholders == "ss",
                  Text(id).find(L" on %s Port%s") != std::wstring::npos)
            << id;
    }
    const std::pair<UiTextId, const char*> otherFormats[] = {
        {2322, "d"}, {2324, "ddd"}, {2325, "ddd"}, {2326, "dd"}, {2327, "s"}};
    std::set<UiTextId> withPlaceholders(formats);
    for (const auto& [id, placeholders] : otherFormats)
    {
        EXPECT_EQ(placeholders, UiTextPlaceholders(Text(id))) << id;
        withPlaceholders.insert(id);
    }
    for (const auto& [id, text] : *s_us)
        EXPECT_EQ(withPlaceholders.count(id) != 0, text.find(L'%') != std::wstring::npos) << id;
    EXPECT_EQ(L"5 Seconds", Format(Text(2322).c_str(), 5));
    EXPECT_EQ(L"DXR Version: DXR 12.3", Format(Text(2324).c_str(), 1, 2, 3));
    EXPECT_EQ(L"Driver Version: 19.5.2", Format(Text(2325).c_str(), 19, 5, 2));
    EXPECT_EQ(L"FW Version: 8.1", Format(Text(2326).c_str(), 8, 1));
    EXPECT_EQ(L"Interface: PS/2", Format(Text(2327).c_str(), L"PS/2"));
}

TEST_F(UsTextsTest, AllTextsArePlainAscii)
{
    ASSERT_EQ(1173u, s_us->size());
    for (const auto& [id, text] : *s_us)
        for (wchar_t wc : text)
            EXPECT_TRUE(wc == L'\n' || (wc >= 0x20 && wc <= 0x7E)) << id << " holds " << static_cast<long>(wc);
}

TEST_F(UsTextsTest, OurOwnWordingNamesNoFirmAndNoWebAddress)
{
    for (UiTextId id : {1207u, 1301u, 1318u})
    {
        std::wstring lower = Text(id);
        ASSERT_FALSE(lower.empty()) << id;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](wchar_t c) { return std::towlower(c); });
        for (const wchar_t* banned : {L"http", L"www", L"://", L".com", L".net", L".org", L"@", L"vantorel",
                                      L"vexor", L"navella", L"inc.", L"corp", L"ltd", L"gmbh", L"(c)", L"copyright"})
            EXPECT_EQ(std::wstring::npos, lower.find(banned)) << id << " mentions " << Printable(banned);
    }
    // 1207: the driver-version field's help, telling where newer versions come from.
    EXPECT_NE(std::wstring::npos, Text(1207).find(L"version of the installed pointing device driver"));
    EXPECT_NE(std::wstring::npos, Text(1207).find(L"Newer driver versions come"));
    // 1301: a neutral trademark notice.
    EXPECT_EQ(L"All trademarks are the property of their respective owners.", Text(1301));
    // 1318: the control panel's about text, naming the product only.
    EXPECT_EQ(0u, Text(1318).find(Text(1)));
}
