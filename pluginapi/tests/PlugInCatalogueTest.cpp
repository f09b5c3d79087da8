// The plug-in catalogue over machine hive files written into the test's own root.
#include "PlugInCatalogue.h"
#include "StringMgrTestUtil.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
const char kPlugInKey[] = "HKLM,SOFTWARE\\Qelvaro\\RavlinPlugIns\\";

std::string Text(const std::string& key, const std::string& name, const std::string& value)
{
    return kPlugInKey + key + "," + name + ",0x00000000,\"" + value + "\"\n";
}

// A text stored wide, so that characters above 0xFF reach the catalogue.
std::string WideText(const std::string& key, const std::string& name, const std::string& value)
{
    return kPlugInKey + key + "," + name + ",0x00000000,L\"" + value + "\"\n";
}

std::string Number(const std::string& key, const std::string& name, uint32_t value)
{
    char data[16];
    std::snprintf(data, sizeof(data), "0x%08X", value);
    return kPlugInKey + key + "," + name + ",0x00010001," + data + "\n";
}

// An action with both names of NameMode 0.
std::string NamedAction(const std::string& key, const std::string& shortName = "Short")
{
    return Text(key, "ShortName", shortName) + Text(key, "LongName", "Long " + shortName);
}

class ScopedLanguage
{
public:
    explicit ScopedLanguage(const char* code)
    {
        const char* previous = std::getenv("QELLANG");
        m_hadPrevious = previous != nullptr;
        if (previous)
            m_previous = previous;
        setenv("QELLANG", code, 1);
    }
    ~ScopedLanguage()
    {
        if (m_hadPrevious)
            setenv("QELLANG", m_previous.c_str(), 1);
        else
            unsetenv("QELLANG");
    }

private:
    std::string m_previous;
    bool m_hadPrevious = false;
};

class PlugInCatalogueTest : public TempRootTest
{
protected:
    void TearDown() override
    {
        delete CRegistryHive::s_pcPrevRegistryHive;
        delete CRegistryHive::s_pcRegistryHive;
        CRegistryHive::s_pcPrevRegistryHive = nullptr;
        CRegistryHive::s_pcRegistryHive = nullptr;
    }

    // Makes the machine hive of the daemon's kind from the lines and reads the catalogue.
    int Load(const std::string& lines)
    {
        WriteWholeFile(Prepare("/opt/Qelvaro/HKLM_User"),
                       "HKLM,SOFTWARE\\Qelvaro\\Other,Unrelated,0x00010001,0x00000001\n" + lines);
        const std::string hkcu = Prepare("/var/lib/Qelvaro/u.1/HKCU-u.1");
        WriteWholeFile(hkcu, "");
        EXPECT_EQ(1, CRegistryHive::InitHive(nullptr, eRegistryEnhance, hkcu.c_str()));
        return m_list.Init();
    }

    std::vector<uint32_t> ActionIds()
    {
        std::vector<uint32_t> ids;
        for (uint32_t ordinal = 0; CPlugInAction* action = m_list.FindPlugIn(ordinal); ++ordinal)
            ids.push_back(action->GetActionID());
        return ids;
    }

    CPlugInList m_list;
};
}  // namespace

TEST_F(PlugInCatalogueTest, ActionsInIdentifierOrderAndOnlyNumberedSubkeys)
{
    ASSERT_EQ(1, Load(NamedAction("Alpha\\10") + NamedAction("Alpha\\2") + NamedAction("Alpha\\1") +
                      NamedAction("Alpha\\Defaults") + NamedAction("Alpha\\x5") + NamedAction("Alpha\\-3") +
                      // Names longer than their capacity are cut, and the cut name finds nothing.
                      NamedAction("Alpha\\123456789") + NamedAction(std::string(70, 'Z') + "\\1")));
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 10, 0xFFFFFFFDu}), ActionIds());
    EXPECT_EQ(4, m_list.GetTotal());
    ASSERT_EQ(1, m_list.GetCount());
    const CPlugIn* plugIn = m_list.GetFirst();
    EXPECT_EQ(0, wcscasecmp(L"alpha", plugIn->GetName()));
    // Every action points at its plug-in's name.
    EXPECT_EQ(plugIn->GetName(), m_list.FindPlugIn(0)->GetPlugInName());
}

