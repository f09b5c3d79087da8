// The PS/2 device port's construction, detection and identification against the emulated
// touchpad: the parameters, the byte port it picks and shares, the detection pass on the wire, the
// reset and its windows, the identification queries, the reply cache in the hive, the chip-family
// probe, the gear-shift registers and the stick and wheel-mouse probes.
#include "PS2PDPortFixture.h"

#include <functional>

namespace
{
Bytes Q(uint8_t query) { return QueryBytes(query); }

TEST_F(PS2PDPortTest, ConstructionReadsTheParametersOnce)
{
    struct Parameter
    {
        const char* name;
        uint32_t defaultValue;
        uint32_t setValue;
        std::function<uint32_t(CTestPS2PDPort&)> read;
    };
    const Parameter parameters[] = {
        {"ForceThreeButtonOnError", 0, 1, [](CTestPS2PDPort& p) { return p.GetForceThreeButtonOnError(); }},
        {"PollForDeviceRemoval", 1, 0, [](CTestPS2PDPort& p) { return p.GetPollForDeviceRemoval(); }},
        {"RedetectPassThruOnResume", 1, 0,
         [](CTestPS2PDPort& p) { return static_cast<uint32_t>(p.GetRedetectPassThru()); }},
        {"RMIRevertToPS2WhenIdleDevice", 1, 2, [](CTestPS2PDPort& p) { return p.GetRMIRevertToPS2WhenIdleDevice(); }},
        {"RetryCountForDeviceRedetection", 0, 3, [](CTestPS2PDPort& p) { return p.GetDetectionRetries(); }},
        {"DoRedetectForBogusData", 0, 1,
         [](CTestPS2PDPort& p) { return static_cast<uint32_t>(p.GetDoRedetectForBogusData()); }},
        {"RetryTimeoutsDuringDetection", 1, 0, [](CTestPS2PDPort& p) { return p.GetRetryTimeoutsDuringDetection(); }},
        {"RetryTimeoutsDuringReset", 0, 1, [](CTestPS2PDPort& p) { return p.GetRetryTimeoutsDuringReset(); }},
        {"IgnoreParity", 1, 0, [](CTestPS2PDPort& p) { return static_cast<uint32_t>(p.GetIgnoreParity()); }},
        {"IgnoreTimeout", 1, 0, [](CTestPS2PDPort& p) { return static_cast<uint32_t>(p.GetIgnoreTimeout()); }},
        {"SendAuxResetWrapMode", 0, 1, [](CTestPS2PDPort& p) { return p.GetSendAuxResetWrapMode(); }},
        {"ResyncPacketOnStaleDataMs", 0, 50, [](CTestPS2PDPort& p) { return p.GetResyncInterval(); }},
        {"ForceGearShift", 4, 6, [](CTestPS2PDPort& p) { return p.GetForceGearShift(); }},
        {"KBCNotifyConfig", 0, 0x21, [](CTestPS2PDPort& p) { return p.GetKBCNotifyConfig(); }},
        {"SendDribblePacketsEnable", 0, 1, [](CTestPS2PDPort& p) { return p.GetSendDribblePacketsEnable(); }},
        {"SendModeBytesWithGlassPass", 0, 1, [](CTestPS2PDPort& p) { return p.GetSendModeBytesWithGlassPass(); }},
        {"KBCNotificationCommand", 0x97, 0x99, [](CTestPS2PDPort& p) { return p.GetKBCNotificationCommand(); }},
    };

    CTestPS2PDPort& defaults = MakePort();
    for (const Parameter& parameter : parameters)
        EXPECT_EQ(parameter.defaultValue, parameter.read(defaults)) << parameter.name;

    ResetParameters();
    for (const Parameter& parameter : parameters)
        SetParameter("", parameter.name, parameter.setValue);
    CTestPS2PDPort& set = MakePort();
    // Later changes reach the port only when it is made anew.
    ResetParameters();
    EXPECT_EQ(API_SUCCESS, m_pDriver->APILoadState(eCurrentState));
    for (const Parameter& parameter : parameters)
        EXPECT_EQ(parameter.setValue, parameter.read(set)) << parameter.name;
}

TEST_F(PS2PDPortTest, ByteObjectIsSharedWithACompanionAndDestroyedAfterItsLastUser)
{
    LoadParameters();
    CTestPointingDevice* touchpad = NewDevice();
    std::unique_ptr<ChwPS2PDPort> own(new ChwPS2PDPort(m_pDriver.get(), touchpad));
    touchpad->SetPort(own.get());
    ASSERT_NE(nullptr, own->GetPS2Port());
    EXPECT_EQ(1, own->IsValid());
    EXPECT_EQ(own.get(), own->GetPS2Port()->GetConnectedPDPort());
    EXPECT_EQ(own->GetPS2Port(), touchpad->GetPS2Port());

    // A guest behind a host that is no RMI device has a byte port of its own; behind an RMI host it
    // has none and its port is not valid.
    CTestPointingDevice* guest = NewDevice();
    guest->SetHost(touchpad);
    std::unique_ptr<ChwPS2PDPort> guestPort(new ChwPS2PDPort(m_pDriver.get(), guest));
    EXPECT_NE(nullptr, guestPort->GetPS2Port());
    EXPECT_NE(own->GetPS2Port(), guestPort->GetPS2Port());
    touchpad->SetRMI(1);
    std::unique_ptr<ChwPS2PDPort> rmiGuestPort(new ChwPS2PDPort(m_pDriver.get(), guest));
    EXPECT_EQ(nullptr, rmiGuestPort->GetPS2Port());
    EXPECT_EQ(0, rmiGuestPort->IsValid());
    EXPECT_EQ(nullptr, rmiGuestPort->GetControlLogger());
    touchpad->SetRMI(0);

    // A device made by the touchpad talks over the touchpad's byte port.
    CTestPointingDevice* companion = NewDevice();
    companion->SetCreator(touchpad);
    std::unique_ptr<ChwPS2PDPort> companionPort(new ChwPS2PDPort(m_pDriver.get(), companion));
    EXPECT_EQ(own->GetPS2Port(), companionPort->GetPS2Port());
    std::weak_ptr<CosPS2Port> shared = own->GetSharedPS2Port();

    // Whichever goes first, the byte port lives on for the other and names no dead port.
    own.reset();
    touchpad->SetPort(nullptr);
    ASSERT_FALSE(shared.expired());
    EXPECT_EQ(companionPort.get(), shared.lock()->GetConnectedPDPort());
    CosHardwareInfo info{};
    info.Fd = m_iFd;
    EXPECT_EQ(1, companionPort->StartDevice(&info));
    // A port made by another device starts without taking the device file.
    EXPECT_EQ(-1, companionPort->GetPS2Port()->GetFd());
    companionPort.reset();
    EXPECT_TRUE(shared.expired());

    // Made in the other order, the companion goes first.
    std::unique_ptr<ChwPS2PDPort> second(new ChwPS2PDPort(m_pDriver.get(), touchpad));
    touchpad->SetPort(second.get());
    std::unique_ptr<ChwPS2PDPort> secondCompanion(new ChwPS2PDPort(m_pDriver.get(), companion));
    shared = second->GetSharedPS2Port();
    secondCompanion.reset();
    ASSERT_FALSE(shared.expired());
    EXPECT_EQ(nullptr, shared.lock()->GetConnectedPDPort());
    touchpad->SetPort(nullptr);
    second.reset();
    EXPECT_TRUE(shared.expired());
}

TEST_F(PS2PDPortTest, TouchPadDetectionRunsItsStepsInOrder)
{
    TouchPad(7, 2, 0x81B0E3, 1);  // portrait, sensor 1, bit 8 clear
    m_Pad.SetQueryReply(ePS2QuerySerialPrefix, 0x5BA000);
    m_Pad.SetQueryReply(ePS2QuerySerialSuffix, 0x654321);
    CTestPS2PDPort& port = MakePort();
    m_Pad.ClearRecords();
    PortLog();

    EXPECT_EQ(1, port.OnDetectDevice(m_pDevice, 0, 0));
    EXPECT_EQ(edtTouchPad, m_pDevice->m_eDeviceType);
    EXPECT_EQ(Join({{0xFF}, Q(0), Q(3), Q(4), Q(2), Q(8), Q(6), Q(7), Q(10), {0xE8, 0x03}}), m_Pad.Received());
    EXPECT_EQ(0xA5Bu, m_pDevice->m_ulSerialNumberPrefix);
    EXPECT_EQ(0x654321u, m_pDevice->m_ulSerialNumber);
    EXPECT_EQ(1, m_Pad.GetResetCount());
    EXPECT_EQ(85000u, m_pDevice->m_ulXResolution);
    EXPECT_EQ(94000u, m_pDevice->m_ulYResolution);
    // Identify: 7.2 and the model code; the model identifier and the compilation date.
    EXPECT_EQ(0x07027800u, m_pDevice->m_ulFirmwareRevision);
    EXPECT_EQ(1, m_pDevice->m_ucModelCode);
    EXPECT_EQ(1u, m_pDevice->m_ulSensorType);
    EXPECT_EQ(1u, m_pDevice->m_ulRotated);
    EXPECT_EQ(0u, m_pDevice->m_ulPortrait);
    EXPECT_EQ(1u, m_pDevice->m_ulNewAbsoluteFormat);
    EXPECT_EQ(1u, m_pDevice->m_ulModelFlagBit5);
    EXPECT_EQ(0u, m_pDevice->m_ulModelFlagBit4);
    EXPECT_EQ(1u, m_pDevice->m_ulPenFlag);
    EXPECT_EQ(3, m_pDevice->m_ucGeometryCode);
    EXPECT_EQ(5, m_pDevice->m_ucASICCode);
    EXPECT_EQ(0x123456, m_pDevice->m_lConfigKeyNumber);
    EXPECT_EQ(1, port.GetEnableAfterConfigure());

    const std::vector<std::string> events = {"S81", "S160", "S2",  "S76", "S127", "S128", "S129", "S49",
                                             "S50", "S51",  "S53", "S141", "S52", "S160", "S54"};
    EXPECT_EQ(events, PortEvents(PortLog()));
}

TEST_F(PS2PDPortTest, DetectionByKindOnItsOwnAndBehindAHost)
{
    struct Case
    {
        const char* name;
        uint8_t kind;
        bool behindHost;
        int result;
        EDeviceType type;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"the maker's stick",
         0x46,
         false,
         1,
         edtNublet,
         {"S81", "S160", "S2", "S76", "S127", "S128", "S130", "S49", "S50", "S51", "S54"}},
        {"control bar",
         0x44,
         false,
         1,
         edtControlBar,
         {"S81", "S160", "S2", "S76", "S127", "S128", "S131", "S49", "S51", "S53", "S154", "S54"}},
        {"the maker's stick behind a touchpad",
         0x46,
         true,
         1,
         edtNublet,
         {"S117", "S160", "S2", "S76", "S127", "S128", "S130", "S49", "S50", "S51", "S54"}},
        {"a touchpad behind a touchpad", 0x47, true, 0, edtNone, {"S117", "S160", "S2", "S76", "S127", "S128", "S54"}},
        {"a control bar behind a touchpad",
         0x43,
         true,
         0,
         edtNone,
         {"S117", "S160", "S2", "S76", "S127", "S128", "S54"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTestPointingDevice* device = NewDevice();
        m_Pad.AttachGuest(c.behindHost);
        if (c.behindHost)
        {
            device->SetHost(NewDevice());
            m_Pad.SetGuestQueryReply(0, Touchpad::IdentifyReply(c.kind, 8, 1));
            m_Pad.SetGuestQueryReply(3, 0x010000);
        }
        else
        {
            m_Pad.SetQueryReply(0, Touchpad::IdentifyReply(c.kind, 8, 1));
            m_Pad.SetQueryReply(3, 0x010000);
        }
        CTestPS2PDPort& port = MakePort(device);
        m_Pad.ClearRecords();
        PortLog();
        EXPECT_EQ(c.result, port.OnDetectDevice(device, 0, 0));
        EXPECT_EQ(c.type, device->m_eDeviceType);
        EXPECT_EQ(c.events, PortEvents(PortLog()));
        if (c.behindHost)
        {
            // Everything went to the guest: the touchpad itself saw only the rates that carry it.
            const Bytes guest = m_Pad.GuestReceived();
            ASSERT_FALSE(guest.empty());
            EXPECT_EQ(0xFF, guest[0]);
            EXPECT_EQ(0, CountBytes(0xFF));
        }
    }
}

TEST_F(PS2PDPortTest, IdentifyNamesTheMakersKinds)
{
    struct Case
    {
        const char* name;
        Bytes answer;  // to the status request, empty for the emulated reply
        uint8_t middle;
        EDeviceType type;
        uint32_t firmware;
        uint8_t modelCode;
    };
    const Case cases[] = {
        {"touchpad", {}, 0x47, edtTouchPad, 0x08010000, 0xA},
        {"the maker's stick", {}, 0x46, edtNublet, 0x08010000, 0xA},
        {"control bar", {}, 0x44, edtControlBar, 0x08010000, 0},
        {"RGB control bar", {}, 0x43, edtRGBControlBar, 0x08010000, 0},
        {"another kind", {}, 0x45, edtUnknown, 0x0BAD0000, 0},
        {"no answer", {0xFE}, 0x47, edtUnknown, 0x0BAD0000, 0},
    };
    CTestPS2PDPort& port = MakePort();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Pad.ClearFaults();
        m_Pad.SetQueryReply(0, Touchpad::IdentifyReply(c.middle, 8, 1, 0xA));
        if (!c.answer.empty())
            m_Pad.InjectReply(0xE9, c.answer, Touchpad::kAlways);
        m_pDevice->m_ulFirmwareRevision = 0x0BAD0000;
        m_pDevice->m_ucModelCode = 0;
        EXPECT_EQ(c.type, port.OnDetectDeviceQelvaro(m_pDevice));
        EXPECT_EQ(c.type, m_pDevice->m_eDeviceType);
        EXPECT_EQ(c.firmware, m_pDevice->m_ulFirmwareRevision);
        EXPECT_EQ(c.modelCode, m_pDevice->m_ucModelCode);
    }

    // While an external mouse holds the channel nothing is asked.
    m_Pad.ClearFaults();
    m_Pad.ClearRecords();
    m_pDevice->m_eDeviceType = edtTouchPad;
    port.SetPortStatus(ChwPS2PDPort::ePortStatusMousePresent);
    EXPECT_EQ(edtUnknown, port.OnDetectDeviceQelvaro(m_pDevice));
    EXPECT_EQ(edtTouchPad, m_pDevice->m_eDeviceType);
    EXPECT_TRUE(m_Pad.Received().empty());
    // The detection with the status flag clears that status first, without a new detection.
    EXPECT_EQ(1, port.OnDetectDevice(m_pDevice, 0, 1));
    EXPECT_EQ(0u, port.GetPortStatus());
}

TEST_F(PS2PDPortTest, OtherKindGoesOnToTheStickAndWheelMouseProbes)
{
    m_Pad.SetQueryReply(0, Touchpad::IdentifyReply(0x45, 8, 1));
    m_Pad.SetMouseKind(Touchpad::eMouseWheel);
    CTestPS2PDPort& port = MakePort();
    m_Pad.ClearRecords();
    EXPECT_EQ(1, port.OnDetectDevice(m_pDevice, 0, 0));
    EXPECT_EQ(edtWheelmouse, m_pDevice->m_eDeviceType);
    // The stick probe's identify is not answered, so the wheel-mouse knock follows; the five-button
    // knock finds a wheel mouse only, which takes the defaults.
    EXPECT_EQ(Join({{0xFF},
                    Q(0),
                    {0xE1},
                    {0xF3, 200, 0xF3, 100, 0xF3, 80, 0xF2},
                    {0xF3, 200, 0xF3, 200, 0xF3, 80, 0xF2},
                    {0xE8, 0x03}}),
              m_Pad.Received());
    EXPECT_EQ((std::vector<std::string>{"S81", "S160", "S2", "S76", "S127", "S128", "S3", "S4", "S7", "S54"}),
              PortEvents(PortLog()));
}

TEST_F(PS2PDPortTest, ResetOutcomes)
{
    struct Case
    {
        const char* name;
        std::vector<Bytes> answers;  // to successive Resets
        uint32_t retryReset;
        int result;
        int resets;  // Resets on the wire
        int enableAfterConfigure;
        uint32_t strayPauses = 0;
    };
    const Case cases[] = {
        {"passed", {{0xFA, 0xAA, 0x00}}, 0, 1, 1, 1},
        {"error self-test completes", {{0xFA, 0xFC, 0x00}}, 0, 1, 1, 1},
        {"stray bytes before the self-test", {{0xFA, 0x12, 0x34, 0xAA, 0x00}}, 0, 1, 1, 1, 2},
        {"refused at once", {{0xFA, 0xFE}}, 1, 0, 1, 1},
        {"wrong byte after the self-test", {{0xFA, 0xAA, 0x01}}, 0, 0, 1, 1},
        {"three attempts", {{0xFA, 0xAA, 0x01}, {0xFA, 0xFC, 0x07}, {0xFA, 0xAA, 0x02}}, 1, 0, 3, 1},
        {"third attempt passes", {{0xFA, 0xAA, 0x01}, {0xFA, 0xFC, 0x07}, {0xFA, 0xAA, 0x00}}, 1, 1, 3, 1},
        {"never acknowledged", {{0xFE}, {0xFE}}, 1, 0, 2, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetParameters();
        SetParameter("", "RetryTimeoutsDuringDetection", 0);
        SetParameter("", "RetryTimeoutsDuringReset", c.retryReset);
        CTestPS2PDPort& port = MakePort();
        m_Pad.ClearFaults();
        for (const Bytes& answer : c.answers)
            m_Pad.InjectReply(0xFF, answer);
        m_Pad.ClearRecords();
        EXPECT_EQ(c.result, port.OnResetDevice(m_pDevice));
        EXPECT_EQ(Bytes(c.resets, 0xFF), m_Pad.Received());
        EXPECT_EQ(c.enableAfterConfigure, port.GetEnableAfterConfigure());
        EXPECT_TRUE(port.m_Waits.empty());
        EXPECT_EQ(c.strayPauses, port.m_ulMicroWaits);
    }
}

TEST_F(PS2PDPortTest, ResetAcknowledgedWithoutSelfTestSpendsItsBudgetOnTenTimeouts)
{
    m_Pad.InjectReply(0xFF, {0xFA}, Touchpad::kAlways);
    auto reads = NewRecordingPS2Port();
    CTestPS2PDPort& port = MakePort(nullptr, reads);
    m_Pad.ClearRecords();
    // The reads of the switch to commands are not the reset's.
    reads->m_ulReads = reads->m_ulFailedReads = 0;
    EXPECT_EQ(0, port.ResetDevicePolled(m_pDevice));
    EXPECT_EQ(Bytes({0xFF}), m_Pad.Received());
    // The acknowledgement, then ten reads that time out.
    EXPECT_EQ(11u, reads->m_ulReads);
    EXPECT_EQ(10u, reads->m_ulFailedReads);
    // The device was there: it is still enabled after configuration.
    EXPECT_EQ(1, port.GetEnableAfterConfigure());
}

TEST_F(PS2PDPortTest, UnacknowledgedResetIsSentAgainWithinItsWindow)
{
    struct Case
    {
        const char* name;
        uint32_t retry;
        bool behindHost;
        int tries;
    };
    const Case cases[] = {
        {"once without the retry", 0, false, 1},
        {"for 1350 ms", 1, false, 28},
        {"for 2400 ms behind a host", 1, true, 49},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetParameters();
        SetParameter("", "RetryTimeoutsDuringDetection", c.retry);
        CTestPS2PDPort* port;
        CTestPointingDevice* device = NewDevice();
        if (c.behindHost)
        {
            device->SetHost(NewDevice());
            m_Pad.AttachGuest();
            m_Pad.InjectGuestReply(0xFF, {0xFE}, Touchpad::kAlways);
        }
        else
            m_Pad.InjectReply(0xFF, {0xFE}, Touchpad::kAlways);
        port = &MakePort(device);
        m_Pad.ClearRecords();
        const uint32_t start = FakeNow();
        EXPECT_EQ(0, port->OnDetectDeviceStandard(device));
        // Each try is a Reset and its one resend after the device's 0xFE.
        const std::vector<uint8_t> sent = c.behindHost ? m_Pad.GuestReceived() : m_Pad.Received();
        EXPECT_EQ(Bytes(2 * c.tries, 0xFF), sent);
        EXPECT_EQ(std::vector<uint32_t>(c.tries - 1, 50), port->m_Waits);
        EXPECT_EQ(static_cast<uint32_t>(50 * (c.tries - 1)), FakeNow() - start);
        // Only a device of its own stops being enabled after configuration.
        EXPECT_EQ(c.behindHost ? 1 : 0, port->GetEnableAfterConfigure());
        m_Pad.ClearFaults();
        m_Pad.AttachGuest(false);
    }
}

TEST_F(PS2PDPortTest, ResetWrapModeGoesFirstWhenAskedFor)
{
    SetParameter("", "SendAuxResetWrapMode", 1);
    CTestPS2PDPort& port = MakePort();
    m_Pad.ClearRecords();
    EXPECT_EQ(1, port.OnDetectDeviceStandard(m_pDevice));
    EXPECT_EQ(Bytes({0xEC, 0xFF}), m_Pad.Received());

    m_Pad.InjectReply(0xEC, {0xFC});
    m_Pad.ClearRecords();
    EXPECT_EQ(0, port.OnDetectDeviceStandard(m_pDevice));
    EXPECT_EQ(Bytes({0xEC}), m_Pad.Received());
    EXPECT_EQ(0, port.GetEnableAfterConfigure());
}

TEST_F(PS2PDPortTest, ModelIdFillsTheModelFieldsByDeviceKind)
{
    struct Case
    {
        const char* name;
        EDeviceType type;
        uint32_t reply;
        bool dateAsked;
        uint32_t firmware;
        uint32_t board;
        uint8_t asic;
        uint32_t sensor;
        uint32_t portrait;
        uint32_t flag5;
    };
    const Case cases[] = {
        {"control bar", edtControlBar, 0x7ABCDE, false, 0x0801DE00, 0xABC, 7, 0, 0, 1},
        {"RGB control bar", edtRGBControlBar, 0x012345, false, 0x08014500, 0x123, 0, 0, 0, 1},
        {"touchpad", edtTouchPad, 0x5F5E3F, true, 0x08014F00, 0, 2, 0x1F, 1, 1},
        {"touchpad, nothing identified", edtTouchPad, 0x5F5F3F, false, 0x08010000, 0, 0, 0, 0, 0},
        {"the maker's stick", edtNublet, 0x02200A, true, 0x08014000, 0, 1, 2, 0, 0},
    };
    CTestPS2PDPort& port = MakePort();
    // Compilation date bits 13-15: 4.
    m_Pad.SetQueryReply(ePS2QueryCompilationDate, 0x808000);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_pDevice->ClearDeviceInfo(1);
        m_pDevice->m_eDeviceType = c.type;
        m_pDevice->m_ulFirmwareRevision = 0x08010000;
        m_Pad.SetQueryReply(ePS2QueryModelId, c.reply);
        m_Pad.ClearRecords();
        EXPECT_EQ(1, port.ReadModelId(m_pDevice));
        EXPECT_EQ(c.dateAsked ? Join({Q(3), Q(4)}) : Q(3), m_Pad.Received());
        EXPECT_EQ(c.firmware, m_pDevice->m_ulFirmwareRevision);
        EXPECT_EQ(c.board, m_pDevice->m_ulBoardNumber);
        EXPECT_EQ(c.asic, m_pDevice->m_ucASICCode);
        EXPECT_EQ(c.sensor, m_pDevice->m_ulSensorType);
        EXPECT_EQ(c.portrait, m_pDevice->m_ulPortrait);
        EXPECT_EQ(c.flag5, m_pDevice->m_ulModelFlagBit5);
    }
    // The maker's stick: geometry 0xA, pen flag 0.
    EXPECT_EQ(0xA, m_pDevice->m_ucGeometryCode);

    // A failed query fails; an unanswered compilation date counts as 0.
    m_Pad.InjectReply(0xE9, {0xFE}, Touchpad::kAlways);
    EXPECT_EQ(0, port.ReadModelId(m_pDevice));
    EXPECT_EQ(0u, port.ReadCompilationDate(m_pDevice));
}

TEST_F(PS2PDPortTest, SerialNumberFromFirmwareFourOn)
{
    struct Case
    {
        const char* name;
        EDeviceType type;
        uint32_t firmware;
        uint32_t reply6;
        Bytes wire;
        uint32_t prefix;
        uint32_t serial;
    };
    const Case cases[] = {
        {"touchpad 3.9", edtTouchPad, 0x03090000, 0x123456, {}, 0, 0},
        {"no serial number", edtTouchPad, 0x04000000, 0x000FFF, Q(6), 0, 0},
        {"prefix and suffix", edtTouchPad, 0x04000000, 0xAB5FFF, Join({Q(6), Q(7)}), 0x5AB, 0x654321},
        {"a stick of any firmware", edtNublet, 0x01000000, 0x001000, Join({Q(6), Q(7)}), 0x100, 0x654321},
    };
    CTestPS2PDPort& port = MakePort();
    m_Pad.SetQueryReply(7, 0x654321);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_pDevice->m_ulSerialNumberPrefix = m_pDevice->m_ulSerialNumber = 0;
        m_pDevice->m_eDeviceType = c.type;
        m_pDevice->m_ulFirmwareRevision = c.firmware;
        m_Pad.SetQueryReply(6, c.reply6);
        m_Pad.ClearRecords();
        EXPECT_EQ(1, port.ReadSerialNumber(m_pDevice));
        EXPECT_EQ(c.wire, m_Pad.Received());
        EXPECT_EQ(c.prefix, m_pDevice->m_ulSerialNumberPrefix);
        EXPECT_EQ(c.serial, m_pDevice->m_ulSerialNumber);
    }
    m_Pad.InjectReply(0xE9, {0xFE}, Touchpad::kAlways);
    EXPECT_EQ(0, port.ReadSerialNumber(m_pDevice));
}

