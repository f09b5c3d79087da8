// The touchpad filter's settings items as current values: each item stored and read back through
// SetAttributes and GetAttributes, with the flag words packed and the values that live in the
// device and the palm detector; what a change sets off; and the setting behind an item, read from
// hive files in the test's root.
#include "TPFilterFixture.h"

#include "../../ports/tests/TestPort.h"

namespace
{
const std::string kSoftware = "Software\\Qelvaro\\Ravlin";
const std::string kDeviceKey = kSoftware + "\\TouchPadPS2";
const std::string kDriverKey = kSoftware + "\\TouchPad";

// Extended capability bits that let the device take a button sensitivity and illumination.
const uint32_t kExtCaps4ButtonSensitivity = 0x10000;
const uint32_t kExtCaps1Illumination = 0x400000;

// Items kept as they are given, with the member that keeps each.
struct SPlainItem
{
    uint32_t item;
    uint32_t CTPFilter::*member;
};

using Probe = CTPFilterProbe;

const SPlainItem kPlainItems[] = {
    {0x100012F, &Probe::m_ulRimdriftSpeed},
    {0x1000131, &Probe::m_ulCursorSpeed},
    {0x100013B, &Probe::m_ulTappingSpeed},
    {0x100015E, &Probe::m_ulModKeyCursorSpeed},
    {0x100015F, &Probe::m_ulModKeyCursorConstrainXY},
    {0x1000210, &Probe::m_ulTopLeftCornerWidth},
    {0x1000211, &Probe::m_ulTopLeftCornerHeight},
    {0x1000212, &Probe::m_ulTopLeftCornerAction},
    {0x1000213, &Probe::m_ulTopRightCornerWidth},
    {0x1000214, &Probe::m_ulTopRightCornerHeight},
    {0x1000215, &Probe::m_ulTopRightCornerAction},
    {0x1000216, &Probe::m_ulBottomLeftCornerWidth},
    {0x1000217, &Probe::m_ulBottomLeftCornerHeight},
    {0x1000218, &Probe::m_ulBottomLeftCornerAction},
    {0x1000219, &Probe::m_ulBottomRightCornerWidth},
    {0x100021A, &Probe::m_ulBottomRightCornerHeight},
    {0x100021B, &Probe::m_ulBottomRightCornerAction},
    {0x100021C, &Probe::m_ulLeftBorderWidth},
    {0x100021D, &Probe::m_ulRightBorderWidth},
    {0x100021E, &Probe::m_ulTopBorderHeight},
    {0x100021F, &Probe::m_ulBottomBorderHeight},
    {0x1000223, &Probe::m_ul2FingerTapAction},
    {0x1000224, &Probe::m_ul3FingerTapAction},
    {0x1000230, &Probe::m_ulTopBorderHeightVert},
    {0x1000231, &Probe::m_ulBottomBorderHeightVert},
    {0x1000237, &Probe::m_ulLeftButtonZoneL},
    {0x1000238, &Probe::m_ulLeftButtonZoneR},
    {0x1000239, &Probe::m_ulLeftButtonZoneT},
    {0x100023A, &Probe::m_ulLeftButtonZoneB},
    {0x100023B, &Probe::m_ulLeftButtonZoneFlags},
    {0x100023C, &Probe::m_ulRightButtonZoneL},
    {0x100023D, &Probe::m_ulRightButtonZoneR},
    {0x100023E, &Probe::m_ulRightButtonZoneT},
    {0x100023F, &Probe::m_ulRightButtonZoneB},
    {0x1000240, &Probe::m_ulRightButtonZoneFlags},
    {0x1000241, &Probe::m_ulKnapdeckButtonMode},
    {0x1000242, &Probe::m_ul1FingerPressButtonAction},
    {0x1000243, &Probe::m_ul2FingerPressButtonAction},
    {0x1000244, &Probe::m_ul3FingerPressButtonAction},
    {0x1000245, &Probe::m_ulMultiFingerTapFlags},
    {0x1000246, &Probe::m_ulLeftRightSideZoneWidth},
    {0x1000293, &Probe::m_ulIlluminationLoginTime},
    {0x100029F, &Probe::m_ulTouchZoneTimeOut},
    {0x10002A0, &Probe::m_ulTopLeftCornerFlag},
    {0x10002A1, &Probe::m_ulTopRightCornerFlag},
    {0x10002A2, &Probe::m_ulBottomLeftCornerFlag},
    {0x10002A3, &Probe::m_ulBottomRightCornerFlag},
    {0x10002A4, &Probe::m_ulMomentumMotion},
    {0x10002A5, &Probe::m_ulMomentumMotionFriction},
    {0x10002AD, &Probe::m_ulTouchHoldToDragTimeOut},
    {0x10002DF, &Probe::m_ulRimdriftDisableFlags},
    {0x1000344, &Probe::m_ulMiddleButtonZoneFlags},
    {0x1000345, &Probe::m_ulMiddleButtonZoneL},
    {0x1000346, &Probe::m_ulMiddleButtonZoneR},
    {0x1000347, &Probe::m_ulMiddleButtonZoneT},
    {0x1000348, &Probe::m_ulMiddleButtonZoneB},
    {0x1000349, &Probe::m_ulSlaveLeftButtonZoneFlags},
    {0x100034A, &Probe::m_ulSlaveLeftButtonZoneL},
    {0x100034B, &Probe::m_ulSlaveLeftButtonZoneR},
    {0x100034C, &Probe::m_ulSlaveLeftButtonZoneT},
    {0x100034D, &Probe::m_ulSlaveLeftButtonZoneB},
    {0x100034E, &Probe::m_ulSlaveRightButtonZoneFlags},
    {0x100034F, &Probe::m_ulSlaveRightButtonZoneL},
    {0x1000350, &Probe::m_ulSlaveRightButtonZoneR},
    {0x1000351, &Probe::m_ulSlaveRightButtonZoneT},
    {0x1000352, &Probe::m_ulSlaveRightButtonZoneB},
    {0x1000353, &Probe::m_ulSlaveMiddleButtonZoneFlags},
    {0x1000354, &Probe::m_ulSlaveMiddleButtonZoneL},
    {0x1000355, &Probe::m_ulSlaveMiddleButtonZoneR},
    {0x1000356, &Probe::m_ulSlaveMiddleButtonZoneT},
    {0x1000357, &Probe::m_ulSlaveMiddleButtonZoneB},
    {0x1000358, &Probe::m_ulDeviceEnabledByStrokesFlag},
};

uint32_t Get(CTPFilter& filter, uint32_t item)
{
    uint32_t value = 0xBAD;
    EXPECT_EQ(API_SUCCESS, filter.GetAttributes(item, &value)) << std::hex << item;
    return value;
}
}  // namespace

