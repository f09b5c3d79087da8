// Coasting on the application's real window timers under Xvfb: a flick coasts on the GUI thread's
// 12 ms ticks until the speed is spent, the device's 250 ms tick gives the gesture item back, a held
// Shift or space bar stops a coast that would not decay, and so does the pointer leaving the
// overlay cursor that the zone shows.
#include "ChildProcess.h"
#include "CoastingSlider.h"
#include "CursorManager.h"
#include "EnhAppEngineTest.h"
#include "MachineHives.h"
#include "ManagedPointingDevice.h"
#include "ObservedZone.h"
#include "RavlinEnhXlib.h"
#include "RecordingAction.h"
#include "RegistryKey.h"
#include "ScriptedDevice.h"
#include "SliderZone.h"
#include "StringMgr.h"
#include "StrokeScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

static ::testing::Environment* const g_pApp = ::testing::AddGlobalTestEnvironment(new CEnhAppEnvironment);

namespace
{
constexpr uint32_t kActionType = 9;

class SliderCoastingWindowTest : public EnhAppEngineTest
{
protected:
    void SetUp() override
    {
        EnhAppEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_pAction = m_pEngine->PutAction(new CRecordingAction(kActionType));
        m_pObject = CScriptedDevice::Create();
        m_pObject->m_Values[CManagedPointingDevice::kTypeProperty] = CManagedPointingDevice::kTouchPadType;
        m_pObject->m_Values[CManagedPointingDevice::kUnitsPerInchXProperty] = 2159;
        m_pObject->m_Values[CManagedPointingDevice::kUnitsPerInchYProperty] = 2388;
        m_pDevice.reset(new CManagedPointingDevice(m_pObject));
        m_pAction->m_ExecuteAnswers[CAction::kExecuteStart] = 0;
    }
    void ReleaseDevices() override { m_pDevice.reset(); }

    CCoastingSlider& Slider(int32_t friction)
    {
        SZoneFlags flags;
        flags.UserZoneFlags = 0x4;
        CCoastingSlider* zone = CCoastingSlider::Make(m_pDevice.get(), kActionType, flags, friction);
        // Zones made before stop listening; the device keeps them all.
        if (m_pListed)
            m_pListed->m_bListening = false;
        m_pListed = zone;
        m_pDevice->Add(zone);
        return *zone;
    }
    // A slide ending at slide speed 150, then the lift.
    void Flick()
    {
        const SStrokeRow down = Touch(0, 3000, 3000, 1, m_ulTime += 10);
        SStrokeRow moved = Touch(0, 3000, 3100, 1, m_ulTime += 10);
        moved.my = 900;
        const SStrokeRow lift = Lift(0, m_ulTime += 10);
        CStrokeScript(*m_pDevice, *m_pObject).Run({down, moved, lift});
    }
    int Steps() const
    {
        int steps = 0;
        for (const std::string& name : m_pAction->Executes())
            steps += name.compare(0, 10, "Execute 1 ") == 0;
        return steps;
    }
    static bool Xdotool(const std::string& command, const std::string& argument)
    {
        std::string output;
        return RunProgram({FindProgram("xdotool"), command, argument}, &output) == 0;
    }

    CCoastingSlider* m_pListed = nullptr;
    CRecordingAction* m_pAction = nullptr;
    CScriptedDevice* m_pObject = nullptr;
    std::unique_ptr<CManagedPointingDevice> m_pDevice;
    uint32_t m_ulTime = 1000;
};
}  // namespace

TEST_F(SliderCoastingWindowTest, AFlickCoastsOnTheApplicationsTimersAndTheDeviceGivesTheItemBack)
{
    CCoastingSlider& zone = Slider(1);
    Flick();
    ASSERT_TRUE(zone.IsCoasting());
    EXPECT_EQ(1, m_pObject->m_Values[CManagedPointingDevice::kGestureItem]);
    const int before = Steps();
    ASSERT_TRUE(RunGuiLoopUntil([&] { return !zone.IsCoasting(); }, 20000));
    EXPECT_GT(Steps(), before);
    EXPECT_EQ(std::vector<int>{1}, zone.m_EndGestures);
    ASSERT_TRUE(RunGuiLoopUntil([&] { return m_pObject->m_Values[CManagedPointingDevice::kGestureItem] == 0; }, 20000));
    EXPECT_EQ(0, m_pDevice->m_bGestureItemActive);
}

TEST_F(SliderCoastingWindowTest, ShiftOrTheSpaceBarStopACoastThatDoesNotDecay)
{
    for (const char* key : {"Shift_L", "space"})
    {
        m_pEngine->SetInputSuppressed(false);
        CCoastingSlider& zone = Slider(20);
        Flick();
        ASSERT_TRUE(zone.IsCoasting()) << key;
        // Without a key it runs on at its speed.
        const int before = Steps();
        ASSERT_TRUE(RunGuiLoopUntil([&] { return Steps() >= before + 3; }, 20000)) << key;
        EXPECT_TRUE(zone.IsCoasting()) << key;
        EXPECT_FLOAT_EQ(150.0f, zone.SlideSpeed()) << key;
        ASSERT_TRUE(Xdotool("keydown", key)) << key;
        const bool stopped = RunGuiLoopUntil([&] { return !zone.IsCoasting(); }, 20000);
        ASSERT_TRUE(Xdotool("keyup", key)) << key;
        EXPECT_TRUE(stopped) << key;
        EXPECT_EQ(std::string(key) == "space", m_pEngine->IsInputSuppressed()) << key;
    }
}

TEST_F(SliderCoastingWindowTest, ThePointerLeavingTheZonesOverlayStopsTheCoast)
{
    // The shipped pictures, for the overlay the zone shows.
    LoadBuiltDaemonPictures(QEL_ENH_RESOURCE_STAGING_DIR);
    CCursorManager& cursors = m_pEngine->GetCursorManager();
    ASSERT_EQ(1, cursors.LoadCursors());
    std::string output;
    ASSERT_EQ(0, RunProgram({FindProgram("xdotool"), "mousemove", "100", "100"}, &output)) << output;

    CCoastingSlider& zone = Slider(20);
    Flick();
    ASSERT_TRUE(zone.IsCoasting());
    CZone* owner = &zone;
    cursors.SetCursor(owner, 0, 0);
    ASSERT_EQ(owner, cursors.GetOwner());
    cursors.MoveTo(POINT{100, 100});
    // The pointer under the overlay: the coast goes on.
    const int before = Steps();
    ASSERT_TRUE(RunGuiLoopUntil([&] { return Steps() >= before + 3; }, 20000));
    EXPECT_TRUE(zone.IsCoasting());
    ASSERT_EQ(0, RunProgram({FindProgram("xdotool"), "mousemove", "400", "300"}, &output)) << output;
    ASSERT_TRUE(RunGuiLoopUntil([&] { return !zone.IsCoasting(); }, 20000));
    // The slide ended once and gave the device back.
    const auto executes = m_pAction->Executes();
    EXPECT_EQ(1, std::count(executes.begin(), executes.end(), "Execute 4 0"));
    EXPECT_EQ(0, m_pDevice->m_lAcquireCount);
    cursors.RestoreCursor(owner);
    ASSERT_TRUE(RunGuiLoopUntil([&] { return cursors.GetOverlayWindow() == nullptr; }, 20000));
}
