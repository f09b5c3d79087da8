// Button mode and the device state around it: entering and leaving with the holds, the items and
// the theater pad's zone message and LED timer; the profile and toggle hooks; the configuration
// chain under the plug-in key; the firmware LED scancodes; the LED pattern of zone messages; the
// bell; and the theater pad zones' custom zone identifiers.
#include "DeviceHiveTest.h"
#include "EngineDouble.h"
#include "ManagedPointingDevice.h"
#include "OSDManager.h"
#include "RecordingZone.h"
#include "RegistryKey.h"
#include "ScriptedDevice.h"
#include "TheaterPadConfigZone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Device = CManagedPointingDevice;

// A device that records the LED patterns it is given.
class CPatternDevice : public CManagedPointingDevice
{
public:
    using CManagedPointingDevice::CManagedPointingDevice;
    void ApplyLEDPattern(int32_t pattern) override { m_Patterns.push_back(pattern); }
    std::vector<int32_t> m_Patterns;
};

int g_lBells = 0;

class ButtonModeTest : public ManagedDeviceHiveTest
{
protected:
    void SetUp() override
    {
        ManagedDeviceHiveTest::SetUp();
        m_pBell = Device::s_pfnBell;
        Device::s_pfnBell = [] { ++g_lBells; };
        g_lBells = 0;
    }
    void TearDown() override
    {
        m_pDevice.reset();
        Device::s_pfnBell = m_pBell;
        ManagedDeviceHiveTest::TearDown();
    }
    CPatternDevice& Make(int type, uint32_t capabilities = 0)
    {
        m_pScripted = CScriptedDevice::Create();
        m_pScripted->m_Values = {{Device::kTypeProperty, type},
                                 {Device::kCapabilitiesProperty, static_cast<int>(capabilities)}};
        m_pScripted->m_Texts[Device::kKeyNameProperty] = "QelTouchPadPS2_00";
        m_pDevice.reset(new CPatternDevice(m_pScripted));
        m_pDevice->ReadKeyName();
        return *m_pDevice;
    }
    std::vector<std::string> Writes() const
    {
        std::vector<std::string> writes;
        for (const std::string& call : m_pScripted->m_Calls)
            if (call.rfind("SetProperty", 0) == 0)
                writes.push_back(call);
        return writes;
    }
    uint64_t LEDTimer() const { return reinterpret_cast<uint64_t>(m_pDevice.get()) + Device::kLEDZoneTimerOffset; }

    CEngineDouble m_Engine;
    CScriptedDevice* m_pScripted = nullptr;
    std::unique_ptr<CPatternDevice> m_pDevice;
    void (*m_pBell)() = nullptr;
};
}  // namespace

TEST(GestureGroupKeyName, FingerCountGroupsThenCustomZones)
{
    const struct
    {
        uint32_t flags;
        const wchar_t* name;
    } cases[] = {{0x100010, L"2FingerGestures"}, {0x200000, L"3FingerGestures"}, {0x400010, L"4FingerGestures"},
                 {0x300010, L"CustomZones"},     {0x300000, L""},                {0x10, L"CustomZones"},
                 {0x0, L""}};
    for (const auto& c : cases)
    {
        std::wstring name = L"stale";
        Device::GetGestureGroupKeyName(c.flags, name);
        EXPECT_EQ(std::wstring(c.name), name) << std::hex << c.flags;
    }
}

