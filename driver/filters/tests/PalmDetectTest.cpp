// The palm detector: the shared keyboard hook with its modifier and shortcut tracking, the levels,
// the tap, stroke, motion, high-W and button tests, the held-back extended buttons, its items and
// settings through a real filter and hive files, and the detector of classifying devices.
#include "FilterFixture.h"

#include "PalmDetect.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace
{
const std::string kUserKey = "Software\\Qelvaro\\Ravlin\\StdMouse";
const uint32_t kFlagsAll = 0x1 | 0x2 | 0x4 | 0x80;

// A detector whose protected state the tests may read.
class CProbePalmDetect : public CPalmDetect
{
public:
    using CPalmDetect::m_bNewKeyPress;
    using CPalmDetect::m_ulPalmRejectLevel;
};

SProcessedPacket Processed(uint32_t w, bool down = true, uint32_t rawZ = 40)
{
    SProcessedPacket p{};
    p.FingerState = down ? eFSFingerDown : 0u;
    p.W = w;
    p.Z = down ? 40 : 0;
    p.RawZ = rawZ;
    return p;
}

SAbsolutePacket Absolute(uint32_t time, uint32_t status = 0, uint32_t w = 4)
{
    SAbsolutePacket a{};
    a.TimeStamp = time;
    a.Status = status;
    a.W = w;
    a.Z = 40;
    return a;
}
}  // namespace

class PalmDetectTest : public FilterTest
{
protected:
    void TearDown() override
    {
        m_Detectors.clear();
        FilterTest::TearDown();
    }

    // A detector tied to the test's driver, with no owner filter.
    template <class T = CPalmDetect, class... Args> T& Make(Args... args)
    {
        T* detector = new T(args...);
        detector->Init(m_pDriver, nullptr);
        m_Detectors.emplace_back(detector);
        return *detector;
    }
    void Key(uint32_t code, uint32_t release, uint32_t time)
    {
        filter_test::g_Milliseconds = time;
        m_pDriver->DispatchKeyboardHooks(code, release);
    }
    // One packet: raw update at the time, then the processed one.
    void Feed(CPalmDetect& palm, uint32_t time, uint32_t w, bool down = true, uint32_t rawZ = 40)
    {
        SAbsolutePacket a = Absolute(time, 0, w);
        palm.UpdateFromAbsolutePacket(&a);
        m_Packet = Processed(w, down, rawZ);
        palm.UpdateFromProcessedPacket(&m_Packet, 0);
    }

    std::vector<std::unique_ptr<CPalmDetect>> m_Detectors;
    SProcessedPacket m_Packet{};
};

TEST_F(PalmDetectTest, OneKeyboardHookServesEveryDetectorUntilTheLastGoes)
{
    const int32_t before = m_pDriver->KeyboardHookCount();
    {
        // Without a driver no hook, and the key time stays where it is.
        CPalmDetect lone;
        Key(0x1E, 0, 7000);
        EXPECT_EQ(before, m_pDriver->KeyboardHookCount());
        EXPECT_EQ(0u, CPalmDetect::s_ulKBTimeStamp);
    }
    auto* first = new CPalmDetect;
    first->Init(m_pDriver, nullptr);
    auto* second = new CPalmDetect;
    second->Init(m_pDriver, nullptr);
    EXPECT_EQ(before + 1, m_pDriver->KeyboardHookCount());
    EXPECT_EQ(2, CPalmDetect::s_ulKeyboardHookCount);
    {
        // A detector without a driver that goes away does not take the hook from the others.
        CPalmDetect lone;
    }
    delete first;
    Key(0x1E, 0, 8000);
    EXPECT_EQ(8000u, CPalmDetect::s_ulKBTimeStamp);
    EXPECT_EQ(0, CPalmDetect::s_bAllowTapAfterTyping);
    delete second;
    EXPECT_EQ(before, m_pDriver->KeyboardHookCount());
    EXPECT_EQ(0, CPalmDetect::s_ulKeyboardHookCount);
    EXPECT_EQ(nullptr, CPalmDetect::s_ulpKeyboardHook);
    EXPECT_EQ(1, CPalmDetect::KeyboardHookCallback(0x1E, 0, 9000, nullptr));
}

