// The OEM stick's filter as the filter of a type-4 device: press-to-select state in the device
// state, rotation, the palm checks, the middle-button hold and block, the stick record the
// touchpad reads, the working-device switcher, the items through the real request dispatcher and
// the settings in hive files of the test's root.
#include "StickFilterFixture.h"

#include "PSFilter.h"

namespace
{
const std::string kStickKey = "OrvaneStick";
const std::string kUserKey = "Software\\Qelvaro\\Ravlin\\" + kStickKey;
const std::string kDefaultsKey = "Software\\Qelvaro\\Ravlin\\Defaults";

class CPSProbe : public CPalmScriptable<CPSFilter>
{
public:
    using CPalmScriptable<CPSFilter>::CPalmScriptable;
    using CPDFilter::m_ulRotationAngle;
};

CPDFilter* MakeStickFilter(CTPDriver* driver, CPointingDevice* device) { return new CPSProbe(driver, device); }
}  // namespace

class PSFilterTest : public StickFilterTest
{
protected:
    void SetUp() override
    {
        StickFilterTest::SetUp();
        m_pStick = &AddFilteredDevice(edtOrvaneStick, MakeStickFilter, kStickKey);
    }

    CPSProbe& Stick() { return static_cast<CPSProbe&>(m_pStick->Filter()); }
    CDeviceState& State() { return *m_pStick; }
    bool StateBit(CDeviceState::EPSStateBit bit) { return (State().m_ulPSState & bit) != 0; }

    CRecordingDevice* m_pStick = nullptr;
};

