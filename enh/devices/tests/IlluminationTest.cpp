// The lights of a device, read from the item writes of the device object: the command words of
// control bars, RGB control bars, pattern and theater pads; LED patterns of number lists; the LED
// requests with their timers; the illumination word of illuminated touchpads with its power state
// and start-up timer; and the ring's animation words for given local times.
#include "DeviceHiveTest.h"
#include "EngineDouble.h"
#include "ManagedPointingDevice.h"
#include "RecordingPluginAction.h"
#include "RegistryKey.h"
#include "ScriptedDevice.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Device = CManagedPointingDevice;
using Writes = std::vector<std::pair<int, int>>;

constexpr int kBarItem = Device::kControlBarLEDItem;
constexpr int kCommand = Device::kLEDCommandItem;
constexpr int kCommit = Device::kLEDCommitItem;
constexpr int kWord = Device::kIlluminationWordItem;

std::pair<int, int> W(int item, uint32_t word) { return {item, static_cast<int>(word)}; }
const std::pair<int, int> kCommitted = W(kCommit, 0);

class IlluminationTest : public ManagedDeviceHiveTest
{
protected:
    void TearDown() override
    {
        m_pDevice.reset();
        ManagedDeviceHiveTest::TearDown();
    }
    Device& Make(int type, uint32_t capabilities = 0)
    {
        m_pDevice.reset();
        m_pScripted = CScriptedDevice::Create();
        m_pScripted->m_Values = {{Device::kTypeProperty, type},
                                 {Device::kHandleProperty, 7},
                                 {Device::kCapabilitiesProperty, static_cast<int>(capabilities)}};
        m_pDevice.reset(new Device(m_pScripted));
        return *m_pDevice;
    }
    Writes Taken()
    {
        Writes writes = m_pScripted->m_Writes;
        m_pScripted->m_Writes.clear();
        return writes;
    }
    HWND Window() const { return m_Engine.GetEngineWindow(); }
    uint64_t Timer(uint64_t offset) const { return reinterpret_cast<uint64_t>(m_pDevice.get()) + offset; }

    CEngineDouble m_Engine;
    CScriptedDevice* m_pScripted = nullptr;
    std::unique_ptr<Device> m_pDevice;
};

// A pattern text of one entry {unused 0, selection 5, level 200, fourth 7}, and what it writes.
const wchar_t* const kOneEntry = L"1,0,5,200,7";
const Writes kOneEntryWords = {W(kCommand, 0x020000C8), W(kCommand, 0x05000007), W(kCommand, 0x0A000085),
                               W(kCommand, 0x0A000005), kCommitted};
}  // namespace

