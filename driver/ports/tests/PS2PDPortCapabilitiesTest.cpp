// The PS/2 device port's capability, resolution, coordinate and mode queries, the mode byte, the
// device state on the wire as the emulated touchpad decodes it from its set-resolution commands,
// the quick mode bytes, the manufacturer-command ring, recalibration and the firmware commands.
#include "PS2PDPortFixture.h"

#include <algorithm>
#include <functional>

namespace
{
using Settings = std::vector<std::pair<uint8_t, uint8_t>>;

Bytes Q(uint8_t query) { return QueryBytes(query); }

class PS2PDPortStateTest : public PS2PDPortTest
{
protected:
    // The setting bytes the emulated device took, as (rate, byte).
    Settings DeviceSettings()
    {
        Settings settings;
        for (const Touchpad::SSampleRate& rate : m_Pad.SampleRates())
            if (rate.encodedArgument >= 0)
                settings.push_back({rate.rate, static_cast<uint8_t>(rate.encodedArgument)});
        return settings;
    }
    // A detected touchpad of the firmware given, in absolute mode with the defaults after detection.
    void DetectedTouchPad(uint32_t firmware = 0x08010000)
    {
        m_pDevice->m_eDeviceType = edtTouchPad;
        m_pDevice->m_ulFirmwareRevision = firmware;
        m_pDevice->SetDefaultTouchPadState(0);
        m_pDevice->m_ucModeBits46 = 2;
        m_pDevice->m_ulAbsoluteMode = 1;
        m_pDevice->SetPresent(1);
    }
};

TEST_F(PS2PDPortStateTest, CapabilitiesByTheirReplies)
{
    struct Case
    {
        const char* name;
        EDeviceType type;
        uint32_t firmware;
        uint32_t reply2;
        int rmiStartFailed;
        Bytes wire;
        uint32_t capabilities;
        uint32_t ext1;
        uint32_t ext4;
        int backdoor;
        uint32_t middleByte;
        uint32_t stickWord;
        uint32_t fingers;
    };
    const uint32_t ext1 = 0x4321A5;
    const uint32_t ext4 = 0x02C000;
    const Case cases[] = {
        {"touchpad before 4.0", edtTouchPad, 0x03090000, 0xF0AB25, 0, {}, 0, 0, 0, 0, 0, 0, 1},
        {"word not valid", edtTouchPad, 0x07000000, 0x7FFFFF, 0, Q(2), 0, 0, 0, 0, 0, 0, 1},
        {"plain word", edtTouchPad, 0x07000000, 0x8F0083, 0, Q(2), 0x8F83, 0, 0, 0, 0, 0, 1},
        {"all extended words", edtTouchPad, 0x07000000, 0xF0AB25, 0, Join({Q(2), Q(9), Q(12)}), 0xF025, ext1, ext4, 1,
         0, 0, 2},
        {"7.5 keeps the middle byte", edtTouchPad, 0x07050000, 0xF0AB25, 0, Join({Q(2), Q(9), Q(12)}), 0xF025, ext1,
         ext4, 1, 0xAB, 0, 2},
        {"companion did not start", edtTouchPad, 0x07000000, 0xC00000, 1, Join({Q(2), Q(9), Q(12)}), 0xC000, ext1,
         0x028000, 1, 0, 0, 1},
        {"extended word 1 only", edtTouchPad, 0x07000000, 0x900000, 0, Join({Q(2), Q(9)}), 0x9000, ext1, 0, 0, 0, 0, 1},
        {"the maker's stick of any firmware", edtNublet, 0x01000000, 0x912000, 0, Join({Q(2), Q(9)}), 0x9100, ext1, 0,
         0, 0, 0xA5, 1},
    };
    CTestPS2PDPort& port = MakePort();
    m_Pad.SetQueryReply(9, ext1);
    m_Pad.SetQueryReply(12, ext4);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_pDevice->ClearDeviceInfo(1);
        m_pDevice->m_eDeviceType = c.type;
        m_pDevice->m_ulFirmwareRevision = c.firmware;
        port.SetRMIStartFailed(c.rmiStartFailed);
        port.SetRMIBackdoor(1);
        port.SetLEDRegisters(0x02, 0x0114, 0x0117);
        m_Pad.SetQueryReply(2, c.reply2);
        m_Pad.ClearRecords();
        EXPECT_EQ(1, port.ReadCapabilities(m_pDevice));
        EXPECT_EQ(c.wire, m_Pad.Received());
        EXPECT_EQ(c.capabilities, m_pDevice->m_ulCapabilities);
        EXPECT_EQ(c.ext1, m_pDevice->m_ulExtCapabilities1);
        EXPECT_EQ(c.ext4, m_pDevice->m_ulExtCapabilities4);
        EXPECT_EQ(c.backdoor, port.GetRMIBackdoor());
        EXPECT_EQ(c.middleByte, m_pDevice->m_ulPortWords[kPortWordCapabilitiesMiddleByte]);
        EXPECT_EQ(c.stickWord, m_pDevice->m_ulPortWords[kPortWordStickCapabilities]);
        EXPECT_EQ(c.fingers, m_pDevice->m_ulFingerCount);
        // Every read forgets where the RMI LED was.
        EXPECT_EQ(ChwPS2PDPort::kLEDUnknownMask, port.GetLEDMask());
        EXPECT_EQ(ChwPS2PDPort::kLEDUnknownRegister, port.GetLEDRegister(0));
        EXPECT_EQ(ChwPS2PDPort::kLEDUnknownRegister, port.GetLEDRegister(1));
    }

