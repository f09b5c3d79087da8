// The device list's lookups, the requests it forwards by handle, its broadcasts to every device and
// the companion touchpad's items, over scripted devices in the engine double's list on the machine
// hives of the shipped INF.
#include "DeviceHiveTest.h"
#include "EngineDouble.h"
#include "ManagedPointingDevice.h"
#include "ManagedPointingDeviceList.h"
#include "OSDManager.h"
#include "RecordingZone.h"
#include "ScriptedDevice.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr int kType = CManagedPointingDevice::kTypeProperty;
constexpr int kConnection = CManagedPointingDevice::kConnectionProperty;
constexpr int kHandle = CManagedPointingDevice::kHandleProperty;
constexpr int kTapConfig = 0x1000010E;
constexpr int kButtonActions = 0x10000ED;

// A device that records the application profiles it is asked to select.
class CProfileDevice : public CManagedPointingDevice
{
public:
    using CManagedPointingDevice::CManagedPointingDevice;
    int SelectAppProfile(int64_t profile) override { return m_Profiles.push_back(profile), 1; }
    std::vector<int64_t> m_Profiles;
};

class DeviceListOpsTest : public ManagedDeviceHiveTest
{
protected:
    void TearDown() override
    {
        List().Clear();
        CManagedPointingDevice::s_pfnDisplayWidth = m_pfnWidth;
        ManagedDeviceHiveTest::TearDown();
    }

    CManagedPointingDeviceList& List() { return m_Engine.GetDeviceList(); }
    // A device of the type and connection with the handle, appended to the list; its scripted
    // object through scripted.
    template <class TDevice = CManagedPointingDevice>
    TDevice* Add(int handle, int type, int connection = 1, CScriptedDevice** scripted = nullptr)
    {
        CScriptedDevice* object = CScriptedDevice::Create();
        object->m_Values = {{kHandle, handle}, {kType, type}, {kConnection, connection}};
        if (scripted)
            *scripted = object;
        TDevice* device = new TDevice(object);
        List().Add(device);
        return device;
    }
    static CScriptedDevice* Scripted(CManagedPointingDevice* device)
    {
        return static_cast<CScriptedDevice*>(device->GetDevice());
    }
    static std::map<int, int>& Values(CManagedPointingDevice* device) { return Scripted(device)->m_Values; }
    static std::vector<std::pair<int, int>>& Writes(CManagedPointingDevice* device) { return Scripted(device)->m_Writes; }

    CEngineDouble m_Engine;
    int (*m_pfnWidth)() = CManagedPointingDevice::s_pfnDisplayWidth;
};

int g_lWidth = 0;
int TestWidth() { return g_lWidth; }
}  // namespace

// ---- Lookups ----

TEST_F(DeviceListOpsTest, LookupsFindTheFirstDeviceOfTheKindAndConnection)
{
    EXPECT_EQ(nullptr, List().FindDevice(0, 0, 0));
    EXPECT_EQ(nullptr, List().FindTouchPad(0, 0));
    EXPECT_EQ(nullptr, List().FindStick(0, 0));
    EXPECT_EQ(nullptr, List().FindControlBar(0, 0));

    CManagedPointingDevice* bare = new CManagedPointingDevice(nullptr);
    List().Add(bare);
    CManagedPointingDevice* stick = Add(1, 4, 1);
    CManagedPointingDevice* pad = Add(2, 2, 1);
    CManagedPointingDevice* usbPad = Add(3, 2, 3);
    CManagedPointingDevice* rgbBar = Add(4, 9, 3);
    CManagedPointingDevice* bar = Add(5, 8, 1);
    CManagedPointingDevice* nublet = Add(6, 5, 3);

    struct SLookup
    {
        const char* name;
        CManagedPointingDevice* found;
        CManagedPointingDevice* expected;
    } lookups[] = {
        {"first of all", List().FindDevice(0, 0, 1), bare},
        // The device without its object reads connection 0, which differs from 3.
        {"not on 3", List().FindDevice(0, 3, 0), bare},
        {"on 3", List().FindDevice(0, 3, 1), usbPad},
        {"equal 1", List().FindDevice(0, 1, 1), stick},
        {"touchpad", List().FindTouchPad(0, 0), pad},
        {"touchpad not on 3", List().FindTouchPad(3, 0), pad},
        {"touchpad on 3", List().FindTouchPad(3, 1), usbPad},
        {"usb touchpad", List().FindTouchPad(1), usbPad},
        {"stick prefers type 5", List().FindStick(0, 0), nublet},
        {"stick of type 4 not on 3", List().FindStick(3, 0), stick},
        {"control bar prefers type 8", List().FindControlBar(0, 0), bar},
        {"control bar of type 9 on 3", List().FindControlBar(3, 1), rgbBar},
        {"no type 7", List().FindDevice(7, 0, 0), nullptr},
        {"no touchpad on 2", List().FindTouchPad(2, 1), nullptr},
    };
    for (const SLookup& lookup : lookups)
        EXPECT_EQ(lookup.expected, lookup.found) << lookup.name;
}