TEST_F(IlluminationTest, CommandWordsOfEachKindOfDevice)
{
    const uint64_t kGroups0And3 = 0x3F | (0x3Full << 18);
    const struct
    {
        const char* what;
        int type;
        std::function<void(Device&)> setUp;
        std::function<void(Device&)> act;
        Writes words;
    } cases[] = {
        {"bar mask at the inactive level", 8, nullptr, [](Device& d) { d.SetControlBarLEDs(0x3F, 0, 16); },
         {W(kBarItem, 0x0200003F)}},
        {"bar groups 0 and 3 share a word", 8, nullptr, [&](Device& d) { d.SetControlBarLEDs(kGroups0And3, 0, 16); },
         {W(kBarItem, 0x0A007F3F)}},
        {"bar level changes first", 8, nullptr, [](Device& d) { d.SetControlBarLEDs(0x3F, 1, 0x1C8); },
         {W(kBarItem, 0xC10000C8), W(kBarItem, 0x020000BF)}},
        {"RGB bar, active group", 9, nullptr, [](Device& d) { d.SetControlBarLEDs(0xFFF, 1, 240); },
         {W(kCommand, 0x0700008F), kCommitted}},
        {"RGB bar, second group and colour", 9, nullptr, [](Device& d) { d.SetControlBarLEDs(0x7000, 0, 0x102030); },
         {W(kCommand, 0x00000010), W(kCommand, 0x01000020), W(kCommand, 0x02000030), W(kCommand, 0x07000021), kCommitted}},
        {"bar level words", 8, nullptr, [](Device& d) { d.SetLEDLevel(1, 0x1F0), d.SetLEDLevel(0, 16); },
         {W(kBarItem, 0xC10000F0), W(kBarItem, 0x81000010)}},
        {"RGB active colours", 9, nullptr, [](Device& d) { d.SetLEDLevel(1, 0xAABBCC); },
         {W(kCommand, 0x030000AA), W(kCommand, 0x040000BB), W(kCommand, 0x050000CC)}},
        {"touchpad has no level", 2, nullptr, [](Device& d) { d.SetLEDLevel(1, 5); }, {}},
        {"plain brightness by index", 8, nullptr,
         [](Device& d) { d.SetLEDBrightness(0x1FF, 1, 9), d.SetLEDBrightness(0x1FF, 2, 9), d.SetLEDBrightness(0xFF, 0, 9); },
         {W(kCommand, 0x0A0000FF), kCommitted, W(kCommand, 0x0A000000), kCommitted, W(kCommand, 0x0A00007F), kCommitted}},
        {"pattern brightness", 8, [](Device& d) { d.m_lLEDPatternSupport = 2; }, [](Device& d) { d.SetLEDBrightness(0xFF, 1, 9); },
         {W(kCommand, 0x02000009), W(kCommand, 0x0A00007F), kCommitted}},
        {"bar scale", 8, [](Device& d) { d.m_lIlluminationScaleParam = 0x1A8; }, [](Device& d) { d.ApplyIlluminationScale(); },
         {W(kBarItem, 0x030000A8)}},
        {"RGB scale", 9, nullptr, [](Device& d) { d.ApplyIlluminationScale(); }, {W(kCommand, 0x060000A8), kCommitted}},
        {"bar illumination on", 8, [](Device& d) { d.m_bIlluminationEnabled = 1; },
         [](Device& d) { d.ApplyControlBarIllumination(); }, {W(kBarItem, 0xA97F3F10)}},
        {"bar illumination off", 8, nullptr, [](Device& d) { d.ApplyControlBarIllumination(); }, {W(kBarItem, 0xA97F3F00)}},
        {"raw command", 9, nullptr, [](Device& d) { d.SendLEDCommand(5); }, {W(kCommand, 0x0B000005), kCommitted}},
        {"bar reset drops the inactive level", 8, nullptr, [](Device& d) { d.ResetLEDs(); },
         {W(kBarItem, 0x81000000), W(kBarItem, 0x0200003F)}},
        {"pattern bar reset", 8, [](Device& d) { d.m_lLEDPatternSupport = 2; }, [](Device& d) { d.ResetLEDs(); },
         {W(kCommand, 0x02000000), W(kCommand, 0x0A00003F), kCommitted}},
        {"theater pad reset", 2, [](Device& d) { d.m_bTreatAsTheaterPad = 1; }, [](Device& d) { d.ResetLEDs(); },
         {W(kCommand, 0x02000000), W(kCommand, 0x0A00003F), kCommitted}},
        {"theater pad state is its brightness", 2, [](Device& d) { d.m_bTreatAsTheaterPad = 1; },
         [](Device& d) { d.SetLEDState(0x3, 1, 50); }, {W(kCommand, 0x02000032), W(kCommand, 0x0A000003), kCommitted}},
        {"checked bar LEDs with the illumination on", 8, [](Device& d) { d.m_bIlluminationEnabled = 1; },
         [](Device& d) { d.SetControlBarLEDsChecked(0x3F, 0, 16); }, {W(kBarItem, 0x0200003F)}},
    };
    for (const auto& c : cases)
    {
        Device& device = Make(c.type);
        if (c.setUp)
            c.setUp(device);
        c.act(device);
        EXPECT_EQ(c.words, Taken()) << c.what;
    }
    // A level that changed is kept as the device's level of that index.
    Device& bar = Make(8);
    bar.SetControlBarLEDs(0x3F, 0, 40);
    EXPECT_EQ(40, bar.m_lIlluminationInactiveState);
}

TEST_F(IlluminationTest, StateIgnoresBadMasksAndLightWhileIlluminationIsOff)
{
    Device& bar = Make(8);
    // Illumination off: only darkness passes, and only with a mask of 1 to 36 LEDs.
    for (uint64_t mask : {uint64_t(0), Device::kLEDMaskLimit, Device::kLEDMaskLimit | 1})
    {
        bar.SetLEDState(mask, 0, 0);
        bar.SetControlBarLEDsChecked(mask, 0, 0);
    }
    bar.SetLEDState(0x3F, 1, 240);
    bar.SetControlBarLEDsChecked(0x3F, 1, 240);
    EXPECT_TRUE(Taken().empty());
    bar.SetLEDState(Device::kLEDMaskLimit - 1, 0, 0);
    EXPECT_FALSE(Taken().empty());
    bar.m_bIlluminationEnabled = 1;
    bar.SetLEDState(0x3F, 1, 240);
    EXPECT_EQ((Writes{W(kBarItem, 0x020000BF)}), Taken());
}