TEST_F(PSFilterTest, GesturesSetOnlyTheValidBitsAndAGetComposesThemBack)
{
    struct Case
    {
        const char* what;
        uint32_t valid;  // 0: "GesturesValid" not in the hive
        uint32_t set;
        uint32_t read;
        bool pressToSelect, pressToDrag, gestureFlag;
    };
    const Case cases[] = {
        {"0xFF with only press-to-select and drag valid", 0x3, 0xFF, 0x3, true, true, false},
        {"every bit valid: the 0x10 flag is state bit 8", 0, 0x91, 0x91, true, false, true},
        {"every bit valid: drag, the 0x20 flag and the middle hold", 0, 0x62, 0x62, false, true, false},
        {"nothing", 0, 0, 0, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_MachineLines.clear();
        WriteWholeFile(m_MachineHive, "");
        if (c.valid)
            AddDriverParameter("GesturesValid", c.valid);
        ASSERT_EQ(API_SUCCESS, LoadState());
        EXPECT_EQ(c.valid ? c.valid : 0xFFFFFFFFu, Stick().GetValidGesturesMask());
        ASSERT_EQ(API_SUCCESS, Set(ITEM_GESTURES, c.set));
        EXPECT_EQ(c.read, Read(ITEM_GESTURES));
        EXPECT_EQ(c.pressToSelect, StateBit(CDeviceState::ePSPressToSelect));
        EXPECT_EQ(c.pressToDrag, StateBit(CDeviceState::ePSPressToDrag));
        EXPECT_EQ(c.gestureFlag, StateBit(CDeviceState::ePSGestureFlag));
        EXPECT_FALSE(StateBit(CDeviceState::ePSRightClick));
    }

    // "PTSMeansSecVirt" is state bit 1 alone.
    ASSERT_EQ(API_SUCCESS, Set(ITEM_PS_PTS_MEANS_SEC_VIRT, 1));
    EXPECT_TRUE(StateBit(CDeviceState::ePSRightClick));
    EXPECT_EQ(1u, Read(ITEM_PS_PTS_MEANS_SEC_VIRT));
    EXPECT_EQ(0u, Read(ITEM_GESTURES));
    ASSERT_EQ(API_SUCCESS, Set(ITEM_PS_PTS_MEANS_SEC_VIRT, 0));
    EXPECT_FALSE(StateBit(CDeviceState::ePSRightClick));
}

TEST_F(PSFilterTest, RotationTurnsTheStickMotionByQuarterTurnsOnly)
{
    // The driver's "RotationAngle" gives two bits per port: 1 is a quarter turn.
    AddDriverParameter("RotationAngle", 1);
    ASSERT_EQ(API_SUCCESS, LoadState());
    ASSERT_EQ(90u, Stick().GetRotationAngle());
    SProcessedPacket packet = Relative(5, 0);
    EXPECT_EQ(0, packet.DeltaX);
    EXPECT_EQ(5, packet.DeltaY);

    struct Case
    {
        uint32_t angle;
        int32_t dx, dy;
    };
    const Case cases[] = {{0, 5, 2}, {90, -2, 5}, {180, -5, -2}, {270, 2, -5}, {45, 5, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.angle);
        Stick().m_ulRotationAngle = c.angle;
        packet = Relative(5, 2);
        EXPECT_EQ(1, m_iLastResult);
        EXPECT_EQ(c.dx, packet.DeltaX);
        EXPECT_EQ(c.dy, packet.DeltaY);
    }
}

TEST_F(PSFilterTest, PalmVerdictsTakeTheMotionAndTheLeftButton)
{
    // Off by default on a stick: the real detector reports nothing.
    ASSERT_EQ(API_SUCCESS, LoadState());
    EXPECT_EQ(0u, Stick().GetPalmDetect()->GetDetectionFlags());
    EXPECT_EQ(0u, Read(ITEM_PALM_DETECT_CONFIG));
    EXPECT_EQ(0u, Read(ITEM_PALM_DETECT_CONFIG, API_REQUEST_GET_DEFAULTS));
    CPalmDetect::KeyboardHookCallback(0x1E, 0, 5000, nullptr);
    SProcessedPacket packet = Relative(4, 3, eRawLeftButton, 5001);
    EXPECT_EQ(4, packet.DeltaX);
    EXPECT_EQ(eOSButton1, packet.OSButtons);

    CScriptedPalmDetect& palm = Stick().ScriptPalm();
    palm.m_bMotion = 1;
    packet = Relative(4, 3, eRawLeftButton);
    EXPECT_EQ(0, packet.DeltaX);
    EXPECT_EQ(0, packet.DeltaY);
    EXPECT_EQ(0u, packet.FingerState & (eFSMotion | eFSLargeMotion));
    EXPECT_EQ(eOSButton1, packet.OSButtons);

    palm.m_bMotion = 0;
    palm.m_bTap = 1;
    packet = Relative(4, 3, eRawLeftButton | eRawRightButton);
    EXPECT_EQ(4, packet.DeltaX);
    EXPECT_EQ(0u, packet.FingerState & eFSLeftButton);
    EXPECT_EQ(eOSButton3, packet.OSButtons);
    EXPECT_EQ(1u, Read(ITEM_PS_TAP_VIOLATION));
    EXPECT_EQ(0u, Read(ITEM_PS_TAP_VIOLATION, API_REQUEST_GET_DEFAULTS));
}

TEST_F(PSFilterTest, MiddleButtonHoldAndBlock)
{
    struct Case
    {
        const char* what;
        uint32_t gestures;
        uint32_t status;
        uint32_t middlePosted;  // FingerState 0x100
        uint32_t osButtons;
    };
    const Case cases[] = {
        {"plain: no middle", 0x20, 0, 0, 0},
        {"plain: middle", 0x20, eRawMiddleButton, eFSMiddlePosted, eOSButton2},
        {"hold without middle: pressed for X, not posted", 0x40, 0, 0, eOSButton2},
        {"hold with middle: posted", 0x40, eRawMiddleButton, eFSMiddlePosted, eOSButton2},
        {"block: X never sees the middle", 0x80, eRawMiddleButton, eFSMiddlePosted, 0},
        {"hold and block", 0xC0, eRawLeftButton, 0, eOSButton1},
    };
    ASSERT_EQ(API_SUCCESS, LoadState());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(API_SUCCESS, Set(ITEM_GESTURES, c.gestures));
        const SProcessedPacket packet = Relative(1, 0, c.status);
        EXPECT_EQ(c.middlePosted, packet.FingerState & eFSMiddlePosted);
        EXPECT_EQ(c.osButtons, packet.OSButtons);
        if (c.gestures & 0x40)
        {
            EXPECT_NE(0u, packet.FingerState & eFSMiddleButton);
        }
    }
}