TEST_F(PalmDetectTest, ModifiersSetAndClearTheirBitsAndNeverCountAsTyping)
{
    Make();
    const struct
    {
        uint32_t code, bit;
    } modifiers[] = {{0x2A, 0x1},    {0x36, 0x2},    {0x1D, 0x4},    {0xE01D, 0x8},   {0x38, 0x10},
                     {0xE02A, 0x20}, {0xE038, 0x40}, {0xE05B, 0x80}, {0xE05C, 0x100}, {0xE05D, 0x200}};
    uint32_t time = 1000;
    for (const auto& m : modifiers)
    {
        SCOPED_TRACE(m.code);
        Key(m.code, 0, time += 10);
        EXPECT_EQ(m.bit, CPalmDetect::s_ulSysKeyBits);
        Key(m.code, 1, time += 10);
        EXPECT_EQ(0u, CPalmDetect::s_ulSysKeyBits);
    }
    EXPECT_EQ(0u, CPalmDetect::s_ulKBTimeStamp);
    EXPECT_EQ(1, CPalmDetect::s_bAllowTapAfterTyping);

    // The extended Shift prefix changes nothing while the left Shift is held.
    Key(0x2A, 0, 2000);
    Key(0xE02A, 0, 2010);
    EXPECT_EQ(0x1u, CPalmDetect::s_ulSysKeyBits);
    Key(0x2A, 1, 2020);
    // A Ctrl left held is forgotten at the next modifier event more than a minute later.
    Key(0x1D, 0, 3000);
    EXPECT_EQ(1, CPalmDetect::IsSystemCtrlKeyDown());
    Key(0x38, 0, 3000 + 60000);
    EXPECT_EQ(0x14u, CPalmDetect::s_ulSysKeyBits);
    Key(0x38, 0, 3000 + 60000 + 60001);
    EXPECT_EQ(0x10u, CPalmDetect::s_ulSysKeyBits);
    EXPECT_EQ(0, CPalmDetect::IsSystemCtrlKeyDown());
}

TEST_F(PalmDetectTest, TypingMovesTheKeyTimeUnlessIgnoredOrAShortcut)
{
    Make();
    Key(0x1E, 1, 1500);  // a release counts as well
    EXPECT_EQ(1500u, CPalmDetect::s_ulKBTimeStamp);
    CPalmDetect::s_dwIgnoreScanCode[16] = 0x3A;
    Key(0x3A, 0, 1600);
    EXPECT_EQ(1500u, CPalmDetect::s_ulKBTimeStamp);

    // Without the combination filter Ctrl+C is typing.
    Key(0x1D, 0, 2000);
    Key(0x2E, 0, 2010);
    EXPECT_EQ(2010u, CPalmDetect::s_ulKBTimeStamp);
    Key(0x2E, 1, 2020);
    Key(0x1D, 1, 2030);

    CPalmDetect::s_bEnableSysKeyComboFilter = 1;
    Key(0x1D, 0, 3000);
    Key(0x2E, 0, 3010);
    EXPECT_EQ(2020u, CPalmDetect::s_ulKBTimeStamp);
    EXPECT_EQ(0x2Eu, CPalmDetect::s_ulNonSysKeyForSysKeyCombo);
    EXPECT_EQ(1, CPalmDetect::IsSystemKeyComboDownButNotShiftKeyAlone());
    Key(0x1D, 1, 3020);
    // The letter let go after Ctrl clears the recorded key and does not count.
    Key(0x2E, 1, 3030);
    EXPECT_EQ(0u, CPalmDetect::s_ulNonSysKeyForSysKeyCombo);
    EXPECT_EQ(2020u, CPalmDetect::s_ulKBTimeStamp);
    // Shift with a letter is typing.
    Key(0x2A, 0, 4000);
    Key(0x1E, 0, 4010);
    EXPECT_EQ(4010u, CPalmDetect::s_ulKBTimeStamp);
    EXPECT_EQ(0, CPalmDetect::IsSystemKeyComboDownButNotShiftKeyAlone());
}

TEST_F(PalmDetectTest, TheLevelIndexesTheTablesAndTheZoneFiltersGetItUnclamped)
{
    CPalmDetect& palm = Make();
    EXPECT_EQ(7u, palm.SetPalmRejectThreshold(9));
    EXPECT_EQ(7u, palm.GetPalmRejectThreshold());
    EXPECT_EQ(9u, palm.GetOriginationFilter().GetPalmRejectThreshold());
    EXPECT_EQ(9u, palm.GetKeyboardStartingZone().GetPalmRejectThreshold());
    // Level 7: a tap W threshold of 7.
    Feed(palm, 10000, 8);
    EXPECT_EQ(1, palm.ShouldActivateTapSuppression());

    // Level 0: no key window, no hold, W of 15 does not exceed 15; the zone filters stay silent.
    CPalmDetect& zero = Make();
    zero.SetDetectionFlags(0xFFF);
    zero.SetPalmRejectThreshold(0);
    CPalmDetect::s_ulKBTimeStamp = 20000;
    Feed(zero, 20000, 15);
    EXPECT_EQ(0, zero.ShouldActivateTapSuppression());
    EXPECT_EQ(0, zero.ShouldActivateStrokeSuppression());
    EXPECT_EQ(0, zero.IsNearAKeypress(20000, eKeyTimeOutTap));
    EXPECT_EQ(0, zero.IsPalmOnPad(eKeyTimeOutTap));
    EXPECT_EQ(0, zero.IsStrokeViolation());
    EXPECT_EQ(0, zero.IsTapViolation());
    // Kinds and levels outside the tables read nothing.
    EXPECT_EQ(0, zero.IsPalmOnPad(7));
    EXPECT_EQ(0, zero.IsNearAKeypress(20000, -1));
    EXPECT_EQ(7u, zero.SetPalmRejectThreshold(0xFFFFFFFF));
}

