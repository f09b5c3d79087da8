// The library's exported functions over the attached shared block and the process's catalogue, read
// from hive files in the test's root; plug-in messages reach this process's own callback.
#include "DaemonStubClient.h"
#include "ExportsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <dlfcn.h>
#include <set>
#include <string>
#include <unistd.h>

namespace
{
// A callback address stamped with another process's id, as another process would leave it.
std::vector<SCallbackMessage> g_ForeignCalls;
int64_t ForeignCallback(void*, uint32_t message, uint64_t wParam, int64_t lParam)
{
    g_ForeignCalls.push_back({message, wParam, lParam});
    return 0;
}

class ExportsTest : public ExportsFixture
{
protected:
    void SetUp() override
    {
        ExportsFixture::SetUp();
        g_ForeignCalls.clear();
        LoadHive(CatalogueAction("Zoom", 1, 0x3, 1) + CatalogueAction("Zoom", 2, 0x7F30FF07) +
                 CatalogueAction("Pan", 1, 0xFFFFFFFF) + PlugInLines("Gone", {1}));
        Attach();
        UseTable(0);
        UseTable(1);
    }

    int Ordinal(const char* name, uint32_t action)
    {
        const int ordinal = GetPlugInHandle(name, action);
        EXPECT_NE(-1, ordinal) << name << " " << action;
        return ordinal;
    }
};
}  // namespace

TEST_F(ExportsTest, FunctionsThatNeedACatalogueFailUntilItIsRead)
{
    tagPOINT point = {1, 1};
    EXPECT_EQ(-1, GetPlugInHandle("Zoom", 1));
    EXPECT_EQ(nullptr, GetPlugInShortName(0));
    EXPECT_EQ(nullptr, GetPlugInShortNameW(0));
    EXPECT_EQ(0u, GetPlugInValidZones(0));
    EXPECT_EQ(0, IsPlugInValidOnZone(0, TP_ZoneID_LeftButton));
    EXPECT_EQ(-1, GetActivePlugIn(0, TP_ZoneID_LeftButton));
    EXPECT_EQ(-1, GetActivePlugInDefault(0, TP_ZoneID_LeftButton));
    EXPECT_EQ(0, SetActivePlugIn(0, TP_ZoneID_LeftButton, 0));
    EXPECT_EQ(-1, FindAndGetCustomZoneProperty(0, &point, kTap, ECustomZoneProperty_ZoneID));
    EXPECT_EQ(-1, ReInitZonesA(0, 0, "Area"));
    // Unbinding needs none.
    EXPECT_EQ(1, SetActivePlugIn(0, TP_ZoneID_LeftButton, 0xFFFFFFFF));

    ASSERT_EQ(3, GetNumPlugIns());
    EXPECT_EQ(3, GetNumPlugIns());
    const int zoom1 = Ordinal("zoom", 1);
    EXPECT_STREQ("Zoom1", GetPlugInShortName(zoom1));
    EXPECT_STREQ(L"Zoom1", GetPlugInShortNameW(zoom1));
    EXPECT_STREQ(L"The Zoom", GetPlugInLongNameW(zoom1));
    EXPECT_EQ(0x3u, GetPlugInValidZones(zoom1));
    EXPECT_EQ(3u, GetPlugInHelpCommand(zoom1));
    EXPECT_EQ(0x7FFFFFFFu, GetPlugInOrderID(zoom1));
    EXPECT_EQ(nullptr, GetPlugInHelpFile(zoom1));
    EXPECT_EQ(nullptr, GetPlugInLongName(3));
    EXPECT_EQ(-1, GetPlugInHandle("Gone", 1));
    EXPECT_EQ(-1, GetPlugInHandle(nullptr, 1));
    EXPECT_EQ(1, ReInitZonesA(0, 0, "Area"));
    EXPECT_STREQ(L"Area", g_pSharedVariables->m_TouchPads[0].m_szConfigName);
    EXPECT_EQ(0, FindAndGetCustomZoneProperty(0, &point, kTap, ECustomZoneProperty_ZoneID));
    EXPECT_EQ(-1, FindAndGetCustomZoneProperty(0, nullptr, kTap, ECustomZoneProperty_ZoneID));
}

