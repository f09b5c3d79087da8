// The plug-in action's zone steps, plug-in scrolling and stick scrolling against the engine double
// (its plug-in events recorded, its window timers on a manual clock), managed devices over scripted
// device objects with their zones, the real scroll action with a recording output, and a clock the
// test turns for the action.
#include "EngineDouble.h"
#include "Localizer.h"
#include "MachineHives.h"
#include "OrvaneModules.h"
#include "ManagedPointingDevice.h"
#include "PluginAction.h"
#include "RecordingActionServices.h"
#include "RecordingScrollOutput.h"
#include "ScriptedDevice.h"
#include "RegistryKey.h"
#include "ScrollAction.h"
#include "SliderZone.h"
#include "StickScrollZone.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr int kPadHandle = 3;
constexpr int kStickHandle = 4;
constexpr uint16_t kArabic = 0x0401;

// A zone with an attribute table of its own: an index is there only once the test puts it.
class CAttributeZone : public CZone
{
public:
    using CZone::CZone;
    int GetCustomZoneProperty(uint32_t index, int32_t* value) override
    {
        const auto found = m_Attributes.find(index);
        if (found == m_Attributes.end())
            return 0;
        *value = found->second;
        return 1;
    }
    void SetCustomZoneProperty(uint32_t index, int32_t value) override
    {
        if (m_Attributes.count(index))
            m_Attributes[index] = value;
    }
    int IsNotifySliding() override { return m_lNotifySliding; }

    std::map<uint32_t, int32_t> m_Attributes;
    int m_lNotifySliding = 0;
};

class PluginStepsTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(GenerateMachineHives(&error)) << error;
        ASSERT_TRUE(LoadEnhancementHive());
        m_pPad = AddDevice(kPadHandle, CManagedPointingDevice::kTouchPadType);
        m_Action.SetServices(&m_Services);
        m_pScroll = m_Engine.PutAction(new CScrollAction);
        m_pScroll->SetOutput(&m_Output);
        m_Output.m_ullFocus = 9;
    }
    void TearDown() override
    {
        m_Action.StopPluginZoneScroll();
        // A zone that goes ends what its action runs for it, and the scroll action tells the output
        // so: the zones go while the recording output still lives (it is destroyed before the
        // engine that holds the devices).
        m_Engine.GetDeviceList().Clear();
        CLocalizer::s_langIdBestLanguageMatch = 0;
        ForgetRegistryHives();
    }

    CManagedPointingDevice* AddDevice(int handle, int type)
    {
        CScriptedDevice* object = CScriptedDevice::Create();
        object->m_Values[CManagedPointingDevice::kHandleProperty] = handle;
        object->m_Values[CManagedPointingDevice::kTypeProperty] = type;
        auto* device = new CManagedPointingDevice(object);
        m_Engine.GetDeviceList().Add(device);
        m_Objects[handle] = object;
        return device;
    }
    template <class TZone>
    TZone* AddZone(CManagedPointingDevice* device, const wchar_t* name, uint32_t actionType = CPluginAction::kType)
    {
        return static_cast<TZone*>(device->Add(new TZone(device, name, actionType)));
    }

    // The plug-in events as "on 0x9010" and "off 0x9010", forgotten.
    std::vector<std::string> Events()
    {
        std::vector<std::string> events;
        for (const CEngineDouble::SPlugInEvent& event : m_Engine.m_PlugInEvents)
        {
            char text[32];
            std::snprintf(text, sizeof text, "%s %d 0x%X", event.on ? "on" : "off", event.device, event.zone);
            events.push_back(text);
        }
        m_Engine.m_PlugInEvents.clear();
        return events;
    }
    static std::vector<std::string> Pairs(int count, uint32_t zone, int device = kPadHandle)
    {
        std::vector<std::string> events;
        char on[32];
        char off[32];
        std::snprintf(on, sizeof on, "on %d 0x%X", device, zone);
        std::snprintf(off, sizeof off, "off %d 0x%X", device, zone);
        for (int i = 0; i < count; ++i)
            events.insert(events.end(), {on, off});
        return events;
    }

    CEngineDouble m_Engine;
    CPluginAction m_Action;
    CRecordingActionServices m_Services;
    CRecordingScrollOutput m_Output;
    CScrollAction* m_pScroll = nullptr;
    CManagedPointingDevice* m_pPad = nullptr;
    std::map<int, CScriptedDevice*> m_Objects;
};