TEST_F(PalmDetectTest, TheFirstTapAfterTypingIsRejectedOnce)
{
    CPalmDetect& palm = Make();
    palm.SetDetectionFlags(0x1 | 0x400);
    Key(0x1E, 0, 1000);
    Feed(palm, 1000 + 599999, 4);
    EXPECT_EQ(1, palm.IsTapViolation());
    EXPECT_EQ(0, palm.IsTapViolation());
    Key(0x1E, 0, 700000);
    Feed(palm, 700100, 4);
    EXPECT_EQ(1, palm.IsTapViolation());
    // Ten minutes after the last key the first tap passes.
    Key(0x1E, 0, 800000);
    Feed(palm, 800000 + 600000, 4);
    EXPECT_EQ(0, palm.IsTapViolation());
    // Without detection no tap is a violation.
    palm.SetDetectionFlags(0x400);
    Key(0x1E, 0, 2000000);
    EXPECT_EQ(0, palm.IsTapViolation());
}

TEST_F(PalmDetectTest, TapsNearAKeyPressOrAfterAWideContactAreViolations)
{
    CPalmDetect& palm = Make();
    palm.SetDetectionFlags(0x3);
    Key(0x1E, 0, 10000);
    Feed(palm, 10000 + 749, 4);
    EXPECT_EQ(1, palm.IsTapViolation());
    EXPECT_EQ(1, palm.IsNearAKeypressViolation(10000 + 749, eKeyTimeOutGesture));
    Feed(palm, 10000 + 750, 4);
    EXPECT_EQ(0, palm.IsTapViolation());
    EXPECT_EQ(0, palm.IsNearAKeypressViolation(10000 + 750, eKeyTimeOutGesture));
    // A wide packet (level 4: tap W over 9) in this touch.
    Feed(palm, 12000, 10);
    Feed(palm, 12010, 4);
    EXPECT_EQ(1u, palm.GetTapHighWCount());
    EXPECT_EQ(1, palm.IsTapViolation());
    Feed(palm, 12020, 0, false);
    EXPECT_EQ(0, palm.IsTapViolation());
    // Reject-always rejects every tap.
    palm.SetPalmRejectAlways(5);
    EXPECT_EQ(1u, palm.GetPalmRejectAlways());
    EXPECT_EQ(1, palm.IsTapViolation());
}

TEST_F(PalmDetectTest, WideStrokesDecayPacketByPacketAndShortcutsKeepStrokesFree)
{
    CPalmDetect& palm = Make();
    palm.SetDetectionFlags(0x3);
    CPalmDetect::s_ulKBTimeStamp = 1;
    uint32_t time = 50000;
    // Level 4: stroke W over 15.
    for (int i = 0; i < 7; ++i)
        Feed(palm, time += 10, 16);
    EXPECT_EQ(5u, palm.GetStrokeHighWCount());
    for (int i = 0; i < 4; ++i)
        Feed(palm, time += 10, 4);
    EXPECT_EQ(1, palm.IsStrokeViolation());
    Feed(palm, time += 10, 4);
    EXPECT_EQ(0u, palm.GetStrokeHighWCount());
    EXPECT_EQ(0, palm.IsStrokeViolation());

    // Stroke hold: the count stays, and only a packet with RawZ 0 ends the touch.
    palm.SetDetectionFlags(0x3 | 0x800);
    Feed(palm, time += 10, 16);
    Feed(palm, time += 10, 4);
    Feed(palm, time += 10, 4);
    EXPECT_EQ(1u, palm.GetStrokeHighWCount());
    Feed(palm, time += 10, 0, false, 5);
    EXPECT_EQ(1, palm.IsFingerDown());
    EXPECT_EQ(1, palm.IsStrokeViolation());
    // With the combination filter on, a held Ctrl means a shortcut: strokes are free.
    CPalmDetect::s_bEnableSysKeyComboFilter = 1;
    Key(0x1D, 0, time);
    EXPECT_EQ(0, palm.IsStrokeViolation());
    Key(0x1D, 1, time);
    Key(0x2A, 0, time);
    EXPECT_EQ(1, palm.IsStrokeViolation());
    Feed(palm, time += 10, 0, false, 0);
    EXPECT_EQ(0, palm.IsFingerDown());
    EXPECT_EQ(0u, palm.GetStrokeHighWCount());
}

