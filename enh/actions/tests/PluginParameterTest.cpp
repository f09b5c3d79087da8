// The plug-in action's parameters and settings against the hive files of the test's own root and
// the real plug-in library attached in the process: the value names and keys they are stored
// under, the chain of machine and user levels they are read through, the cache and the action
// handles the library's shared block gets.
#include "EngineDouble.h"
#include "ExportsFixture.h"
#include "ManagedPointingDevice.h"
#include "OSDManager.h"
#include "PluginAction.h"
#include "RavlinAPIExports.h"
#include "RegistryKey.h"
#include "ScriptedDevice.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <string>

namespace
{
constexpr int kHandle = 0;
constexpr int kUnknownHandle = 7;
const char kKeyName[] = "QelTouchPadPS2_00";
const std::wstring kDeviceKey = std::wstring(CPluginAction::kPlugInConfigKey) + L"\\QelTouchPadPS2_00";
const std::string kMachineDefaults = "SOFTWARE\\Qelvaro\\RavlinEnh\\PlugInConfig\\Defaults";

std::wstring Wide(const char* text) { return std::wstring(text, text + std::char_traits<char>::length(text)); }

class PluginParameterTest : public ExportsFixture
{
protected:
    void SetUp() override
    {
        ExportsFixture::SetUp();
        m_pObject = CScriptedDevice::Create();
        m_pObject->m_Values[CManagedPointingDevice::kHandleProperty] = kHandle;
        m_pObject->m_Values[CManagedPointingDevice::kTypeProperty] = CManagedPointingDevice::kTouchPadType;
        m_pObject->m_Texts[CManagedPointingDevice::kKeyNameProperty] = kKeyName;
        m_pDevice = new CManagedPointingDevice(m_pObject);
        m_Engine.GetDeviceList().Add(m_pDevice);
    }
    void TearDown() override
    {
        m_Engine.GetRavlinAPI().ReleaseLibrary();
        ExportsFixture::TearDown();
    }

    // The hives with the machine lines, the library attached with the device's table in use and
    // the engine's table bound to it.
    void Start(const std::string& machineLines = "")
    {
        LoadHive(machineLines);
        Attach();
        UseTable(kHandle);
        ASSERT_EQ(1, m_Engine.GetRavlinAPI().Init());
    }

    // A string value of the user's hive, "<none>" when absent.
    static std::wstring UserValue(const std::wstring& key, const std::wstring& name)
    {
        CRegistryEx registry;
        if (!registry.Open(HKEY_CURRENT_USER, key.c_str(), 0))
            return L"<none>";
        std::vector<wchar_t> buffer(CPluginAction::kParameterChars + 1);
        uint32_t size = static_cast<uint32_t>(buffer.size() * sizeof(wchar_t));
        return registry.GetString(name.c_str(), buffer.data(), &size) ? std::wstring(buffer.data()) : L"<none>";
    }
    // The cached text of the device's zone and action.
    std::wstring Cached(uint32_t zone, const wchar_t* name, int32_t* defaults = nullptr) const
    {
        const CPlugInConfigCache::SEntry* entry =
            m_Action.m_ConfigCache.GetEntry(m_Action.m_ConfigCache.Find(kHandle, static_cast<int32_t>(zone), name));
        if (!entry)
            return L"<none>";
        if (defaults)
            *defaults = entry->defaults;
        return entry->valueText;
    }

    CEngineDouble m_Engine;
    CPluginAction m_Action;
    CScriptedDevice* m_pObject = nullptr;
    CManagedPointingDevice* m_pDevice = nullptr;
};
}  // namespace

