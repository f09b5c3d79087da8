// Zone pairs and the edge pull of state 18 on a touchpad whose slider zone has an extended
// partner: the partner swap, the state and the pair item, the lift against the activation
// threshold, the wait timer with its extended action, a plug-in that switches the pair itself and
// a button's extended action run after its delay.
#include "DeviceHiveTest.h"
#include "EngineDouble.h"
#include "ManagedPointingDevice.h"
#include "QelPacket.h"
#include "ScriptedDevice.h"
#include "SliderZone.h"
#include "StrokeStates.h"
#include "Xvfb.h"
#include "XvfbSession.h"

using StrokeStates::kEdgePull;

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Device = CManagedPointingDevice;

// A zone with custom properties as the slider zone keeps them.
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

// The right edge's slider, armed for a pull to the right that has started once in this stroke.
class CRightEdgeZone : public CSliderZone
{
public:
    explicit CRightEdgeZone(Device* device) : CSliderZone(device, L"Right Edge Pull")
    {
        m_ulConfigFlagsEx = kConfigEdgePull;
        m_lEdgePullDirection = 1;
        m_lEdgePullCount = 1;
    }
};

int g_lPlugInAnswer = -1;
std::vector<uint32_t> g_ZoneWords;

IQelPacket* MakePacket(int finger, uint32_t fingerState, uint32_t timeStamp, int buttons = 0, int x = 0, int mx = 0)
{
    IQelPacket* packet = new CQelPacket;
    packet->AddRef();
    packet->SetProperty(QEL_PACKET_X, x);
    packet->SetProperty(QEL_PACKET_Y, 2000);
    packet->SetProperty(QEL_PACKET_MOTION_X, mx);
    packet->SetProperty(QEL_PACKET_FINGER_INDEX, finger);
    packet->SetProperty(QEL_PACKET_FINGER_STATE, static_cast<int>(fingerState));
    packet->SetProperty(QEL_PACKET_TIME_STAMP, static_cast<int>(timeStamp));
    packet->SetProperty(QEL_PACKET_BUTTON_STATE, buttons);
    return packet;
}

class EdgePullTest : public ManagedDeviceHiveTest
{
protected:
    static constexpr uint32_t kTouching = 0x2000;

    void SetUp() override
    {
        ManagedDeviceHiveTest::SetUp();
        g_lPlugInAnswer = -1;
        g_ZoneWords.clear();
        m_pAnswer = Device::s_pfnGetPlugInActionID;
        Device::s_pfnGetPlugInActionID = [](int32_t, uint32_t word) { return g_ZoneWords.push_back(word), g_lPlugInAnswer; };
        m_pPlugin = m_Engine.BindPluginAction();
        m_pScripted = CScriptedDevice::Create();
        m_pScripted->m_Values = {{Device::kTypeProperty, 2}};
        m_pDevice.reset(new Device(m_pScripted));
        // A four-finger-flagged slider with a slide direction, paired with its extended zone.
        m_pFirst = new CPairZone(m_pDevice.get(), L"Slider0 Zone", 0x84, 0x440000, 0x40 | 0x200);
        m_pSecond = new CPairZone(m_pDevice.get(), L"Extended Slider0 Zone", 0, 0, 0x40);
        m_pDevice->Add(m_pFirst);
        m_pDevice->Add(m_pSecond);
        m_pFirst->SetEnabled(1);
        m_pSecond->SetEnabled(0);
        m_pDevice->m_ZonePairs[0] = {m_pFirst, m_pSecond, m_pFirst, 0};
        m_pFirst->m_Properties = {{9, 1}, {8, 5}, {7, 6}, {11, 700}, {17, 300}, {18, 1000}};
    }
    void TearDown() override
    {
        m_pDevice.reset();
        Device::s_pfnGetPlugInActionID = m_pAnswer;
        ManagedDeviceHiveTest::TearDown();
    }
    // The pair swapped to its extended zone: state 18.
    void StartPull()
    {
        m_pDevice->UpdateZonePairPartner(m_pFirst);
        ASSERT_EQ(kEdgePull, m_pDevice->GetStrokeState());
    }
    void SetLast(IQelPacket* packet)
    {
        if (m_pDevice->m_pLastPacket[0])
            m_pDevice->m_pLastPacket[0]->Release();
        m_pDevice->m_pLastPacket[0] = packet;
    }
    int32_t Process(IQelPacket* packet)
    {
        const int32_t state = m_pDevice->ProcessEdgePull(packet);
        packet->Release();
        return state;
    }
    uint64_t TimerId(uint64_t offset) const { return reinterpret_cast<uint64_t>(m_pDevice.get()) + offset; }
    bool Running(uint64_t offset) { return m_Engine.Timers().IsRunning(m_Engine.GetEngineWindow(), TimerId(offset)); }
    std::vector<std::string> Clicks() const
    {
        std::vector<std::string> clicks;
        for (const std::string& call : m_pPlugin->m_Calls)
            if (call.rfind("SendZoneClicks", 0) == 0)
                clicks.push_back(call);
        return clicks;
    }

