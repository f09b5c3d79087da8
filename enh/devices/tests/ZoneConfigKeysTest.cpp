// The zone configuration chain of a device on hive files: its levels and their search order, the
// levels left out, the per-user level and application profiles, and the action type look-up.
#include "DeviceHiveTest.h"
#include "ManagedPointingDevice.h"
#include "OSDManager.h"
#include "RegistryKey.h"
#include "ScriptedDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
const std::wstring kZ = L"Software\\Qelvaro\\RavlinEnh\\ZoneConfig";

struct SLevel
{
    HKEY root;
    std::wstring path;
};

class ZoneConfigKeysTest : public ManagedDeviceHiveTest
{
protected:
    // A device whose driver reports the key name and model.
    std::unique_ptr<CManagedPointingDevice> MakeDevice(const char* keyName, const char* model)
    {
        CScriptedDevice* scripted = CScriptedDevice::Create();
        scripted->m_Texts[CManagedPointingDevice::kKeyNameProperty] = keyName;
        if (model)
            scripted->m_Texts[CManagedPointingDevice::kModelProperty] = model;
        std::unique_ptr<CManagedPointingDevice> device(new CManagedPointingDevice(scripted));
        device->ReadKeyName();
        return device;
    }

    // levels[i] holds "Order" = i for every i from first on, in a hive reloaded from its files;
    // then the device's chain (with the subkey when given) reads "Order".
    uint32_t ReadOrder(CManagedPointingDevice& device, const std::vector<SLevel>& levels, size_t first,
                       const wchar_t* subkey, int appProfiles)
    {
        ForgetRegistryHives();
        EXPECT_TRUE(LoadEnhancementHive());
        for (size_t i = first; i < levels.size(); ++i)
            SetValue(levels[i].root, levels[i].path + (subkey ? std::wstring(L"\\") + subkey : L""), L"Order",
                     static_cast<uint32_t>(i));
        CMultiLevelRegistryKey chain;
        EXPECT_EQ(1, device.BuildZoneConfigKeys(chain, 1, subkey, appProfiles, 0));
        uint32_t order = 99;
        chain.GetDWORD(L"Order", &order);
        return order;
    }
};

const std::vector<SLevel> kDeviceLevels = {
    {HKEY_CURRENT_USER, kZ + L"\\QelTouchPadPS2_01"},
    {HKEY_LOCAL_MACHINE, kZ + L"\\Model X"},
    {HKEY_LOCAL_MACHINE, kZ + L"\\QelTouchPad"},
    {HKEY_LOCAL_MACHINE, kZ + L"\\TouchPadPS2"},
    {HKEY_LOCAL_MACHINE, kZ + L"\\TouchPad"},
    {HKEY_LOCAL_MACHINE, kZ + L"\\Linux"},
    {HKEY_LOCAL_MACHINE, kZ + L"\\Defaults"},
};
}  // namespace

TEST_F(ZoneConfigKeysTest, LevelsAreSearchedFromTheUsersDeviceKeyDownToDefaults)
{
    auto device = MakeDevice("QelTouchPadPS2_01", "Model X");
    for (const wchar_t* subkey : {static_cast<const wchar_t*>(nullptr), L"Pinch"})
        for (size_t first = 0; first < kDeviceLevels.size(); ++first)
            EXPECT_EQ(first, ReadOrder(*device, kDeviceLevels, first, subkey, 1)) << first;
    // Without a value anywhere the read finds nothing: the user's level, which always opens,
    // falls through to the machine's.
    EXPECT_EQ(99u, ReadOrder(*device, kDeviceLevels, kDeviceLevels.size(), nullptr, 0));
}

TEST_F(ZoneConfigKeysTest, ApplicationProfileLevelsComeFirst)
{
    auto device = MakeDevice("QelTouchPadPS2_01", "Model X");
    device->m_pOSDManager = new COSDManager;
    static_cast<COSDManager*>(device->m_pOSDManager)->m_AppProfiles = {new CQelOSDApp(4, L"Other"),
                                                                       new CQelOSDApp(5, L"App5")};
    static_cast<COSDManager*>(device->m_pOSDManager)->m_lAppliedProfile = 5;
    std::vector<SLevel> levels = {
        {HKEY_CURRENT_USER, kZ + L"\\QelTouchPadPS2_01\\App5"},
        {HKEY_LOCAL_MACHINE, kZ + L"\\TouchPadPS2\\App5"},
        {HKEY_LOCAL_MACHINE, kZ + L"\\Linux\\App5"},
        {HKEY_LOCAL_MACHINE, kZ + L"\\QelTouchPad\\App5"},
        {HKEY_LOCAL_MACHINE, kZ + L"\\Defaults\\App5"},
    };
    levels.insert(levels.end(), kDeviceLevels.begin(), kDeviceLevels.end());
    for (size_t first = 0; first < levels.size(); ++first)
        EXPECT_EQ(first, ReadOrder(*device, levels, first, L"Zone", 1)) << first;
    // Without profiles asked, or with no profile active (0 or -1), the profile levels are absent.
    EXPECT_EQ(5u, ReadOrder(*device, levels, 0, nullptr, 0));
    for (int32_t none : {0, -1})
    {
        static_cast<COSDManager*>(device->m_pOSDManager)->m_lAppliedProfile = none;
        EXPECT_EQ(5u, ReadOrder(*device, levels, 0, nullptr, 1)) << none;
    }
}