TEST_F(PalmDetectTest, AWideContactHoldsThePalmForTheLevelsHold)
{
    CPalmDetect& palm = Make();
    palm.SetDetectionFlags(0x1);
    CPalmDetect::s_ulKBTimeStamp = 1;
    Feed(palm, 30000, 10);  // wide for taps only at level 4
    Feed(palm, 30100, 4);
    EXPECT_EQ(1, palm.IsPalmOnPad(eKeyTimeOutTap));
    EXPECT_EQ(0, palm.IsPalmOnPad(eKeyTimeOutMotion));
    EXPECT_EQ(0, palm.IsHighWDelayViolation(eKeyTimeOutTap));
    palm.SetDetectionFlags(0x81);
    EXPECT_EQ(1, palm.IsHighWDelayViolation(eKeyTimeOutTap));
    Feed(palm, 30000 + 749, 4);
    EXPECT_EQ(1, palm.IsPalmOnPad(eKeyTimeOutTap));
    Feed(palm, 30000 + 750, 4);
    EXPECT_EQ(0, palm.IsPalmOnPad(eKeyTimeOutTap));
}

TEST_F(PalmDetectTest, AButtonPressedNearAKeyPressStaysRemovedWhileHeld)
{
    CPalmDetect& palm = Make();
    palm.SetDetectionFlags(0x5);
    Key(0x1E, 0, 1000);
    SAbsolutePacket a = Absolute(1100, 0x1);
    palm.UpdateFromAbsolutePacket(&a);
    EXPECT_EQ(0x1u, palm.ButtonsInViolation());
    for (uint32_t time : {2000u, 5000u})
    {
        a = Absolute(time, 0x1);
        palm.UpdateFromAbsolutePacket(&a);
        EXPECT_EQ(0x1u, palm.ButtonsInViolation());
    }
    // A second button pressed after the window is not.
    a = Absolute(6000, 0x3);
    palm.UpdateFromAbsolutePacket(&a);
    EXPECT_EQ(0x1u, palm.ButtonsInViolation());
    a = Absolute(6100, 0x2);
    palm.UpdateFromAbsolutePacket(&a);
    EXPECT_EQ(0u, palm.ButtonsInViolation());
    // Without the button tests nothing is removed.
    palm.SetDetectionFlags(0x1);
    Key(0x1E, 0, 7000);
    a = Absolute(7010, 0x1);
    palm.UpdateFromAbsolutePacket(&a);
    EXPECT_EQ(0u, palm.ButtonsInViolation());
}

TEST_F(PalmDetectTest, ExtendedButtonsTogetherAreLockedOutAndOneAloneIsDeliveredAfterItsRelease)
{
    const uint32_t kMask = 0x1F0000;
    CPalmDetect& palm = Make();
    palm.SetDetectionFlags(0x5 | 0x10 | 0x20 | 0x40);
    CPalmDetect::s_ulKBTimeStamp = 100;
    auto check = [&](uint32_t time, uint32_t status) {
        SAbsolutePacket a = Absolute(time, status);
        palm.CheckForMultipleButtonViolations(kMask, &a);
        return a.Status;
    };
    // Two within the delay (level 4: 200 ms): removed until all are released.
    EXPECT_EQ(0x2000u, check(1000, 0x2000 | 0x10000));
    EXPECT_EQ(0x2000u, check(1050, 0x2000 | 0x30000));
    EXPECT_EQ(0u, check(1500, 0x10000));
    EXPECT_EQ(0u, check(1600, 0));

    // One alone: held back, then delivered once after the watch time (350 ms) beside the
    // packet's own finger and button bits.
    EXPECT_EQ(0x2001u, check(2000, 0x2001 | 0x20000));
    EXPECT_EQ(0x2001u, check(2100, 0x2001 | 0x20000));
    EXPECT_EQ(0x2001u, check(2200, 0x2001));
    EXPECT_EQ(0x2001u | 0x20000, check(2400, 0x2001));
    EXPECT_EQ(0x2001u, check(2500, 0x2001));

    // A key press after the press start takes it away.
    EXPECT_EQ(0u, check(3000, 0x20000));
    CPalmDetect::s_ulKBTimeStamp = 3010;
    EXPECT_EQ(0u, check(3020, 0x20000));
    EXPECT_EQ(0u, check(3100, 0));
    EXPECT_EQ(0u, check(4000, 0));
    // Too short a click (10 ms, minimum 80 ms) is dropped.
    EXPECT_EQ(0u, check(5000, 0x20000));
    EXPECT_EQ(0u, check(5010, 0));
    EXPECT_EQ(0u, check(6000, 0));

    // Level 0: never delivered.
    palm.SetPalmRejectThreshold(0);
    palm.SetDetectionFlags(0x5);
    EXPECT_EQ(0u, check(7000, 0x20000));
    EXPECT_EQ(0u, check(7100, 0));
    EXPECT_EQ(0u, check(9000, 0));
}