TEST_F(IlluminationTest, ApplyingTheIlluminationSwitchesAnRGBBarsLEDZones)
{
    Device& bar = Make(9);
    auto* led = new CZone(&bar, L"LED Zone", 9);
    auto* other = new CZone(&bar, L"Other", 3);
    led->SetEnabled(1);
    other->SetEnabled(1);
    bar.Add(led);
    bar.Add(other);
    bar.ApplyControlBarIllumination();
    EXPECT_FALSE(led->IsActivated());
    EXPECT_TRUE(other->IsActivated());
    bar.m_bIlluminationEnabled = 1;
    bar.ApplyControlBarIllumination();
    EXPECT_TRUE(led->IsActivated());
}

TEST_F(IlluminationTest, PatternTexts)
{
    Device& pad = Make(8);
    const struct
    {
        const wchar_t* text;
        Writes words;
    } cases[] = {
        {L"", {}},
        {kOneEntry, kOneEntryWords},
        // Every number keeps its low byte.
        {L"257,256,261,456,263", kOneEntryWords},
        // Entries beyond the numbers given are not written.
        {L"2,0,5,200,7,1,2", kOneEntryWords},
        {L"0", {kCommitted}},
    };
    for (const auto& c : cases)
    {
        pad.ApplyLEDPatternString(c.text);
        EXPECT_EQ(c.words, Taken()) << std::string(c.text, c.text + wcslen(c.text));
    }
    pad.ApplyLEDPatternString(nullptr);
    EXPECT_TRUE(Taken().empty());

    // At most 32 entries, whatever the count says.
    std::wstring many = L"40";
    for (int entry = 0; entry < 40; ++entry)
        many += L",0,5,200,7";
    pad.ApplyLEDPatternString(many.c_str());
    const Writes written = Taken();
    ASSERT_EQ(32u * 4 + 1, written.size());
    EXPECT_EQ(kCommitted, written.back());
}

TEST_F(IlluminationTest, PatternEntriesAlternateTheirStates)
{
    Device& pad = Make(8);
    pad.ApplyLEDPatternEntry(0x101, 0x85, 3, 4);
    EXPECT_EQ(1, pad.m_lLEDPatternState);
    pad.ApplyLEDPatternEntry(0, 0x85, 3, 0x104);
    EXPECT_EQ(2, pad.m_lLEDPatternState);
    pad.m_lLEDPatternState = 0;
    pad.ApplyLEDPatternEntry(0, 0x85, 3, 4);
    EXPECT_EQ((Writes{W(kCommand, 0x01000003), W(kCommand, 0x09000005), kCommitted, W(kCommand, 0x04000004),
                      W(kCommand, 0x09000085), kCommitted, W(kCommand, 0x09000000), kCommitted}),
              Taken());
}

TEST_F(IlluminationTest, PatternCodesTakeTheLEDPatternParameter)
{
    auto* action = m_Engine.PutAction(new CRecordingPluginAction);
    Device& pad = Make(8);
    // Without pattern support a code does nothing.
    pad.ApplyLEDPattern(5);
    pad.ApplyLEDPattern(0x201);
    EXPECT_TRUE(Taken().empty());

    pad.m_lLEDPatternSupport = 2;
    pad.m_lButtonLEDBrightnessZoneSetting = 0x3010;
    pad.ApplyLEDPattern(5);
    EXPECT_EQ((Writes{W(kCommand, 0x02000005), W(kCommand, 0x0A00003F), kCommitted, W(kCommand, 0x02000005),
                      W(kCommand, 0x0A000041), kCommitted}),
              Taken());

    // No parameter stored: nothing is written. The parameter's numbers give the entry.
    pad.ApplyLEDPattern(0x201);
    EXPECT_TRUE(Taken().empty());
    action->m_Parameters[{7, 0x3010u, L"LEDPattern"}] = L"1,131,7";
    pad.ApplyLEDPattern(0x201);
    EXPECT_EQ((Writes{W(kCommand, 0x01000007), W(kCommand, 0x09000003), kCommitted}), Taken());
    EXPECT_EQ(7, action->m_Loads.back().device);
    EXPECT_EQ(L"LEDPattern", action->m_Loads.back().actionName);
    // The code whose low byte is the current pattern state, and other high bytes, do nothing.
    pad.ApplyLEDPattern(0x201);
    pad.ApplyLEDPattern(0x302);
    EXPECT_TRUE(Taken().empty());
}