    // A failed query fails the read: the first, or an extended one.
    m_pDevice->m_eDeviceType = edtTouchPad;
    m_pDevice->m_ulFirmwareRevision = 0x07000000;
    m_Pad.SetQueryReply(2, 0xF0AB25);
    // Query 12 is refused, and so is the request sent again without its query.
    m_Pad.SetCommandHandler(0xE9, false, [](const Touchpad::SCommand& command) {
        return command.encodedArgument == 12 || command.encodedArgument < 0 ? Bytes{0xFE}
                                                                            : Bytes{0xFA, 0xF0, 0xAB, 0x25};
    });
    EXPECT_EQ(0, port.ReadCapabilities(m_pDevice));
    m_Pad.SetCommandHandler(0xE9, false, nullptr);
    m_Pad.InjectReply(0xE9, {0xFE}, Touchpad::kAlways);
    EXPECT_EQ(0, port.ReadCapabilities(m_pDevice));
}

TEST_F(PS2PDPortStateTest, CapabilityParametersShapeTheWordAndItsQueries)
{
    SetParameter("", "CapabilitiesMask", 0x0FFF);
    CTestPS2PDPort& port = MakePort();
    m_pDevice->m_eDeviceType = edtTouchPad;
    m_pDevice->m_ulFirmwareRevision = 0x07000000;
    m_Pad.SetQueryReply(2, 0xF0AB25);
    m_Pad.ClearRecords();
    EXPECT_EQ(1, port.ReadCapabilities(m_pDevice));
    // The mask took bits 12-14: no extended query follows.
    EXPECT_EQ(0x0025u, m_pDevice->m_ulCapabilities);
    EXPECT_EQ(Q(2), m_Pad.Received());
}

TEST_F(PS2PDPortStateTest, ResolutionsOfTouchPadsAndRGBControlBars)
{
    struct Case
    {
        const char* name;
        EDeviceType type;
        uint32_t firmware;
        std::vector<uint32_t> replies;  // successive replies to query 8
        int queries;
        uint32_t x;
        uint32_t y;
        uint32_t controlBarByte;
    };
    const Case cases[] = {
        {"valid", edtTouchPad, 0x04000000, {0x3C8042}, 1, 60000, 66000, 0},
        {"valid after two invalid", edtTouchPad, 0x08000000, {0x3C0042, 0x008042, 0x3C8042}, 3, 60000, 66000, 0},
        {"three invalid keep what was there", edtTouchPad, 0x08000000, {0x3C0042, 0x008042, 0x3C8000}, 3, 7, 8, 0},
        {"before 4.0", edtTouchPad, 0x03090000, {0x3C8042}, 0, 7, 8, 0},
        {"RGB control bar", edtRGBControlBar, 0x01000000, {0x001100}, 1, 7, 8, 0x11},
        {"control bar", edtControlBar, 0x08000000, {0x3C8042}, 0, 7, 8, 0},
        {"the maker's stick", edtNublet, 0x08000000, {0x3C8042}, 0, 7, 8, 0},
    };
    CTestPS2PDPort& port = MakePort();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto replies = std::make_shared<std::vector<uint32_t>>(c.replies);
        auto asked = std::make_shared<size_t>(0);
        m_Pad.SetCommandHandler(0xE9, false, [replies, asked](const Touchpad::SCommand&) {
            const uint32_t reply = (*replies)[std::min(*asked, replies->size() - 1)];
            ++*asked;
            return Bytes{0xFA, static_cast<uint8_t>(reply >> 16), static_cast<uint8_t>(reply >> 8),
                         static_cast<uint8_t>(reply)};
        });
        m_pDevice->ClearDeviceInfo(1);
        m_pDevice->m_eDeviceType = c.type;
        m_pDevice->m_ulFirmwareRevision = c.firmware;
        m_pDevice->m_ulXResolution = 7;
        m_pDevice->m_ulYResolution = 8;
        EXPECT_EQ(1, port.ReadResolutions(m_pDevice));
        EXPECT_EQ(static_cast<size_t>(c.queries), *asked);
        EXPECT_EQ(c.x, m_pDevice->m_ulXResolution);
        EXPECT_EQ(c.y, m_pDevice->m_ulYResolution);
        EXPECT_EQ(c.controlBarByte, m_pDevice->m_ulPortWords[kPortWordControlBarCapabilities]);
    }
    m_Pad.SetCommandHandler(0xE9, false, nullptr);
    m_Pad.InjectReply(0xE9, {0xFE}, Touchpad::kAlways);
    m_pDevice->m_eDeviceType = edtTouchPad;
    EXPECT_EQ(0, port.ReadResolutions(m_pDevice));
}