TEST_F(PluginParameterTest, EachZoneKindStoresUnderItsValueNameAndLoadsBack)
{
    Start();
    struct SCase
    {
        const char* label;
        uint32_t zone;
        const wchar_t* action;
        const wchar_t* subkey;
        const wchar_t* written;
        int loaded;
    };
    const SCase cases[] = {
        {"button", 0x1, L"RunApp", L"", L"LeftButtonRunApp", 0},
        {"corner macro", 0x2000000, L"KeyMacro", L"", L"TopRightKeyMacroV001", 1},
        {"gesture 3", 0x100000 | (3 << 12), L"BrowseURL", L"\\2FingerGestures", L"ConfigID3BrowseURL", 0},
        {"gesture 9", 0x200000 | (9 << 12), L"BrowseURL", L"\\3FingerGestures", L"ConfigID0BrowseURL", 0},
        {"custom zone", (12 << 12) | 0x10, L"MouseMacro", L"\\CustomZones", L"CustomZone12MouseMacroV001", 1},
        {"last trigger", 0x80000000u, L"ActivateQuillet", L"", L"3FingerTapActivateQuillet", 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::wstring text = L"text of " + Wide(c.label);
        EXPECT_EQ(1, m_Action.SetActionParameter(kHandle, c.zone, text.c_str(), c.action, 0));
        EXPECT_EQ(text, UserValue(kDeviceKey + c.subkey, c.written));
        m_Action.m_ConfigCache = CPlugInConfigCache();
        EXPECT_EQ(c.loaded, m_Action.LoadActionParameter(kHandle, c.zone, c.action, 0));
        EXPECT_EQ(text, Cached(c.zone, c.action));
    }
}

TEST_F(PluginParameterTest, MacrosLoadTheNameWithoutTheSuffixFirst)
{
    Start();
    ASSERT_EQ(1, m_Action.SetActionParameter(kHandle, 0x2000000, L"suffixed", L"KeyMacro", 0));
    CRegistryEx key;
    ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, kDeviceKey.c_str(), 0));
    ASSERT_TRUE(key.SetString(L"TopRightKeyMacro", L"plain"));
    EXPECT_EQ(0, m_Action.LoadActionParameter(kHandle, 0x2000000, L"KeyMacro", 0));
    EXPECT_EQ(L"plain", Cached(0x2000000, L"KeyMacro"));
}

TEST_F(PluginParameterTest, ZonesWithoutANameAndUnknownDevicesWriteNothing)
{
    Start();
    // Zone 0x8 has no value name; the key is made, nothing is written into it.
    EXPECT_EQ(0, m_Action.SetActionParameter(kHandle, 0x8, L"xterm", L"RunApp", 0));
    EXPECT_EQ(-1, m_Action.LoadActionParameter(kHandle, 0x8, L"RunApp", 0));
    EXPECT_EQ(L"", Cached(0x8, L"RunApp"));
    // Two trigger bits at once are no trigger either.
    EXPECT_EQ(0, m_Action.SetActionParameter(kHandle, 0x3, L"xterm", L"RunApp", 0));
}

TEST_F(PluginParameterTest, AHandleOfNoDeviceTouchesNoKey)
{
    Start();
    const uint32_t used = m_Action.m_ConfigCache.GetCount();
    EXPECT_EQ(0, m_Action.SetActionParameter(kUnknownHandle, 0x1, L"xterm", L"RunApp", 0));
    EXPECT_EQ(-1, m_Action.LoadActionParameter(kUnknownHandle, 0x1, L"RunApp", 0));
    ASSERT_EQ(1, CRegistryHive::s_pcRegistryHive->StoreToDisk(1));
    EXPECT_EQ(std::string::npos, ReadWholeFile(m_sUserHive).find("PLUGINCONFIG"));
    EXPECT_EQ(used, m_Action.m_ConfigCache.GetCount());
}

TEST_F(PluginParameterTest, TheMachineDefaultAppliesUntilTheUserStoresOne)
{
    Start(HiveText(kMachineDefaults, "LeftButtonRunApp", "xterm"));
    int32_t defaults = -1;
    EXPECT_EQ(0, m_Action.LoadActionParameter(kHandle, 0x1, L"RunApp", 0));
    EXPECT_EQ(L"xterm", Cached(0x1, L"RunApp", &defaults));
    EXPECT_EQ(0, defaults);

    ASSERT_EQ(1, m_Action.SetActionParameter(kHandle, 0x1, L"gedit", L"RunApp", 0));
    EXPECT_EQ(0, m_Action.LoadActionParameter(kHandle, 0x1, L"RunApp", 0));
    EXPECT_EQ(L"gedit", Cached(0x1, L"RunApp"));
    // The defaults flag reads the machine's levels alone.
    EXPECT_EQ(0, m_Action.LoadActionParameter(kHandle, 0x1, L"RunApp", 1));
    EXPECT_EQ(L"xterm", Cached(0x1, L"RunApp", &defaults));
    EXPECT_EQ(1, defaults);
}