TEST_F(ButtonModeTest, ConfigChainUnderAnotherBaseKey)
{
    Make(2);
    const std::wstring plugIn = L"Software\\Qelvaro\\RavlinEnh\\PlugInConfig";
    SetValue(HKEY_LOCAL_MACHINE, plugIn + L"\\Defaults\\Sub", L"Order", 1);
    SetValue(HKEY_LOCAL_MACHINE, std::wstring(Device::kZoneConfigKey) + L"\\Linux\\Sub", L"Order", 7);
    uint32_t order = 0;
    {
        CMultiLevelRegistryKey chain;
        ASSERT_EQ(1, m_pDevice->BuildConfigKeys(chain, 1, plugIn.c_str(), L"Sub", 0, 0));
        ASSERT_TRUE(chain.GetDWORD(L"Order", &order));
        EXPECT_EQ(1u, order);
    }
    // The user's level under the base key is searched first.
    SetValue(HKEY_CURRENT_USER, plugIn + L"\\QelTouchPadPS2_00\\Sub", L"Order", 2);
    CMultiLevelRegistryKey chain;
    ASSERT_EQ(1, m_pDevice->BuildConfigKeys(chain, 1, plugIn.c_str(), L"Sub", 0, 0));
    ASSERT_TRUE(chain.GetDWORD(L"Order", &order));
    EXPECT_EQ(2u, order);
}

TEST_F(ButtonModeTest, RefusedHoldsLeaveTheModeAndItemsAlone)
{
    // A control bar whose hold fails stays out of button mode.
    Make(Device::kControlBarType);
    m_pScripted->m_bFailAcquire = true;
    EXPECT_EQ(0, m_pDevice->SetButtonMode(true));
    EXPECT_FALSE(m_pDevice->IsInButtonMode());
    EXPECT_TRUE(Writes().empty());

    // Leaving without a hold is refused; asking for the current mode changes nothing.
    m_pDevice->m_bInButtonMode = 1;
    EXPECT_EQ(0, m_pDevice->SetButtonMode(false));
    EXPECT_TRUE(m_pDevice->IsInButtonMode());
    EXPECT_EQ(1, m_pDevice->SetButtonMode(true));
    EXPECT_TRUE(Writes().empty());

    // A plain touchpad that is no button-mode device is refused.
    Make(2);
    EXPECT_EQ(0, m_pDevice->SetButtonMode(true));
    EXPECT_TRUE(m_pScripted->m_Calls.empty());
}

TEST_F(ButtonModeTest, IlluminatedTouchPadEntersAndLeaves)
{
    Make(2, Device::kIlluminatedPadCapability);
    m_pDevice->m_lButtonModeDevice = 1;
    ASSERT_EQ(1, m_pDevice->SetButtonMode(true));
    EXPECT_TRUE(m_pDevice->IsInButtonMode());
    ASSERT_EQ(1, m_pDevice->SetButtonMode(false));
    EXPECT_FALSE(m_pDevice->IsInButtonMode());
    const std::vector<std::string> expected = {"Acquire 1", "SetProperty 0x1000292 200", "SetProperty 0x1000369 1024",
                                               "Unacquire", "SetProperty 0x1000292 208", "SetProperty 0x1000369 1024"};
    EXPECT_EQ(expected, m_pScripted->m_Calls);
    // A second hold keeps the device acquired until the last one goes.
    ASSERT_EQ(1, m_pDevice->HoldForButtonMode(1));
    ASSERT_EQ(1, m_pDevice->HoldForButtonMode(1));
    EXPECT_EQ(1, m_pDevice->HoldForButtonMode(0));
    EXPECT_EQ(1, std::count(m_pScripted->m_Calls.begin(), m_pScripted->m_Calls.end(), "Unacquire"));
    EXPECT_EQ(1, m_pDevice->HoldForButtonMode(0));
    EXPECT_EQ(0, m_pDevice->HoldForButtonMode(0));
}