TEST_F(PS2PDPortStateTest, CoordinateRangesAndTheirPortraitExchange)
{
    // A = 0x12 << 4 | 3 = 0x123, B = 0x45 << 4 | 0xA = 0x45A; low ends A = 0x010, B = 0x020.
    struct Case
    {
        const char* name;
        uint32_t ext4;
        uint32_t portrait;
        std::vector<uint32_t> range;  // low and high narrow, low and high wide
        Bytes wire;
    };
    const Case cases[] = {
        {"not reported", 0x000000, 0, {1, 2, 3, 4}, {}},
        {"high ends", 0x020000, 0, {1024, 0x8B4, 1024, 0x246}, Q(13)},
        {"high ends of a portrait sensor", 0x020000, 1, {1024, 0x246, 1024, 0x8B4}, Q(13)},
        {"both ends", 0x022000, 0, {0x40, 0x8B4, 0x20, 0x246}, Join({Q(13), Q(15)})},
        {"both ends of a portrait sensor", 0x022000, 1, {0x20, 0x246, 0x40, 0x8B4}, Join({Q(13), Q(15)})},
    };
    CTestPS2PDPort& port = MakePort();
    m_Pad.SetQueryReply(13, 0x12A345);
    m_Pad.SetQueryReply(15, 0x010002);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_pDevice->m_eDeviceType = edtTouchPad;
        m_pDevice->m_ulExtCapabilities4 = c.ext4;
        m_pDevice->m_ulPortrait = c.portrait;
        const uint32_t before[4] = {1, 2, 3, 4};
        std::copy(before, before + 4, m_pDevice->m_ulReportedRange);
        m_Pad.ClearRecords();
        EXPECT_EQ(1, port.ReadCoordinates(m_pDevice));
        EXPECT_EQ(c.range, std::vector<uint32_t>(m_pDevice->m_ulReportedRange, m_pDevice->m_ulReportedRange + 4));
        EXPECT_EQ(c.wire, m_Pad.Received());
    }
    m_Pad.InjectReply(0xE9, {0xFE}, Touchpad::kAlways);
    EXPECT_EQ(0, port.ReadCoordinates(m_pDevice));
}

TEST_F(PS2PDPortStateTest, ModeQueryAndBoardNumber)
{
    struct Case
    {
        const char* name;
        EDeviceType type;
        uint32_t firmware;
        bool asked;
        uint32_t board;
        uint32_t limit1;
        uint32_t limit2;
    };
    // Reply 0xB7C5xx: bits 18-23 = 0x2D, bits 8-15 = 0xC5 (bits 14-15 = 3, bits 8-13 = 5).
    const Case cases[] = {
        {"touchpad 8.0", edtTouchPad, 0x08000000, true, 0x2DC5, 0xFFFFFFFF, 0xFFFFFFFF},
        {"touchpad 7.9", edtTouchPad, 0x07090000, false, 0, 0xFFFFFFFF, 0xFFFFFFFF},
        {"RGB control bar", edtRGBControlBar, 0x01000000, true, 0, 3, 5},
        {"control bar", edtControlBar, 0x08000000, false, 0, 0xFFFFFFFF, 0xFFFFFFFF},
    };
    CTestPS2PDPort& port = MakePort();
    m_Pad.SetQueryReply(1, 0xB7C512);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_pDevice->ClearDeviceInfo(1);
        m_pDevice->m_eDeviceType = c.type;
        m_pDevice->m_ulFirmwareRevision = c.firmware;
        m_Pad.ClearRecords();
        EXPECT_EQ(1, port.ReadModeByte(m_pDevice));
        EXPECT_EQ(c.asked ? Q(1) : Bytes(), m_Pad.Received());
        EXPECT_EQ(c.board, m_pDevice->m_ulBoardNumber);
        EXPECT_EQ(c.limit1, m_pDevice->m_ulModeFields[1]);
        EXPECT_EQ(c.limit2, m_pDevice->m_ulModeFields[2]);
    }

    // The board number between the switches: only for touchpads from 8.0, back in the data state.
    m_pDevice->ClearDeviceInfo(1);
    m_pDevice->m_eDeviceType = edtTouchPad;
    m_pDevice->m_ulFirmwareRevision = 0x07090000;
    m_Pad.ClearRecords();
    EXPECT_EQ(0, port.ReadTouchPadBoardNumber(m_pDevice));
    EXPECT_TRUE(m_Pad.Received().empty());
    m_pDevice->m_ulFirmwareRevision = 0x08000000;
    EXPECT_EQ(1, port.ReadTouchPadBoardNumber(m_pDevice));
    EXPECT_EQ(std::vector<uint8_t>{1}, m_Pad.Queries());
    EXPECT_EQ(0x2DC5u, m_pDevice->m_ulBoardNumber);
    EXPECT_EQ(CPDPort::ePortStateData, port.PortState());
    const std::vector<std::string> events = PortEvents(PortLog());
    EXPECT_EQ("S166", events[events.size() - 2]);
    EXPECT_EQ("S154", events.back());
}