// ---- Forwarding by handle ----

TEST_F(DeviceListOpsTest, ResumingAnUnknownHandleChangesNothingAndAllResumesEveryDevice)
{
    CManagedPointingDevice* first = Add(1, 2);
    CManagedPointingDevice* second = Add(2, 4);
    first->SetSuspended(true);
    second->SetSuspended(true);

    EXPECT_EQ(0, List().ResumeDevices(7));
    EXPECT_TRUE(first->IsSuspended());
    EXPECT_TRUE(second->IsSuspended());

    EXPECT_EQ(1, List().ResumeDevices(2));
    EXPECT_TRUE(first->IsSuspended());
    EXPECT_FALSE(second->IsSuspended());

    EXPECT_EQ(1, List().ResumeDevices(-1));
    EXPECT_FALSE(first->IsSuspended());
    // A resumed device asks for its packets again (without active zones it needs none).
    EXPECT_EQ("Unregister", Scripted(first)->m_Calls.back());

    EXPECT_EQ(-1, List().GetZoneBinaryProperty(7, 0x260000, 0));
    EXPECT_EQ(-1, List().GetZoneBinaryPropertyDefault(1, 0x260000, 0));
}

// ---- Broadcasts ----

TEST_F(DeviceListOpsTest, StickSpeedFollowsTheDisplayWidthOnSticksOnly)
{
    CManagedPointingDevice* pad = Add(1, 2);
    CManagedPointingDevice* stick = Add(2, 4);
    CManagedPointingDevice* nublet = Add(3, 5);
    CManagedPointingDevice::s_pfnDisplayWidth = &TestWidth;
    const std::pair<int, int> cases[] = {{1600, 4}, {1599, 3}, {1280, 3}, {1024, 2}, {800, 1}, {799, 0}};
    for (const auto& entry : cases)
    {
        g_lWidth = entry.first;
        List().UpdateStickSpeedForDisplay();
        EXPECT_EQ(entry.second, stick->GetProperty(CManagedPointingDevice::kStickSpeedItem, -1)) << entry.first;
        EXPECT_EQ(entry.second, nublet->GetProperty(CManagedPointingDevice::kStickSpeedItem, -1)) << entry.first;
    }
    EXPECT_TRUE(Writes(pad).empty());
}

TEST_F(DeviceListOpsTest, SyncButtonActionItemsSkipsAnUnreadableDeviceAndGoesOn)
{
    struct SSync
    {
        int untilSessionEnd;  // -1: the read fails
        int disableBySetting;
        int actionsActive;
        std::vector<std::pair<int, int>> writes;
    } cases[] = {
        {-1, 1, 1, {}},
        {0, 1, 1, {}},
        {1, 1, 1, {{0x3000133, 0}, {kButtonActions, 1}, {0x100032D, 0}}},
        {1, 1, 0, {{0x3000133, 0}, {0x100032D, 0}}},
        {1, 0, 1, {{kButtonActions, 1}, {0x100032D, 0}}},
        {1, 0, 0, {}},
    };
    std::vector<CManagedPointingDevice*> devices;
    for (const SSync& entry : cases)
    {
        CManagedPointingDevice* device = Add(static_cast<int>(devices.size()), 2);
        if (entry.untilSessionEnd >= 0)
            Values(device)[0x1000334] = entry.untilSessionEnd;
        Values(device)[0x3000133] = entry.disableBySetting;
        Values(device)[0x100037A] = entry.actionsActive;
        devices.push_back(device);
    }
    EXPECT_EQ(0, List().SyncButtonActionItems());
    for (size_t i = 0; i < devices.size(); ++i)
        EXPECT_EQ(cases[i].writes, Writes(devices[i])) << i;

    Values(devices[0])[0x1000334] = 0;
    EXPECT_EQ(1, List().SyncButtonActionItems());
}