TEST_F(ButtonModeTest, TheaterPadTellsItsZonesAndRunsTheLEDTimer)
{
    Make(2);
    m_pDevice->m_bTreatAsTheaterPad = 1;
    CRecordingZone* zone = new CRecordingZone(m_pDevice.get(), L"Theater Pad\\Movie Zone");
    m_pDevice->Add(zone);
    ASSERT_EQ(1, m_pDevice->SetButtonMode(true));
    EXPECT_TRUE(m_Engine.Timers().IsRunning(m_Engine.GetEngineWindow(), LEDTimer()));
    EXPECT_EQ(100u, m_Engine.Timers().Period(m_Engine.GetEngineWindow(), LEDTimer()));
    ASSERT_EQ(1, m_pDevice->SetButtonMode(false));
    EXPECT_FALSE(m_Engine.Timers().IsRunning(m_Engine.GetEngineWindow(), LEDTimer()));
    const std::vector<std::pair<uint32_t, int32_t>> expected = {{0x800D, 1}, {0x800D, 0}};
    EXPECT_EQ(expected, zone->m_Messages);
}

TEST_F(ButtonModeTest, ProfileAndToggleHooks)
{
    Make(2);
    COSDManager osd;
    // Without a manager nothing happens.
    m_pDevice->SelectAppProfile(5);
    m_pDevice->NotifyTouchPadToggled(2, 0, 0);
    m_pDevice->m_pOSDManager = &osd;
    // An id the manager never gave out selects the default profile.
    m_pDevice->SelectAppProfile(5);
    EXPECT_EQ(0, osd.m_lAppliedProfile);
    // With the hold, the profile change leaves button mode instead.
    osd.m_lAppliedProfile = -1;
    m_pDevice->m_bAppProfileHold = 1;
    m_pDevice->m_bTreatAsTheaterPad = 1;
    ASSERT_EQ(1, m_pDevice->SetButtonMode(true));
    m_pDevice->SelectAppProfile(6);
    EXPECT_FALSE(m_pDevice->IsInButtonMode());
    EXPECT_EQ(-1, osd.m_lAppliedProfile);
    m_pDevice->m_bTreatAsTheaterPad = 0;

    // Only touchpad requests reach the manager, and state 1 with an unchanged disabled state only
    // when forced; each that does runs its Init again, which takes the device and starts the
    // notification fields afresh.
    const struct
    {
        int32_t kind, state, force;
        bool init;
    } toggles[] = {{1, 0, 0, false}, {2, 1, 0, false}, {2, 1, 1, true}, {2, 0, 0, true}};
    for (const auto& toggle : toggles)
    {
        osd.m_pDevice = nullptr;
        osd.m_bModeSwitchSupported = 9;
        m_pDevice->NotifyTouchPadToggled(toggle.kind, toggle.state, toggle.force);
        EXPECT_EQ(toggle.init ? m_pDevice.get() : nullptr, osd.m_pDevice) << toggle.kind << toggle.state << toggle.force;
        EXPECT_EQ(toggle.init ? 0u : 9u, osd.m_bModeSwitchSupported);
    }
    m_pDevice->m_pOSDManager = nullptr;
}

TEST_F(ButtonModeTest, CustomizedScancodeMapping)
{
    Make(2);
    m_pDevice->m_bFWLEDControlPad = 1;
    m_pDevice->m_CustomizedScancodeMapping = L"2,58,1,59,2";
    const struct
    {
        int scancode;
        std::vector<std::string> writes;
        int persists;
    } steps[] = {{59, {"SetProperty 0x1000367 0"}, 1},
                 {59, {}, 0},
                 {58, {"SetProperty 0x1000367 1"}, 1},
                 {60, {}, 0}};
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.scancode);
        m_pScripted->m_Values[Device::kCurrentScancodeItem] = step.scancode;
        m_pScripted->m_Calls.clear();
        m_Engine.Api().m_lPersists = 0;
        m_pDevice->ApplyCustomizedScancodeMapping();
        EXPECT_EQ(step.writes, Writes());
        EXPECT_EQ(step.persists, m_Engine.Api().m_lPersists);
    }

    // A count beyond 128 pairs is capped: the 129th pair is never looked at; a pair cut short by
    // the text's end is not either.
    std::wstring many = L"200";
    for (int i = 0; i < 128; ++i)
        many += L",1,3";
    many += L",7,1";
    m_pDevice->m_CustomizedScancodeMapping = many;
    m_pScripted->m_Values[Device::kCurrentScancodeItem] = 7;
    m_pScripted->m_Calls.clear();
    m_pDevice->ApplyCustomizedScancodeMapping();
    EXPECT_TRUE(Writes().empty());
    m_pDevice->m_CustomizedScancodeMapping = L"2,9,1,9";
    m_pScripted->m_Values[Device::kCurrentScancodeItem] = 9;
    m_pDevice->ApplyCustomizedScancodeMapping();
    EXPECT_EQ(std::vector<std::string>{"SetProperty 0x1000367 1"}, Writes());
}