TEST_F(PS2PDPortStateTest, ModeByteFromTheDeviceStateAndInformation)
{
    struct Case
    {
        const char* name;
        std::function<void(CTestPointingDevice&)> set;
        uint8_t mode;
    };
    CTestPointingDevice* wheel = NewDevice();
    wheel->m_eDeviceType = edtWheelmouse;
    CTestPointingDevice* standard = NewDevice();
    standard->m_eDeviceType = edtStandard;
    const Case cases[] = {
        {"absolute", [](CTestPointingDevice&) {}, 0x80},
        {"report rate high", [](CTestPointingDevice& d) { d.m_ulReportRateHigh = 1; }, 0xC0},
        {"and extended W mode",
         [](CTestPointingDevice& d) { d.m_ulReportRateHigh = 1, d.m_ulExtCapabilities1 = 0x40000; }, 0xC4},
        {"pass-through rate", [](CTestPointingDevice& d) { d.m_ulF14 = 1; }, 0xC0},
        {"extended W mode needs absolute mode",
         [](CTestPointingDevice& d) { d.m_ulAbsoluteMode = 0, d.m_ulExtCapabilities1 = 0x40000; }, 0x00},
        {"bit 2 by its flag", [](CTestPointingDevice& d) { d.m_ulAbsoluteMode = 0, d.m_ulModeByteBit2 = 1; }, 0x04},
        {"sleep", [](CTestPointingDevice& d) { d.m_lSleep = 1; }, 0x88},
        {"bit 1 by its flag", [](CTestPointingDevice& d) { d.m_ulModeByteBit1 = 1; }, 0x82},
        {"a wheel-mouse guest", [wheel](CTestPointingDevice& d) { d.m_ulF13 = 1, d.SetGuest(wheel); }, 0x82},
        {"a guest without the pass-through flag", [wheel](CTestPointingDevice& d) { d.SetGuest(wheel); }, 0x80},
        {"a standard guest", [standard](CTestPointingDevice& d) { d.m_ulF13 = 1, d.SetGuest(standard); }, 0x80},
        {"W mode", [](CTestPointingDevice& d) { d.m_ulF9 = 1; }, 0x81},
        {"W in the position bits", [](CTestPointingDevice& d) { d.m_ulF8 = 1; }, 0x81},
        {"the maker's stick on its own", [](CTestPointingDevice& d) { d.m_eDeviceType = edtNublet; }, 0x81},
        {"the maker's stick behind a host",
         [this](CTestPointingDevice& d) { d.m_eDeviceType = edtNublet, d.SetHost(NewDevice()); }, 0x80},
        {"W-mode flags of a stick",
         [this](CTestPointingDevice& d) { d.m_eDeviceType = edtNublet, d.m_ulF9 = 1, d.SetHost(NewDevice()); }, 0x80},
    };
    CTestPS2PDPort& port = MakePort();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTestPointingDevice* device = NewDevice();
        device->m_eDeviceType = edtTouchPad;
        device->m_ulAbsoluteMode = 1;
        c.set(*device);
        EXPECT_EQ(c.mode, port.CalculateModeByte2(device));
        device->SetHost(nullptr);
    }
}