TEST_F(PalmDetectTest, OfTheZoneFiltersOnlyTheActiveStickOneStartsEnabled)
{
    CPalmDetect& palm = Make();
    EXPECT_EQ(1, palm.GetActiveStickFilter().IsEnabled());
    for (CVeltrapFilter* zone : std::initializer_list<CVeltrapFilter*>{
             &palm.GetOriginationFilter(), &palm.GetEdgeRegionFilter(), &palm.GetPalmExclusionZoneFilter(),
             &palm.GetButtonTapFilter(), &palm.GetKeyboardStartingZone()})
        EXPECT_EQ(0, zone->IsEnabled()) << zone->GetTypeName();
}

TEST_F(PalmDetectTest, ItemsReachTheDetectionFlagsTheZoneFiltersOrNobody)
{
    AddMachineDWORD("Software\\Qelvaro\\Ravlin\\Defaults", "PalmDetectConfig", 0x7);
    AddDevice();
    ASSERT_EQ(API_SUCCESS, LoadState());
    CPalmDetect& palm = *Filter().GetPalmDetect();
    EXPECT_EQ(API_SUCCESS, Set(0x1000294, 0x483));
    EXPECT_EQ(0x483u, palm.GetDetectionFlags());
    EXPECT_EQ(0x483u, Read(0x1000294));
    EXPECT_EQ(0x7u, Read(0x1000294, API_REQUEST_GET_DEFAULTS));
    CAPI api(m_pDriver);
    uint32_t access = 0;
    EXPECT_EQ(API_E_MISSING_VALUE, palm.APIValidateItem(&api, 0x1000294, access, API_REQUEST_SET));

    // A zone item goes to its filter.
    EXPECT_EQ(API_SUCCESS, Set(0x1000337, 1));
    EXPECT_EQ(1, palm.GetOriginationFilter().IsEnabled());
    EXPECT_EQ(API_SUCCESS, Set(0x1000364, 77));
    EXPECT_EQ(77u, palm.GetActiveStickFilter().GetTimeOut());
    EXPECT_EQ(API_SUCCESS, Set(0x1000373, 66));
    EXPECT_EQ(66u, palm.GetKeyboardStartingZone().GetTimeOut());
    // Anything else: nobody's.
    EXPECT_EQ(0x10u, palm.APIValidateItem(&api, 0x1000FFE, access, API_REQUEST_SET));
    EXPECT_EQ(API_E_NOT_SUPPORTED, palm.APIGetItem(&api, 0x1000FFE, eCurrentState));
    EXPECT_EQ(API_E_NOT_SUPPORTED, palm.APISetItem(&api, 0x1000FFE));
}

