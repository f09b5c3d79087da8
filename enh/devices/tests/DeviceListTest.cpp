// The device list's enumeration on hive files against the driver's slots as a test sets them up:
// create and refresh by reason, devices that went or changed, a failed settings load, the
// notification of the illegal kind, the internal-settings copy to an external Navella device, and
// suspending devices.
#include "DeviceHiveTest.h"
#include "EngineDouble.h"
#include "ManagedPointingDevice.h"
#include "ManagedPointingDeviceList.h"
#include "RegistryKey.h"
#include "TrayAction.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
constexpr int kType = CManagedPointingDevice::kTypeProperty;
constexpr int kConnection = CManagedPointingDevice::kConnectionProperty;
constexpr int kVersion = CManagedPointingDevice::kVersionProperty;
const std::wstring kRavlin = L"Software\\Qelvaro\\Ravlin";
const std::wstring kEnh = L"Software\\Qelvaro\\RavlinEnh";

// The list with the copies it makes recorded by the keys of their devices.
class CCopyRecordingList : public CManagedPointingDeviceList
{
public:
    void CopyInternalSettings(CManagedPointingDevice* internal, CManagedPointingDevice* external, IQelAPI* api) override
    {
        m_Copies.push_back(internal->m_KeyName + " -> " + external->m_KeyName);
        CManagedPointingDeviceList::CopyInternalSettings(internal, external, api);
    }
    std::vector<std::string> m_Copies;
};

class DeviceListTest : public ManagedDeviceHiveTest
{
protected:
    void TearDown() override
    {
        m_List.Clear();
        ManagedDeviceHiveTest::TearDown();
    }
    CRecordingQelAPI& Api() { return m_Engine.Api(); }
    // A slot of the type and connection whose device reports the key name.
    SDeviceSlot& Put(int handle, int type, int connection = 0, const char* keyName = nullptr)
    {
        SDeviceSlot& slot = Api().Slot(handle);
        slot.values[kType] = type;
        slot.values[kConnection] = connection;
        slot.values[kVersion] = 0x07050000;
        slot.texts[CManagedPointingDevice::kKeyNameProperty] =
            keyName ? keyName : "QelTouchPadPS2_0" + std::to_string(handle);
        return slot;
    }
    // The handles of the listed devices, in list order.
    std::vector<int> Handles()
    {
        std::vector<int> handles;
        CManagedPointingDeviceList::Node* position = nullptr;
        for (CManagedPointingDevice* device = m_List.GetFirst(&position); device; device = m_List.GetNext(&position))
            handles.push_back(device->GetHandle());
        return handles;
    }
    static uint32_t UserValue(const std::wstring& path, const wchar_t* name)
    {
        CRegistryKey key(HKEY_CURRENT_USER, path.c_str(), 0);
        uint32_t value = 0;
        const uint32_t none = 0;
        key.GetDWORD(name, &value, &none);
        return value;
    }

    CEngineDouble m_Engine;
    CCopyRecordingList m_List;
};
}  // namespace

TEST_F(DeviceListTest, NoDevicesGiveAnEmptyListAndEveryPresentDeviceIsLoaded)
{
    Api().UseSlots();
    EXPECT_TRUE(m_List.Create(&Api()));
    EXPECT_EQ(0, m_List.GetCount());

    // A free slot holds no device; a new device goes to the head.
    Put(0, 2);
    Put(2, 5);
    Api().m_lDeviceCount = 4;
    EXPECT_TRUE(m_List.Create(&Api()));
    EXPECT_EQ((std::vector<int>{2, 0}), Handles());
    // Each was loaded: its zones stand and the driver was told.
    CManagedPointingDevice* stick = m_List.FindByHandle(2);
    ASSERT_NE(nullptr, stick);
    EXPECT_NE(nullptr, stick->FindZone(L"Stick Scrolling Zone"));
    EXPECT_EQ(1, Api().Slots()[2].values[CManagedPointingDevice::kZonesValidatedItem]);
}

