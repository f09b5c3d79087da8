// A device that leaves the driver (the hosted driver unplugs it) while one of its timers waits: the
// device list's refresh deletes it, no window timer on it is left, and the timers that ran on it
// (the edge pull's wait, plug-in scrolling, coasting) run on nothing freed afterwards (under the
// address sanitizer, a read of the freed device fails the test). The engine double's timers run on
// its manual clock.
#include "DeviceHiveTest.h"
#include "EngineDouble.h"
#include "HostedDriverClient.h"
#include "ManagedPointingDeviceList.h"
#include "PluginAction.h"
#include "QelPacket.h"
#include "ScrollAction.h"
#include "SliderZone.h"
#include "StrokeStates.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace
{
using Device = CManagedPointingDevice;
constexpr int kWheelMouse = 3;

// A zone with custom properties as the slider zone keeps them, for the pair of an edge pull.
class CPairZone : public CZone
{
public:
    CPairZone(Device* device, const wchar_t* name, uint32_t actionFlags, uint32_t systemFlags, uint32_t configFlagsEx)
        : CZone(device, name)
    {
        m_ulActionFlags = actionFlags;
        m_ulSystemZoneFlags = systemFlags;
        m_ulConfigFlagsEx = configFlagsEx;
    }
    int GetCustomZoneProperty(uint32_t kind, int32_t* value) override
    {
        const auto found = m_Properties.find(kind);
        if (found == m_Properties.end())
            return 0;
        *value = found->second;
        return 1;
    }
    void SetCustomZoneProperty(uint32_t kind, int32_t value) override { m_Properties[kind] = value; }
    std::map<uint32_t, int32_t> m_Properties;
};

// A slider that coasts once a slide left it moving.
class CCoastingZone : public CSliderZone
{
public:
    CCoastingZone(Device* device) : CSliderZone(device, L"Coasting Slider", CScrollAction::kType)
    {
        m_ulUserZoneFlags |= 0x4;
        m_fSlideSpeed = 40.0f;
    }
};

IQelPacket* Packet(uint32_t fingerState, uint32_t timeStamp)
{
    IQelPacket* packet = new CQelPacket;
    packet->AddRef();
    packet->SetProperty(QEL_PACKET_Y, 2000);
    packet->SetProperty(QEL_PACKET_FINGER_STATE, static_cast<int>(fingerState));
    packet->SetProperty(QEL_PACKET_TIME_STAMP, static_cast<int>(timeStamp));
    return packet;
}

class DeviceRemovalTest : public ManagedDeviceHiveTest
{
protected:
    void SetUp() override
    {
        ManagedDeviceHiveTest::SetUp();
        if (HasFatalFailure())
            return;
        std::string error;
        // The touchpad in slot 0, which leaves; a mouse that stays.
        ASSERT_TRUE(m_Driver.Start(error, 1, {kWheelMouse})) << error;
        m_pEngine.reset(new CEngineDouble);
        ASSERT_EQ(0, m_pEngine->GetQelAPI()->Initialize());
        m_pPlugin = m_pEngine->BindPluginAction();
        ASSERT_NE(nullptr, m_pPlugin);
        m_pScroll = m_pEngine->PutAction(new CScrollAction);
        ASSERT_EQ(1, m_pPlugin->SetScrollAction(m_pScroll));
        ASSERT_TRUE(List().Create(m_pEngine->GetQelAPI()));
        m_pPad = List().FindByHandle(0);
        ASSERT_NE(nullptr, m_pPad);
    }
    void TearDown() override
    {
        if (m_pEngine)
            List().Clear();
        m_pEngine.reset();
        m_Driver.Stop();
        ManagedDeviceHiveTest::TearDown();
    }
    CManagedPointingDeviceList& List() { return m_pEngine->GetDeviceList(); }
    HWND Window() { return m_pEngine->GetEngineWindow(); }
    bool Running(uint64_t id) { return m_pEngine->Timers().IsRunning(Window(), id); }
    uint64_t DeviceTimer(uint64_t offset) const { return reinterpret_cast<uint64_t>(m_pPad) + offset; }

    // Unplugs the touchpad in the driver and refreshes the list as the daemon does for the
    // driver's notification: the device is gone.
    void Unplug()
    {
        ASSERT_TRUE(m_Driver.Host().RemoveDevice(0));
        ASSERT_TRUE(List().Refresh(2, m_pEngine->GetQelAPI()));
        ASSERT_EQ(nullptr, List().FindByHandle(0));
        ASSERT_NE(nullptr, List().FindByHandle(1));
    }

    CHostedDriverClient m_Driver;
    std::unique_ptr<CEngineDouble> m_pEngine;
    CPluginAction* m_pPlugin = nullptr;
    CScrollAction* m_pScroll = nullptr;
    Device* m_pPad = nullptr;
};
}  // namespace