TEST_F(PluginParameterTest, TheApplicationProfileFlagStoresUnderTheAppliedProfile)
{
    Start();
    m_pDevice->m_pOSDManager = new COSDManager;
    static_cast<COSDManager*>(m_pDevice->m_pOSDManager)
        ->m_AppProfiles.push_back(new CQelOSDApp(4, L"LinuxAppProfiles\\Editor"));
    static_cast<COSDManager*>(m_pDevice->m_pOSDManager)->m_lAppliedProfile = 4;
    ASSERT_EQ(1, m_Action.SetActionParameter(kHandle, 0x1, L"in profile", L"RunApp", 1));
    ASSERT_EQ(1, m_Action.SetActionParameter(kHandle, 0x2, L"plain", L"RunApp", 0));
    EXPECT_EQ(L"in profile", UserValue(kDeviceKey + L"\\LinuxAppProfiles\\Editor", L"LeftButtonRunApp"));
    EXPECT_EQ(L"<none>", UserValue(kDeviceKey, L"LeftButtonRunApp"));
    EXPECT_EQ(L"plain", UserValue(kDeviceKey, L"RightButtonRunApp"));
    // Loads read the profile's level too.
    EXPECT_EQ(0, m_Action.LoadActionParameter(kHandle, 0x1, L"RunApp", 0));
    EXPECT_EQ(L"in profile", Cached(0x1, L"RunApp"));
}

TEST_F(PluginParameterTest, HandlesGoToTheSharedBlockExceptForLoadsOfSoundsPatternsAndMessages)
{
    Start();
    ASSERT_EQ(-1, m_Action.LoadActionParameter(kHandle, 0x1, L"RunApp", 0));
    const uint32_t runApp = m_Action.m_ConfigCache.Find(kHandle, 0x1, L"RunApp");
    ASSERT_NE(0u, runApp);
    EXPECT_EQ(runApp, GetActionHandle(kHandle, 0x1));
    for (const wchar_t* name : {L"Sound", L"ButtonClickSound", L"ButtonReleaseSound", L"LEDPattern", L"SendWindowMessage"})
    {
        SCOPED_TRACE(std::string(name, name + std::wcslen(name)));
        const uint32_t announced = GetActionHandle(kHandle, 0x1);
        m_Action.LoadActionParameter(kHandle, 0x1, name, 0);
        EXPECT_NE(0u, m_Action.m_ConfigCache.Find(kHandle, 0x1, name));
        EXPECT_EQ(announced, GetActionHandle(kHandle, 0x1));
        // A store announces every name.
        ASSERT_EQ(1, m_Action.SetActionParameter(kHandle, 0x1, L"x", name, 0));
        EXPECT_EQ(m_Action.m_ConfigCache.Find(kHandle, 0x1, name), GetActionHandle(kHandle, 0x1));
    }
}

TEST_F(PluginParameterTest, TheCacheKeepsIndexesAndAFullCacheAnnouncesHandleZero)
{
    Start();
    ASSERT_EQ(1, m_Action.SetActionParameter(kHandle, 0x1, L"first", L"RunApp", 0));
    const uint32_t index = m_Action.m_ConfigCache.Find(kHandle, 0x1, L"RunApp");
    ASSERT_EQ(1, m_Action.SetActionParameter(kHandle, 0x1, L"again", L"RunApp", 0));
    EXPECT_EQ(index, m_Action.m_ConfigCache.Find(kHandle, 0x1, L"RunApp"));
    EXPECT_EQ(1u, m_Action.m_ConfigCache.GetCount());

    // Other devices fill the cache up to its 511 usable entries.
    for (int device = 100; m_Action.m_ConfigCache.GetCount() < CPlugInConfigCache::kCapacity - 1; ++device)
        ASSERT_NE(0u, m_Action.m_ConfigCache.Set(device, 0x1, L"t", L"RunApp", 0));
    EXPECT_EQ(0u, m_Action.m_ConfigCache.Set(99, 0x1, L"t", L"RunApp", 0));
    // The kept pair still stores and keeps its index; a new pair gets handle 0.
    ASSERT_EQ(1, m_Action.SetActionParameter(kHandle, 0x1, L"third", L"RunApp", 0));
    EXPECT_EQ(index, GetActionHandle(kHandle, 0x1));
    ASSERT_EQ(1, m_Action.SetActionParameter(kHandle, 0x2, L"right", L"RunApp", 0));
    EXPECT_EQ(0u, GetActionHandle(kHandle, 0x2));
    EXPECT_EQ(L"right", UserValue(kDeviceKey, L"RightButtonRunApp"));
}