TEST_F(DeviceListTest, AFailedLoadDropsTheDeviceAndEndsThePass)
{
    Put(0, 2);
    Put(1, 2).refusesSelect = true;
    Put(2, 2);
    EXPECT_FALSE(m_List.Create(&Api()));
    // The device before it stays; the one after it was not visited.
    EXPECT_EQ((std::vector<int>{0}), Handles());
}

TEST_F(DeviceListTest, RefreshBuildsNewDevicesOnlyOnArrivalAndKeepsUnchangedOnes)
{
    Put(0, 2);
    ASSERT_TRUE(m_List.Create(&Api()));
    CManagedPointingDevice* touchPad = m_List.FindByHandle(0);
    // A mark that only the object the list already held carries.
    touchPad->m_lZonePropertyScratch = 77;
    Put(1, 5);
    for (uint32_t reason : {1u, 2u, 256u})
    {
        ASSERT_TRUE(m_List.Refresh(reason, &Api()));
        EXPECT_EQ((std::vector<int>{0}), Handles()) << reason;
    }
    ASSERT_TRUE(m_List.Refresh(4, &Api()));
    EXPECT_EQ((std::vector<int>{1, 0}), Handles());
    // The same device stays the same object, its zones checked again.
    EXPECT_EQ(77, m_List.FindByHandle(0)->m_lZonePropertyScratch);
    Api().Slots()[0].values.erase(CManagedPointingDevice::kZonesValidatedItem);
    ASSERT_TRUE(m_List.Refresh(2, &Api()));
    EXPECT_EQ(1, Api().Slots()[0].values[CManagedPointingDevice::kZonesValidatedItem]);

    // A device whose version changed is another device: it is built again.
    Api().Slots()[0].values[kVersion] = 0x08000000;
    ASSERT_TRUE(m_List.Refresh(4, &Api()));
    EXPECT_EQ(0, m_List.FindByHandle(0)->m_lZonePropertyScratch);
    EXPECT_EQ(2, m_List.GetCount());
    // The refreshes are recorded for the engine's reasons.
    EXPECT_EQ("Refresh 4", m_List.Requests().back());
}

TEST_F(DeviceListTest, DevicesThatWentLeaveTheListWhateverTheReasonAndTheCount)
{
    Put(0, 2);
    Put(1, 5);
    Put(2, 8);
    ASSERT_TRUE(m_List.Create(&Api()));
    ASSERT_EQ(3, m_List.GetCount());
    // Handle 1 is no longer confirmed; handle 2 is beyond the smaller count.
    Api().RemoveSlot(1);
    Api().m_lDeviceCount = 2;
    ASSERT_TRUE(m_List.Refresh(1, &Api()));
    EXPECT_EQ((std::vector<int>{0}), Handles());

    // A count that cannot be read confirms nothing and changes nothing.
    Api().RemoveSlot(2);
    Put(3, 2);
    Api().m_bFailCount = true;
    EXPECT_FALSE(m_List.Refresh(4, &Api()));
    EXPECT_EQ((std::vector<int>{0}), Handles());
    Api().m_bFailCount = false;
    ASSERT_TRUE(m_List.Refresh(4, &Api()));
    EXPECT_EQ((std::vector<int>{3, 0}), Handles());
    // A failing look-up confirms no device: they go.
    Api().m_bFailFind = true;
    ASSERT_TRUE(m_List.Refresh(2, &Api()));
    EXPECT_TRUE(Handles().empty());
}

TEST_F(DeviceListTest, AnArrivalCutShortByAFailedLoadRemovesNoOtherDevice)
{
    Put(0, 2);
    Put(3, 5);
    ASSERT_TRUE(m_List.Create(&Api()));
    Put(1, 2).refusesSelect = true;
    EXPECT_FALSE(m_List.Refresh(4, &Api()));
    // Handle 3 was not visited: it stays.
    EXPECT_EQ((std::vector<int>{3, 0}), Handles());
}