TEST_F(DeviceRemovalTest, ADeviceThatLeavesDuringAnEdgePullsWaitTakesItsTimersAlong)
{
    // The pair swapped to its extended zone (state 18), then the finger lifts: the wait begins.
    auto* first = new CPairZone(m_pPad, L"Slider0 Zone", 0x84, 0x440000, 0x40 | 0x200);
    auto* second = new CPairZone(m_pPad, L"Extended Slider0 Zone", 0, 0, 0x40);
    m_pPad->Add(first);
    m_pPad->Add(second);
    first->SetEnabled(1);
    second->SetEnabled(0);
    m_pPad->m_ZonePairs[0] = {first, second, first, 0};
    first->m_Properties = {{9, 1}, {8, 5}, {7, 6}, {11, 700}, {18, 1000}};
    m_pPad->UpdateZonePairPartner(first);
    ASSERT_EQ(StrokeStates::kEdgePull, m_pPad->GetStrokeState());
    m_pPad->m_pLastPacket[0]->Release();
    m_pPad->m_pLastPacket[0] = Packet(0x2000, 1100);
    IQelPacket* lift = Packet(0, 1200);
    m_pPad->ProcessEdgePull(lift);
    lift->Release();
    const uint64_t wait = DeviceTimer(Device::kEdgePullTimerOffset);
    ASSERT_TRUE(Running(wait));
    const uint64_t pairItem = DeviceTimer(Device::kGestureItemTimerOffset);

    Unplug();
    EXPECT_FALSE(Running(wait));
    EXPECT_FALSE(Running(pairItem));
    // The wait's time passes: nothing runs on the gone device.
    m_pEngine->Timers().Advance(2000);
}

TEST_F(DeviceRemovalTest, ADeviceThatLeavesDuringPlugInScrollingEndsTheScrollingAndItsTimer)
{
    m_pPad->Add(new CZone(m_pPad, L"Plugin Zone", CPluginAction::kType));
    ASSERT_EQ(1, m_pPlugin->StartPluginScroll(0, CPluginAction::kScrollDown, 1));
    const uint64_t scrolling = reinterpret_cast<uint64_t>(m_pPlugin);
    ASSERT_TRUE(Running(scrolling));
    ASSERT_EQ(m_pPad, m_pPlugin->GetScrollDevice());

    Unplug();
    EXPECT_FALSE(Running(scrolling));
    EXPECT_EQ(nullptr, m_pPlugin->GetScrollDevice());
    EXPECT_EQ(0, m_pPlugin->StopPluginZoneScroll());
    m_pEngine->Timers().Advance(2000);
    // The next scrolling on a device that is there starts afresh.
    CManagedPointingDevice* mouse = List().FindByHandle(1);
    mouse->Add(new CZone(mouse, L"Plugin Zone", CPluginAction::kType));
    EXPECT_EQ(1, m_pPlugin->StartPluginScroll(1, CPluginAction::kScrollUp, 1));
    EXPECT_EQ(1, m_pPlugin->StopPluginZoneScroll());
}

TEST_F(DeviceRemovalTest, ADeviceThatLeavesWhileAZoneCoastsEndsTheCoast)
{
    auto* zone = static_cast<CCoastingZone*>(m_pPad->Add(new CCoastingZone(m_pPad)));
    zone->StartCoasting();
    ASSERT_EQ(1, zone->IsCoasting());
    const uint64_t coast = reinterpret_cast<uint64_t>(zone);
    ASSERT_TRUE(Running(coast));
    ASSERT_EQ(zone, Device::s_pCoastingZone);

    Unplug();
    EXPECT_FALSE(Running(coast));
    EXPECT_FALSE(Running(DeviceTimer(Device::kGestureItemTimerOffset)));
    EXPECT_EQ(nullptr, Device::s_pCoastingZone);
    m_pEngine->Timers().Advance(2000);
}

TEST_F(DeviceRemovalTest, TheEngineGoesInTheDaemonsOrderWithWorkUnderWay)
{
    // A coast, plug-in scrolling and a pull's wait at once, as the exit finds them: the devices go
    // first (the exit's step), then the engine with its actions (the process's end).
    m_pPad->Add(new CZone(m_pPad, L"Plugin Zone", CPluginAction::kType));
    ASSERT_EQ(1, m_pPlugin->StartPluginScroll(0, CPluginAction::kScrollDown, 1));
    auto* zone = static_cast<CCoastingZone*>(m_pPad->Add(new CCoastingZone(m_pPad)));
    zone->StartCoasting();
    ASSERT_EQ(1, zone->IsCoasting());
    const uint64_t coast = reinterpret_cast<uint64_t>(zone);
    const uint64_t scrolling = reinterpret_cast<uint64_t>(m_pPlugin);
    List().Clear();
    EXPECT_FALSE(Running(coast));
    EXPECT_FALSE(Running(scrolling));
    m_pEngine->Timers().Advance(2000);
    m_pEngine.reset();
}
