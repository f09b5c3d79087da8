// The pinch and twist zones as a touchpad's zone loading makes them from hive files in the test's
// own root: what their stored settings change, and a pinch through the daemon's real scroll action
// whose zoom key reaches the in-process stand-in of the driver under Xvfb.
#include "DeviceHiveTest.h"
#include "EngineDouble.h"
#include "FakeDriver.h"
#include "ManagedPointingDevice.h"
#include "PinchZone.h"
#include "RavlinEnhXlib.h"
#include "RecordingAction.h"
#include "ScriptedDevice.h"
#include "ScrollAction.h"
#include "StrokeScript.h"
#include "TwistZone.h"
#include "XvfbSession.h"

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
const std::wstring kUserZones = L"Software\\Qelvaro\\RavlinEnh\\ZoneConfig\\QelTouchPadPS2_01";
constexpr int kPinchState = 6;
constexpr int kTwistState = 7;
constexpr uint32_t kControlR = 0xFFE4;
// The pad's borders in device units, which the zones' regions follow.
constexpr int kBorderLoX = 0x10000115, kBorderLoY = 0x10000116, kBorderHiX = 0x10000117, kBorderHiY = 0x10000118;

class StoredPinchTwistTest : public ManagedDeviceHiveTest
{
protected:
    using Lines = std::vector<std::string>;

    void SetUp() override
    {
        ManagedDeviceHiveTest::SetUp();
        CManagedPointingDevice::s_ulGuardTimeStamp = 0;
    }
    void TearDown() override
    {
        m_pDevice.reset();
        for (IQelPacket* packet : m_Packets)
            packet->Release();
        ManagedDeviceHiveTest::TearDown();
    }

    // A two-finger touchpad of a thousand units per inch (a unit is a mil) with its zones loaded.
    CManagedPointingDevice& Load()
    {
        m_pScripted = CScriptedDevice::Create();
        m_pScripted->m_Values = {{CManagedPointingDevice::kTypeProperty, CManagedPointingDevice::kTouchPadType},
                                 {CManagedPointingDevice::kMultiFingerReportProperty, 1},
                                 {CManagedPointingDevice::kMaxFingerCountProperty, 2},
                                 {CManagedPointingDevice::kUnitsPerInchXProperty, 1000},
                                 {CManagedPointingDevice::kUnitsPerInchYProperty, 1000},
                                 {kBorderLoX, 0}, {kBorderHiX, 6000}, {kBorderLoY, 0}, {kBorderHiY, 5000}};
        m_pScripted->m_Texts[CManagedPointingDevice::kKeyNameProperty] = "QelTouchPadPS2_01";
        m_pDevice.reset(new CManagedPointingDevice(m_pScripted));
        EXPECT_EQ(1, m_pDevice->LoadSettings(-1));
        return *m_pDevice;
    }
    // A value of the zone in the user's configuration of the device.
    static void Store(const wchar_t* zone, const wchar_t* name, uint32_t value)
    {
        SetValue(HKEY_CURRENT_USER, kUserZones + L"\\" + zone, name, value);
    }

    IQelPacket* Packet(const SStrokeRow& row)
    {
        m_Packets.push_back(CStrokeScript::MakePacket(row));
        return m_Packets.back();
    }
    // Both fingers' stored packets: finger 0 at the origin, finger 1 at (x, y).
    void StoreFingers(int x, int y = 0)
    {
        m_pDevice->StoreLastPacket(Packet(Touch(0, 0, 0, 2, 5)));
        m_pDevice->StoreLastPacket(Packet(Touch(1, x, y, 2, 5)));
    }
    // Finger 0's packet at the origin against its stored packet.
    void Feed(CZone& zone)
    {
        IQelPacket* packet = Packet(Touch(0, 0, 0, 2, 5));
        IQelPacket* last = m_pDevice->LastPacket(0);
        zone.ProcessPacket(packet, last, 1);
    }
    // Finger 1 stored on the line at the angle (whole degrees) from finger 0, then finger 0's packet.
    void Turn(CZone& zone, int degrees)
    {
        const double radians = (degrees + 0.5) * M_PI / 180.0;
        StoreFingers(static_cast<int>(std::lround(10000 * std::cos(radians))),
                     static_cast<int>(std::lround(10000 * std::sin(radians))));
        Feed(zone);
    }
    // The device's writes of the zoom item, in order.
    std::vector<std::string> ZoomWrites() const
    {
        std::vector<std::string> writes;
        for (const std::string& call : m_pScripted->m_Calls)
            if (call.rfind("SetProperty 0x1000376 ", 0) == 0)
                writes.push_back(call);
        return writes;
    }