TEST_F(DeviceListOpsTest, TheDriverItemsOfAllDevicesAreSet)
{
    CManagedPointingDevice* pad = Add(1, 2);
    List().Add(new CManagedPointingDevice(nullptr));
    CManagedPointingDevice* stick = Add(2, 4);
    EXPECT_EQ(1, List().SetReadyItem());
    List().SetItem31C(7);
    List().ClearItem32D();
    for (CManagedPointingDevice* device : {pad, stick})
        EXPECT_EQ((std::vector<std::pair<int, int>>{{0x100037F, 1}, {0x100031C, 7}, {0x100032D, 0}}), Writes(device));
}

TEST_F(DeviceListOpsTest, TappingIsSwitchedAndPersistedOnEveryTouchPad)
{
    CManagedPointingDevice* pad = Add(1, 2);
    CManagedPointingDevice* stick = Add(2, 4);
    CManagedPointingDevice* usbPad = Add(3, 2, 3);
    Values(pad)[kTapConfig] = 0x6;
    Values(usbPad)[kTapConfig] = 0x1;
    Values(stick)[kTapConfig] = 0x0;

    List().SetTapToClick(1);
    EXPECT_EQ(0x7, pad->GetProperty(kTapConfig));
    EXPECT_EQ(0x1, usbPad->GetProperty(kTapConfig));
    EXPECT_TRUE(Writes(stick).empty());
    EXPECT_EQ(2, m_Engine.Api().m_lPersists);

    // Each touchpad keeps a left click: the first through an extended button only (the second of
    // two), the second through its left button.
    for (CManagedPointingDevice* device : {pad, usbPad})
        Values(device)[kButtonActions] = 1;
    Values(pad)[0x10000143] = 2;
    Values(pad)[0x1000013B] = 0x2;
    Values(pad)[0x1000013C] = 0x3;
    Values(usbPad)[0x10000135] = 0x1;
    List().SetTapToClick(0);
    EXPECT_EQ(0x6, pad->GetProperty(kTapConfig));
    EXPECT_EQ(0x0, usbPad->GetProperty(kTapConfig));
    EXPECT_EQ(4, m_Engine.Api().m_lPersists);
}

TEST_F(DeviceListOpsTest, TappingStaysOnWhileATouchPadWouldHaveNoLeftClick)
{
    struct SRefusal
    {
        const char* name;
        std::map<int, int> values;
    } cases[] = {
        {"button actions off", {{kButtonActions, 0}, {0x10000135, 1}}},
        {"button actions unreadable", {{0x10000135, 1}}},
        {"no left click", {{kButtonActions, 1}, {0x10000135, 2}, {0x10000143, 1}, {0x1000013C, 1}}},
    };
    for (const SRefusal& entry : cases)
    {
        List().Clear();
        CManagedPointingDevice* passing = Add(1, 2);
        Values(passing)[kButtonActions] = 1;
        Values(passing)[0x1000015C] = 1;
        Values(passing)[kTapConfig] = 1;
        CManagedPointingDevice* failing = Add(2, 2);
        for (const auto& value : entry.values)
            Values(failing)[value.first] = value.second;
        Values(failing)[kTapConfig] = 1;
        List().SetTapToClick(0);
        EXPECT_TRUE(Writes(passing).empty()) << entry.name;
        EXPECT_TRUE(Writes(failing).empty()) << entry.name;
        EXPECT_EQ(0, m_Engine.Api().m_lPersists) << entry.name;
    }
}