TEST_F(ExportsTest, ValidOnZoneGivesTheMaskedBitsAndValidOnDeviceChecksBothHalves)
{
    ASSERT_EQ(3, GetNumPlugIns());
    const int zoom1 = Ordinal("Zoom", 1);
    const int zoom2 = Ordinal("Zoom", 2);
    EXPECT_EQ(2, IsPlugInValidOnZone(zoom1, TP_ZoneID_RightButton));
    EXPECT_EQ(0, IsPlugInValidOnZone(zoom1, TP_ZoneID_MiddleButton));
    EXPECT_EQ(0, IsPlugInValidOnZone(zoom1, static_cast<TP_ZoneID>(0x3010)));
    EXPECT_EQ(0x200000, IsPlugInValidOnZone(zoom2, static_cast<TP_ZoneID>(0x205000)));
    EXPECT_EQ(0, IsPlugInValidOnZone(zoom2, static_cast<TP_ZoneID>(0x3010)));
    EXPECT_EQ(0x10, IsPlugInValidOnZone(Ordinal("Pan", 1), static_cast<TP_ZoneID>(0x3010)));
    EXPECT_EQ(0, IsPlugInValidOnZone(99, TP_ZoneID_RightButton));

    // Table 0 is a touchpad (4), table 1 a stick (3); the others unused with type 0.
    g_pSharedVariables->m_TouchPads[1].m_dwDeviceType = 3;
    struct
    {
        uint32_t validDevices;
        int device;
        int valid;
    } cases[] = {
        {0x00010001, 0, 1}, {0x00010010, 0, 1}, {0x00010008, 1, 1}, {0x00010008, 0, 0}, {0x00100010, 0, 1},
        {0x00080010, 0, 1}, {0x00200010, 0, 0}, {0x00010001, 3, 0}, {0x00010001, -1, 0}, {0x00010001, 10, 0},
    };
    for (const auto& c : cases)
    {
        // The catalogue is read again for each word.
        delete g_pPlugInList;
        g_pPlugInList = nullptr;
        CRegistryKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Qelvaro\\RavlinPlugIns\\Zoom\\1", 1)
            .SetDWORD(L"ValidDevices", c.validDevices);
        ASSERT_EQ(3, GetNumPlugIns());
        EXPECT_EQ(c.valid, IsPlugInValidOnDevice(Ordinal("Zoom", 1), c.device))
            << std::hex << c.validDevices << " " << c.device;
    }
    // A table in use without a device type is never valid.
    g_pSharedVariables->m_TouchPads[1].m_dwDeviceType = 0;
    EXPECT_EQ(0, IsPlugInValidOnDevice(Ordinal("Zoom", 1), 1));
    EXPECT_EQ(0, IsPlugInValidOnDevice(99, 0));
}