TEST_F(DeviceListTest, ADeviceOfTheIllegalKindAsksForItsNotification)
{
    Put(0, 10);
    ASSERT_TRUE(m_List.Create(&Api()));
    CTrayAction* tray = dynamic_cast<CTrayAction*>(m_Engine.GetAction(CTrayAction::kType));
    ASSERT_NE(nullptr, tray);
    ASSERT_EQ(1u, tray->m_Notifications.size());
    EXPECT_EQ(5u, std::get<0>(tray->m_Notifications[0]));
    EXPECT_EQ(10u, std::get<1>(tray->m_Notifications[0]));
}

TEST_F(DeviceListTest, TheLastInternalTouchPadIsCopiedToTheExternalOneOnce)
{
    SetMachineValue(L"NavellaCopyInternalSettings", 1);
    Put(0, 2, 2, "TouchPadFirst");
    Put(1, 2, 0, "TouchPadSecond");
    Put(2, 2, 3, "TouchPadOuter");
    ASSERT_TRUE(m_List.Create(&Api()));
    EXPECT_EQ(1, m_List.GetCopyInternalSettings());
    EXPECT_EQ((std::vector<std::string>{"TouchPadSecond -> TouchPadOuter"}), m_List.m_Copies);
    // The outer device is marked, the driver restored its state.
    EXPECT_EQ(1u, UserValue(kRavlin + L"\\TouchPadOuter", L"NavellaCopyInternalSettings"));
    EXPECT_EQ(1, Api().m_lRestores);

    // Marked: later enumerations leave it alone.
    ASSERT_TRUE(m_List.Refresh(4, &Api()));
    ASSERT_TRUE(m_List.Create(&Api()));
    EXPECT_EQ(1u, m_List.m_Copies.size());
    EXPECT_EQ(1, Api().m_lRestores);
}

TEST_F(DeviceListTest, WithoutTheMachineFlagNothingIsCopied)
{
    Put(0, 2, 0, "TouchPadInner");
    Put(1, 2, 3, "TouchPadOuter");
    ASSERT_TRUE(m_List.Create(&Api()));
    EXPECT_TRUE(m_List.m_Copies.empty());
    EXPECT_EQ(0, Api().m_lRestores);
    EXPECT_EQ(0u, UserValue(kRavlin + L"\\TouchPadOuter", L"NavellaCopyInternalSettings"));
}

TEST_F(DeviceListTest, SticksAreCopiedOnlyToAnExternalNubletStick)
{
    SetMachineValue(L"NavellaCopyInternalSettings", 1);
    Put(0, 4, 0, "StickInner");
    Put(1, 4, 3, "StickOuterPoint");
    Put(2, 2, 3, "TouchPadOuter");
    ASSERT_TRUE(m_List.Create(&Api()));
    // No internal touchpad: the outer one stays unmarked; a type-4 stick takes no outer role.
    EXPECT_TRUE(m_List.m_Copies.empty());
    Put(3, 5, 3, "StickOuterNublet");
    ASSERT_TRUE(m_List.Refresh(4, &Api()));
    EXPECT_EQ((std::vector<std::string>{"StickInner -> StickOuterNublet"}), m_List.m_Copies);
    EXPECT_EQ(1u, UserValue(kRavlin + L"\\StickOuterNublet", L"NavellaCopyInternalSettings"));
}