TEST_F(PS2PDPortStateTest, DeviceStateOnTheWire)
{
    struct Case
    {
        const char* name;
        std::function<void(CTestPointingDevice&)> set;
        Settings settings;
        int dribble;
    };
    const Case cases[] = {
        {"after detection", [](CTestPointingDevice&) {}, {{0x0A, 0x2B}, {0x14, 0x80}}, 0},
        {"defaults", [](CTestPointingDevice& d) { d.m_ucModeBits46 = 3; }, {{0x0A, 0x3B}, {0x14, 0x80}}, 0},
        {"first byte packed",
         [](CTestPointingDevice& d) {
             d.m_ucModeBits01 = 1, d.m_ucModeBits23 = 3, d.m_ucModeBits46 = 5, d.m_ulModeBit7 = 1;
         },
         {{0x0A, 0xDD}, {0x14, 0x80}},
         0},
        {"model flag bit 5", [](CTestPointingDevice& d) { d.m_ulModelFlagBit5 = 1; }, {{0x14, 0x80}}, 0},
        {"second and third bytes",
         [](CTestPointingDevice& d) {
             d.m_ulF2 = 1;
             d.m_ucSensitivity[0] = 1, d.m_ucSensitivity[1] = 2, d.m_ucSensitivity[2] = 3, d.m_ucSensitivity[3] = 4;
         },
         {{0x0A, 0x2B}, {0x14, 0x80}, {0x28, 0x21}, {0x3C, 0x43}},
         0},
        {"button sensitivity",
         [](CTestPointingDevice& d) { d.m_ulExtCapabilities4 = 0x10000, d.m_ucButtonSensitivity = 2; },
         {{0x0A, 0x2B}, {0x14, 0x80}, {0xC8, 0x50}},
         0},
        {"button sensitivity above the device's 0 to 7",
         [](CTestPointingDevice& d) { d.m_ulExtCapabilities4 = 0x10000, d.m_ucButtonSensitivity = 200; },
         {{0x0A, 0x2B}, {0x14, 0x80}, {0xC8, 0x00}},
         0},
        {"button byte of extended word 1",
         [](CTestPointingDevice& d) { d.m_ulExtCapabilities1 = 0x800000; },
         {{0x0A, 0x2B}, {0x14, 0x80}, {0xC8, 0x01}},
         0},
        {"multi-finger touchpad",
         [](CTestPointingDevice& d) { d.m_ulCapabilities = 0x20; },
         {{0x0A, 0x2B}, {0x14, 0x80}, {0xC8, 0x03}},
         0},
        {"LED from the illumination state",
         [](CTestPointingDevice& d) {
             d.m_ulExtCapabilities1 = 0x400000, d.m_ulIlluminationState = 0x2D, d.m_ucIlluminationTimeOnTouch = 0x0E;
         },
         {{0x0A, 0x2E}, {0x14, 0x80}},
         1},
        {"LED of a disabled device",
         [](CTestPointingDevice& d) {
             d.m_ulExtCapabilities1 = 0x400000, d.m_ulIlluminationState = 0x20, d.m_ucIlluminationTimeOnTouch = 2;
             d.DisableDevice(eDisabledBySetting, 1, 0, 0);
         },
         {{0x0A, 0x32}, {0x14, 0x80}},
         1},
        {"only the mode byte",
         [](CTestPointingDevice& d) { d.m_ulF4 = 1, d.m_ulReportRateHigh = 1; },
         {{0x14, 0x80}},
         0},
        {"only the relative mode byte",
         [](CTestPointingDevice& d) { d.m_ulF4 = 1, d.m_ulAbsoluteMode = 0; },
         {{0x14, 0x00}},
         0},
        {"control bar",
         [](CTestPointingDevice& d) { d.m_eDeviceType = edtControlBar, d.m_ulF2 = 1; },
         {{0x14, 0x80}},
         0},
        {"the maker's stick",
         [](CTestPointingDevice& d) { d.m_eDeviceType = edtNublet; },
         {{0x0A, 0x2B}, {0x14, 0x81}},
         0},
        {"wheel mouse", [](CTestPointingDevice& d) { d.m_eDeviceType = edtWheelmouse; }, {}, 0},
        {"OEM stick",
         [this](CTestPointingDevice& d) {
             d.m_eDeviceType = edtOrvaneStick;
             m_Pad.SetStickIdentity(0x01, 0x00);
         },
         {},
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTestPS2PDPort& port = MakePort();
        DetectedTouchPad();
        c.set(*m_pDevice);
        m_Pad.ClearRecords();
        EXPECT_EQ(1, port.OnSendDeviceState(m_pDevice));
        EXPECT_EQ(c.settings, DeviceSettings());
        EXPECT_EQ(c.settings, DecodeSettings(m_Pad.Received()));
        EXPECT_EQ(c.dribble, port.GetDribblePending());
        m_Pad.ClearStickIdentity();
    }
    // The button byte of extended word 1 also marks the capability word.
    CTestPS2PDPort& port = MakePort();
    DetectedTouchPad();
    m_pDevice->m_ulExtCapabilities1 = 0x800000;
    EXPECT_EQ(0u, m_pDevice->m_ulCapabilities & 0x02);
    EXPECT_EQ(1, port.OnSendDeviceState(m_pDevice));
    EXPECT_EQ(0x02u, m_pDevice->m_ulCapabilities & 0x02);
}

TEST_F(PS2PDPortStateTest, TouchZoneLEDPowers)
{
    struct Case
    {
        const char* name;
        bool disabled;
        int backdoor;
        Settings settings;
    };
    const Case cases[] = {
        {"enabled", false, 0, {{0x0A, 0x88}, {0x14, 0x80}}},
        {"disabled", true, 0, {{0x0A, 0x48}, {0x14, 0x80}}},
        // The back door's mode byte opens the way to the LED's registers; no LED byte goes out.
        {"through the back door", false, 1, {{0x14, 0x7F}, {0x14, 0x80}}},
    };
    SetParameter("", "TouchZoneEnableDisableLED", 1);
    CTestPS2PDPort& port = MakePort();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_pDevice->DisableDevice(eDisableStatesMask, 0, 0, 0);
        DetectedTouchPad();
        m_pDevice->m_ulExtCapabilities1 = 0x400000;
        if (c.disabled)
            m_pDevice->DisableDevice(eDisabledByHotkey, 1, 0, 0);
        port.SetRMIBackdoor(c.backdoor);
        m_Pad.ClearRecords();
        EXPECT_EQ(1, port.OnSendDeviceState(m_pDevice));
        EXPECT_EQ(c.settings, DeviceSettings());
        EXPECT_EQ(1, port.GetDribblePending());
    }
}