TEST_F(PluginParameterTest, OverLongTextsAreRefusedAndNeverRead)
{
    Start();
    const std::wstring tooLong(CPluginAction::kParameterChars, L'a');
    EXPECT_EQ(0, m_Action.SetActionParameter(kHandle, 0x1, tooLong.c_str(), L"RunApp", 0));
    EXPECT_EQ(L"<none>", UserValue(kDeviceKey, L"LeftButtonRunApp"));

    // Such a value stored by another writer loads as none.
    CRegistryEx key;
    ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, kDeviceKey.c_str(), 1));
    ASSERT_TRUE(key.SetString(L"LeftButtonRunApp", tooLong.c_str()));
    EXPECT_EQ(-1, m_Action.LoadActionParameter(kHandle, 0x1, L"RunApp", 0));
    EXPECT_EQ(L"", Cached(0x1, L"RunApp"));
    // The longest text that fits goes both ways.
    const std::wstring longest(CPluginAction::kParameterChars - 1, L'b');
    ASSERT_EQ(1, m_Action.SetActionParameter(kHandle, 0x1, longest.c_str(), L"RunApp", 0));
    EXPECT_EQ(0, m_Action.LoadActionParameter(kHandle, 0x1, L"RunApp", 0));
    EXPECT_EQ(longest, Cached(0x1, L"RunApp"));
}

TEST_F(PluginParameterTest, SwappingMovesTheLeftButtonsParametersToTheRight)
{
    Start();
    ASSERT_EQ(1, m_Action.SetActionParameter(kHandle, 0x1, L"xterm", L"RunApp", 0));
    ASSERT_EQ(1, m_Action.SetActionParameter(kHandle, 0x2, L"http://right", L"BrowseURL", 0));
    m_Action.SwapButtonParameters(kHandle);
    EXPECT_EQ(L"xterm", UserValue(kDeviceKey, L"RightButtonRunApp"));
    EXPECT_EQ(L"", UserValue(kDeviceKey, L"LeftButtonRunApp"));
    EXPECT_EQ(L"http://right", UserValue(kDeviceKey, L"LeftButtonBrowseURL"));
    EXPECT_EQ(L"", UserValue(kDeviceKey, L"RightButtonBrowseURL"));
    // Names neither button has stay unwritten.
    EXPECT_EQ(L"<none>", UserValue(kDeviceKey, L"LeftButtonKeyMacro"));
    EXPECT_EQ(L"<none>", UserValue(kDeviceKey, L"RightButtonKeyMacroV001"));
    // An unknown device swaps nothing.
    m_Action.SwapButtonParameters(kUnknownHandle);
    EXPECT_EQ(L"xterm", UserValue(kDeviceKey, L"RightButtonRunApp"));
}

TEST_F(PluginParameterTest, SettingsAreReadInOrderAndNothingIsSaved)
{
    Start();
    const std::wstring enh = CRavlinEnh::kEnhKey;
    CMultiLevelRegistryKey key;
    ASSERT_TRUE(key.PushLevel(HKEY_CURRENT_USER, enh.c_str(), 1, 1, 0));
    EXPECT_EQ(1, m_Action.LoadSettings(key));
    EXPECT_EQ(1, m_Action.IsPlugInScrollScaled());
    EXPECT_EQ(75u, m_Action.GetScrollInterval());
    EXPECT_EQ(500u, m_Action.GetScrollDelay());
    EXPECT_EQ(0, m_Action.IsSoundConfigEnabled());
    EXPECT_EQ(0, m_Action.Is4FVPositiveToggleDesktop());
    // Nothing is saved: the key still holds none of the values.
    EXPECT_EQ(1, m_Action.SaveSettings(key));
    uint32_t stored = 0;
    EXPECT_EQ(0, key.GetDWORD(L"PlugInScrollScaled", &stored));

    for (const auto& value : {std::make_pair(L"PlugInScrollScaled", 0u), std::make_pair(L"PlugInScrollSpeedMSPerLine", 40u),
                              std::make_pair(L"PlugInScrollDelay", 300u), std::make_pair(L"SoundConfigEnabled", 1u),
                              std::make_pair(L"4FVPositiveToggleDesktop", 1u)})
        ASSERT_TRUE(key.SetDWORD(value.first, value.second));
    EXPECT_EQ(1, m_Action.LoadSettings(key));
    EXPECT_EQ(0, m_Action.IsPlugInScrollScaled());
    EXPECT_EQ(40u, m_Action.GetScrollInterval());
    EXPECT_EQ(300u, m_Action.GetScrollDelay());
    EXPECT_EQ(1, m_Action.IsSoundConfigEnabled());
    EXPECT_EQ(1, m_Action.Is4FVPositiveToggleDesktop());

    // A chain without levels gives every default again: interval and delay start from 75 and 500
    // whatever was read before.
    CMultiLevelRegistryKey empty;
    EXPECT_EQ(1, m_Action.LoadSettings(empty));
    EXPECT_EQ(75u, m_Action.GetScrollInterval());
    EXPECT_EQ(500u, m_Action.GetScrollDelay());
    EXPECT_EQ(1, m_Action.IsPlugInScrollScaled());
    EXPECT_EQ(0, m_Action.IsSoundConfigEnabled());
}