TEST_F(DeviceListOpsTest, AGamepadIsFoundByItsTouchPadsBaseName)
{
    SetValue(HKEY_LOCAL_MACHINE, L"Software\\Qelvaro\\RavlinEnh\\Gamepad", L"TouchPadABC12", 1);
    SetValue(HKEY_LOCAL_MACHINE, L"Software\\Qelvaro\\RavlinEnh\\Gamepad", L"TouchPadXYZ", 0);
    EXPECT_EQ(0, List().IsGamepadDevice());
    CManagedPointingDevice* stick = Add(1, 4);
    Scripted(stick)->m_Texts[CManagedPointingDevice::kKeyNameProperty] = "TouchPad$1$^Knapdeck^ABC12PS2";
    CManagedPointingDevice* other = Add(2, 2);
    Scripted(other)->m_Texts[CManagedPointingDevice::kKeyNameProperty] = "TouchPadXYZPS2";
    Add(3, 2);  // no key name
    EXPECT_EQ(0, List().IsGamepadDevice());
    CManagedPointingDevice* pad = Add(4, 2);
    Scripted(pad)->m_Texts[CManagedPointingDevice::kKeyNameProperty] = "TouchPad$1$^Knapdeck^ABC12PS2";
    EXPECT_EQ(1, List().IsGamepadDevice());
}

TEST_F(DeviceListOpsTest, BroadcastsReachTheirDevices)
{
    CProfileDevice* pad = Add<CProfileDevice>(1, 2);
    CProfileDevice* stick = Add<CProfileDevice>(2, 4);
    CProfileDevice* plain = Add<CProfileDevice>(3, 2);
    pad->m_pOSDManager = new COSDManager;
    stick->m_pOSDManager = new COSDManager;
    CRecordingZone* padZone = new CRecordingZone(pad);
    CRecordingZone* stickZone = new CRecordingZone(stick);
    pad->Add(padZone);
    stick->Add(stickZone);

    List().BroadcastZoneMessage(0x8001, 5, 0);
    EXPECT_EQ((std::vector<std::pair<uint32_t, int32_t>>{{0x8001, 5}}), padZone->m_Messages);
    EXPECT_EQ((std::vector<std::pair<uint32_t, int32_t>>{{0x8001, 5}}), stickZone->m_Messages);

    List().SelectAppProfile(4);
    EXPECT_EQ(std::vector<int64_t>{4}, pad->m_Profiles);
    EXPECT_EQ(std::vector<int64_t>{4}, stick->m_Profiles);
    EXPECT_TRUE(plain->m_Profiles.empty());
    // A tracked id names its device (handle + 1): only that device selects it.
    List().SelectAppProfile(6, static_cast<uint64_t>(stick->GetHandle()) + 1);
    EXPECT_EQ(std::vector<int64_t>{4}, pad->m_Profiles);
    EXPECT_EQ((std::vector<int64_t>{4, 6}), stick->m_Profiles);

    // A display change turns every device's driver when the rotation flags ask for it.
    m_Engine.m_ulAutoRotation = 0x1;
    List().OnDisplayChange(180);
    for (CProfileDevice* device : {pad, stick, plain})
        EXPECT_EQ(180, device->GetProperty(CManagedPointingDevice::kRotationItem, -1));

    // Only touchpads swap their edge pulls; the language here is written left to right, so the
    // pad's manager notes the unmirrored request.
    for (CProfileDevice* device : {pad, stick})
    {
        device->Add(new CRecordingZone(device, COSDManager::kLeftEdgePull));
        device->Add(new CRecordingZone(device, COSDManager::kRightEdgePull));
        device->m_pOSDManager->m_pDevice = device;
        static_cast<COSDManager*>(device->m_pOSDManager)->m_bEdgePullMirrored = -1;
    }
    List().SwapEdgePullZonesForRTL();
    EXPECT_EQ(0, static_cast<COSDManager*>(pad->m_pOSDManager)->m_bEdgePullMirrored);
    EXPECT_EQ(-1, static_cast<COSDManager*>(stick->m_pOSDManager)->m_bEdgePullMirrored);
}

// ---- The companion touchpad ----