using Lines = std::vector<std::string>;

// The custom zones of the two directions and their event words.
constexpr int32_t kNegativeZone = 7;
constexpr int32_t kPositiveZone = 9;
constexpr uint32_t kNegativeWord = 0x7010;
constexpr uint32_t kPositiveWord = 0x9010;
}  // namespace

// ---- Zone steps ----

TEST_F(PluginStepsTest, SlidesStepTheCustomZonesOfTheirDirection)
{
    struct SSlide
    {
        int32_t amount;
        Lines events;
    };
    struct SCase
    {
        const char* label;
        int32_t repeatMode;
        uint32_t appFlags;
        bool rightToLeft;
        std::vector<SSlide> slides;
        int32_t remainder;
        int32_t enabled;
    };
    const SCase cases[] = {
        {"two small slides", -1, 0, false, {{3, {}}, {3, Pairs(1, kPositiveWord)}}, 1, 1},
        {"one long slide back", -1, 0, false, {{-12, Pairs(2, kNegativeWord)}}, -2, 1},
        {"repeat mode 0 sends at once", 0, 0, false, {{10, Pairs(2, kPositiveWord)}}, 0, 1},
        {"the other sign restarts", -1, 0, false, {{4, {}}, {-4, {}}, {-1, Pairs(1, kNegativeWord)}}, 0, 1},
        {"one step per slide", -1, CZone::kAppFlag100, false, {{12, Pairs(1, kPositiveWord)}, {12, {}}}, 14, 0},
        {"right to left swaps the roles", -1, 0, true, {{6, Pairs(1, kNegativeWord)}, {-11, Pairs(2, kPositiveWord)}}, -1, 1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        CLocalizer::s_langIdBestLanguageMatch = c.rightToLeft ? kArabic : 0x0409;
        CAttributeZone zone(m_pPad, L"Slide", CPluginAction::kType);
        zone.m_Attributes = {{0, kNegativeZone}, {1, kPositiveZone}, {2, 0}, {3, 5}, {4, 1}, {20, c.repeatMode}};
        zone.SetAppZoneFlags(c.appFlags);
        zone.SetUserZoneFlags(c.rightToLeft ? 0x4000 : 0, 1);
        EXPECT_EQ(0, m_Action.Execute(&zone, CAction::kExecuteStart, 0, nullptr, 1, 0, 0));
        for (const SSlide& slide : c.slides)
        {
            EXPECT_EQ(1, m_Action.Execute(&zone, CAction::kExecuteStep, slide.amount, nullptr, 1, 0, 0));
            EXPECT_EQ(slide.events, Events()) << slide.amount;
        }
        EXPECT_EQ(c.remainder, zone.m_Attributes[2]);
        EXPECT_EQ(c.enabled, zone.m_Attributes[4]);
        EXPECT_EQ(4, m_Action.Execute(&zone, CAction::kExecuteEnd, 0, nullptr, 1, 0, 0));
    }
}

TEST_F(PluginStepsTest, HeldZonesWaitForTheirRepeatModeAndTheLatch)
{
    CAttributeZone zone(m_pPad, L"Slide", CPluginAction::kType);
    zone.m_Attributes = {{0, kNegativeZone}, {1, kPositiveZone}, {2, 0}, {3, 5}, {4, 1}, {20, 5}};
    ASSERT_EQ(0, m_Action.Execute(&zone, CAction::kExecuteStart, 0, nullptr, 1, 0, 0));
    // A positive step under another repeat mode holds its zone without sending; the latch is set.
    EXPECT_EQ(1, m_Action.Execute(&zone, CAction::kExecuteStep, 5, nullptr, 1, 0, 0));
    EXPECT_EQ(Lines(), Events());
    EXPECT_EQ(1, m_Action.IsZoneHeld());
    EXPECT_EQ(static_cast<uint32_t>(kPositiveZone), m_Action.GetHeldCustomZone());
    // The negative role with the latch holds its own zone and sends its steps.
    EXPECT_EQ(1, m_Action.Execute(&zone, CAction::kExecuteStep, -10, nullptr, 1, 0, 0));
    EXPECT_EQ(Pairs(2, kNegativeWord), Events());
    EXPECT_EQ(static_cast<uint32_t>(kNegativeZone), m_Action.GetHeldCustomZone());
    // Once the repeat mode is 0 the held zone gets one pair and is let go.
    zone.m_Attributes[20] = 0;
    EXPECT_EQ(1, m_Action.Execute(&zone, CAction::kExecuteStep, -1, nullptr, 1, 0, 0));
    EXPECT_EQ(Pairs(1, kNegativeWord), Events());
    EXPECT_EQ(0, m_Action.IsZoneHeld());
}

TEST_F(PluginStepsTest, KindsZonesWithoutAttributesAndAZeroThresholdAnswerWithoutStepping)
{
    CAttributeZone bare(m_pPad, L"Bare", CPluginAction::kType);
    const std::pair<int, int> answers[] = {{0, 0}, {5, 0}, {1, 1}, {6, 1}, {2, 4}, {3, 4}, {4, 4}, {7, 4}, {9, 4}};
    for (const auto& kind : answers)
    {
        EXPECT_EQ(kind.second, m_Action.Execute(&bare, kind.first, 8, nullptr, 1, 0, 0)) << kind.first;
        EXPECT_EQ(4, m_Action.Execute(nullptr, kind.first, 8, nullptr, 1, 0, 0)) << kind.first;
    }

    // A zone configured with threshold 0 keeps adding up and never steps.
    CAttributeZone zero(m_pPad, L"Zero", CPluginAction::kType);
    zero.m_Attributes = {{0, kNegativeZone}, {1, kPositiveZone}, {2, 0}, {3, 0}, {4, 1}, {20, -1}};
    ASSERT_EQ(0, m_Action.Execute(&zero, CAction::kExecuteStart, 0, nullptr, 1, 0, 0));
    EXPECT_EQ(1, m_Action.Execute(&zero, CAction::kExecuteStep, 7, nullptr, 1, 0, 0));
    EXPECT_EQ(1, m_Action.Execute(&zero, CAction::kExecuteStep, 7, nullptr, 1, 0, 0));
    EXPECT_EQ(14, zero.m_Attributes[2]);
    EXPECT_EQ(Lines(), Events());

    // The application check asks for AppZoneFlags 0x100.
    CAttributeZone checked(m_pPad, L"Checked", CPluginAction::kType);
    checked.m_Attributes = {{0, kNegativeZone}, {1, kPositiveZone}, {2, 0}, {3, 5}, {4, 1}};
    ASSERT_EQ(0, m_Action.Execute(&checked, CAction::kExecuteStart, 0, nullptr, 1, 0, 0));
    EXPECT_EQ(1, m_Action.Execute(&checked, CAction::kExecuteStep, 9, nullptr, 1, 1, 0));
    EXPECT_EQ(Lines(), Events());
    checked.SetAppZoneFlags(CZone::kAppFlag100);
    EXPECT_EQ(1, m_Action.Execute(&checked, CAction::kExecuteStep, 1, nullptr, 1, 1, 0));
    EXPECT_EQ(Pairs(1, kPositiveWord), Events());
}

TEST_F(PluginStepsTest, TheFirstStepShowsTheZonesCursorAndTheEndRemovesIt)
{
    CAttributeZone zone(m_pPad, L"Slide", CPluginAction::kType);
    zone.m_Attributes = {{0, kNegativeZone}, {1, kPositiveZone}, {2, 0}, {3, 5}, {4, 1}, {5, 3}};
    zone.m_lNotifySliding = 1;
    ASSERT_EQ(0, m_Action.Execute(&zone, CAction::kExecuteStart, 0, nullptr, 1, 0, 0));
    ASSERT_EQ(1, m_Action.Execute(&zone, CAction::kExecuteStep, 5, nullptr, 1, 0, 0));
    ASSERT_EQ(1, m_Action.Execute(&zone, CAction::kExecuteStep, 5, nullptr, 1, 0, 0));
    EXPECT_EQ(1, m_Action.m_bSliding);
    ASSERT_EQ(4, m_Action.Execute(&zone, CAction::kExecuteEnd, 0, nullptr, 1, 0, 0));
    EXPECT_EQ((Lines{"SetCursor 3", "RestoreCursor"}), m_Services.Take());
    EXPECT_EQ(0, m_Action.m_bSliding);

    // A window whose application keeps its own cursor gets none.
    m_Engine.m_ApplicationFlags[m_Services.m_ullFocus] = 0x80;
    ASSERT_EQ(0, m_Action.Execute(&zone, CAction::kExecuteStart, 0, nullptr, 1, 0, 0));
    ASSERT_EQ(1, m_Action.Execute(&zone, CAction::kExecuteStep, 5, nullptr, 1, 0, 0));
    EXPECT_EQ(Lines(), m_Services.Take());
}

// ---- Plug-in scrolling ----

TEST_F(PluginStepsTest, TwoDirectionsShareOneTimerWhoseStepsWaitForTheDelay)
{
    AddZone<CZone>(m_pPad, L"Plugin Zone");
    ASSERT_EQ(1, m_Action.SetScrollAction(m_pScroll));
    const HWND window = m_Engine.GetEngineWindow();
    const uint64_t id = m_Action.ScrollTimerId();
    const uint32_t start = m_Services.m_ulNow;

    // The first step at once: a wheel click up.
    ASSERT_EQ(1, m_Action.StartPluginScroll(kPadHandle, 4, 1));
    EXPECT_EQ(Lines{"ScrollWithButtonEvents 4 1 0 0"}, m_Output.Take());
    EXPECT_TRUE(m_Engine.Timers().IsRunning(window, id));
    EXPECT_EQ(75u, m_Engine.Timers().Period(window, id));
    // The second direction takes over; the timer and its start stay.
    ASSERT_EQ(1, m_Action.StartPluginScroll(kPadHandle, 1, 1));
    EXPECT_EQ(start, m_Action.GetScrollStartTime());
    EXPECT_EQ(1u, m_Action.GetScrollDirections());

    // Ticks before the delay make no step.
    m_Services.m_ulNow = start + 499;
    m_Engine.Timers().Advance(300);
    EXPECT_EQ(Lines(), m_Output.Take());
    m_Services.m_ulNow = start + 500;
    m_Engine.Timers().Advance(75);
    EXPECT_EQ(Lines{"ScrollWithButtonEvents 6 1 0 0"}, m_Output.Take());

    // Stopping 4 keeps the timer, stopping 1 ends it.
    EXPECT_EQ(1, m_Action.StartPluginScroll(kPadHandle, 4, 0));
    EXPECT_TRUE(m_Engine.Timers().IsRunning(window, id));
    EXPECT_EQ(1, m_Action.StartPluginScroll(kPadHandle, 1, 0));
    EXPECT_FALSE(m_Engine.Timers().IsRunning(window, id));
    EXPECT_EQ(0u, m_Action.GetScrollStartTime());
    EXPECT_EQ(0, m_Action.StopPluginZoneScroll());
}

TEST_F(PluginStepsTest, ScrollingWithoutItsZoneDeviceOrDirectionStartsNothing)
{
    ASSERT_EQ(1, m_Action.SetScrollAction(m_pScroll));
    const HWND window = m_Engine.GetEngineWindow();
    const uint64_t id = m_Action.ScrollTimerId();
    // No "Plugin Zone".
    EXPECT_EQ(0, m_Action.StartPluginScroll(kPadHandle, 4, 1));
    EXPECT_FALSE(m_Engine.Timers().IsRunning(window, id));
    EXPECT_EQ(0u, m_Action.GetScrollDirections());
    AddZone<CZone>(m_pPad, L"Plugin Zone");
    for (uint32_t direction : {0u, 3u, 5u, 16u, 0xFFFFFFFFu})
        EXPECT_EQ(0, m_Action.StartPluginScroll(kPadHandle, direction, 1)) << direction;
    EXPECT_EQ(0, m_Action.StartPluginScroll(42, 4, 1));
    EXPECT_FALSE(m_Engine.Timers().IsRunning(window, id));
    // Without a scroll action nothing runs either.
    CPluginAction bare;
    EXPECT_EQ(0, bare.StartPluginScroll(kPadHandle, 4, 1));
}

TEST_F(PluginStepsTest, StepAmountsFollowTheStickFactorAndScalesTheScrollingZone)
{
    AddZone<CZone>(m_pPad, L"Plugin Zone");
    auto* stickZone = AddZone<CStickScrollZone>(m_pPad, L"Stick Scrolling Zone");
    auto* vertical = AddZone<CSliderZone>(m_pPad, L"Vertical Scrolling", 3);
    vertical->SetSliderScale(100);
    ASSERT_EQ(1, m_Action.SetScrollAction(m_pScroll));
    struct SCase
    {
        uint32_t direction;
        uint32_t speedFactor;
        int stickMode;
        uint32_t scrollMethod;
        int32_t amount;
    };
    const SCase cases[] = {
        {4, 1000, 0, 0, 19},  {8, 1000, 0, 0, -19}, {2, 1000, 0, 0, 19},  {1, 1000, 0, 0, -19},
        {4, 2000, 1, 0, 38},  {1, 2500, 1, 0, -47}, {4, 2000, 0, 0, 19},  {4, 2000, 1, 1, 19},
        {4, 0, 1, 0, 19},
    };
    // One wheel click takes 4 of the amount; the rest stays in the emitter.
    const auto click = [](int32_t amount) { return amount > 0 ? 4 : -4; };
    for (const SCase& c : cases)
    {
        m_Engine.m_ulScrollMethodSpeed = c.speedFactor;
        m_Engine.m_ulScrollMethod = c.scrollMethod;
        stickZone->SetScrollMode(c.stickMode, &m_Action);
        ASSERT_EQ(1, m_Action.StartPluginScroll(kPadHandle, c.direction, 1));
        EXPECT_EQ(c.amount, m_pScroll->GetEmitter().GetAccumulator() + click(c.amount))
            << c.direction << " " << c.speedFactor << " " << c.stickMode << " " << c.scrollMethod;
        ASSERT_EQ(1, m_Action.StartPluginScroll(kPadHandle, c.direction, 0));
    }

}

TEST_F(PluginStepsTest, TheStepScaleAndOemDevicesThatOnlyAccumulate)
{
    AddZone<CZone>(m_pPad, L"Plugin Zone");
    AddZone<CSliderZone>(m_pPad, L"Vertical Scrolling", 3)->SetSliderScale(100);
    AddZone<CSliderZone>(m_pPad, L"Horizontal Scrolling", 3)->SetSliderScale(60);
    ASSERT_EQ(1, m_Action.SetScrollAction(m_pScroll));
    CMultiLevelRegistryKey key;
    ASSERT_TRUE(key.PushLevel(HKEY_CURRENT_USER, CRavlinEnh::kEnhKey, 1, 1, 0));
    ASSERT_EQ(1, m_Action.LoadSettings(key));
    const std::pair<uint32_t, int32_t> scaled[] = {{4, 100}, {8, 100}, {1, 60}, {2, 60}};
    for (const auto& c : scaled)
    {
        ASSERT_EQ(1, m_Action.StartPluginScroll(kPadHandle, c.first, 1));
        EXPECT_EQ(c.second, m_Action.GetScrollStepScale()) << c.first;
        ASSERT_EQ(1, m_Action.StartPluginScroll(kPadHandle, c.first, 0));
    }
    ASSERT_TRUE(key.SetDWORD(L"PlugInScrollScaled", 0));
    ASSERT_EQ(1, m_Action.LoadSettings(key));
    ASSERT_EQ(1, m_Action.StartPluginScroll(kPadHandle, 4, 1));
    EXPECT_EQ(256, m_Action.GetScrollStepScale());
    ASSERT_EQ(1, m_Action.StartPluginScroll(kPadHandle, 4, 0));

    // An OEM scrolling touchpad: the scale times the zone's factor (4), only into the accumulator.
    ASSERT_TRUE(key.SetDWORD(L"PlugInScrollScaled", 1));
    ASSERT_EQ(1, m_Action.LoadSettings(key));
    m_Engine.m_ulUIStyle = CRavlinEnh::kOemUIStyle;
    m_Engine.m_ulScrollMethod = 0x2;
    m_Output.Take();
    const uint32_t start = m_Services.m_ulNow;
    ASSERT_EQ(1, m_Action.StartPluginScroll(kPadHandle, 4, 1));
    EXPECT_EQ(400, m_Action.GetScrollStepScale());
    EXPECT_EQ(-400, m_Action.GetScrollAccumulator());
    m_Services.m_ulNow = start + 500;
    m_Engine.Timers().Advance(75);
    EXPECT_EQ(-800, m_Action.GetScrollAccumulator());
    ASSERT_EQ(1, m_Action.StartPluginScroll(kPadHandle, 2, 1));
    m_Engine.Timers().Advance(75);
    EXPECT_EQ(-800 + 400, m_Action.GetScrollAccumulator());
    EXPECT_EQ(Lines(), m_Output.Take());
    EXPECT_EQ(1, m_Action.StopPluginZoneScroll());
}

// ---- Stick scrolling and the OEM scrolling devices ----

TEST_F(PluginStepsTest, StickScrollingTakesTheFirstStickAndItsZone)
{
    CManagedPointingDevice* stick = AddDevice(kStickHandle, CManagedPointingDevice::kNubletType);
    AddZone<CZone>(stick, L"Plugin Zone");
    auto* zone = AddZone<CStickScrollZone>(stick, L"Stick Scrolling Zone");
    // Without a scroll action nothing begins.
    EXPECT_EQ(0, m_Action.StickScroll(kStickHandle, 1));
    ASSERT_EQ(1, m_Action.SetScrollAction(m_pScroll));

    // The touchpad's handle takes the stick; the acquire's answer is the answer.
    m_Objects[kStickHandle]->m_bFailAcquire = true;
    EXPECT_EQ(0, m_Action.StickScroll(kPadHandle, 1));
    EXPECT_EQ(1, zone->IsScrollMode());
    EXPECT_EQ(zone, m_pScroll->GetCurrentZone());
    EXPECT_EQ(1, m_Action.StickScroll(kPadHandle, 0));
    m_Objects[kStickHandle]->m_bFailAcquire = false;
    m_Objects[kStickHandle]->m_Calls.clear();
    EXPECT_EQ(1, m_Action.StickScroll(kPadHandle, 1));
    EXPECT_EQ(256, m_Action.GetScrollStepScale());
    EXPECT_EQ(Lines{"Acquire 1"}, m_Objects[kStickHandle]->m_Calls);

    // The zone's steps: an axis change restarts and shows the cursor; the same axis only steps.
    m_Output.Take();
    EXPECT_EQ(1, m_Action.SetStickScrollType(8, stick));
    EXPECT_EQ(8u, m_Action.GetScrollDirections());
    EXPECT_EQ(zone, m_pScroll->GetCurrentZone());
    EXPECT_EQ(1, m_Action.SetStickScrollType(4, stick));
    EXPECT_EQ(1, m_Action.SetStickScrollType(1, stick));
    EXPECT_EQ(zone, m_pScroll->GetCurrentZone());
    const Lines steps = m_Output.Take();
    EXPECT_EQ(3, std::count_if(steps.begin(), steps.end(),
                               [](const std::string& line) { return line.rfind("ScrollWithButtonEvents", 0) == 0; }));

    // Off: released, scroll mode off, the scroll stopped, no direction left.
    m_Objects[kStickHandle]->m_Calls.clear();
    EXPECT_EQ(1, m_Action.StickScroll(kStickHandle, 0));
    EXPECT_EQ(0, zone->IsScrollMode());
    EXPECT_EQ(nullptr, m_pScroll->GetCurrentZone());
    EXPECT_EQ(0u, m_Action.GetScrollDirections());
    EXPECT_EQ(Lines{"Unacquire"}, m_Objects[kStickHandle]->m_Calls);

    // The OEM styles stop on an axis change (none is active after the start) without beginning
    // again.
    m_Engine.m_ulUIStyle = CRavlinEnh::kOemUIStyle;
    ASSERT_EQ(1, m_Action.StickScroll(kStickHandle, 1));
    ASSERT_EQ(zone, m_pScroll->GetCurrentZone());
    m_Action.SetStickScrollType(4, stick);
    EXPECT_EQ(nullptr, m_pScroll->GetCurrentZone());
}

TEST_F(PluginStepsTest, NoStickNoScrolling)
{
    ASSERT_EQ(1, m_Action.SetScrollAction(m_pScroll));
    EXPECT_EQ(0, m_Action.StickScroll(kPadHandle, 1));
    EXPECT_EQ(0, m_Action.StickScroll(kPadHandle, 0));
    EXPECT_EQ(0, m_Action.StartStickScroll(4));
    EXPECT_EQ(0, m_Action.SetStickScrollType(4, nullptr));
}

TEST_F(PluginStepsTest, OemScrollDevicesByStyleTypeAndScrollMethod)
{
    struct SCase
    {
        uint32_t style;
        int type;
        uint32_t method;
        int expected;
    };
    const SCase cases[] = {
        {9084, 2, 0x2, 1}, {9085, 2, 0x3, 1}, {9084, 4, 0x1, 1}, {9085, 4, 0x3, 1}, {9084, 2, 0x1, 0},
        {9084, 4, 0x2, 0}, {9084, 5, 0x3, 0}, {9084, 8, 0x3, 0}, {2, 2, 0x3, 0},   {2, 4, 0x3, 0},
    };
    for (const SCase& c : cases)
    {
        m_Engine.m_ulUIStyle = c.style;
        m_Engine.m_ulScrollMethod = c.method;
        m_Objects[kPadHandle]->m_Values[CManagedPointingDevice::kTypeProperty] = c.type;
        EXPECT_EQ(c.expected, m_Action.IsOrvaneScrollDevice(nullptr, m_pPad)) << c.style << " " << c.type << " " << c.method;
    }
    EXPECT_EQ(0, m_Action.IsOrvaneScrollDevice(nullptr, nullptr));
}

TEST_F(PluginStepsTest, TheZoomModuleShowsUnlessAForcedShowFindsItBusy)
{
    EXPECT_EQ(0, m_Action.ToggleOrvaneZoom(0, 1, 0));
    COrvaneZoom zoom(0, 0);
    ASSERT_EQ(1, m_Action.SetOrvaneZoom(&zoom));
    EXPECT_EQ(0, m_Action.ToggleOrvaneZoom(0, 1, 1));
    EXPECT_EQ(1, m_Action.ToggleOrvaneZoom(0, 1, 0));
    EXPECT_EQ(0, zoom.m_lBusy);
    EXPECT_EQ(1, m_Action.ToggleOrvaneZoom(0, 1, 1));
    EXPECT_EQ(1, m_Action.ToggleOrvaneZoom(0, 0, 0));
    EXPECT_EQ(1, zoom.m_lBusy);
    m_Action.SetOrvaneZoom(nullptr);
}