TEST_F(IlluminationTest, LEDControlRequestsOfPatternPads)
{
    Device& pad = Make(8);
    pad.m_LEDHeartbeatingSetting = kOneEntry;
    const uint64_t timer = Timer(Device::kLEDNoOperationTimerOffset);
    const auto persists = [this] { return m_Engine.Api().m_lPersists; };

    // Without pattern support nothing happens; with firmware LEDs only the item and the persist.
    pad.OnLEDControl(0x101);
    EXPECT_TRUE(Taken().empty());
    EXPECT_EQ(0, persists());
    pad.m_lLEDPatternSupport = 4;
    pad.OnLEDControl(0x101);
    EXPECT_EQ((Writes{W(Device::kScancodeActionItem, 0x101)}), Taken());
    EXPECT_EQ(1, persists());

    pad.m_lLEDPatternSupport = 2;
    // Resume wanted while the heartbeat is wanted (its initial state): the heartbeat pattern.
    pad.OnLEDControl(0x101);
    Writes expected = kOneEntryWords;
    expected.push_back(W(Device::kScancodeActionItem, 0x101));
    EXPECT_EQ(expected, Taken());
    EXPECT_EQ(1, pad.m_lLEDRequestState[1]);

    // The heartbeat off stops the running no-operation timer and switches the pattern LEDs off.
    pad.StartLEDTimer();
    EXPECT_EQ(10000u, m_Engine.Timers().Period(Window(), timer));
    pad.OnLEDControl(0x000);
    EXPECT_FALSE(m_Engine.Timers().IsRunning(Window(), timer));
    EXPECT_EQ(1, pad.m_lLEDTimerKind);
    EXPECT_EQ((Writes{W(kCommand, 0x0B000000), kCommitted, W(Device::kScancodeActionItem, 0)}), Taken());
    EXPECT_EQ(0, pad.m_lLEDRequestState[0]);

    // The heartbeat on again applies the pattern; resume off with no timer switches the LEDs off.
    pad.OnLEDControl(0x001);
    expected = kOneEntryWords;
    expected.push_back(W(Device::kScancodeActionItem, 1));
    EXPECT_EQ(expected, Taken());
    pad.OnLEDControl(0x100);
    EXPECT_EQ((Writes{W(kCommand, 0x0B000000), kCommitted, W(Device::kScancodeActionItem, 0x100)}), Taken());
    EXPECT_EQ(0, pad.m_lLEDRequestState[1]);
    // Resume off while the timer runs only stops the timer; a lit level keeps the pattern away.
    pad.StartLEDTimer();
    pad.OnLEDControl(0x100);
    EXPECT_EQ(1, pad.m_lLEDTimerKind);
    pad.m_lLEDLevelState = 2;
    pad.OnLEDControl(0x101);
    // Other requests only set the item.
    pad.OnLEDControl(0x205);
    EXPECT_EQ((Writes{W(Device::kScancodeActionItem, 0x100), W(Device::kScancodeActionItem, 0x101),
                      W(Device::kScancodeActionItem, 0x205)}),
              Taken());
    EXPECT_EQ(8, persists());
}