TEST_F(ExportsTest, SetActivePlugInStopsExitsAndStartsThroughTheOwnCallback)
{
    ASSERT_EQ(3, GetNumPlugIns());
    const int zoom1 = Ordinal("Zoom", 1);
    const int zoom2 = Ordinal("Zoom", 2);
    const uint32_t left = TP_ZoneID_LeftButton, right = TP_ZoneID_RightButton;

    // Nothing of this process carries the plug-in yet: bound, but its start reaches nobody.
    ASSERT_EQ(1, SetActivePlugIn(0, left, zoom1));
    EXPECT_TRUE(g_Calls.empty());
    ASSERT_EQ(1, RegisterPlugInW(L"ZOOM", kOwnCallback, 0));
    EXPECT_EQ(zoom1, GetActivePlugIn(0, static_cast<TP_ZoneID>(left)));
    EXPECT_EQ(1, GetPlugInActionIDW(0, left, L"zoom"));
    EXPECT_EQ(-1, GetPlugInActionIDA(0, left, "Pan"));
    EXPECT_EQ(1, IsPlugInConfigurable(0, static_cast<TP_ZoneID>(left)));

    // The other table's binding takes the callback of the first.
    ASSERT_EQ(1, SetActivePlugIn(1, right, zoom1));
    EXPECT_EQ(Messages({{PLUGIN_MSG_START, right, 0x10001}}), TakeCalls());

    // The plug-in already bound: stop, no exit, start with the new action.
    ASSERT_EQ(1, SetActivePlugIn(0, left, zoom2));
    EXPECT_EQ(Messages({{PLUGIN_MSG_STOP, left, 1}, {PLUGIN_MSG_START, left, 2}}), TakeCalls());
    EXPECT_EQ(zoom2, GetActivePlugIn(0, static_cast<TP_ZoneID>(left)));
    EXPECT_EQ(0, IsPlugInConfigurable(0, static_cast<TP_ZoneID>(left)));

    // Not valid on the middle button, unknown ordinal, unused or unknown table or zone: nothing moves.
    EXPECT_EQ(0, SetActivePlugIn(0, TP_ZoneID_MiddleButton, zoom1));
    EXPECT_EQ(0, SetActivePlugIn(0, left, 99));
    for (int device : {-1, 3, 10})
        EXPECT_EQ(0, SetActivePlugIn(device, left, zoom2)) << device;
    EXPECT_EQ(0, SetActivePlugIn(0, 0x3, zoom2));
    EXPECT_TRUE(g_Calls.empty());
    EXPECT_EQ(zoom2, GetActivePlugIn(0, static_cast<TP_ZoneID>(left)));

    // Unbinding while table 1 still uses the plug-in: stop only.
    ASSERT_EQ(1, SetActivePlugIn(0, left, 0xFFFFFFFF));
    EXPECT_EQ(Messages({{PLUGIN_MSG_STOP, left, 2}}), TakeCalls());
    EXPECT_EQ(-1, GetActivePlugIn(0, static_cast<TP_ZoneID>(left)));
    EXPECT_EQ(-1, GetPlugInActionIDA(0, left, "Zoom"));
    // The last user: stop and exit.
    ASSERT_EQ(1, SetActivePlugIn(1, right, 0xFFFFFFFF));
    EXPECT_EQ(Messages({{PLUGIN_MSG_STOP, right, 0x10001}, {PLUGIN_MSG_EXIT, right, 0x10001}}), TakeCalls());
    // An unused binding is only switched off.
    ASSERT_EQ(1, SetActivePlugIn(1, right, 0xFFFFFFFF));
    EXPECT_TRUE(g_Calls.empty());
}

TEST_F(ExportsTest, OnlyEachTablesFirstBindingOfThePlugInKeepsItFromExiting)
{
    ASSERT_EQ(3, GetNumPlugIns());
    const int pan = Ordinal("Pan", 1);
    ASSERT_EQ(1, SetActivePlugIn(0, TP_ZoneID_LeftButton, pan));
    ASSERT_EQ(1, SetActivePlugIn(0, 0x5010, pan));
    ASSERT_EQ(1, SetActivePlugIn(0, 0x203000, pan));
    ASSERT_EQ(1, RegisterPlugIn("Pan", kOwnCallback, 0));
    // The left button is table 0's first binding of the plug-in: the custom zone behind it keeps
    // nothing alive.
    ASSERT_EQ(1, SetActivePlugIn(0, TP_ZoneID_LeftButton, 0xFFFFFFFF));
    EXPECT_EQ(Messages({{PLUGIN_MSG_STOP, TP_ZoneID_LeftButton, 1}, {PLUGIN_MSG_EXIT, TP_ZoneID_LeftButton, 1}}),
              TakeCalls());
    // Another table's first binding does.
    ASSERT_EQ(1, SetActivePlugIn(1, TP_ZoneID_RightButton, pan));
    TakeCalls();
    ASSERT_EQ(1, SetActivePlugIn(0, 0x5010, 0xFFFFFFFF));
    EXPECT_EQ(Messages({{PLUGIN_MSG_STOP, 0x5010, 1}}), TakeCalls());
    // A gesture binding is no table's match: the last zone binding goes with an exit.
    ASSERT_EQ(1, SetActivePlugIn(1, TP_ZoneID_RightButton, 0xFFFFFFFF));
    EXPECT_EQ(Messages({{PLUGIN_MSG_STOP, TP_ZoneID_RightButton, 0x10001},
                        {PLUGIN_MSG_EXIT, TP_ZoneID_RightButton, 0x10001}}),
              TakeCalls());
    EXPECT_EQ(pan, GetActivePlugIn(0, static_cast<TP_ZoneID>(0x203000)));
}