    CEngineDouble m_Engine;
    CPluginAction* m_pPlugin = nullptr;
    CScriptedDevice* m_pScripted = nullptr;
    std::unique_ptr<Device> m_pDevice;
    CPairZone* m_pFirst = nullptr;
    CPairZone* m_pSecond = nullptr;
    int (*m_pAnswer)(int32_t, uint32_t) = nullptr;
};
}  // namespace

TEST_F(EdgePullTest, PartnerSwapSetsStateWaitAndItem)
{
    StartPull();
    EXPECT_FALSE(m_pFirst->IsActive());
    EXPECT_TRUE(m_pSecond->IsActive());
    EXPECT_EQ(m_pFirst, m_pDevice->GetEdgePullZone());
    // Direction 1 takes the positive wait time.
    EXPECT_EQ(700, m_pDevice->GetEdgePullWait());
    EXPECT_EQ(1, m_pScripted->m_Values[Device::kGestureItem]);

    m_pDevice->UpdateZonePairPartner(m_pFirst);
    EXPECT_EQ(0, m_pDevice->GetStrokeState());
    EXPECT_TRUE(m_pFirst->IsActive());
    EXPECT_EQ(nullptr, m_pDevice->GetEdgePullZone());
    EXPECT_TRUE(Running(Device::kGestureItemTimerOffset));

    // A zone of no pair, and a pair lacking a zone, change nothing.
    CPairZone other(m_pDevice.get(), L"Other", 0x1, 0, 0x40);
    m_pDevice->UpdateZonePairPartner(&other);
    m_pDevice->m_ZonePairs[0].second = nullptr;
    m_pDevice->UpdateZonePairPartner(m_pFirst);
    EXPECT_TRUE(m_pFirst->IsActive());
    EXPECT_EQ(0, m_pDevice->GetStrokeState());
}

TEST_F(EdgePullTest, LiftAgainstTheActivationThreshold)
{
    const struct
    {
        uint32_t liftAt;
        bool switchedBack;
    } cases[] = {{1200, true}, {1300, true}, {1400, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.liftAt);
        StartPull();
        m_pPlugin->m_Calls.clear();
        SetLast(MakePacket(0, kTouching, c.liftAt - 10));
        // Another finger's packet changes nothing.
        EXPECT_EQ(kEdgePull, Process(MakePacket(1, 0, c.liftAt)));
        Process(MakePacket(0, 0, c.liftAt));
        EXPECT_EQ(c.switchedBack, m_pFirst->IsActive());
        EXPECT_EQ(!c.switchedBack, Running(Device::kEdgePullTimerOffset));
        if (!c.switchedBack)
        {
            EXPECT_EQ(700u, m_Engine.Timers().Period(m_Engine.GetEngineWindow(), TimerId(Device::kEdgePullTimerOffset)));
            m_Engine.Timers().Advance(700);
            // The positive identifier 5 is sent, its direction cleared and the pair switched back.
            EXPECT_EQ(std::vector<std::string>{"SendZoneClicks 5 1 0"}, Clicks());
            EXPECT_EQ(0x5010u, g_ZoneWords.back());
            EXPECT_EQ(0, m_pFirst->m_Properties[9]);
            EXPECT_TRUE(m_pFirst->IsActive());
            EXPECT_FALSE(Running(Device::kEdgePullTimerOffset));
            m_pFirst->m_Properties[9] = 1;
        }
        EXPECT_EQ(0, m_pDevice->GetStrokeState());
    }
}

TEST_F(EdgePullTest, PlugInThatSwitchesThePairItselfKeepsIt)
{
    StartPull();
    g_lPlugInAnswer = Device::kPairSwitchingPlugInAction;
    m_pDevice->RunExtendedAction();
    EXPECT_TRUE(m_pSecond->IsActive());
    EXPECT_EQ(kEdgePull, m_pDevice->GetStrokeState());
    // Without any identifier the word names no custom zone.
    m_pDevice->RunExtendedAction();
    EXPECT_EQ(0xFF010u, g_ZoneWords.back());
}