TEST_F(IlluminationTest, LEDTimerOfTheEngineNotification)
{
    Device& pad = Make(8);
    pad.m_LEDHeartbeatingSetting = kOneEntry;
    const uint64_t timer = Timer(Device::kLEDNoOperationTimerOffset);
    EXPECT_EQ(0, pad.OnLEDTimer(1));

    pad.m_lLEDPatternSupport = 2;
    // Heartbeat without resume: the restart is answered at once.
    EXPECT_EQ(1, pad.OnLEDTimer(1));
    EXPECT_FALSE(m_Engine.Timers().IsRunning(Window(), timer));
    // With resume the no-operation timer runs for the resume interval, then applies the heartbeat.
    pad.m_lLEDRequestState[1] = 1;
    EXPECT_EQ(1, pad.OnLEDTimer(1));
    EXPECT_EQ(5000u, m_Engine.Timers().Period(Window(), timer));
    EXPECT_EQ(2, pad.m_lLEDTimerKind);
    EXPECT_TRUE(Taken().empty());
    m_Engine.Timers().Advance(5000);
    EXPECT_FALSE(m_Engine.Timers().IsRunning(Window(), timer));
    EXPECT_EQ(1, pad.m_lLEDTimerKind);
    EXPECT_EQ(kOneEntryWords, Taken());

    // Without restart: the heartbeat, then the bar's pattern (0x201 from state 2 finds no parameter).
    EXPECT_EQ(0, pad.OnLEDTimer(0));
    EXPECT_EQ(kOneEntryWords, Taken());
    EXPECT_EQ(2, pad.m_lLEDPatternState);

    pad.m_lLEDPatternSupport = 4;
    EXPECT_EQ(0, pad.OnLEDTimer(1));
    pad.m_bFWLEDControlPad = 1;
    EXPECT_EQ(1, pad.OnLEDTimer(1));
    EXPECT_EQ(0, pad.OnLEDTimer(0));
}

TEST_F(IlluminationTest, IlluminationWordQueries)
{
    const struct
    {
        int word;
        int32_t state;
    } cases[] = {{0x50, 0}, {0x48, 1}, {0x3F, 0}, {0x1C8, 1}, {0xD0, 0}};
    for (const auto& c : cases)
    {
        Device& pad = Make(2);
        m_pScripted->m_Values[kWord] = c.word;
        m_pScripted->m_Defaults[kWord] = c.word ^ 0x80;
        EXPECT_EQ(c.state, pad.QueryIlluminationState(false)) << std::hex << c.word;
        EXPECT_EQ((c.word & 0x10) ? 0 : ((c.word ^ 0x80) & 0xFF) > 63 ? 1 : 0, pad.QueryIlluminationState(true));
    }
    // An unreadable word is not lit.
    EXPECT_EQ(0, Make(2).QueryIlluminationState(false));
}

TEST_F(IlluminationTest, IlluminationActiveOnDualModeAndOtherPads)
{
    const struct
    {
        bool dualMode;
        int word;
        int32_t on;
        int result;
        Writes words;
    } cases[] = {
        {true, 0x1FF, 1, 1, {W(kWord, 0x1EF)}},   // low bits 0x27 plus 200
        {true, 0x1FF, 0, 1, {W(kWord, 0x137)}},   // plus 16
        {true, 0xEF, 1, 1, {}},                    // already so
        {false, 0x50, 0, 0, {}},                   // locked
        {false, 0xC8, 1, 1, {}},                   // on needs no write
        {false, 0xC8, 0, 1, {W(kWord, 0x08)}},     // power bits cleared
        {false, 0x08, 0, 1, {}},                   // nothing to clear
    };
    for (const auto& c : cases)
    {
        Make(2);
        m_pScripted->m_Values[kWord] = c.word;
        if (c.dualMode)
            m_pScripted->m_Values[Device::kSubKindProperty] = Device::kDualModeKind;
        EXPECT_EQ(c.result, m_pDevice->SetIlluminationActive(c.on)) << std::hex << c.word;
        EXPECT_EQ(c.words, Taken()) << std::hex << c.word << " " << c.on;
    }
}

TEST_F(IlluminationTest, PowerStateFromTheDefaultsAndTheUser)
{
    Device& pad = Make(2, Device::kIlluminatedPadCapability);
    EXPECT_EQ(66, GetIlluminationPowerState(&pad, false));
    SetValue(HKEY_LOCAL_MACHINE, L"Software\\Qelvaro\\Ravlin\\Defaults", L"IlluminationPowerState", 5);
    EXPECT_EQ(5, GetIlluminationPowerState(&pad, false));
    SetValue(HKEY_CURRENT_USER, CRavlinEnh::kEnhKey, L"IlluminationPowerState", 9);
    EXPECT_EQ(9, GetIlluminationPowerState(&pad, false));
    EXPECT_EQ(5, GetIlluminationPowerState(&pad, true));

    // Setting stores the state for the user and clears the word's power bits.
    m_pScripted->m_Values[kWord] = 0x1C8;
    pad.SetIlluminationPowerState(12);
    EXPECT_EQ(12, GetIlluminationPowerState(&pad, false));
    EXPECT_EQ((Writes{W(kWord, 0x108)}), Taken());
    // The stored state written again; a word without power bits is left alone.
    pad.SetIlluminationPowerState(0, 1);
    EXPECT_EQ(12, GetIlluminationPowerState(&pad, false));
    EXPECT_TRUE(Taken().empty());

    // A pad without the illuminated capability stores nothing.
    Device& plain = Make(2);
    m_pScripted->m_Values[kWord] = 0xC8;
    plain.SetIlluminationPowerState(3);
    EXPECT_EQ(12, GetIlluminationPowerState(&plain, false));
    EXPECT_TRUE(Taken().empty());
}