TEST_F(DeviceListTest, ACopyReloadsTheOuterDevicesSettings)
{
    Put(0, 2, 0, "TouchPadInner");
    Put(1, 2, 3, "TouchPadOuter");
    ASSERT_TRUE(m_List.Create(&Api()));
    CManagedPointingDevice* outer = m_List.FindByHandle(1);
    ASSERT_NE(nullptr, outer);
    outer->m_lPluginSoundConfig = 9;
    m_List.CopyInternalSettings(m_List.FindByHandle(0), outer, &Api());
    EXPECT_EQ(0, outer->m_lPluginSoundConfig);
    EXPECT_EQ(1, Api().m_lRestores);
    EXPECT_EQ(1u, UserValue(kRavlin + L"\\TouchPadOuter", L"NavellaCopyInternalSettings"));
}

TEST_F(DeviceListTest, SuspendingAllDevicesOrTheOneWithTheHandle)
{
    EXPECT_EQ(1, m_List.SuspendDevices(-1));
    Put(0, 2);
    Put(1, 5);
    ASSERT_TRUE(m_List.Create(&Api()));
    EXPECT_EQ(0, m_List.SuspendDevices(7));
    for (int handle : {0, 1})
        EXPECT_FALSE(m_List.FindByHandle(handle)->IsSuspended());
    EXPECT_EQ(1, m_List.SuspendDevices(1));
    EXPECT_TRUE(m_List.FindByHandle(1)->IsSuspended());
    EXPECT_FALSE(m_List.FindByHandle(0)->IsSuspended());
    EXPECT_EQ(1, m_List.SuspendDevices(-1));
    EXPECT_TRUE(m_List.FindByHandle(0)->IsSuspended());
}

TEST_F(DeviceListTest, ADeviceThatGoesLeavesNoButtonModeAndNoIlluminationBehindInTheDriver)
{
    constexpr int kIllumination = CManagedPointingDevice::kIlluminationWordItem;
    constexpr int kBarLeds = CManagedPointingDevice::kControlBarLEDItem;
    // A dual-mode pad with the illuminated capability, and a control bar with its illumination on.
    SDeviceSlot& pad = Put(0, CManagedPointingDevice::kTouchPadType);
    pad.values[CManagedPointingDevice::kSubKindProperty] = CManagedPointingDevice::kDualModeKind;
    pad.values[CManagedPointingDevice::kCapabilitiesProperty] = CManagedPointingDevice::kIlluminatedPadCapability;
    Put(1, CManagedPointingDevice::kControlBarType, 3, "QelControlBarUSB");
    SetValue(HKEY_CURRENT_USER, std::wstring(CManagedPointingDevice::kZoneConfigKey) + L"\\QelControlBarUSB",
             L"IlluminationEnabled", 1);
    ASSERT_TRUE(m_List.Create(&Api()));
    CManagedPointingDevice* dualMode = m_List.FindByHandle(0);
    ASSERT_NE(nullptr, dualMode);
    ASSERT_NE(nullptr, m_List.FindByHandle(1));
    EXPECT_EQ(static_cast<int>(0xA97F3F10), Api().Slots()[1].values[kBarLeds]);

    // The pad in button mode: held by the daemon, its illumination word in the button mode's.
    dualMode->m_lDualMode = 1;
    ASSERT_EQ(1, dualMode->SetButtonMode(true));
    ASSERT_EQ(200, Api().Slots()[0].values[kIllumination]);
    Api().Slots()[0].holds.clear();

    // The pad goes (the driver no longer finds a device at its handle): it leaves button mode and
    // gives its hold back before it is gone.
    Api().Slots()[0].values[CManagedPointingDevice::kTypeProperty] = 11;
    ASSERT_TRUE(m_List.Refresh(4, &Api()));
    EXPECT_EQ((std::vector<int>{1}), Handles());
    EXPECT_EQ(208, Api().Slots()[0].values[kIllumination]);
    EXPECT_EQ((std::vector<std::string>{"Unacquire"}), Api().Slots()[0].holds);

    // The daemon ends: the control bar's illumination goes off in the driver.
    m_List.Clear();
    EXPECT_EQ(static_cast<int>(0xA97F3F00), Api().Slots()[1].values[kBarLeds]);
}