TEST_F(EdgePullTest, ButtonRunsTheExtendedActionOnceAfterItsDelayWithoutHoldingTheFeed)
{
    m_pDevice->m_bDelayedRunExtActionWhenButtonClicked = 300;
    StartPull();
    SetLast(MakePacket(0, kTouching, 1000));
    // The step returns at once: the delay runs on a timer, not on the feed thread.
    EXPECT_EQ(kEdgePull, Process(MakePacket(0, kTouching, 1010, 1)));
    EXPECT_TRUE(m_pDevice->IsExtActionDelayPending());
    EXPECT_TRUE(Clicks().empty());
    // A lift during the delay starts nothing of its own.
    SetLast(MakePacket(0, kTouching, 1010, 1));
    EXPECT_EQ(kEdgePull, Process(MakePacket(0, 0, 1500)));
    EXPECT_FALSE(Running(Device::kEdgePullTimerOffset));
    m_Engine.Timers().Advance(300);
    EXPECT_EQ(std::vector<std::string>{"SendZoneClicks 5 1 0"}, Clicks());
    EXPECT_EQ(0, m_pDevice->GetStrokeState());
    EXPECT_FALSE(m_pDevice->IsExtActionDelayPending());
    m_Engine.Timers().Advance(2000);
    EXPECT_EQ(1u, Clicks().size());
}

TEST_F(EdgePullTest, EscapeOrReturnCancelsThePull)
{
    std::string why;
    if (!CXvfb::CanRun(&why))
        GTEST_SKIP() << why;
    CXvfbSession session;
    ASSERT_TRUE(session.Start(&why)) << why;
    m_pFirst->m_Properties[12] = 3;
    for (const char* key : {"Escape", "Return"})
    {
        SCOPED_TRACE(key);
        StartPull();
        m_pPlugin->m_Calls.clear();
        SetLast(MakePacket(0, kTouching, 1000));
        EXPECT_EQ(kEdgePull, Process(MakePacket(0, kTouching, 1010)));
        std::string output;
        ASSERT_TRUE(CXvfbSession::Xdotool("keydown", key, &output)) << output;
        const int32_t state = Process(MakePacket(0, kTouching, 1020));
        ASSERT_TRUE(CXvfbSession::Xdotool("keyup", key, &output)) << output;
        // The cancel identifier, then the one of the slide's direction, which names the word; the
        // direction stays and the pair is switched back.
        EXPECT_EQ(0, state);
        EXPECT_EQ((std::vector<std::string>{"SendZoneClicks 3 1 0", "SendZoneClicks 5 1 0"}), Clicks());
        EXPECT_EQ(0x5010u, g_ZoneWords.back());
        EXPECT_EQ(1, m_pFirst->m_Properties[9]);
        EXPECT_TRUE(m_pFirst->IsActive());
        EXPECT_FALSE(Running(Device::kEdgePullTimerOffset));
    }
}

TEST_F(EdgePullTest, AFingerBackOnTheRightEdgeArmsAndStartsAnotherPull)
{
    m_pScripted->m_Values[Device::kUnitsPerInchXProperty] = 1000;
    m_pScripted->m_Values[Device::kUnitsPerInchYProperty] = 1000;
    auto* edge = new CRightEdgeZone(m_pDevice.get());
    m_pDevice->Add(edge);
    StartPull();
    SetLast(MakePacket(0, kTouching, 1000, 0, 1000));

    // Only an edge-pull zone of the right edge arms it.
    Process(MakePacket(0, kTouching, 1010, 0, 1100));
    EXPECT_EQ(0, edge->GetStartX());
    m_pFirst->SetConfigFlagsEx(m_pFirst->QueryConfigFlagsEx() | 0x40000);

    // A finger at rest: the slide starts from where it is.
    Process(MakePacket(0, kTouching, 1020, 0, 1000));
    EXPECT_EQ(1000, edge->GetStartX());
    EXPECT_EQ(2000, edge->GetStartY());
    EXPECT_EQ(kEdgePull, m_pDevice->GetStrokeState());

    // Moving 200 mils to the right: the edge takes the stroke, holds the device and swaps the pair.
    Process(MakePacket(0, kTouching, 1030, 0, 1200, 5));
    EXPECT_EQ(1u, edge->GetGestureState());
    EXPECT_EQ(1, edge->IsGestureClaimed());
    EXPECT_EQ(1, m_pDevice->m_lAcquireCount);
    EXPECT_TRUE(m_pFirst->IsActive());
    EXPECT_EQ(0, m_pDevice->GetStrokeState());
}