TEST_F(IlluminationTest, StartupIlluminationTimer)
{
    Device& pad = Make(2, Device::kIlluminatedPadCapability);
    m_pScripted->m_Values[kWord] = 0xC0;
    m_pScripted->m_Values[Device::kIlluminationSecondsItem] = 3;
    const uint64_t timer = Timer(Device::kIlluminationTimerOffset);
    pad.StartIlluminationTimer(Window());
    // Lit, then the stored power state applied (its power bits cleared), for three seconds.
    EXPECT_EQ((Writes{W(kWord, 0xC8), W(kWord, 0x08)}), Taken());
    EXPECT_EQ(3000u, m_Engine.Timers().Period(Window(), timer));
    EXPECT_EQ(2, pad.m_lLEDTimerState);
    // Once started it does not start again.
    pad.StartIlluminationTimer(Window());
    EXPECT_TRUE(Taken().empty());
    m_Engine.Timers().Advance(3000);
    EXPECT_EQ((Writes{W(kWord, 0x00)}), Taken());
    EXPECT_FALSE(m_Engine.Timers().IsRunning(Window(), timer));
    EXPECT_EQ(1, pad.m_lLEDTimerState);

    // Already lit: state 3, nothing written and no timer.
    Device& lit = Make(2, Device::kIlluminatedPadCapability);
    m_pScripted->m_Values[kWord] = 0x48;
    lit.StartIlluminationTimer(Window());
    EXPECT_EQ(3, lit.m_lLEDTimerState);
    EXPECT_TRUE(Taken().empty());
    EXPECT_FALSE(m_Engine.Timers().IsRunning(Window(), Timer(Device::kIlluminationTimerOffset)));
}

TEST_F(IlluminationTest, LeavingButtonModeResetsATheaterPadsLEDs)
{
    Device& pad = Make(2);
    pad.m_bTreatAsTheaterPad = 1;
    pad.m_lButtonModeDevice = 1;
    ASSERT_EQ(1, pad.SetButtonMode(true));
    Taken();
    ASSERT_EQ(1, pad.SetButtonMode(false));
    EXPECT_EQ((Writes{W(Device::kButtonModeMarkItem, 1024), W(kCommand, 0x02000000), W(kCommand, 0x0A00003F), kCommitted}),
              Taken());
}

TEST_F(IlluminationTest, SettingsLoadStartsTheLEDStateOfPatternBars)
{
    Device& bar = Make(8);
    bar.m_lLEDPatternSupport = 2;
    bar.StartLEDState();
    // The pattern 0x201 finds no parameter; the pattern LEDs go off.
    EXPECT_EQ((Writes{W(kCommand, 0x0B000000), kCommitted}), Taken());
    bar.m_lLEDPatternSupport = 4;
    bar.m_bFWLEDControlPad = 1;
    bar.StartLEDState();
    // A firmware-LED device resets its LEDs through the brightness.
    EXPECT_EQ((Writes{W(kCommand, 0x02000000), W(kCommand, 0x0A00003F), kCommitted}), Taken());
    bar.m_bFWLEDControlPad = 0;
    bar.ApplyIlluminationSettings();
    EXPECT_EQ((Writes{W(kBarItem, 0x030000A8), W(kBarItem, 0xC10000F0), W(kBarItem, 0x81000010)}), Taken());
}