TEST_F(PS2PDPortTest, HoardexIdentifierOnlyWhenWantedAndFallsBackToMinusOne)
{
    struct Case
    {
        const char* name;
        uint32_t fromRegistry;
        uint32_t asKey;
        uint8_t kind;
        int result;
        Bytes wire;
    };
    const Case cases[] = {
        {"not wanted", 0, 0, 0x47, 0, {}},
        {"for the reply cache", 1, 0, 0x47, 1, Join({Q(0), Q(10)})},
        {"for the configuration key", 0, 1, 0x44, 1, Join({Q(0), Q(10)})},
        {"not the maker's device", 1, 1, 0x45, 0, Q(0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetParameters();
        SetParameter("", "ReadDeviceInfoFromRegistry", c.fromRegistry);
        SetParameter("", "UseHoardexIDAsConfigKey", c.asKey);
        CTestPS2PDPort& port = MakePort();
        m_Pad.SetQueryReply(0, Touchpad::IdentifyReply(c.kind, 8, 0));
        m_Pad.SetQueryReply(10, 0xC0FFEE);
        m_Pad.ClearRecords();
        EXPECT_EQ(c.result, port.ReadHoardexID(m_pDevice));
        EXPECT_EQ(c.wire, m_Pad.Received());
        EXPECT_EQ(c.result ? 0xC0FFEE : -1, m_pDevice->m_lConfigKeyNumber);
    }
    // A device that does not answer query 10 has no identifier.
    m_pDevice->m_lConfigKeyNumber = 77;
    m_Pad.InjectReply(0xE9, {0xFA, 0x01}, 1);
    EXPECT_EQ(0, PDPort().QelDevReadHoardexID(m_pDevice));
    EXPECT_EQ(-1, m_pDevice->m_lConfigKeyNumber);
}

TEST_F(PS2PDPortTest, SecondDetectionRunsFromTheReplyCache)
{
    SetParameter("", "ReadDeviceInfoFromRegistry", 1);
    TouchPad(7, 2);
    CTestPS2PDPort& port = MakePort();
    m_Pad.ClearRecords();
    EXPECT_EQ(1, port.OnDetectDevice(m_pDevice, 0, 0));
    EXPECT_EQ(edtTouchPad, m_pDevice->m_eDeviceType);
    EXPECT_EQ(Join({Q(0), Q(10), {0xFF}, Q(0), Q(3), Q(4), Q(2), Q(8), Q(6), Q(10), {0xE8, 0x03}}), m_Pad.Received());
    // The replies are kept under the identifier, which keys itself for the next detection.
    const std::string key = std::to_string(0x123456);
    EXPECT_EQ(0x123456u, ReadParameter(key.c_str(), "ExtraCapabilities2"));
    EXPECT_EQ(Touchpad::IdentifyReply(0x47, 7, 2, 1), ReadParameter(key.c_str(), "IdentifyQelvaro"));
    EXPECT_EQ(0x010000u, ReadParameter(key.c_str(), "ModelID"));
    EXPECT_EQ(0x00E000u, ReadParameter(key.c_str(), "CompilationDate"));
    EXPECT_EQ(0x55805Eu, ReadParameter(key.c_str(), "Resolutions"));
    EXPECT_EQ(0, port.GetPS2Port()->GetStatusCacheEnabled());

    // The device now answers other model bytes: the cache, not the device, fills the model.
    m_Pad.SetQueryReply(ePS2QueryModelId, 0x020000);
    m_pDevice->ClearDeviceInfo(1);
    m_Pad.ClearRecords();
    EXPECT_EQ(1, port.OnDetectDevice(m_pDevice, 0, 0));
    EXPECT_EQ(edtTouchPad, m_pDevice->m_eDeviceType);
    EXPECT_EQ(1u, m_pDevice->m_ulSensorType);
    EXPECT_EQ(Join({Q(0), Q(10), Q(10), {0xE8, 0x03}}), m_Pad.Received());
    EXPECT_EQ(0, port.GetPS2Port()->GetStatusCacheEnabled());

    // A re-detection asks the device again.
    m_Pad.ClearRecords();
    EXPECT_EQ(1, port.OnDetectDevice(m_pDevice, 1, 0));
    EXPECT_EQ(Join({Q(0), Q(10), {0xFF}, Q(0), Q(3), Q(4), Q(2), Q(8), Q(6), Q(10), {0xE8, 0x03}}), m_Pad.Received());
}

TEST_F(PS2PDPortTest, ChipFamilyProbeOfFirmwareThreeOne)
{
    struct Case
    {
        const char* name;
        uint16_t channel11;
        uint16_t channel12;
        uint16_t channel13;
        EASICType asic;
        int channelsRead;
    };
    const Case cases[] = {
        {"channel 11", 0x0100, 0, 0, eASICFamily1, 1},
        {"channel 12", 0, 0x0001, 0, eASICFamily1, 2},
        {"channel 13 zero", 0, 0, 0, eASICFamily2, 3},
        {"channel 13 set", 0, 0, 0x8000, eASICFamily1, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TouchPad(3, 1, 0x010000);
        m_Pad.SetChannel(11, c.channel11);
        m_Pad.SetChannel(12, c.channel12);
        m_Pad.SetChannel(13, c.channel13);
        CTestPS2PDPort& port = MakePort();
        Identify();
        EXPECT_EQ(1, port.ReadDeviceInfoTouchPad(m_pDevice));
        EXPECT_EQ(c.asic, m_pDevice->m_eASICType);
        Bytes probe;
        for (int i = 0; i < c.channelsRead; ++i)
            probe.insert(probe.end(), {0x5A, static_cast<uint8_t>(11 + i)});
        probe.insert(probe.end(), {0xE7, 0xE1, 0x00});
        // Every family but 2 is reset afterwards.
        if (c.asic != eASICFamily2)
            probe.push_back(0xFF);
        EXPECT_EQ(Join({Q(3), Q(4), Q(10), probe}), m_Pad.Received());
    }

    // Firmware 3.9 is not probed.
    TouchPad(3, 9, 0x010000);
    CTestPS2PDPort& port = MakePort();
    Identify();
    EXPECT_EQ(1, port.ReadDeviceInfoTouchPad(m_pDevice));
    EXPECT_EQ(Join({Q(3), Q(4), Q(10)}), m_Pad.Received());
    EXPECT_EQ(eASICUnknown, m_pDevice->m_eASICType);

    // A silent channel leaves the family unknown.
    TouchPad(3, 1, 0x010000);
    m_Pad.InjectReply(0x5A, {0xFE}, Touchpad::kAlways);
    CTestPS2PDPort& silent = MakePort();
    Identify();
    EXPECT_EQ(0u, silent.DeduceASICType(m_pDevice));
    EXPECT_EQ(Bytes({0x5A, 0x5A, 0xE7, 0xE1, 0x00, 0xFF}), m_Pad.Received());
}

TEST_F(PS2PDPortTest, GearShiftingByItsSetting)
{
    struct Case
    {
        uint32_t force;
        bool gearShiftFirmware;
        std::vector<std::string> calls;
        bool reset;
    };
    const std::vector<std::string> setBit = {"read 18", "write 18=20", "read FD", "write FD=23F"};
    const std::vector<std::string> clearBit = {"read 18", "write 18=20", "read FD", "write FD=3F"};
    const Case cases[] = {
        {0, false, clearBit, true},  {1, false, setBit, true},  {2, false, {}, false}, {2, true, clearBit, true},
        {3, false, {}, false},       {3, true, setBit, true},   {4, true, {}, false},  {5, true, {}, false},
        {6, false, clearBit, false}, {7, false, setBit, false}, {8, true, {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "ForceGearShift " << c.force << (c.gearShiftFirmware ? " on" : " off"));
        ResetParameters();
        SetParameter("", "ForceGearShift", c.force);
        // Sensor 14 with 4.3.0C is firmware that shifts gears; 4.3.0D is not.
        TouchPad(4, 3, 0x0E0000);
        m_Pad.SetQueryReply(ePS2QueryModelId, c.gearShiftFirmware ? 0x0E1800 : 0x0E1A00);
        m_Pad.SetQueryReply(ePS2QueryCompilationDate, 0);
        auto registers = NewRecordingPS2Port();
        CTestPS2PDPort& port = MakePort(nullptr, registers);
        Identify();
        EXPECT_EQ(1, port.ReadDeviceInfoTouchPad(m_pDevice));
        EXPECT_EQ(c.gearShiftFirmware ? 0x04030C00u : 0x04030D00u, m_pDevice->m_ulFirmwareRevision);
        EXPECT_EQ(c.gearShiftFirmware ? 1 : 0, port.GetGearShiftFirmware());
        EXPECT_EQ(c.calls, registers->m_Calls);
        EXPECT_EQ(c.reset ? 1 : 0, CountBytes(0xFF));
    }
}

TEST_F(PS2PDPortTest, GearShiftFirmwareByTheSensorType)
{
    struct Case
    {
        uint32_t sensor;
        uint8_t minor;
        uint32_t modelId;  // bits 9-12 give the build nibble
        int flag;
    };
    const Case cases[] = {
        {14, 3, 0x0E1800, 1}, {15, 6, 0x0F1C00, 1}, {1, 1, 0x010800, 1},
        {15, 3, 0x0F1800, 0}, {2, 1, 0x020800, 0},  {1, 1, 0x010A00, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sensor);
        TouchPad(4, c.minor, c.modelId);
        m_Pad.SetQueryReply(ePS2QueryCompilationDate, 0);
        CTestPS2PDPort& port = MakePort();
        Identify();
        EXPECT_EQ(1, port.ReadDeviceInfoTouchPad(m_pDevice));
        EXPECT_EQ(c.flag, port.GetGearShiftFirmware());
    }
}

TEST_F(PS2PDPortTest, StickAndMouseProbes)
{
    struct Case
    {
        const char* name;
        Bytes stickAnswer;     // to 0xE1; empty: not a stick
        bool stickProbeFails;  // the rate after 0xE1 is refused
        Touchpad::EMouseKind mouse;
        EDeviceType type;
        int resets;
    };
    const Case cases[] = {
        {"OEM stick", {0x01, 0x0E}, false, Touchpad::eMousePlain, edtOrvaneStick, 1},
        {"another identity", {0x02, 0x0E}, false, Touchpad::eMousePlain, edtStandard, 2},
        {"a failure after the identity", {0x02, 0x0E}, true, Touchpad::eMousePlain, edtOrvaneStick, 1},
        {"plain mouse", {}, false, Touchpad::eMousePlain, edtStandard, 2},
        {"wheel mouse", {}, false, Touchpad::eMouseWheel, edtWheelmouse, 1},
        {"five-button mouse", {}, false, Touchpad::eMouseFiveButton, edt5BtnWheelmouse, 1},
    };
    m_Pad.SetQueryReply(0, Touchpad::IdentifyReply(0x00, 0, 0));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Pad.ClearFaults();
        m_Pad.ClearStickIdentity();
        if (!c.stickAnswer.empty())
            m_Pad.SetStickIdentity(c.stickAnswer[0], c.stickAnswer[1]);
        if (c.stickProbeFails)
            m_Pad.InjectReply(0xF3, {0xFC});
        m_Pad.SetMouseKind(c.mouse);
        CTestPS2PDPort& port = MakePort();
        m_Pad.ClearRecords();
        EXPECT_EQ(1, port.OnDetectDevice(m_pDevice, 0, 0));
        EXPECT_EQ(c.type, m_pDevice->m_eDeviceType);
        // A wheel-mouse probe that finds nothing resets the device.
        EXPECT_EQ(c.resets, CountBytes(0xFF));
        if (c.type == edtOrvaneStick && !c.stickProbeFails)
        {
            EXPECT_EQ(Join({{0xFF}, Q(0), {0xE1, 0xF3, 0x3C, 0xE2, 0x40}, {0xE8, 0x03}}), m_Pad.Received());
        }
    }
}

TEST_F(PS2PDPortTest, StickProbeRateFollowsThePortType)
{
    m_Pad.SetStickIdentity(0x01, 0x00);
    CTestPS2PDPort& port = MakePort();
    m_Pad.ClearRecords();
    EXPECT_EQ(1, port.OnDetectDeviceStick(m_pDevice));
    // A PS/2 port is always of port type 1: only a device that sits on no port has none.
    m_pDevice->SetPort(nullptr);
    EXPECT_EQ(1, port.OnDetectDeviceStick(m_pDevice));
    m_pDevice->SetPort(&port);
    EXPECT_EQ(Bytes({0xE1, 0xF3, 0x3C, 0xE2, 0x40, 0xE1, 0xF3, 0x28, 0xE2, 0x40}), m_Pad.Received());

    // Neither with an external mouse on the channel nor from the reply cache is the device asked.
    m_Pad.ClearRecords();
    port.SetPortStatus(ChwPS2PDPort::ePortStatusMousePresent);
    EXPECT_EQ(0, port.OnDetectDeviceStick(m_pDevice));
    port.SetPortStatus(ChwPS2PDPort::ePortStatusNormal);
    port.GetPS2Port()->SetStatusCacheEnabled(1);
    EXPECT_EQ(1, port.OnDetectDeviceStick(m_pDevice));
    EXPECT_EQ(1, port.OnDetectDeviceStandard(m_pDevice));
    EXPECT_TRUE(m_Pad.Received().empty());
}

TEST_F(PS2PDPortTest, WheelMouseProbeSettings)
{
    struct Case
    {
        const char* name;
        const char* parameter;
        uint32_t value;
        uint32_t controller;
        Touchpad::EMouseKind mouse;
        EDeviceType type;
        Bytes knocks;
    };
    const Bytes wheel = {0xF3, 200, 0xF3, 100, 0xF3, 80, 0xF2};
    const Bytes five = {0xF3, 200, 0xF3, 200, 0xF3, 80, 0xF2};
    const Case cases[] = {
        {"wheel-mouse probe off", "DetectWheelmouse", 0, 0xFF, Touchpad::eMouseWheel, edtStandard, {}},
        {"three buttons on error", "ForceThreeButtonOnError", 1, 0xFF, Touchpad::eMouseWheel, edtWheelmouse,
         Join({wheel, five, {0xFF}, wheel})},
        {"no five-button probe on controller 6", "", 0, 6, Touchpad::eMouseFiveButton, edtWheelmouse, wheel},
        {"five-button probe on controller 20", "", 0, 20, Touchpad::eMouseFiveButton, edt5BtnWheelmouse,
         Join({wheel, five})},
    };
    m_Pad.SetQueryReply(0, Touchpad::IdentifyReply(0x00, 0, 0));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetParameters();
        if (c.parameter[0])
            SetParameter("", c.parameter, c.value);
        m_Pad.SetMouseKind(c.mouse);
        auto controller = NewRecordingPS2Port();
        controller->m_ulKBC = c.controller;
        CTestPS2PDPort& port = MakePort(nullptr, controller);
        // A standard device that is no stick.
        m_Pad.ClearRecords();
        EXPECT_EQ(c.type, port.CheckForWheelMice(m_pDevice));
        EXPECT_EQ(c.knocks, m_Pad.Received());
    }
}

TEST_F(PS2PDPortTest, TheWheelMouseProbeResetsOnlyADeviceThatNamesAnotherIdentifier)
{
    struct Case
    {
        const char* name;
        std::function<void()> fault;
        int resets;
    };
    const Case cases[] = {
        {"another identifier", [] {}, 1},
        {"a refused rate", [this] { m_Pad.InjectReply(0xF3, {0xFC}, Touchpad::kAlways); }, 0},
        {"no identifier after the acknowledgement", [this] { m_Pad.InjectReply(0xF2, {0xFA}); }, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Pad.ClearFaults();
        m_Pad.SetMouseKind(Touchpad::eMousePlain);
        CTestPS2PDPort& port = MakePort();
        c.fault();
        m_Pad.ClearRecords();
        EXPECT_EQ(0, port.OnDetectDeviceWheelmouse(m_pDevice));
        EXPECT_EQ(c.resets, CountBytes(0xFF));
    }
}

TEST_F(PS2PDPortTest, PartialRepliesStopTheReaders)
{
    TouchPad(8, 1);
    // The model identifier comes with one byte only.
    m_Pad.SetCommandHandler(0xE9, false, [](const Touchpad::SCommand& command) {
        if (command.encodedArgument == ePS2QueryModelId)
            return Bytes{0xFA, 0x01};
        return Bytes{0xFA, 0x47, 0x47, 0x18};
    });
    CTestPS2PDPort& port = MakePort();
    m_Pad.ClearRecords();
    EXPECT_EQ(0, port.OnDetectDevice(m_pDevice, 0, 0));
    EXPECT_EQ(edtNone, m_pDevice->m_eDeviceType);
    // Identify, then the model identifier; the chain stops there, and the defaults follow.
    EXPECT_EQ(Join({{0xFF}, Q(0), Q(3), {0xE8, 0x03}}), m_Pad.Received());
    EXPECT_EQ(0x08470000u, m_pDevice->m_ulFirmwareRevision & 0xFFFF0000u);
}

TEST_F(PS2PDPortTest, PointingDeviceMakesThePortForAPS2Channel)
{
    TouchPad(8, 1);
    LoadParameters();
    CosHardwareInfo info{};
    info.PortType = ePortPS2;
    info.Fd = m_iFd;
    info.PortInfo.PortType = ePortPS2;
    std::strcpy(info.PortInfo.PortName, "PS2");
    const int inputState = XBridgeBlockSIGIO();
    CPointingDevice* device = m_pDriver->CreatePointingDevice(&info, nullptr, nullptr);
    XBridgeUnblockSIGIO(inputState);
    ASSERT_NE(nullptr, device);
    ChwPS2PDPort* port = dynamic_cast<ChwPS2PDPort*>(device->GetPort());
    ASSERT_NE(nullptr, port);
    ASSERT_NE(nullptr, device->GetPS2Port());
    EXPECT_EQ(port->GetPS2Port(), device->GetPS2Port());
    EXPECT_EQ(m_iFd, device->GetPS2Port()->GetFd());
    // Started, the device was detected through the port.
    EXPECT_EQ(edtTouchPad, device->m_eDeviceType);
    EXPECT_EQ(0x08010000u, device->m_ulFirmwareRevision & 0xFFFF0000u);
    EXPECT_NE(0u, m_Pad.GetResetCount());
}
}  // namespace