TEST_F(PS2PDPortStateTest, DeviceStateStopsAtItsFirstFailedByte)
{
    CTestPS2PDPort& port = MakePort();
    DetectedTouchPad();
    m_pDevice->m_ulF2 = 1;
    // The mode byte's rate is refused on every try: the first setting byte went, the mode byte was
    // tried three times, and nothing follows.
    m_Pad.InjectReply(0x14, {0xFC}, Touchpad::kAlways);
    m_Pad.ClearRecords();
    EXPECT_EQ(0, port.OnSendDeviceState(m_pDevice));
    EXPECT_EQ((std::pair<uint8_t, uint8_t>(0x0A, 0x2B)), DeviceSettings().front());
    EXPECT_EQ(4, CountBytes(0xF3));
    EXPECT_EQ(0, CountBytes(0x28));
    EXPECT_EQ(0, CountBytes(0x3C));

    // While RMI is active nothing goes out at all.
    auto blocked = NewRecordingPS2Port();
    blocked->m_bWriteDisabled = 1;
    CTestPS2PDPort& rmi = MakePort(nullptr, blocked);
    DetectedTouchPad();
    m_Pad.ClearRecords();
    EXPECT_EQ(1, rmi.OnSendDeviceState(m_pDevice));
    EXPECT_EQ(1, rmi.OnResetDevice(m_pDevice));
    EXPECT_TRUE(m_Pad.Received().empty());
}

TEST_F(PS2PDPortStateTest, GuestStateThroughTheTunnelThenTheHosts)
{
    CTestPointingDevice* host = NewDevice();
    CTestPointingDevice* guest = NewDevice();
    guest->SetHost(host);
    m_Pad.AttachGuest();
    CTestPS2PDPort& port = MakePort(host);
    host->m_eDeviceType = edtTouchPad;
    host->SetDefaultTouchPadState(0);
    host->m_ulAbsoluteMode = 1;
    host->m_ulF13 = 1;
    host->SetGuest(guest);
    guest->m_eDeviceType = edtNublet;
    guest->SetDefaultNubletState(0);
    guest->m_ulAbsoluteMode = 1;
    m_Pad.ClearRecords();
    EXPECT_EQ(1, port.OnSendDeviceState(guest));
    // The stick's bytes went to the guest, the touchpad's own (with its guest bit) to the touchpad.
    EXPECT_EQ((Settings{{0x0A, 0x3B}, {0x14, 0x80}}), DecodeSettings(m_Pad.GuestReceived()));
    Settings own;
    for (const auto& setting : DeviceSettings())
        if (setting.first != PS2_PASS_THROUGH_RATE)
            own.push_back(setting);
    EXPECT_EQ((Settings{{0x0A, 0x3B}, {0x14, 0x82}}), own);
    // The touchpad, which has no host, asks the controller first.
    EXPECT_EQ((std::vector<std::string>{"S36", "S36", "S151"}), PortEvents(PortLog()));
}