TEST_F(PalmDetectTest, SettingsLoadFromTheDeviceKeyAndSaveTheirFourValuesAndFiveZoneFilters)
{
    AddUserDWORD(kUserKey, "PalmRT", 9);
    AddUserDWORD(kUserKey, "MotionMinRT", 12);
    AddUserDWORD(kUserKey, "PalmRTZ", 300);
    AddUserDWORD(kUserKey, "PalmRejectAlways", 4);
    AddUserDWORD(kUserKey, "PalmFWDetectAlgorithm", 1);
    AddUserDWORD(kUserKey, "PalmDetectConfig", 0x8F);
    AddUserDWORD(kUserKey, "PalmTapWT7", 3);
    AddUserDWORD(kUserKey, "HighWDelayKms2g", 123);
    AddUserDWORD(kUserKey, "PalmIgnoreScanCode16", 0x1C);
    AddDevice();
    ASSERT_EQ(API_SUCCESS, LoadState());
    CPalmDetect& palm = *Filter().GetPalmDetect();
    EXPECT_EQ(7u, palm.GetPalmRejectThreshold());
    EXPECT_EQ(9u, palm.GetEdgeRegionFilter().GetPalmRejectThreshold());
    EXPECT_EQ(7u, palm.GetMotionMinimumLevel());
    EXPECT_EQ(300u, palm.GetPalmRejectThresholdZ());
    EXPECT_EQ(1u, palm.GetPalmRejectAlways());
    EXPECT_EQ(1, palm.GetWDetection());
    EXPECT_EQ(0x8Fu, palm.GetDetectionFlags());
    EXPECT_EQ(3u, palm.GetTableValue(CPalmDetect::eTableTapW, 7));
    EXPECT_EQ(123u, palm.GetTableValue(CPalmDetect::eTableHighWHoldGesture, 2));
    EXPECT_EQ(650u, palm.GetTableValue(CPalmDetect::eTableKeyWindowTap, 3));
    EXPECT_EQ(0x1Cu, CPalmDetect::s_dwIgnoreScanCode[16]);
    EXPECT_EQ(0xFFFFFFFFu, CPalmDetect::s_dwIgnoreScanCode[0]);

    m_pDriver->Writes().clear();
    EXPECT_EQ(API_SUCCESS, palm.APISaveState("StdMouse"));
    const std::vector<std::string>& writes = m_pDriver->Writes();
    ASSERT_GE(writes.size(), 4u);
    EXPECT_EQ((std::vector<std::string>{"PalmRT", "PalmRTZ", "PalmRejectAlways", "PalmDetectConfig"}),
              std::vector<std::string>(writes.begin(), writes.begin() + 4));
    // Five zone filters write their "Enabled"; the tables never.
    EXPECT_EQ(5, std::count(writes.begin(), writes.end(), "Enabled"));
    EXPECT_EQ(0, std::count(writes.begin(), writes.end(), "PalmTapWT7"));

    m_pDriver->FailWritesOf("PalmRTZ");
    m_pDriver->Writes().clear();
    EXPECT_EQ(API_E_SAVE_FAILED, palm.APISaveState("StdMouse"));
    // Every write is still attempted.
    EXPECT_EQ(1, std::count(writes.begin(), writes.end(), "PalmDetectConfig"));
    EXPECT_EQ(5, std::count(writes.begin(), writes.end(), "Enabled"));

    palm.GetPalmExclusionZoneFilter().SetEnabled(1);
    for (CVeltrapFilter* zone : std::initializer_list<CVeltrapFilter*>{
             &palm.GetOriginationFilter(), &palm.GetEdgeRegionFilter(), &palm.GetButtonTapFilter(),
             &palm.GetActiveStickFilter(), &palm.GetKeyboardStartingZone()})
        zone->SetEnabled(1);
    CPalmDetect::s_bEnableSysKeyComboFilter = 1;
    palm.DisableACMFilters();
    EXPECT_EQ(0, palm.GetOriginationFilter().IsEnabled());
    EXPECT_EQ(0, palm.GetKeyboardStartingZone().IsEnabled());
    EXPECT_EQ(1, palm.GetPalmExclusionZoneFilter().IsEnabled());
    EXPECT_EQ(0, CPalmDetect::s_bEnableSysKeyComboFilter);
}

// --- Devices that classify contacts ---

class PalmDetectACM2Test : public PalmDetectTest
{
protected:
    // A raw packet of the class through the detector; the rewritten packet.
    SAbsolutePacket Raw(CPalmDetectWithACM2& palm, uint32_t objectClass, uint8_t z = 40)
    {
        SAbsolutePacket a = Absolute(m_ulTime += 10, 0, 9);
        a.FingerAttribute1 = objectClass;
        a.Z = z;
        palm.UpdateFromAbsolutePacket(&a);
        return a;
    }
    // The processed packet of the class and confidence.
    void Classify(CPalmDetectWithACM2& palm, uint32_t objectClass, uint32_t confidence)
    {
        m_Packet = Processed(4);
        m_Packet.FingerAttribute1 = objectClass;
        m_Packet.FingerAttribute2 = confidence;
        palm.UpdateFromProcessedPacket(&m_Packet, 0);
    }
    uint32_t m_ulTime = 1000;
};