TEST_F(ButtonModeTest, LEDPatternMessagesOnControlBars)
{
    Make(Device::kControlBarType);
    CRecordingZone* zone = new CRecordingZone(m_pDevice.get(), L"Slider0 Zone");
    m_pDevice->Add(zone);
    m_pDevice->SendZoneMessage(977, 0, 0);
    EXPECT_TRUE(m_pDevice->m_Patterns.empty());
    m_pDevice->m_lLEDPatternSupport = 2;
    m_pDevice->SendZoneMessage(977, 0, 0);
    m_Engine.m_bAlternateLEDPattern = 1;
    m_pDevice->SendZoneMessage(0x8021, 0, 0);
    EXPECT_EQ(1, m_pDevice->m_lLEDPatternState);
    m_pDevice->SendZoneMessage(0x8022, 0, 0);
    EXPECT_EQ((std::vector<int32_t>{0x201, 0x202}), m_pDevice->m_Patterns);
    EXPECT_EQ(4u, zone->m_Messages.size());
}

TEST_F(ButtonModeTest, BellRingsOnlyWhileADialogIsBusy)
{
    Make(2);
    EXPECT_EQ(0, m_pDevice->Beep(0x270000, 1));
    EXPECT_EQ(0, g_lBells);
    m_Engine.m_bDialogBusy = 1;
    EXPECT_EQ(0, m_pDevice->Beep(0x270000, 1));
    EXPECT_EQ(1, g_lBells);
}

TEST_F(ButtonModeTest, TheaterPadZonesCarryTheirCustomZoneIds)
{
    Make(2);
    m_pDevice->m_bTreatAsTheaterPad = 1;
    auto* movie = new CTheaterPadConfigZone(m_pDevice.get(), L"Theater Pad\\Movie Zone", 0);
    auto* music = new CTheaterPadConfigZone(m_pDevice.get(), L"Theater Pad\\Music Zone", 0);
    m_pDevice->Add(movie);
    m_pDevice->Add(music);
    EXPECT_EQ(0x10u, movie->GetCustomZoneId());
    const std::wstring user = std::wstring(Device::kZoneConfigKey) + L"\\QelTouchPadPS2_00\\";
    SetValue(HKEY_CURRENT_USER, user + L"Theater Pad\\Movie Zone", L"CustomZoneId", 3);
    SetValue(HKEY_CURRENT_USER, user + L"Theater Pad\\Music Zone", L"CustomZoneId", 0x104);
    CMultiLevelRegistryKey chain;
    ASSERT_EQ(1, m_pDevice->BuildZoneConfigKeys(chain, 1, nullptr, 0, 0));
    ASSERT_EQ(1, movie->LoadSettings(&chain));
    ASSERT_EQ(1, music->LoadSettings(&chain));
    EXPECT_EQ(0x3010u, movie->GetCustomZoneId());
    // Only the low 8 bits of the value count.
    EXPECT_EQ(0x4010u, music->GetCustomZoneId());

    movie->SetEnabled(0);
    music->SetEnabled(1);
    EXPECT_EQ(1, m_pDevice->IsTheaterPadZoneInactive(0x3010));
    EXPECT_EQ(0, m_pDevice->IsTheaterPadZoneInactive(0x4010));
    EXPECT_EQ(0, m_pDevice->IsTheaterPadZoneInactive(0x5010));
}