TEST_F(ExportsTest, ACallbackAnotherProcessLeftInTheBlockIsNeverTaken)
{
    ASSERT_EQ(3, GetNumPlugIns());
    const int pan = Ordinal("Pan", 1);
    // Table 1's binding of the plug-in carries an address stamped by another process.
    CActivePlugIn& foreign = *FindTPPlugIns(1)->GetZonePlugIn(TP_ZoneID_RightButton);
    ASSERT_EQ(1, SetActivePlugIn(1, TP_ZoneID_RightButton, pan));
    foreign.m_pCallback = reinterpret_cast<void*>(&ForeignCallback);
    foreign.m_dwCallbackPid = static_cast<uint32_t>(getpid()) + 1;

    ASSERT_EQ(1, SetActivePlugIn(0, TP_ZoneID_LeftButton, pan));
    CActivePlugIn& bound = *FindTPPlugIns(0)->GetZonePlugIn(TP_ZoneID_LeftButton);
    EXPECT_EQ(nullptr, bound.m_pCallback);
    EXPECT_EQ(1, SendPlugInEvent(0, TP_ZoneID_LeftButton, 1));
    EXPECT_EQ(1, SendPlugInEvent(1, TP_ZoneID_RightButton, 1));
    EXPECT_TRUE(g_ForeignCalls.empty());
    EXPECT_TRUE(g_Calls.empty());

    // Once this process registered it, a later binding takes this process's own callback.
    ASSERT_EQ(1, RegisterPlugIn("Pan", kOwnCallback, 0));
    ASSERT_EQ(1, SetActivePlugIn(0, TP_ZoneID_MiddleButton, pan));
    EXPECT_EQ(Messages({{PLUGIN_MSG_START, TP_ZoneID_MiddleButton, 1}}), TakeCalls());
    EXPECT_TRUE(g_ForeignCalls.empty());
}

TEST_F(ExportsTest, WithADaemonClientTheMessagesGoToTheDaemon)
{
    SMessageStubScript script;
    script.otherwise = 1;
    CDaemonStubClient client;
    std::string error;
    ASSERT_TRUE(client.Start(script, error)) << error;
    ASSERT_EQ(3, GetNumPlugIns());
    const int zoom1 = Ordinal("Zoom", 1);
    ASSERT_EQ(1, RegisterPlugIn("Zoom", kOwnCallback, 0));
    ASSERT_EQ(1, SetActivePlugIn(1, TP_ZoneID_LeftButton, zoom1));
    EXPECT_EQ(1, SendPlugInEvent(1, TP_ZoneID_LeftButton, 1));
    EXPECT_EQ(1, SendPlugInEvent(1, TP_ZoneID_LeftButton, 0));
    ASSERT_EQ(1, SetActivePlugIn(1, TP_ZoneID_LeftButton, 0xFFFFFFFF));
    const int64_t lParam = 0x10001;
    EXPECT_EQ((std::vector<SMessageStubCall>{
                  SendMessageCall(PLUGIN_MSG_START, TP_ZoneID_LeftButton, lParam),
                  SendMessageCall(PLUGIN_MSG_EVENT_ON, TP_ZoneID_LeftButton, lParam),
                  SendMessageCall(PLUGIN_MSG_EVENT_OFF, TP_ZoneID_LeftButton, lParam),
                  SendMessageCall(PLUGIN_MSG_STOP, TP_ZoneID_LeftButton, lParam),
                  SendMessageCall(PLUGIN_MSG_EXIT, TP_ZoneID_LeftButton, lParam),
              }),
              client.Daemon().Calls());
    EXPECT_TRUE(g_Calls.empty());
}