TEST_F(PalmDetectACM2Test, AHoveringContactBecomesAPalmAtOnceAndCountsAsOne)
{
    CPalmDetectWithACM2& rmi = Make<CPalmDetectWithACM2>(1);
    EXPECT_EQ(15u, Raw(rmi, 10).FingerAttribute1);
    const struct
    {
        uint32_t level, palmClass;
    } ps2[] = {{2, 14}, {3, 13}, {4, 15}, {0, 15}, {7, 15}};
    for (const auto& c : ps2)
    {
        SCOPED_TRACE(c.level);
        CPalmDetectWithACM2& palm = Make<CPalmDetectWithACM2>(0);
        palm.SetPalmRejectThreshold(c.level);
        const SAbsolutePacket a = Raw(palm, 10);
        EXPECT_EQ(c.palmClass, a.FingerAttribute1);
        // On PS/2 the width becomes the class.
        EXPECT_EQ(c.palmClass, a.W);
    }
    // Counted as a palm in the same call: with one palm packet allowed as the finger after a
    // finger history, the next palm packet is no longer kept.
    CPalmDetectWithACM2& kept = Make<CPalmDetectWithACM2>(1);
    kept.SetThreshold(CPalmDetectWithACM2::ePalmIsFinger, 1);
    Raw(kept, 4);
    EXPECT_EQ(0u, Raw(kept, 10).FingerAttribute1);
    EXPECT_EQ(15u, Raw(kept, 15).FingerAttribute1);
    // A palm kept as the finger takes the run's class and the current Z.
    CPalmDetectWithACM2& finger = Make<CPalmDetectWithACM2>(1);
    finger.SetThreshold(CPalmDetectWithACM2::ePalmIsFinger, 2);
    Raw(finger, 4);
    Classify(finger, 4, 0);
    const SAbsolutePacket a = Raw(finger, 15, 90);
    EXPECT_EQ(4u, a.FingerAttribute1);
    EXPECT_EQ(40u, a.Z);

    // "HoveringObjectThreshold" 3000: never a palm, always no contact.
    CPalmDetectWithACM2& never = Make<CPalmDetectWithACM2>(1);
    never.SetThreshold(CPalmDetectWithACM2::eHoveringObject, 3000);
    for (int i = 0; i < 5; ++i)
    {
        const SAbsolutePacket b = Raw(never, 10);
        EXPECT_EQ(0u, b.FingerAttribute1);
        EXPECT_EQ(0u, b.W);
        EXPECT_EQ(0u, b.Z);
    }
}

TEST_F(PalmDetectACM2Test, SuppressionFollowsTheClassLevelAndConfidence)
{
    CPalmDetectWithACM2& ps2 = Make<CPalmDetectWithACM2>(0);
    for (uint32_t level : {4u, 0u})
    {
        ps2.SetPalmRejectThreshold(level);
        for (uint32_t objectClass = 0; objectClass < 20; ++objectClass)
        {
            Classify(ps2, objectClass, 0);
            const int expected = level == 4 && objectClass >= 12 ? 1 : 0;
            EXPECT_EQ(expected, ps2.ShouldActivateTapSuppression()) << level << " " << objectClass;
            EXPECT_EQ(expected, ps2.ShouldActivateStrokeSuppression());
            EXPECT_EQ(expected, ps2.ShouldActivateGestureSuppression());
            // Class 12 always forces suppression on PS/2.
            EXPECT_EQ(objectClass == 12 ? 1 : 0, ps2.ShouldForceSuppression());
        }
    }

    CPalmDetectWithACM2& rmi = Make<CPalmDetectWithACM2>(1);
    rmi.SetThreshold(CPalmDetectWithACM2::ePalmConfidence2, 60);
    rmi.SetThreshold(CPalmDetectWithACM2::ePalmConfidence1, 80);
    rmi.SetThreshold(CPalmDetectWithACM2::eNonFingerObjectConfidence2, 30);
    rmi.SetThreshold(CPalmDetectWithACM2::eNonFingerObjectConfidence1, 40);
    const struct
    {
        uint32_t level, objectClass, confidence;
        int suppress, force;
    } cases[] = {
        {1, 15, 60, 1, 0}, {1, 15, 59, 0, 0}, {1, 14, 255, 0, 0}, {2, 15, 79, 0, 0}, {2, 15, 80, 1, 0},
        {0, 15, 255, 0, 0}, {5, 15, 0, 1, 0}, {0, 12, 255, 0, 0}, {1, 12, 30, 0, 1}, {1, 12, 29, 0, 0},
        {2, 12, 39, 0, 0},  {2, 12, 40, 0, 1}, {3, 12, 0, 0, 1},  {7, 12, 0, 0, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.objectClass << " " << c.confidence);
        rmi.SetPalmRejectThreshold(c.level);
        // The confidence is the low byte of its word.
        Classify(rmi, c.objectClass, 0xAB00 | c.confidence);
        EXPECT_EQ(c.suppress, rmi.ShouldActivateTapSuppression());
        EXPECT_EQ(c.force, rmi.ShouldForceSuppression());
    }
    // Forced suppression: every high-W kind is a violation with flags 0x1 and 0x80.
    rmi.SetDetectionFlags(0x81);
    rmi.SetPalmRejectThreshold(3);
    Classify(rmi, 12, 0);
    EXPECT_EQ(1, rmi.IsHighWDelayViolation(eKeyTimeOutMotion));
    EXPECT_EQ(1, rmi.IsHighWDelayViolation(eKeyTimeOutGesture));
}