class TPFilterAttributesTest : public TPFilterTest
{
protected:
    // A touchpad that takes a button sensitivity and illumination, on a test port.
    Probe& MakeCapableFilter()
    {
        Probe& filter = MakeFilter(TouchPad(kExtCaps1Illumination, kExtCaps4ButtonSensitivity));
        if (!m_pPort)
        {
            m_pPort = new CTestPort(m_pDriver, &LastDevice());
            LastDevice().TakePort(m_pPort);
        }
        return filter;
    }

    CTestPort* m_pPort = nullptr;
};

TEST_F(TPFilterAttributesTest, EveryPlainSettingsItemKeepsWhatItIsGiven)
{
    Probe& filter = MakeFilter();
    uint32_t value = 0x5000;
    for (const SPlainItem& plain : kPlainItems)
    {
        SCOPED_TRACE(testing::Message() << std::hex << plain.item);
        ++value;
        EXPECT_EQ(API_SUCCESS, filter.SetAttributes(plain.item, value));
        EXPECT_EQ(value, filter.*plain.member);
        EXPECT_EQ(value, Get(filter, plain.item));
    }
    // No item wrote another's member.
    value = 0x5000;
    for (const SPlainItem& plain : kPlainItems)
        EXPECT_EQ(++value, filter.*plain.member) << std::hex << plain.item;
}