TEST_F(IlluminationTest, SettingsLoadsAndReloadsLightTheDevices)
{
    const auto barWords = [this] {
        Writes words;
        for (const auto& write : Taken())
            if (write.first == kBarItem)
                words.push_back(write);
        return words;
    };
    // A control bar's load: the scale and both levels, then, with the illumination on and no
    // on-screen display, the illumination word after its LED zones.
    SetValue(HKEY_LOCAL_MACHINE, std::wstring(Device::kZoneConfigKey) + L"\\Defaults", L"IlluminationEnabled", 1);
    Device& bar = Make(8);
    m_pScripted->m_Texts[Device::kKeyNameProperty] = "QelBarControlBarPS2";
    ASSERT_EQ(1, bar.LoadSettings(-1));
    EXPECT_EQ((Writes{W(kBarItem, 0x030000A8), W(kBarItem, 0xC10000F0), W(kBarItem, 0x81000010), W(kBarItem, 0xA97F3F10)}),
              barWords());
    // Its reload: the illumination word and both levels.
    ASSERT_EQ(1, bar.ReloadSettings(true));
    EXPECT_EQ((Writes{W(kBarItem, 0xA97F3F10), W(kBarItem, 0xC10000F0), W(kBarItem, 0x81000010)}), barWords());

    // An illuminated touchpad's reload starts the start-up light.
    Device& pad = Make(2, Device::kIlluminatedPadCapability);
    m_pScripted->m_Texts[Device::kKeyNameProperty] = "QelTouchPadPS2_01";
    m_pScripted->m_Values[kWord] = 0;
    m_pScripted->m_Values[Device::kIlluminationSecondsItem] = 2;
    ASSERT_EQ(1, pad.ReloadSettings(true));
    EXPECT_EQ(8, m_pScripted->m_Values[kWord]);
    EXPECT_EQ(2000u, m_Engine.Timers().Period(Window(), Timer(Device::kIlluminationTimerOffset)));
}

// ---- The ring's animation ----

TEST(LEDAnimation, WordsOfEachModeForGivenLocalTimes)
{
    const struct
    {
        const char* what;
        int32_t mode, option, control, display;
        int hour, minute;
        std::vector<uint32_t> words;
        uint32_t period;
        int32_t modeAfter;
    } cases[] = {
        {"clock 3:15", 1, 1, 58, 0, 15, 15, {0x1008, 0x1000, 0x1008}, 1000, 1},
        {"clock 3:20", 1, 1, 58, 0, 3, 20, {0x1018, 0x1008, 0x1018}, 1000, 1},
        {"clock not allowed", 1, 1, 0x1A, 0, 3, 20, {0x1000}, 1000, 6},
        {"walk up", 2, 2, 0x8, 0, 0, 0, {1, 2, 4, 8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x800, 1}, 1000, 2},
        {"fast walk up with the pattern light", 2, 5, 0xC, 0, 0, 0, {0x1001, 0x1002}, 500, 2},
        {"blink", 2, 3, 0x8, 0, 0, 0, {1, 0, 1}, 500, 2},
        {"walk down", 2, 6, 0x8, 0, 0, 0, {0x800, 0x400, 0x200}, 500, 2},
        {"all once", 2, 8, 0x8, 0, 0, 0, {0xFFF, 0}, 1000, 6},
        {"unknown option", 2, 9, 0x8, 0, 0, 0, {0}, 1000, 6},
        {"value going down", 3, 1, 0x10, -4, 0, 0, {1, 2}, 500, 3},
        {"value going up", 3, 1, 0x10, 4, 0, 0, {0x800, 0x400}, 500, 3},
        {"no value", 3, 1, 0x10, 0, 0, 0, {0}, 1000, 6},
        {"flash then off", 4, 1, 58, 0, 0, 0, {0x1FFF, 0x1000}, 1000, 6},
        {"off with the light", 6, 1, 0x2, 0, 0, 0, {0x1000}, 1000, 6},
    };
    for (const auto& c : cases)
    {
        Device::SLEDAnimation state;
        int32_t mode = c.mode;
        std::vector<uint32_t> words;
        uint32_t period = 0;
        for (size_t pass = 0; pass < c.words.size(); ++pass)
        {
            words.push_back(Device::ComputeLEDAnimation(mode, c.option, c.control, c.display, c.hour, c.minute, state, &period));
            state.lastWord = words.back();
        }
        EXPECT_EQ(c.words, words) << c.what;
        EXPECT_EQ(c.modeAfter, mode) << c.what;
        if (c.modeAfter == c.mode)
        {
            EXPECT_EQ(c.period, period) << c.what;
        }
    }
}