TEST_F(PalmDetectACM2Test, TheThresholdsLoadFromTheDeviceKey)
{
    // Not user settings: the machine's values count.
    AddUserDWORD(kUserKey, "PalmIsFingerThreshold", 5);
    AddMachineDWORD("Software\\Qelvaro\\Ravlin\\Defaults", "HoveringObjectThreshold", 3000);
    AddMachineDWORD("Software\\Qelvaro\\Ravlin\\Defaults", "NonFingerObjectConfidenceThreshold2", 17);
    SDeviceSetup setup;
    AddDevice(setup);
    ASSERT_EQ(API_SUCCESS, LoadState());
    CPalmDetectWithACM2 palm(1);
    palm.APILoadState("StdMouse", eCurrentState);
    EXPECT_EQ(3000u, palm.GetThreshold(CPalmDetectWithACM2::eHoveringObject));
    EXPECT_EQ(17u, palm.GetThreshold(CPalmDetectWithACM2::eNonFingerObjectConfidence2));
    EXPECT_EQ(0u, palm.GetThreshold(CPalmDetectWithACM2::ePalmIsFinger));
    palm.APILoadState("StdMouse", static_cast<_EDefaultState>(5));
    EXPECT_EQ(0u, palm.GetThreshold(CPalmDetectWithACM2::eHoveringObject));
}

// --- Key strokes from a real keyboard device ---

#include "FakeSysfs.h"
#include "FakeXBridge.h"
#include "KeyPressMonitor.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

// The server side of the monitor's key events: this binary runs without the server bridge, so its
// key-stroke entry is this stand-in, which hands the stroke to the driver's hooks as the bridge does
// (the codes used here are their own scan codes).
extern "C" void QelvBridgeKeyStroke(int keyCode, int pressed)
{
    if (CosDriver* driver = CosDriver::GetInstance())
        driver->DispatchKeyboardHooks(static_cast<uint32_t>(keyCode), pressed == 0 ? 1 : 0);
}

namespace
{
// One key record as an event device delivers it: time, type 1, code, value.
std::string KeyRecord(uint16_t code, int32_t value)
{
    std::string bytes(24, '\0');
    const uint16_t type = 1;
    std::memcpy(&bytes[16], &type, sizeof(type));
    std::memcpy(&bytes[18], &code, sizeof(code));
    std::memcpy(&bytes[20], &value, sizeof(value));
    return bytes;
}
}  // namespace

class PalmDetectKeyboardMonitorTest : public PalmDetectTest
{
protected:
    void SetUp() override
    {
        PalmDetectTest::SetUp();
        signal(SIGPIPE, SIG_IGN);
        CKeyPressMonitor::SetKeyStrokeHandler(&QelvBridgeKeyStroke);
        m_pTree.reset(new CFakeSysfsTree);
    }
    void TearDown() override
    {
        CKeyPressMonitor::GetInstance()->Unload();
        if (m_iWriter >= 0)
            close(m_iWriter);
        PalmDetectTest::TearDown();
    }
    // Dispatches the monitor's key events on this thread until the condition holds.
    static bool DispatchUntil(const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            CFakeXBridge::DispatchReadable(10);
        }
        return true;
    }

    std::unique_ptr<CFakeSysfsTree> m_pTree;
    int m_iWriter = -1;
};

TEST_F(PalmDetectKeyboardMonitorTest, KeysTypedOnAKeyboardDeviceMoveTheKeyTimeAndModifiersDoNot)
{
    AddDevice();
    ASSERT_EQ(API_SUCCESS, LoadState());
    const std::string node = m_pTree->AddEventDevice("input0", "event0", "AT Translated Set 2 keyboard\n");
    ASSERT_EQ(1, CKeyPressMonitor::GetInstance()->Initialize());
    m_iWriter = open(node.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_LE(0, m_iWriter);

    // Left Ctrl down: a modifier, no typing.
    filter_test::g_Milliseconds = 40000;
    const std::string ctrl = KeyRecord(29, 1);
    ASSERT_EQ(static_cast<ssize_t>(ctrl.size()), write(m_iWriter, ctrl.data(), ctrl.size()));
    ASSERT_TRUE(DispatchUntil([] { return CPalmDetect::IsSystemCtrlKeyDown() != 0; }));
    EXPECT_EQ(0u, CPalmDetect::s_ulKBTimeStamp);

    // The letter A: typing, at the driver clock's time.
    filter_test::g_Milliseconds = 41000;
    const std::string letter = KeyRecord(30, 1);
    ASSERT_EQ(static_cast<ssize_t>(letter.size()), write(m_iWriter, letter.data(), letter.size()));
    ASSERT_TRUE(DispatchUntil([] { return CPalmDetect::s_ulKBTimeStamp == 41000; }));
    EXPECT_EQ(0, CPalmDetect::s_bAllowTapAfterTyping);
    // The device's detector now finds a key press near.
    CPalmDetect& palm = *Filter().GetPalmDetect();
    EXPECT_EQ(1, palm.IsNearAKeypressViolation(41100, eKeyTimeOutTap));
    EXPECT_EQ(0, palm.IsNearAKeypressViolation(41000 + 750, eKeyTimeOutTap));
}