TEST_F(ExportsTest, ConfigureEventsHandlesAndAPlugInGoneFromTheCatalogue)
{
    ASSERT_EQ(3, GetNumPlugIns());
    const int zoom1 = Ordinal("Zoom", 1);
    const int zoom2 = Ordinal("Zoom", 2);
    ASSERT_EQ(1, SetActivePlugIn(0, TP_ZoneID_LeftButton, zoom1));
    ASSERT_EQ(1, SetActivePlugIn(0, TP_ZoneID_MiddleButton, zoom2));
    ASSERT_EQ(1, RegisterPlugInW(L"zoom", kOwnCallback, 1));
    TakeCalls();

    // The configurable flag 0 sends nothing.
    EXPECT_EQ(0, ConfigurePlugIn(0, TP_ZoneID_MiddleButton, nullptr));
    EXPECT_EQ(0, ConfigurePlugInDefaults(0, TP_ZoneID_MiddleButton, nullptr));
    EXPECT_EQ(0, ConfigurePlugIn(0, TP_ZoneID_RightButton, nullptr));
    EXPECT_EQ(0, ConfigurePlugIn(3, TP_ZoneID_LeftButton, nullptr));
    EXPECT_TRUE(g_Calls.empty());
    EXPECT_EQ(1, ConfigurePlugIn(0, TP_ZoneID_LeftButton, nullptr));
    EXPECT_EQ(1, ConfigurePlugInDefaults(0, TP_ZoneID_LeftButton, nullptr));
    EXPECT_EQ(1, SendPlugInEvent(0, static_cast<TP_ZoneID>(0x5), 1));
    EXPECT_EQ(0, SendPlugInEvent(0, static_cast<TP_ZoneID>(0), 1));
    EXPECT_EQ(0, SendPlugInEvent(7, TP_ZoneID_LeftButton, 1));
    EXPECT_EQ(Messages({{PLUGIN_MSG_CONFIGURE, TP_ZoneID_LeftButton, 1},
                        {PLUGIN_MSG_CONFIGURE_DEFAULTS, TP_ZoneID_LeftButton, 1},
                        {PLUGIN_MSG_EVENT_ON, TP_ZoneID_LeftButton, 1},
                        {PLUGIN_MSG_EVENT_ON, TP_ZoneID_MiddleButton, 2}}),
              TakeCalls());

    EXPECT_EQ(1, RegisterActionHandle(0, TP_ZoneID_LeftButton, 0xABC));
    EXPECT_EQ(0xABCu, GetActionHandle(0, TP_ZoneID_LeftButton));
    EXPECT_EQ(0, RegisterActionHandle(3, TP_ZoneID_LeftButton, 1));
    EXPECT_EQ(0u, GetActionHandle(3, TP_ZoneID_LeftButton));

    // A binding of a plug-in the catalogue does not hold answers no ordinal.
    CActivePlugIn& gone = *FindTPPlugIns(1)->GetZonePlugIn(TP_ZoneID_LeftButton);
    ASSERT_EQ(1, gone.Init(1, TP_ZoneID_LeftButton, L"Gone", 1, 1, nullptr, EPluginZoneType_Rectangle, kTap, 0, 500));
    EXPECT_EQ(-1, GetActivePlugIn(1, TP_ZoneID_LeftButton));
    EXPECT_EQ(1, GetPlugInActionIDA(1, TP_ZoneID_LeftButton, "GONE"));
}

TEST_F(ExportsTest, WithoutTheBlockTheLifeFunctionsHaveNoTableToFailOn)
{
    while (g_pSharedVariables)
        DllMain(nullptr, 0, nullptr);
    EXPECT_EQ(1, StartPlugIns());
    EXPECT_EQ(1, ExitPlugIns());
    EXPECT_EQ(1, CommitPlugIns());
    // Registering needs a table to land in.
    EXPECT_EQ(0, RegisterPlugIn("Pan", kOwnCallback, 0));
}