TEST_F(TPFilterAttributesTest, PackedRoundedAndForwardedItemsReadBackAsKept)
{
    struct Case
    {
        const char* what;
        uint32_t item, set, read;
    };
    const Case cases[] = {
        {"Gestures all six flags", 0x100012C, 0x30F, 0x30F},
        {"Gestures bits without a flag", 0x100012C, 0x3FF, 0x30F},
        {"Gestures bit 4 alone", 0x100012C, 0x10, 0},
        {"SecGestures one flag", 0x100012D, 3, 1},
        {"SecGestures bit 1 alone", 0x100012D, 2, 0},
        {"Rimdrift bit 1 turns it on", 0x100012E, 2, 3},
        {"Rimdrift the other flags", 0x100012E, 0x1C, 0x1C},
        {"Rimdrift above bit 4", 0x100012E, 0xE1, 1},
        {"CursorMotion", 0x1000130, 5, 5},
        {"CursorMotion above bit 2", 0x1000130, 0xFA, 2},
        {"TouchThreshold keeps its low byte", 0x1000200, 300, 44},
        {"PointerMotionSpeed 100", 0x100029C, 100, 96},
        {"PointerMotionSpeed 256", 0x100029C, 256, 256},
        {"PointerMotionSpeed 1000", 0x100029C, 1000, 1008},
        {"PointerMotionSpeed 255", 0x100029C, 255, 256},
        {"palm level", ITEM_PALM_REJECT_THRESHOLD, 3, 3},
        {"palm level above 7", ITEM_PALM_REJECT_THRESHOLD, 9, 7},
        {"palm reject always", ITEM_PALM_REJECT_ALWAYS, 5, 1},
        {"palm reject always off", ITEM_PALM_REJECT_ALWAYS, 0, 0},
        {"rotation angle as given", ITEM_ROTATION_ANGLE, 45, 45},
        {"motion rotation angle as given", ITEM_MOTION_ROTATION_ANGLE, 45, 45},
    };
    Probe& filter = MakeFilter();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(API_SUCCESS, filter.SetAttributes(c.item, c.set));
        EXPECT_EQ(c.read, Get(filter, c.item));
    }

    // The flags behind the packed words.
    filter.SetAttributes(0x100012C, 0x20A);
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 0, 1, 0, 1}),
              (std::vector<uint32_t>{filter.m_bGestureTapping, filter.m_bGestureTapAndHoldDrag, filter.m_bGestureLockingDrag,
                                     filter.m_bGestureBit3, filter.m_bGestureBit8, filter.m_bGestureBit9}));
    filter.SetAttributes(0x100012E, 0x12);
    EXPECT_EQ((std::vector<uint32_t>{1, 1, 0, 0, 1}),
              (std::vector<uint32_t>{filter.m_bRimdrift, filter.m_bRimdriftWhileMoving, filter.m_bRimdriftPressureSpeed,
                                     filter.m_bRimdriftNever, filter.m_bRimdriftFollowButtons}));
    filter.SetAttributes(0x1000130, 6);
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 1}),
              (std::vector<uint32_t>{filter.m_bCursorSpeedAlways, filter.m_bDominantAxisMotion, filter.m_bLockToFirstAxis}));
    filter.SetAttributes(0x1000200, 0x1FF);
    EXPECT_EQ(0xFF, filter.m_ucTouchThreshold);
    filter.SetAttributes(ITEM_PALM_REJECT_THRESHOLD, 8);
    EXPECT_EQ(7u, filter.GetPalmDetect()->GetPalmRejectThreshold());
    EXPECT_EQ(45u, filter.GetRotationAngle());
    EXPECT_EQ(45u, filter.GetMotionRotationAngle());
}

TEST_F(TPFilterAttributesTest, ReadOnlyAnswersAndItemsNotServedHere)
{
    Probe& filter = MakeFilter();
    // The X resolution in dots per inch, as the scaling left it.
    filter.m_XAxis.CountsPerMeter = 94000;
    EXPECT_EQ(2388u, Get(filter, ITEM_X_DOTS_PER_INCH));
    filter.m_XAxis.CountsPerMeter = 0;
    EXPECT_EQ(0u, Get(filter, ITEM_X_DOTS_PER_INCH));
    // The palm detector sees no tap to object to while it detects nothing.
    filter.GetPalmDetect()->SetDetectionFlags(0);
    EXPECT_EQ(0u, Get(filter, ITEM_TAP_VIOLATION));

    // An item not served here fails, with the value cleared, rather than passing its status off
    // as the value.
    for (uint32_t item : {0x10000C9u, 0x1000133u, 0x1000201u, 0x1000359u, 0x2000000u, 0u})
    {
        SCOPED_TRACE(testing::Message() << std::hex << item);
        uint32_t value = 0xBAD;
        EXPECT_EQ(API_E_NOT_SUPPORTED, filter.GetAttributes(item, &value));
        EXPECT_EQ(0u, value);
        EXPECT_EQ(API_E_FAILED, filter.SetAttributes(item, 1));
    }
}