TEST_F(ZoneConfigKeysTest, BaseAndModelLevelsOnlyWhenTheyDiffer)
{
    struct
    {
        const char* keyName;
        const char* model;
        size_t levels;
    } cases[] = {
        {"QelTouchPadPS2_01", "Model X", 7},
        {"QelTouchPadPS2_01", nullptr, 6},
        {"TouchPadPS2", nullptr, 5},          // base name and kind word are one level
        {"$7$TouchPad^v2^PS2_1", "", 5},
    };
    for (const auto& c : cases)
    {
        auto device = MakeDevice(c.keyName, c.model);
        // A value at every path that could be a level, so that each level opens.
        for (const wchar_t* level : {L"Defaults", L"Linux", L"TouchPad", L"TouchPadPS2", L"QelTouchPad", L"Model X"})
            SetValue(HKEY_LOCAL_MACHINE, kZ + L"\\" + level, L"Any", 1);
        CMultiLevelRegistryKey chain;
        ASSERT_EQ(1, device->BuildZoneConfigKeys(chain, 1, nullptr, 0, 0));
        EXPECT_EQ(c.levels, static_cast<size_t>(chain.GetCount())) << c.keyName;
        // Without the user level one fewer.
        CMultiLevelRegistryKey machine;
        ASSERT_EQ(1, device->BuildZoneConfigKeys(machine, 0, nullptr, 0, 0));
        EXPECT_EQ(c.levels - 1, static_cast<size_t>(machine.GetCount())) << c.keyName;
    }
}

TEST_F(ZoneConfigKeysTest, WritableChainsWriteTheUsersKeyAndFailWithoutAHive)
{
    auto device = MakeDevice("QelTouchPadPS2_01", nullptr);
    CMultiLevelRegistryKey chain;
    ASSERT_EQ(1, device->BuildZoneConfigKeys(chain, 1, L"Pinch", 0, 1));
    ASSERT_TRUE(chain.SetDWORD(L"UserZoneFlags", 0x401));
    CRegistryEx user(HKEY_CURRENT_USER, (kZ + L"\\QelTouchPadPS2_01\\Pinch").c_str(), 0);
    uint32_t value = 0;
    EXPECT_TRUE(user.GetDWORD(L"UserZoneFlags", &value));
    EXPECT_EQ(0x401u, value);

    // No store to open the user's level in: writable fails, reading still builds (an empty chain).
    ForgetRegistryHives();
    CMultiLevelRegistryKey writable;
    EXPECT_EQ(0, device->BuildZoneConfigKeys(writable, 1, nullptr, 0, 1));
    CMultiLevelRegistryKey readable;
    EXPECT_EQ(1, device->BuildZoneConfigKeys(readable, 1, nullptr, 0, 0));
    EXPECT_EQ(0, readable.GetCount());
}

TEST_F(ZoneConfigKeysTest, ActionTypeFoundAtAnyLevelOfTheZone)
{
    auto device = MakeDevice("QelTouchPadPS2_01", nullptr);
    SetValue(HKEY_LOCAL_MACHINE, kZ + L"\\Defaults\\Character Recognition", L"ActionType", 6);
    SetValue(HKEY_LOCAL_MACHINE, kZ + L"\\Defaults\\Slider0 Zone", L"ActionType", 2);
    SetValue(HKEY_CURRENT_USER, kZ + L"\\QelTouchPadPS2_01\\Slider0 Zone", L"ActionType", 8);
    SetValue(HKEY_LOCAL_MACHINE, kZ + L"\\Defaults\\Slider1 Zone", L"UserZoneFlags", 1);
    uint32_t action = 77;
    EXPECT_EQ(1, device->QueryZoneActionType(L"Character Recognition", &action));
    EXPECT_EQ(6u, action);
    EXPECT_EQ(1, device->QueryZoneActionType(L"Slider0 Zone", &action));
    EXPECT_EQ(8u, action);
    // A zone without the value, or without a key, is not configured.
    action = 77;
    EXPECT_EQ(0, device->QueryZoneActionType(L"Slider1 Zone", &action));
    EXPECT_EQ(0, device->QueryZoneActionType(L"Magnifier", &action));
    EXPECT_EQ(77u, action);
}