TEST_F(PSFilterTest, TheStickRecordTellsTheTouchpadOfButtonsAndMotion)
{
    struct Case
    {
        const char* what;
        uint32_t status;
        int32_t dx;
        int32_t buttonDown, active;
        uint32_t time;
    };
    const Case cases[] = {
        {"a button", eRawRightButton, 3, 1, 7, 1234},
        {"motion", 0, 3, 0, 1, 6000},
        {"a button after motion keeps the motion", eRawMiddleButton, 0, 1, 1, 6000},
        {"neither", 0, 0, 0, 0, 6000},
    };
    AddDriverParameter("ProhibitPacketMillisecond", 50);
    ASSERT_EQ(API_SUCCESS, LoadState());
    m_pDriver->m_bStickActive = 7;
    m_pDriver->m_ulStickLastButtonTime = 1234;
    filter_test::g_Milliseconds = 6000;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Relative(c.dx, 0, c.status);
        EXPECT_EQ(c.buttonDown, m_pDriver->m_bStickButtonDown);
        EXPECT_EQ(c.active, m_pDriver->m_bStickActive);
        EXPECT_EQ(c.time, m_pDriver->m_ulStickLastButtonTime);
    }

    // Not recorded while the driver does not ask for it, nor for a stick of another kind.
    for (int step = 0; step < 2; ++step)
    {
        SCOPED_TRACE(step);
        m_MachineLines.clear();
        AddDriverParameter("ProhibitPacketMillisecond", step == 0 ? 0 : 50);
        ASSERT_EQ(API_SUCCESS, LoadState());
        if (step == 1)
            m_pStick->m_eDeviceType = edtNublet;
        filter_test::g_Milliseconds = 7000 + step;
        Relative(0, 0, eRawLeftButton);
        Relative(5, 5);
        EXPECT_EQ(0, m_pDriver->m_bStickButtonDown);
        EXPECT_EQ(0, m_pDriver->m_bStickActive);
        EXPECT_EQ(6000u, m_pDriver->m_ulStickLastButtonTime);
    }
}

TEST_F(PSFilterTest, EveryPacketReachesTheSwitcherAndADisabledStickKeepsTheStickWorking)
{
    CPDWMSwitcher& switcher = m_pDriver->GetPDWMSwitcher();
    ASSERT_EQ(API_SUCCESS, LoadState());
    switcher.SetEnabled(1);
    switcher.ReInitParameters();
    // Stick motion past the switcher's threshold moves the pad aside through the interim state.
    Relative(10, 0, 0, 100000);
    EXPECT_EQ(eWorkingTouchPad, switcher.CurrentWorkingState());
    Relative(6, 0, 0, 100012);
    EXPECT_EQ(eWorkingInterim, switcher.CurrentWorkingState());

    // The stick buttons the pad lends come with the stick's packets.
    switcher.AddNubletButtons(eRawLeftButton);
    SProcessedPacket packet = Relative(0, 0, 0, 100020);
    EXPECT_EQ(eOSButton1, packet.OSButtons);
    switcher.RemoveNubletButtons(eRawLeftButton);

    switcher.ReInitParameters();
    m_pStick->DisableDevice(eDisabledBySetting, 1, 0, 0);
    Relative(0, 0, 0, 100030);
    EXPECT_EQ(eWorkingStick, switcher.CurrentWorkingState());

    // With the switcher off nothing changes its state.
    switcher.ReInitParameters();
    switcher.SetEnabled(0);
    Relative(0, 0, 0, 100040);
    EXPECT_EQ(eWorkingTouchPad, switcher.CurrentWorkingState());
}