TEST_F(TPFilterAttributesTest, BorderAndCornerSizesMoveTheirLinesAtOnce)
{
    struct Case
    {
        const char* what;
        uint32_t item;
        std::function<int32_t(const Probe&)> line;
        int32_t before, after;
    };
    // Usable area 1374..5538 by 1324..4464 on the standard geometry.
    const Case cases[] = {
        {"left border", 0x100021C, [](const Probe& f) { return f.m_XAxis.BorderLowLine; }, 1624, 1474},
        {"right border", 0x100021D, [](const Probe& f) { return f.m_XAxis.BorderHighLine; }, 5288, 5438},
        {"top border", 0x100021E, [](const Probe& f) { return f.m_YAxis.BorderHighLine; }, 4164, 4364},
        {"bottom border", 0x100021F, [](const Probe& f) { return f.m_YAxis.BorderLowLine; }, 1574, 1424},
        {"top vertical border", 0x1000230, [](const Probe& f) { return f.m_YAxis.VertBorderHighLine; }, 3664, 4364},
        {"bottom vertical border", 0x1000231, [](const Probe& f) { return f.m_YAxis.VertBorderLowLine; }, 2124, 1424},
        {"top-left width", 0x1000210, [](const Probe& f) { return f.m_lTopLeftCornerX; }, 1874, 1474},
        {"top-left height", 0x1000211, [](const Probe& f) { return f.m_lTopLeftCornerY; }, 3764, 4364},
        {"top-right width", 0x1000213, [](const Probe& f) { return f.m_lTopRightCornerX; }, 5038, 5438},
        {"top-right height", 0x1000214, [](const Probe& f) { return f.m_lTopRightCornerY; }, 3764, 4364},
        {"bottom-left width", 0x1000216, [](const Probe& f) { return f.m_lBottomLeftCornerX; }, 1874, 1474},
        {"bottom-left height", 0x1000217, [](const Probe& f) { return f.m_lBottomLeftCornerY; }, 2024, 1424},
        {"bottom-right width", 0x1000219, [](const Probe& f) { return f.m_lBottomRightCornerX; }, 5038, 5438},
        {"bottom-right height", 0x100021A, [](const Probe& f) { return f.m_lBottomRightCornerY; }, 2024, 1424},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Probe& filter = MakeFilter();
        ASSERT_EQ(1374u, filter.m_XAxis.UsableLow);
        ASSERT_EQ(4464u, filter.m_YAxis.UsableHigh);
        EXPECT_EQ(c.before, c.line(filter));
        ASSERT_EQ(API_SUCCESS, filter.SetAttributes(c.item, 100));
        EXPECT_EQ(c.after, c.line(filter));
    }

    // "KnapdeckButtonMode" moves the Y centre only at the next load.
    Probe& filter = MakeFilter(TouchPad(0, 0x100000));
    const uint32_t centre = filter.m_YAxis.Center;
    ASSERT_EQ(API_SUCCESS, filter.SetAttributes(0x1000241, 0x80));
    EXPECT_EQ(centre, filter.m_YAxis.Center);
}

TEST_F(TPFilterAttributesTest, KnapdeckButtonModeTurnsTheSwitcherOnForAPadWhoseButtonsSitElsewhere)
{
    CPDWMSwitcher& switcher = m_pDriver->GetPDWMSwitcher();
    Probe& filter = MakeFilter();
    LastDevice().m_ulNonStandardKnapdeck = 1;
    ASSERT_EQ(API_SUCCESS, filter.SetAttributes(0x1000241, 5));
    EXPECT_EQ(1, switcher.IsEnabled());
    LastDevice().m_ulNonStandardKnapdeck = 0;
    ASSERT_EQ(API_SUCCESS, filter.SetAttributes(0x1000241, 5));
    EXPECT_EQ(0, switcher.IsEnabled());
    // Other items leave it alone.
    switcher.SetEnabled(1);
    filter.SetAttributes(0x1000242, 1);
    EXPECT_EQ(1, switcher.IsEnabled());
    switcher.SetEnabled(0);
}