    CEngineDouble m_Engine;
    CScriptedDevice* m_pScripted = nullptr;
    std::unique_ptr<CManagedPointingDevice> m_pDevice;
    std::vector<IQelPacket*> m_Packets;
};
}  // namespace

TEST_F(StoredPinchTwistTest, StoredSettingsShapeTheLoadedZones)
{
    // Nothing stored: the pinch zooms through the scroll action, the twist stays off.
    CManagedPointingDevice& plain = Load();
    CPinchZone* pinch = plain.m_pPinchZone;
    CTwistZone* twist = plain.m_pTwistZone;
    ASSERT_NE(nullptr, pinch);
    ASSERT_NE(nullptr, twist);
    EXPECT_EQ(L"Pinch", pinch->GetName());
    EXPECT_EQ(L"Twist", twist->GetName());
    EXPECT_NE(nullptr, dynamic_cast<CScrollAction*>(pinch->GetAction()));
    EXPECT_EQ(0x401u, pinch->QueryUserZoneFlags());
    EXPECT_EQ(1, pinch->WantsMultiFingerGestures());
    EXPECT_EQ(56, pinch->GetGain());
    EXPECT_EQ(200u, pinch->GetPinchStripWidth());
    EXPECT_EQ(0, twist->WantsMultiFingerGestures());
    EXPECT_EQ(256, twist->GetGain());

    Store(L"Pinch", L"PinchScale", 256);
    Store(L"Pinch", L"PinchStripWidth", 300);
    Store(L"Pinch", L"StrainslateForceThreshold", 0);
    Store(L"Pinch", L"SpeedAdjustFlag", 0x4);
    Store(L"Twist", L"UserZoneFlags", 0x41);
    Store(L"Twist", L"TwistScale", 512);
    Store(L"Twist", L"TwistRotation", 45);
    // Flags without 0x4 are not taken.
    Store(L"Twist", L"ActionFlags", 0x10);
    // The twist's steps go to the action of the stored type: a recorder.
    constexpr uint32_t kRecorderType = 9;
    Store(L"Twist", L"ActionType", kRecorderType);
    CRecordingAction* recorder = m_Engine.PutAction(new CRecordingAction(kRecorderType));
    CManagedPointingDevice& device = Load();
    pinch = device.m_pPinchZone;
    twist = device.m_pTwistZone;
    ASSERT_NE(nullptr, pinch);
    ASSERT_NE(nullptr, twist);
    EXPECT_EQ(recorder, twist->GetAction());
    EXPECT_EQ(24, pinch->GetGain());
    EXPECT_EQ(300u, pinch->GetPinchStripWidth());
    EXPECT_EQ(100, pinch->GetStrainslateForceThreshold());
    EXPECT_EQ(1, twist->WantsMultiFingerGestures());
    EXPECT_EQ(512, twist->GetGain());
    EXPECT_EQ(45, twist->GetTwistRotation());
    EXPECT_EQ(4u, twist->GetActionFlags());

    // A twist handed over at 30 degrees: two steps a degree, reversed by the stored flags.
    device.SetStrokeState(kTwistState);
    twist->SetReferenceAngle(30);
    twist->SetLastAngle(30);
    Turn(*twist, 30);
    Turn(*twist, 31);
    EXPECT_EQ((Lines{"Execute 0 0", "Execute 1 -2"}), recorder->Executes());
    device.SetStrokeState(0);
    Feed(*twist);
    EXPECT_EQ(0, device.m_lAcquireCount);
}