TEST_F(PSFilterTest, ItemsCheckTheirValuesAndAChangeSendsTheDeviceState)
{
    struct Case
    {
        uint32_t item;
        uint32_t refused;  // 0: no value is refused
        uint32_t accepted;
        bool sendsState;
    };
    const Case cases[] = {
        {ITEM_PS_TOUCH_THRESHOLD, 9, 8, true},        {ITEM_PS_PTS_THRESHOLD, 9, 8, true},
        {ITEM_GESTURES, 1024, 1023, true},         {ITEM_PS_PTS_MEANS_SEC_VIRT, 2, 1, true},
        {ITEM_PS_PALM_REJECT_THRESHOLD, 8, 7, false}, {ITEM_MOTION_ROTATION_ANGLE, 0, 1000, false},
    };
    ASSERT_EQ(API_SUCCESS, LoadState());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.item);
        EXPECT_EQ(7u | 4u << 16, Read(c.item, API_REQUEST_ATTRIBUTES));
        EXPECT_EQ(API_E_MISSING_VALUE, Request(API_REQUEST_SET, {c.item}, {}, 0));
        const uint32_t before = Read(c.item);
        m_pPort->ClearCalls();
        if (c.refused)
        {
            EXPECT_EQ(API_E_OUT_OF_RANGE, Set(c.item, c.refused));
            EXPECT_EQ(before, Read(c.item));
        }
        ASSERT_EQ(API_SUCCESS, Set(c.item, c.accepted));
        EXPECT_EQ(c.item == ITEM_GESTURES ? 0xF3u : c.accepted, Read(c.item));
        EXPECT_EQ(c.sendsState ? 1 : 0, DeviceStatesSent());
        // The same value again sends nothing.
        ASSERT_EQ(API_SUCCESS, Set(c.item, c.accepted));
        EXPECT_EQ(c.sendsState ? 1 : 0, DeviceStatesSent());
    }
    // The indexes went to the device state.
    EXPECT_EQ(8, State().m_ucPSTouchIndex);
    EXPECT_EQ(8, State().m_ucPSSelectIndex);
    EXPECT_EQ(7u, Stick().GetPalmDetect()->GetPalmRejectThreshold());
    EXPECT_EQ(1000u, Stick().GetMotionRotationAngle());
    // An index above 8 is ignored whole, not cut to its low byte.
    EXPECT_EQ(API_SUCCESS, Stick().SetAttributes(ITEM_PS_TOUCH_THRESHOLD, 0x103));
    EXPECT_EQ(8, State().m_ucPSTouchIndex);
    // The tap verdict cannot be written.
    EXPECT_EQ(5u | 4u << 16, Read(ITEM_PS_TAP_VIOLATION, API_REQUEST_ATTRIBUTES));
    EXPECT_EQ(API_E_NOT_WRITABLE, Set(ITEM_PS_TAP_VIOLATION, 1));

    // Without a device nothing is answered.
    CPSFilter alone(m_pDriver, nullptr);
    uint32_t value = 0;
    for (const Case& c : cases)
    {
        EXPECT_EQ(API_E_FAILED, alone.GetAttributes(c.item, &value));
        EXPECT_EQ(API_E_FAILED, alone.SetAttributes(c.item, c.accepted));
    }
    EXPECT_EQ(API_E_FAILED, Stick().GetAttributes(0x1000131, &value));
    EXPECT_EQ(API_E_FAILED, Stick().SetAttributes(0x1000131, 1));
}

TEST_F(PSFilterTest, DefaultsComeFromTheDriverValues)
{
    AddMachineDWORD(kDefaultsKey, "TouchThreshold", 6);
    AddMachineDWORD(kDefaultsKey, "PTSMeansSecVirt", 1);
    AddMachineDWORD(kDefaultsKey, "PalmRT", 2);
    AddUserDWORD(kUserKey, "TouchThreshold", 3);
    ASSERT_EQ(API_SUCCESS, LoadState());
    EXPECT_EQ(3u, Read(ITEM_PS_TOUCH_THRESHOLD));
    EXPECT_EQ(6u, Read(ITEM_PS_TOUCH_THRESHOLD, API_REQUEST_GET_DEFAULTS));
    EXPECT_EQ(1u, Read(ITEM_PS_PTS_MEANS_SEC_VIRT, API_REQUEST_GET_DEFAULTS));
    EXPECT_EQ(2u, Read(ITEM_PS_PALM_REJECT_THRESHOLD, API_REQUEST_GET_DEFAULTS));
    EXPECT_EQ(4u, Read(ITEM_PS_PTS_THRESHOLD, API_REQUEST_GET_DEFAULTS));
    EXPECT_EQ(1u, Read(ITEM_GESTURES, API_REQUEST_GET_DEFAULTS));

    // Loading the defaults puts them in place.
    ASSERT_EQ(API_SUCCESS, LoadState(eDefaultState));
    EXPECT_EQ(6u, Read(ITEM_PS_TOUCH_THRESHOLD));
    EXPECT_EQ(1u, Read(ITEM_PS_PTS_MEANS_SEC_VIRT));
}