TEST_F(PS2PDPortStateTest, QuickModeBytes)
{
    struct Case
    {
        const char* name;
        uint32_t word;
        Bytes between;  // what goes between Disable and Enable
    };
    const Case cases[] = {
        {"mode byte only", 0x80000000, SettingBytes(0x80, 0x14, false)},
        {"mode byte with bit 5", 0xC0000000, SettingBytes(0xA0, 0x14, false)},
        {"low byte at rate 60", 0x02000011, SettingBytes(0x11, 0x3C)},
        {"three bytes by their selectors", 0x39332211,
         Join({SettingBytes(0x11, 0x0A), SettingBytes(0x22, 0x3C), SettingBytes(0x33, 0xC8)})},
        {"nothing selected", 0x00FFFFFF, {}},
    };
    CTestPS2PDPort& port = MakePort();
    DetectedTouchPad();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        port.GetPS2Port()->SetPS2PortState(CPS2Port::ePS2PortIdle);
        m_Pad.ClearRecords();
        EXPECT_EQ(1, port.QuickSendDeluxeModeBytes(m_pDevice, c.word));
        EXPECT_EQ(Join({{0xF5}, c.between, {0xF4}}), m_Pad.Received());
        EXPECT_EQ(CPS2Port::ePS2PortData, port.GetPS2Port()->GetPS2PortState());
        EXPECT_TRUE(m_Pad.IsEnabled());
    }
    EXPECT_EQ("S137", PortEvents(PortLog()).front());

    // A refused byte stops the rest; the run still ends with Enable.
    m_Pad.InjectReply(0x3C, {0xFC}, Touchpad::kAlways);
    m_Pad.ClearRecords();
    EXPECT_EQ(0, port.QuickSendDeluxeModeBytes(m_pDevice, 0x39332211));
    EXPECT_EQ(0, CountBytes(0xC8));
    EXPECT_EQ(0xF4, m_Pad.Received().back());
    m_Pad.ClearFaults();

    // A refused Disable sends nothing more, and the port is back in the data state.
    m_Pad.InjectReply(0xF5, {0xFC});
    m_Pad.ClearRecords();
    port.GetPS2Port()->SetPS2PortState(CPS2Port::ePS2PortIdle);
    EXPECT_EQ(0, port.QuickSendDeluxeModeBytes(m_pDevice, 0x80000000));
    EXPECT_EQ(Bytes({0xF5}), m_Pad.Received());
    EXPECT_EQ(CPS2Port::ePS2PortData, port.GetPS2Port()->GetPS2PortState());
}

TEST_F(PS2PDPortStateTest, ManufacturerCommandsOldestFirstWithinTheirLimits)
{
    auto commands = NewRecordingPS2Port();
    CTestPS2PDPort& port = MakePort(nullptr, commands);
    DetectedTouchPad();
    // Nothing cached: a commit succeeds without a word to the device.
    m_Pad.ClearRecords();
    EXPECT_EQ(1, port.CommitManufacturerCommands(m_pDevice));
    EXPECT_TRUE(m_Pad.Received().empty());

    m_pDevice->m_ulModeFields[1] = 1;
    m_pDevice->m_ulModeFields[2] = 0x10;
    for (uint32_t word : {0x00000005u, 0x0A000007u, 0x0B000050u})
        EXPECT_EQ(1, port.CacheManufacturerCommand(m_pDevice, word));
    EXPECT_EQ(3u, port.GetPendingManufacturerCommands());
    EXPECT_EQ(1, port.CommitManufacturerCommands(m_pDevice));
    EXPECT_EQ((std::vector<std::string>{"manufacturer D1 5", "manufacturer DB 7", "manufacturer DC 50"}),
              commands->m_Calls);
    EXPECT_EQ(Bytes({0xF5, 0xF4}), m_Pad.Received());
    EXPECT_EQ(0u, port.GetPendingManufacturerCommands());
    EXPECT_EQ(CPS2Port::ePS2PortData, port.GetPS2Port()->GetPS2PortState());

    // Beyond the limits, or an opcode above 11, an entry fails; the next goes unsent and the rest
    // waits for the next commit.
    struct Case
    {
        const char* name;
        uint32_t failing;
    };
    const Case cases[] = {
        {"first limit", 0x0B0000D0},
        {"second limit", 0x0B000051},
        {"opcode 12", 0x0C000001},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        commands->m_Calls.clear();
        for (uint32_t word : {0x01000001u, c.failing, 0x02000002u, 0x03000003u})
            port.CacheManufacturerCommand(m_pDevice, word);
        EXPECT_EQ(0, port.CommitManufacturerCommands(m_pDevice));
        EXPECT_EQ(std::vector<std::string>{"manufacturer D2 1"}, commands->m_Calls);
        EXPECT_EQ(1u, port.GetPendingManufacturerCommands());
        EXPECT_EQ(1, port.CommitManufacturerCommands(m_pDevice));
        EXPECT_EQ((std::vector<std::string>{"manufacturer D2 1", "manufacturer D4 3"}), commands->m_Calls);
    }
    EXPECT_EQ("S146", PortEvents(PortLog()).front());
}