TEST_F(StoredPinchTwistTest, APinchThroughTheScrollActionHoldsRightControl)
{
    std::string why;
    if (!CXvfb::CanRun(&why))
        GTEST_SKIP() << why;
    CXvfbSession session;
    ASSERT_TRUE(session.Start(&why)) << why;
    CFakeDriver driver;
    const uint32_t controlR = CRavlinEnhXlib::GetInstance()->KeysymToKeycode(kControlR);
    ASSERT_NE(0u, controlR);
    using Strokes = std::vector<std::pair<uint32_t, bool>>;

    CManagedPointingDevice& device = Load();
    CPinchZone* pinch = device.m_pPinchZone;
    ASSERT_NE(nullptr, pinch);
    auto* scroll = dynamic_cast<CScrollAction*>(pinch->GetAction());
    ASSERT_NE(nullptr, scroll);

    // The start presses the key and tells the device that the pinch zooms.
    device.SetStrokeState(kPinchState);
    StoreFingers(100);
    Feed(*pinch);
    EXPECT_EQ((Strokes{{controlR, true}}), driver.KeyStrokes());
    EXPECT_EQ((Lines{"SetProperty 0x1000376 1"}), ZoomWrites());
    EXPECT_EQ(1, scroll->IsZoomMode());
    EXPECT_EQ(1, device.m_lAcquireCount);
    EXPECT_NE(CZone::kIdleGestureState, pinch->GetGestureState());

    // Fingers spreading zoom with the key held: the action takes the steps.
    StoreFingers(110);
    Feed(*pinch);
    StoreFingers(130);
    Feed(*pinch);
    EXPECT_EQ(CScrollAction::kStateScrolling, scroll->GetState());
    EXPECT_EQ((Strokes{{controlR, true}}), driver.KeyStrokes());

    // The stroke leaves the pinch: the key comes up, the item goes back to 0, the device is let go.
    device.SetStrokeState(0);
    Feed(*pinch);
    EXPECT_EQ((Strokes{{controlR, true}, {controlR, false}}), driver.KeyStrokes());
    EXPECT_EQ((Lines{"SetProperty 0x1000376 1", "SetProperty 0x1000376 0"}), ZoomWrites());
    EXPECT_EQ(0, scroll->IsZoomMode());
    EXPECT_EQ(0, device.m_lAcquireCount);
    EXPECT_EQ(CZone::kIdleGestureState, pinch->GetGestureState());
    EXPECT_EQ(0, CRavlinEnh::IsZoomKeyDown());
}

TEST_F(StoredPinchTwistTest, TwoFingersSpreadingThroughThePipelineZoom)
{
    // The pinch's steps go to the action of the stored type: a recorder.
    constexpr uint32_t kRecorderType = 9;
    Store(L"Pinch", L"ActionType", kRecorderType);
    CRecordingAction* recorder = m_Engine.PutAction(new CRecordingAction(kRecorderType));
    CManagedPointingDevice& device = Load();
    ASSERT_NE(nullptr, device.m_pPinchZone);
    ASSERT_EQ(recorder, device.m_pPinchZone->GetAction());
    CStrokeScript script(device, *m_pScripted);

    // One finger, a second one, then both moving apart 40 mils a packet each, finger 0 first.
    std::vector<SStrokeRow> rows = {Touch(0, 1000, 1000, 1), Touch(0, 1000, 1000, 2), Touch(1, 2000, 1000, 2)};
    for (int k = 1; k <= 12; ++k)
    {
        rows.push_back(Touch(0, 1000 - 40 * k, 1000, 2));
        rows.push_back(Touch(1, 2000 + 40 * k, 1000, 2));
    }
    std::vector<int32_t> states;
    for (const SStrokeRow& row : rows)
    {
        script.Run({row});
        states.push_back(device.GetStrokeState());
    }
    EXPECT_EQ(6, states.back()) << ::testing::PrintToString(states);
    const std::vector<std::string> executes = recorder->Executes();
    ASSERT_FALSE(executes.empty());
    EXPECT_EQ("Execute 0 0", executes.front());
    // Then a zoom-in step on every packet: 40 mils more at gain 56 are 8.75 steps.
    EXPECT_LE(10u, executes.size());
    for (size_t i = 1; i < executes.size(); ++i)
        EXPECT_TRUE(executes[i] == "Execute 1 8" || executes[i] == "Execute 1 9") << executes[i];
    EXPECT_LE(1, device.m_lAcquireCount);

    // The lift ends the pinch; every hold on the device is let go.
    script.Run({Lift(1), Lift(0)});
    EXPECT_EQ("Execute 4 0", recorder->Executes().back());
    EXPECT_EQ(0, device.m_lAcquireCount);
}