TEST_F(PSFilterTest, LoadReadsTheStickTablesOnceAndTheValuesInOrder)
{
    AddDriverParameter("StickSI0", 200);
    AddDriverParameter("StickPTSI8", 90);
    AddUserDWORD(kUserKey, "Gestures", 0x3);
    AddUserDWORD(kUserKey, "TouchThreshold", 7);
    AddUserDWORD(kUserKey, "PTSThreshold", 2);
    AddUserDWORD(kUserKey, "PTSMeansSecVirt", 1);
    AddUserDWORD(kUserKey, "PalmRT", 5);
    ASSERT_FALSE(Stick().AreStickTablesLoaded());
    ASSERT_EQ(API_SUCCESS, LoadState());
    EXPECT_TRUE(Stick().AreStickTablesLoaded());
    EXPECT_EQ(200u, State().m_ulPSTouchSensitivity[0]);
    EXPECT_EQ(90u, State().m_ulPSSelectSpeed[8]);
    EXPECT_EQ(0x3u, Read(ITEM_GESTURES));
    EXPECT_EQ(7u, Read(ITEM_PS_TOUCH_THRESHOLD));
    EXPECT_EQ(2u, Read(ITEM_PS_PTS_THRESHOLD));
    EXPECT_EQ(1u, Read(ITEM_PS_PTS_MEANS_SEC_VIRT));
    EXPECT_EQ(5u, Read(ITEM_PS_PALM_REJECT_THRESHOLD));

    // The tables are read once per filter.
    m_MachineLines.clear();
    AddDriverParameter("StickSI0", 150);
    ASSERT_EQ(API_SUCCESS, LoadState());
    EXPECT_EQ(200u, State().m_ulPSTouchSensitivity[0]);
}

TEST_F(PSFilterTest, SaveWritesTheStickValuesThenTheBaseAndReportsAFailedWrite)
{
    ASSERT_EQ(API_SUCCESS, LoadState());
    ASSERT_EQ(API_SUCCESS, Set(ITEM_GESTURES, 0x43));
    ASSERT_EQ(API_SUCCESS, Set(ITEM_PS_TOUCH_THRESHOLD, 6));
    ASSERT_EQ(API_SUCCESS, Set(ITEM_PS_PTS_THRESHOLD, 1));
    ASSERT_EQ(API_SUCCESS, Set(ITEM_PS_PTS_MEANS_SEC_VIRT, 1));
    ASSERT_EQ(API_SUCCESS, Set(ITEM_PS_PALM_REJECT_THRESHOLD, 6));

    const std::vector<std::string> first = {"Gestures", "TouchThreshold", "PTSThreshold", "PTSMeansSecVirt", "PalmRT",
                                            "LeftButtonAction"};
    m_pDriver->Writes().clear();
    ASSERT_EQ(API_SUCCESS, Request(API_REQUEST_SAVE_STATE, {}, {}, 0));
    std::vector<std::string> writes = m_pDriver->Writes();
    ASSERT_GE(writes.size(), first.size());
    EXPECT_EQ(first, std::vector<std::string>(writes.begin(), writes.begin() + first.size()));

    // What was saved comes back at the next load.
    ASSERT_EQ(API_SUCCESS, Set(ITEM_GESTURES, 0));
    ASSERT_EQ(API_SUCCESS, Set(ITEM_PS_TOUCH_THRESHOLD, 0));
    ASSERT_EQ(API_SUCCESS, LoadState());
    EXPECT_EQ(0x43u, Read(ITEM_GESTURES));
    EXPECT_EQ(6u, Read(ITEM_PS_TOUCH_THRESHOLD));
    EXPECT_EQ(1u, Read(ITEM_PS_PTS_THRESHOLD));
    EXPECT_EQ(1u, Read(ITEM_PS_PTS_MEANS_SEC_VIRT));
    EXPECT_EQ(6u, Read(ITEM_PS_PALM_REJECT_THRESHOLD));

    // A failed write fails the save, and every other write is still made.
    for (const char* failing : {"TouchThreshold", "LeftButtonAction"})
    {
        SCOPED_TRACE(failing);
        m_pDriver->FailWritesOf(failing);
        m_pDriver->Writes().clear();
        EXPECT_EQ(API_E_SAVE_FAILED, Stick().APISaveState());
        EXPECT_EQ(std::vector<std::string>(writes.begin(), writes.begin() + first.size()),
                  std::vector<std::string>(m_pDriver->Writes().begin(), m_pDriver->Writes().begin() + first.size()));
        EXPECT_EQ(writes.size(), m_pDriver->Writes().size());
    }
}