TEST_F(PS2PDPortStateTest, ManufacturerRingKeepsSixteenAndDropsForAnAbsentDevice)
{
    auto commands = NewRecordingPS2Port();
    CTestPS2PDPort& port = MakePort(nullptr, commands);
    DetectedTouchPad();
    // A full ring commits before it takes the seventeenth.
    for (uint32_t i = 1; i <= 17; ++i)
        port.CacheManufacturerCommand(m_pDevice, i);
    EXPECT_EQ(16u, commands->m_Calls.size());
    EXPECT_EQ("manufacturer D1 10", commands->m_Calls.back());
    EXPECT_EQ(1u, port.GetPendingManufacturerCommands());

    // Not detected: a full ring empties without a word sent and keeps only the new command.
    struct Case
    {
        const char* name;
        int present;
        int detecting;
    };
    const Case cases[] = {{"not detected", 0, 0}, {"being detected", 1, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_pDevice->SetPresent(c.present);
        m_pDevice->SetDetecting(c.detecting);
        commands->m_Calls.clear();
        m_Pad.ClearRecords();
        // A commit drops what waits.
        EXPECT_EQ(0, port.CommitManufacturerCommands(m_pDevice));
        EXPECT_EQ(0u, port.GetPendingManufacturerCommands());
        for (uint32_t i = 1; i <= 17; ++i)
            EXPECT_EQ(1, port.CacheManufacturerCommand(m_pDevice, 0x05000000 | i));
        EXPECT_EQ(1u, port.GetPendingManufacturerCommands());
        EXPECT_TRUE(commands->m_Calls.empty());
        EXPECT_TRUE(m_Pad.Received().empty());
        EXPECT_EQ(0, port.CommitManufacturerCommands(m_pDevice));
        EXPECT_EQ(0u, port.GetPendingManufacturerCommands());
    }
}

TEST_F(PS2PDPortStateTest, RecalibrationByMethod)
{
    const Bytes testCommand = {0xE6, 0xE8, 0x00, 0xE8, 0x00, 0xE8, 0x00, 0xE8, 0x00, 0xE8,
                               0x00, 0xE8, 0x00, 0xE8, 0x02, 0xE8, 0x00, 0xF3, 0x0B, 0x5B};
    struct Case
    {
        uint32_t method;
        int result;
        Bytes wire;
    };
    const Bytes state = Join({SettingBytes(0x2B, 0x0A), SettingBytes(0x80, 0x14)});
    const Case cases[] = {
        {0, 0, {}},
        {1, 1, Join({{0xFF}, state})},
        {2, 1, Join({SettingBytes(0x2B, 0x0A), SettingBytes(0xC0, 0x14), state})},
        {3, 1, {0x80}},
        {4, 1, testCommand},
        {5, 1, SettingBytes(0x00, 0x50)},
        {7, 1, {}},
    };
    CTestPS2PDPort& port = MakePort();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method);
        DetectedTouchPad();
        m_pDevice->m_ulRecalibrationMethod = c.method;
        m_Pad.ClearRecords();
        EXPECT_EQ(c.result, port.OnRecalibrateDevice(m_pDevice));
        EXPECT_EQ(c.wire, m_Pad.Received());
        EXPECT_EQ(0u, m_pDevice->m_ulReportRateHigh);
    }
    // The test command stops at its first refused byte.
    m_Pad.InjectReply(0xE6, {0xFC});
    m_Pad.ClearRecords();
    EXPECT_EQ(0, port.RecalibrateUsingTestCommand());
    EXPECT_EQ(Bytes({0xE6}), m_Pad.Received());
}

TEST_F(PS2PDPortStateTest, FirmwareLEDAndOEMCommands)
{
    CTestPS2PDPort& port = MakePort();
    DetectedTouchPad();
    m_Pad.ClearRecords();
    EXPECT_EQ(1, port.EnableFWLEDControl(1));
    EXPECT_EQ(1, port.EnableFWLEDControl(0));
    EXPECT_EQ(1, port.SendOEMCommand(0xE2));
    // Each between the Disable of the switch to commands and the Enable of the switch to data.
    EXPECT_EQ(Bytes({0xF5, 0xE4, 0xF4, 0xF5, 0xE5, 0xF4, 0xF5, 0xE2, 0xF4}), m_Pad.Received());
    EXPECT_EQ(CPDPort::ePortStateData, port.PortState());
    EXPECT_EQ((std::vector<std::string>{"S162", "S162", "S163"}), PortEvents(PortLog()));
    m_Pad.InjectReply(0xE1, {0xFC});
    EXPECT_EQ(0, port.SendOEMCommand(0xE1));
    EXPECT_EQ(CPDPort::ePortStateData, port.PortState());
}

TEST_F(PS2PDPortStateTest, DetectionReadsCapabilitiesAndSetsTheTwentyMillisecondFlag)
{
    TouchPad(8, 1);
    // Capabilities 0xA080: bit 7 (the pause) and bit 13 (extended word 1).
    m_Pad.SetQueryReply(2, 0xA00080);
    m_Pad.SetQueryReply(9, 0x000000);
    CTestPS2PDPort& port = MakePort();
    m_Pad.ClearRecords();
    EXPECT_EQ(1, port.OnDetectDevice(m_pDevice, 0, 0));
    EXPECT_EQ(edtTouchPad, m_pDevice->m_eDeviceType);
    EXPECT_EQ(0xA080u, m_pDevice->m_ulCapabilities);
    EXPECT_EQ(1, port.Get20msFlag());
    EXPECT_EQ((std::vector<uint8_t>{0, 3, 4, 2, 9, 8, 6, 10}), m_Pad.Queries());
}
}  // namespace