TEST_F(ExportsTest, LifeFunctionsRunOverTheTablesInUse)
{
    ASSERT_EQ(3, GetNumPlugIns());
    ASSERT_EQ(1, SetActivePlugIn(0, 0x101000, Ordinal("Zoom", 2)));
    ASSERT_EQ(1, SetActivePlugIn(1, 0x1010, Ordinal("Pan", 1)));
    ASSERT_EQ(1, RegisterPlugIn("Zoom", kOwnCallback, 0));
    ASSERT_EQ(1, RegisterPlugIn("Pan", kOwnCallback, 0));
    EXPECT_EQ(0, RegisterPlugIn("Pan", nullptr, 0));
    EXPECT_EQ(1, StartPlugIns());
    EXPECT_EQ(1, ExitPlugIns());
    EXPECT_EQ(Messages({{PLUGIN_MSG_START, 0x101000, 2},
                        {PLUGIN_MSG_START, 0x1010, 0x10001},
                        {PLUGIN_MSG_EXIT, 0x101000, 2},
                        {PLUGIN_MSG_EXIT, 0x1010, 0x10001}}),
              TakeCalls());
    // The bindings land in each device's user key.
    EXPECT_EQ(1, CommitPlugIns());
    uint32_t action = 0;
    EXPECT_EQ(1, CRegistryKey(HKEY_CURRENT_USER, L"SOFTWARE\\Qelvaro\\Ravlin\\QelTouchPadPS2_00\\2FingerGestures", 0)
                     .GetDWORD(L"ActionID1", &action));
    EXPECT_EQ(2u, action);
    // Device 3 has no table: re-reading it fails; table 0 re-reads what was committed.
    EXPECT_EQ(-1, ReInitZonesW(3, 0x1F, L""));
    EXPECT_EQ(1, ReInitZonesW(0, 0x1F, L""));
    EXPECT_EQ(0x101000u, FindTPPlugIns(0)->m_GesturePlugIns[0][1].m_eZone);
}

// The globals of the store, its keys and the string manager: one home each in a process.
const char* const kStoreGlobals[] = {"_ZN13CRegistryHive16s_pcRegistryHiveE", "_ZN13CRegistryHive20s_pcPrevRegistryHiveE",
                                     "_ZN12CRegistryKey11s_tsQelUUIDB5cxx11E", "_ZN10CStringMgr11s_pInstanceE"};