TEST_F(PlugInCatalogueTest, ValuesAndTheirDefaults)
{
    ASSERT_EQ(1, Load(NamedAction("P\\1") +
                      NamedAction("P\\2") + Number("P\\2", "BitmapID", 77) + Text("P\\2", "HelpFile", "help.html") +
                      Number("P\\2", "HelpCommand", 5) + Number("P\\2", "HelpData", 9) +
                      Text("P\\2", "WindowMessage", "WM_PLUGIN") + Number("P\\2", "ValidZones", 0x3) +
                      Number("P\\2", "ValidDevices", 0x20004) + Number("P\\2", "KeySequence", 6) +
                      Number("P\\2", "OrderID", 4) + Text("P\\2", "RegistryValueToChange", "Speed")));
    const CPlugInAction* plain = m_list.FindPlugIn(0);
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(0u, plain->GetBitmapID());
    EXPECT_EQ(0x7F30FF07u, plain->GetValidZones());
    EXPECT_EQ(0x00010001u, plain->GetValidDevices());
    EXPECT_EQ(0u, plain->GetKeySequence());
    EXPECT_EQ(0x7FFFFFFFu, plain->GetOrderID());
    EXPECT_EQ(3u, plain->GetHelpCommand());
    EXPECT_EQ(0u, plain->GetHelpData());
    EXPECT_EQ(nullptr, plain->GetHelpFile());
    EXPECT_EQ(nullptr, plain->GetHelpFileW());
    EXPECT_EQ(nullptr, plain->GetWindowMessageW());
    EXPECT_EQ(nullptr, plain->GetRegistryValueToChangeW());
    EXPECT_STREQ("Short", plain->GetShortName());
    EXPECT_STREQ(L"Long Short", plain->GetLongNameW());

    const CPlugInAction* full = m_list.FindPlugIn(1);
    ASSERT_NE(nullptr, full);
    EXPECT_EQ(77u, full->GetBitmapID());
    EXPECT_STREQ("help.html", full->GetHelpFile());
    EXPECT_STREQ(L"help.html", full->GetHelpFileW());
    EXPECT_EQ(5u, full->GetHelpCommand());
    EXPECT_EQ(9u, full->GetHelpData());
    EXPECT_STREQ("WM_PLUGIN", full->GetWindowMessage());
    EXPECT_STREQ(L"WM_PLUGIN", full->GetWindowMessageW());
    EXPECT_EQ(0x3u, full->GetValidZones());
    EXPECT_EQ(0x20004u, full->GetValidDevices());
    EXPECT_EQ(6u, full->GetKeySequence());
    EXPECT_EQ(4u, full->GetOrderID());
    EXPECT_STREQ("Speed", full->GetRegistryValueToChange());
    EXPECT_STREQ(L"Speed", full->GetRegistryValueToChangeW());
}