TEST_F(DeviceListOpsTest, TheCompanionTouchPadOnTheSameSideGetsTheItemsPersisted)
{
    CManagedPointingDevice* stick = Add(1, 4, 1);
    // Nothing to do without a companion.
    stick->SetTouchPadSlowMotionKey(1);
    stick->ClearTouchPadConfigBit0();
    EXPECT_EQ(0, m_Engine.Api().m_lPersists);

    CManagedPointingDevice* usbPad = Add(2, 2, 3);
    CManagedPointingDevice* pad = Add(3, 2, 1);
    CManagedPointingDevice* usbBar = Add(4, 8, 3);
    Values(pad)[CManagedPointingDevice::kSlowMotionKeyItem] = 0x40;
    Values(usbPad)[CManagedPointingDevice::kSlowMotionKeyItem] = 0;
    Values(pad)[CManagedPointingDevice::kTouchPadConfigItem] = 0x5;

    stick->SetTouchPadSlowMotionKey(1);
    EXPECT_EQ(0x20000040, pad->GetProperty(CManagedPointingDevice::kSlowMotionKeyItem));
    EXPECT_EQ(1, m_Engine.Api().m_lPersists);
    // Already so: nothing written.
    stick->SetTouchPadSlowMotionKey(1);
    EXPECT_EQ(1, m_Engine.Api().m_lPersists);
    stick->SetTouchPadSlowMotionKey(0);
    EXPECT_EQ(0, pad->GetProperty(CManagedPointingDevice::kSlowMotionKeyItem));
    EXPECT_EQ(2, m_Engine.Api().m_lPersists);

    stick->ClearTouchPadConfigBit0();
    EXPECT_EQ(0x4, pad->GetProperty(CManagedPointingDevice::kTouchPadConfigItem));
    stick->ClearTouchPadConfigBit0();
    EXPECT_EQ(3, m_Engine.Api().m_lPersists);

    // The control bar on connection 3 has the touchpad there; its configuration cannot be read.
    usbBar->SetTouchPadSlowMotionKey(1);
    EXPECT_EQ(0x20000040, usbPad->GetProperty(CManagedPointingDevice::kSlowMotionKeyItem));
    usbBar->ClearTouchPadConfigBit0();
    EXPECT_EQ(4, m_Engine.Api().m_lPersists);
}

TEST_F(DeviceListOpsTest, AnIlluminatedTouchpadIsATouchpadWithCapabilityBit400000)
{
    constexpr int kCapabilities = CManagedPointingDevice::kCapabilitiesProperty;
    struct SCase
    {
        int type;
        int capabilities;  // -1: unreadable
        bool illuminated;
    };
    const SCase cases[] = {
        {2, 0x400000, true}, {2, 0x7FFFFF, true}, {2, 0x3FFFFF, false}, {5, 0x400000, false}, {2, -1, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.capabilities));
        CManagedPointingDevice* device = Add(1, c.type);
        if (c.capabilities >= 0)
            Values(device)[kCapabilities] = c.capabilities;
        EXPECT_EQ(c.illuminated, device->IsIlluminatedTouchPad());
        List().Clear();
    }
    // Without a device object.
    CManagedPointingDevice bare(nullptr);
    EXPECT_FALSE(bare.IsIlluminatedTouchPad());
}

TEST_F(DeviceListOpsTest, TheVistrelTouchpadIsTheFirstTouchpadWithBitZeroAndTheWalkEndsAtADeviceWithoutObject)
{
    constexpr int kVistrel = CManagedPointingDevice::kVistrelProperty;
    struct SDevice
    {
        int handle;
        int type;
        int vistrel;  // -1: unreadable; -2: a list entry without its device object
    };
    struct SCase
    {
        const char* what;
        std::vector<SDevice> devices;
        int found;  // handle, -1 none
    };
    const SCase cases[] = {
        {"none", {}, -1},
        {"first touchpad with the bit", {{1, 2, 2}, {2, 2, 3}, {3, 2, 1}}, 2},
        {"a stick with the bit does not count", {{1, 5, 1}, {2, 2, 1}}, 2},
        {"unreadable", {{1, 2, -1}}, -1},
        {"the walk ends at an entry without object", {{1, 2, 0}, {2, 0, -2}, {3, 2, 1}}, -1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (const SDevice& d : c.devices)
        {
            if (d.vistrel == -2)
            {
                List().Add(new CManagedPointingDevice(nullptr));
                continue;
            }
            CManagedPointingDevice* device = Add(d.handle, d.type);
            if (d.vistrel >= 0)
                Values(device)[kVistrel] = d.vistrel;
        }
        CManagedPointingDevice* found = List().FindVistrelTouchPad();
        EXPECT_EQ(c.found, found ? found->GetHandle() : -1);
        List().Clear();
    }
}