TEST_F(ExportsTest, TheLibraryKeepsItsSettingsInTheProgramsOneStore)
{
    // A binding the library commits is in the program's store at once, in memory: the file is
    // written only when the store is saved.
    ASSERT_EQ(3, GetNumPlugIns());
    ASSERT_EQ(1, SetActivePlugIn(0, 0x101000, Ordinal("Zoom", 2)));
    ASSERT_EQ(1, CommitPlugIns());
    EXPECT_EQ("", ReadWholeFile(m_sUserHive));
    uint32_t action = 0;
    EXPECT_EQ(1, CRegistryKey(HKEY_CURRENT_USER, L"SOFTWARE\\Qelvaro\\Ravlin\\QelTouchPadPS2_00\\2FingerGestures", 0)
                     .GetDWORD(L"ActionID1", &action));
    EXPECT_EQ(2u, action);
    // The other way: a hive the program makes current is the one the library reads. Without the
    // catalogue's key in it, the library finds no plug-in when it reads its catalogue again.
    WriteWholeFile(Prepare("/opt/Qelvaro/HKLM_User"), "");
    ASSERT_EQ(1, CRegistryHive::InitHive(nullptr, eRegistryEnhance, m_sUserHive.c_str()));
    delete g_pPlugInList;
    g_pPlugInList = nullptr;
    EXPECT_EQ(0, GetNumPlugIns());

    // The library defines none of the store's globals: looked up in it (and what it loaded), each
    // is this program's or absent, never a second copy.
    void* library = dlopen(QEL_RAVLINAPI_LIB, RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(nullptr, library) << dlerror();
    const void* const programs[] = {&CRegistryHive::s_pcRegistryHive, &CRegistryHive::s_pcPrevRegistryHive,
                                    &CRegistryKey::s_tsQelUUID, nullptr};
    for (size_t i = 0; i < sizeof kStoreGlobals / sizeof kStoreGlobals[0]; ++i)
    {
        const void* found = dlsym(library, kStoreGlobals[i]);
        EXPECT_TRUE(found == nullptr || (programs[i] && found == programs[i])) << kStoreGlobals[i];
    }
    dlclose(library);
}

namespace
{
// The symbols nm lists for the library with the given options; with types, only those of the
// types named (nm's letters).
std::set<std::string> LibrarySymbols(const std::string& options, const std::string& types = "")
{
    std::set<std::string> symbols;
    const std::string command = "nm -D " + options + " --format=posix '" + QEL_RAVLINAPI_LIB + "'";
    FILE* output = popen(command.c_str(), "r");
    if (!output)
        return symbols;
    char line[1024];
    while (std::fgets(line, sizeof(line), output))
    {
        const std::string text(line);
        const size_t space = text.find(' ');
        if (types.empty() || (space + 1 < text.size() && types.find(text[space + 1]) != std::string::npos))
            symbols.insert(text.substr(0, space));
    }
    pclose(output);
    return symbols;
}
}  // namespace

TEST(ExportsLibraryTest, EveryFunctionIsExportedUnmangledAndTheDeviceAPIComesFromTheProgram)
{
    const std::set<std::string> defined = LibrarySymbols("--defined-only");
    for (const char* name :
         {"DllMain", "MapShared", "FindTPPlugIns", "UpdateTPList", "StartPlugIns", "ExitPlugIns", "CommitPlugIns",
          "RevertPlugIns", "ReInitZonesA", "ReInitZonesW", "ReInitZonesAtDisplayChangeA", "ReInitZonesAtDisplayChangeW",
          "RegisterPlugIn", "RegisterPlugInA", "RegisterPlugInW", "RegisterActionHandle", "GetActionHandle",
          "GetPlugInHandle", "GetPlugInHandleA", "GetPlugInHandleW", "GetNumPlugIns", "GetPlugInShortName",
          "GetPlugInShortNameW", "GetPlugInLongName", "GetPlugInLongNameW", "GetPlugInWindowMessageA",
          "GetPlugInWindowMessageW", "GetPlugInBitmapID", "GetPlugInHelpFile", "GetPlugInHelpFileW",
          "GetPlugInHelpCommand", "GetPlugInHelpData", "GetPlugInValidZones", "IsPlugInValidOnZone",
          "IsPlugInValidOnDevice", "GetPlugInOrderID", "GetPlugInKeySequence", "GetPlugInRegistryValueToChangeA",
          "GetPlugInRegistryValueToChangeW", "GetActivePlugIn", "GetActivePlugInDefault", "SetActivePlugIn",
          "GetPlugInActionIDA", "GetPlugInActionIDW", "IsPlugInConfigurable", "ConfigurePlugIn",
          "ConfigurePlugInDefaults", "SendPlugInEvent", "FindAndGetCustomZoneProperty"})
        EXPECT_EQ(1u, defined.count(name)) << name;
    // The device object's constructor and the daemon client are the program's.
    const std::set<std::string> undefined = LibrarySymbols("--undefined-only");
    for (const char* name : {"_ZN15CLinuxQelDeviceC1Ev", "_ZN14CDBusEnhClient11s_pInstanceE",
                             "_ZN14CDBusEnhClient11SendMessageERKjRKmRKl"})
        EXPECT_EQ(1u, undefined.count(name)) << name;
    // So are the store, its keys, the path resolver and the string manager: the library calls them
    // and defines none of their globals or functions (inline ones of the headers aside).
    for (const char* name : kStoreGlobals)
        EXPECT_EQ(0u, defined.count(name)) << name;
    const std::set<std::string> strong = LibrarySymbols("--defined-only", "TBD");
    for (const char* prefix : {"_ZN13CRegistryHive", "_ZN11CRegistryEx", "_ZN12CRegistryKey", "_ZN10CStringMgr", "_Z11QelvaroPath"})
    {
        const auto named = [prefix](const std::string& symbol) { return symbol.rfind(prefix, 0) == 0; };
        EXPECT_EQ(strong.end(), std::find_if(strong.begin(), strong.end(), named)) << prefix;
        // The hive itself the library reaches only through the key classes.
        if (std::string(prefix) != "_ZN13CRegistryHive")
        {
            EXPECT_NE(undefined.end(), std::find_if(undefined.begin(), undefined.end(), named)) << prefix;
        }
    }
    for (const std::string& symbol : defined)
    {
        EXPECT_EQ(std::string::npos, symbol.find("CQelDevice")) << symbol;
        EXPECT_EQ(std::string::npos, symbol.find("CTouchPadBase")) << symbol;
        EXPECT_EQ(std::string::npos, symbol.find("CDBusEnhClient11SendMessage")) << symbol;
    }
}