TEST_F(TPFilterAttributesTest, DeviceHeldItems)
{
    Probe& filter = MakeCapableFilter();
    CRecordingDevice& device = LastDevice();

    // The report rate: read from the device's state, switched without sending at once.
    device.m_ulReportRateHigh = 1;
    EXPECT_EQ(1u, Get(filter, 0x10000D2));
    m_pPort->ClearCalls();
    EXPECT_EQ(API_SUCCESS, filter.SetAttributes(0x10000D2, 0));
    EXPECT_EQ(0u, device.m_ulReportRateHigh);
    EXPECT_EQ(0u, Get(filter, 0x10000D2));
    EXPECT_EQ(API_SUCCESS, filter.SetAttributes(0x10000D2, 2));
    EXPECT_EQ(0u, device.m_ulReportRateHigh);
    EXPECT_EQ(API_SUCCESS, filter.SetAttributes(0x10000D2, 1));
    EXPECT_EQ(1u, device.m_ulReportRateHigh);
    EXPECT_EQ(0, m_pPort->CountCalls("OnSendDeviceState"));
    device.m_bCanSwitchReportRate = 0;
    EXPECT_EQ(API_E_UNKNOWN_REQUEST, filter.SetAttributes(0x10000D2, 0));
    EXPECT_EQ(1u, device.m_ulReportRateHigh);
    device.m_bCanSwitchReportRate = 1;

    struct Case
    {
        const char* what;
        uint32_t item, set, read;
    };
    const Case accepted[] = {
        {"button sensitivity", 0x1000236, 0x1A5, 0xA5},
        {"illumination state", 0x1000292, 0x10003, 0x10003},
        {"illumination time on touch", 0x100029A, 0x109, 9},
    };
    for (const Case& c : accepted)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(API_SUCCESS, filter.SetAttributes(c.item, c.set));
        EXPECT_EQ(c.read, Get(filter, c.item));
    }
    EXPECT_EQ(0xA5, device.m_ucButtonSensitivity);
    EXPECT_EQ(0x10003u, device.m_ulIlluminationState);
    EXPECT_EQ(9, device.m_ucIlluminationTimeOnTouch);
    EXPECT_EQ(0, m_pPort->CountCalls("OnSendDeviceState"));

    // A device without the capabilities refuses them and keeps what it had.
    device.m_ulExtCapabilities1 = 0;
    device.m_ulExtCapabilities4 = 0;
    for (const Case& c : accepted)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(API_E_UNKNOWN_REQUEST, filter.SetAttributes(c.item, 1));
        EXPECT_EQ(c.read, Get(filter, c.item));
    }
}

TEST_F(TPFilterAttributesTest, DeviceHeldItemsWithoutADevice)
{
    CTPFilterProbe filter(m_pDriver, nullptr);
    for (uint32_t item : {0x10000D2u, 0x1000236u, 0x1000292u, 0x100029Au})
    {
        SCOPED_TRACE(testing::Message() << std::hex << item);
        EXPECT_EQ(API_E_FAILED, filter.SetAttributes(item, 1));
        EXPECT_EQ(0u, Get(filter, item));
    }
    // The items kept in the filter still work.
    EXPECT_EQ(API_SUCCESS, filter.SetAttributes(0x1000241, 4));
    EXPECT_EQ(4u, Get(filter, 0x1000241));
}

TEST_F(TPFilterAttributesTest, GetParameterReadsTheSettingBehindTheItem)
{
    AddUserDWORD(kDeviceKey, "RimdriftSpeed", 222);
    AddMachineDWORD(kDriverKey, "RimdriftSpeed", 111);
    AddUserDWORD(kDeviceKey, "PalmRT", 6);
    AddMachineDWORD(kDriverKey, "PalmRT", 2);
    AddUserDWORD(kDeviceKey, "PalmRejectAlways", 1);
    AddUserDWORD(kDeviceKey, "MotionRotationAngle", 180);
    AddMachineDWORD(kDriverKey, "MotionRotationAngle", 90);
    AddUserDWORD(kDeviceKey, "TouchThreshold", 77);
    ReloadHives();
    Probe& filter = MakeFilter();

    struct Case
    {
        const char* what;
        uint32_t item, user, driver;
    };
    const Case cases[] = {
        {"a settings item", 0x100012F, 222, 111},
        {"the palm level", ITEM_PALM_REJECT_THRESHOLD, 6, 2},
        {"the palm reject-always flag, driver value missing", ITEM_PALM_REJECT_ALWAYS, 1, 0},
        {"the motion rotation", ITEM_MOTION_ROTATION_ANGLE, 180, 90},
        {"the stored value, not the member's", 0x1000200, 77, 30},
        {"nothing stored: the default", 0x1000131, 64, 64},
        {"a conditional default", 0x1000241, 1, 1},
        {"the rotation angle has no setting here", ITEM_ROTATION_ANGLE, 0, 0},
        {"an item without a setting", 0x1000359, 0, 0},
        {"the X resolution has no setting", ITEM_X_DOTS_PER_INCH, 0, 0},
    };
    filter.SetAttributes(0x1000200, 5);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.user, filter.GetParameter(c.item, eCurrentState));
        EXPECT_EQ(c.driver, filter.GetParameter(c.item, eDefaultState));
        EXPECT_EQ(0u, filter.GetParameter(c.item, static_cast<_EDefaultState>(2)));
    }
    EXPECT_EQ(5u, Get(filter, 0x1000200));

    // The default follows the device's conditions.
    Probe& clickPad = MakeFilter(TouchPad(0x200, 0x100000));
    EXPECT_EQ(0x10004u, clickPad.GetParameter(0x1000241, eDefaultState));
}