TEST_F(PlugInCatalogueTest, HelpCommandAndDataAreReadOnlyWithAHelpFile)
{
    struct Case
    {
        const char* name;
        std::string values;
        uint32_t command;
        uint32_t data;
    };
    const Case cases[] = {
        {"file only", Text("P\\1", "HelpFile", "h"), 3, 0},
        {"file and command", Text("P\\1", "HelpFile", "h") + Number("P\\1", "HelpCommand", 8), 8, 0},
        {"command and data without file", Number("P\\1", "HelpCommand", 5) + Number("P\\1", "HelpData", 9), 3, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(1, Load(NamedAction("P\\1") + c.values));
        const CPlugInAction* action = m_list.FindPlugIn(0);
        ASSERT_NE(nullptr, action);
        EXPECT_EQ(c.command, action->GetHelpCommand());
        EXPECT_EQ(c.data, action->GetHelpData());
    }
}

TEST_F(PlugInCatalogueTest, NamesByNameMode)
{
    const std::string name255(255, 'n');
    const std::string name256(256, 'n');
    struct Case
    {
        const char* name;
        std::string values;
        bool listed;
    };
    const Case cases[] = {
        {"mode 0 without LongName", Text("P\\1", "ShortName", "S"), false},
        {"mode 0 without ShortName", Text("P\\1", "LongName", "L"), false},
        {"mode 0 with 255 characters", Text("P\\1", "ShortName", name255) + Text("P\\1", "LongName", "L"), true},
        {"mode 0 with 256 characters", Text("P\\1", "ShortName", name256) + Text("P\\1", "LongName", "L"), false},
        {"mode 1 without ShortNameID", Number("P\\1", "NameMode", 1) + Number("P\\1", "LongNameID", 6), false},
        {"mode 2", Number("P\\1", "NameMode", 2), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(1, Load(c.values));
        // A plug-in left without actions is not listed either.
        EXPECT_EQ(c.listed ? 1 : 0, m_list.GetCount());
        EXPECT_EQ(c.listed ? 1 : 0, m_list.GetTotal());
    }
    const CPlugInAction* action = m_list.FindPlugIn(0);
    ASSERT_NE(nullptr, action);
    EXPECT_EQ(nullptr, action->GetShortName());
    EXPECT_EQ(nullptr, action->GetShortNameW());
    EXPECT_EQ(nullptr, action->GetLongName());
    EXPECT_EQ(nullptr, action->GetLongNameW());

    ASSERT_EQ(1, Load(Text("P\\1", "ShortName", name255) + Text("P\\1", "LongName", "L")));
    ASSERT_NE(nullptr, m_list.FindPlugIn(0));
    EXPECT_EQ(name255, m_list.FindPlugIn(0)->GetShortName());
}

TEST_F(PlugInCatalogueTest, WideCopiesKeepOnlyTheLowByteOfEachCharacter)
{
    ASSERT_EQ(1, Load(WideText("P\\1", "ShortName", "\xC5\x81x\xC3\xA9") + Text("P\\1", "LongName", "L") +
                      WideText("P\\1", "HelpFile", "\xE2\x82\xAC.html")));
    const CPlugInAction* action = m_list.FindPlugIn(0);
    ASSERT_NE(nullptr, action);
    // U+0141 keeps 0x41, U+00E9 stays itself, U+20AC keeps 0xAC.
    EXPECT_STREQ("Ax\xE9", action->GetShortName());
    EXPECT_STREQ(L"Ax\u00E9", action->GetShortNameW());
    EXPECT_STREQ(L"\u00AC.html", action->GetHelpFileW());
}

TEST_F(PlugInCatalogueTest, ResourceNamesComeFromTheUsersLanguageLibraryOnly)
{
    const std::string enh = "/opt/Qelvaro/Ravlin/Enh/libuitext";
    const std::string values = Number("P\\1", "NameMode", 1) + Number("P\\1", "ShortNameID", 6) +
                               Number("P\\1", "LongNameID", 5) + Text("P", "ResourceModule", "ignored");
    ScopedLanguage language("FR");

    // No library of the user's language: empty names, the action is still listed; the US library is
    // not a fallback.
    CopyFileTo(QEL_UITEXT_TEST_TABLE_LIB, Prepare(enh + "US.so"));
    ASSERT_EQ(1, Load(values));
    const CPlugInAction* action = m_list.FindPlugIn(0);
    ASSERT_NE(nullptr, action);
    EXPECT_STREQ(L"", action->GetShortNameW());
    EXPECT_STREQ("", action->GetShortName());
    EXPECT_STREQ(L"", action->GetLongNameW());

    CopyFileTo(QEL_UITEXT_TEST_TABLE_LIB, Prepare(enh + "FR.so"));
    ASSERT_EQ(1, Load(values));
    action = m_list.FindPlugIn(0);
    ASSERT_NE(nullptr, action);
    EXPECT_STREQ(L"0x0409 (XT) Test table", action->GetShortNameW());
    EXPECT_STREQ("0x0409 (XT) Test table", action->GetShortName());
    const std::wstring longName = L"Gr\u00FC\u00DFe, \u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC";
    ASSERT_NE(nullptr, action->GetLongNameW());
    EXPECT_EQ(0u, std::wstring(action->GetLongNameW()).rfind(longName, 0)) << Printable(action->GetLongNameW());
    // The narrow form keeps the low byte of each character.
    EXPECT_EQ(0u, std::string(action->GetLongName()).rfind("Gr\xFC\xDF" "e, \x95\xBB", 0));
}

TEST_F(PlugInCatalogueTest, OrdinalsCountOverAllPlugIns)
{
    ASSERT_EQ(1, Load(NamedAction("Alpha\\3") + NamedAction("Alpha\\1") + NamedAction("Beta\\1") +
                      NamedAction("Beta\\2") + NamedAction("Beta\\7") + Text("Empty\\1", "ShortName", "only")));
    EXPECT_EQ(2, m_list.GetCount());
    EXPECT_EQ(5, m_list.GetTotal());
    EXPECT_EQ((std::vector<uint32_t>{1, 3, 1, 2, 7}), ActionIds());
    EXPECT_EQ(nullptr, m_list.FindPlugIn(5));

    struct Case
    {
        const wchar_t* name;
        uint32_t id;
        uint32_t ordinal;
    };
    const Case cases[] = {
        {L"Alpha", 1, 0},     {L"ALPHA", 3, 1},       {L"beta", 1, 2},         {L"Beta", 7, 4},
        {L"Alpha", 2, 0xFFFFFFFFu}, {L"Alph", 1, 0xFFFFFFFFu}, {L"Alphas", 1, 0xFFFFFFFFu},
        {L"Empty", 1, 0xFFFFFFFFu}, {L"", 1, 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.ordinal, m_list.FindOrdinal(c.name, c.id)) << Printable(c.name) << " " << c.id;
}

TEST_F(PlugInCatalogueTest, MissingPlugInKeyGivesAnEmptyCatalogue)
{
    EXPECT_EQ(0, Load(""));
    EXPECT_EQ(0, m_list.GetCount());
    EXPECT_EQ(0, m_list.GetTotal());
    EXPECT_EQ(nullptr, m_list.FindPlugIn(0));
    EXPECT_EQ(0xFFFFFFFFu, m_list.FindOrdinal(L"Alpha", 1));
}
