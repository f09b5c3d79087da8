#include "PS2PDPortChannelFixture.h"

#include <cstring>

namespace
{
bool HasModeByte(const Bytes& wire)
{
    for (const auto& setting : DecodeSettings(wire))
        if (setting.first == ePS2RateModeByte)
            return true;
    return false;
}

SRawPacket Absolute(uint32_t time, uint32_t x = 100)
{
    SRawPacket packet;
    std::memset(&packet, 0, sizeof(packet));
    packet.PacketType = ePacketAbsolute;
    packet.Absolute.X = x;
    packet.Absolute.TimeStamp = time;
    return packet;
}

SRawPacket Relative(uint32_t time)
{
    SRawPacket packet;
    std::memset(&packet, 0, sizeof(packet));
    packet.PacketType = ePacketRelative;
    packet.Relative.TimeStamp = time;
    return packet;
}
}  // namespace

// --- Channel states ---

TEST_F(PS2PDPortChannelTest, PortStateReportsTheByteportStates)
{
    CTestPS2PDPort& port = MakeChannelPort();
    const std::pair<uint8_t, int> cases[] = {{0x10, 1}, {0x20, 2}, {0x30, 3}, {0x40, 6}, {0x50, 7}, {0x60, 0}, {0x00, 0}};
    for (const auto& c : cases)
    {
        m_pChannel->SetPS2PortState(c.first);
        EXPECT_EQ(c.second, port.PortState()) << std::hex << int(c.first);
    }
}

TEST_F(PS2PDPortChannelTest, CommandSwitchNeedsAStartAndSucceedsWhenNothingAcknowledgesTheDisable)
{
    CTestPS2PDPort& port = MakeChannelPort();
    port.OnConfigurePortForData(1);
    port.PowerDownDevice();
    m_Pad.ClearRecords();
    EXPECT_EQ(0, port.OnConfigurePortForCommands());
    EXPECT_TRUE(m_Pad.Received().empty());
    EXPECT_EQ(CPDPort::ePortStateData, port.PortState());

    // Started again, with no device to answer: success, so detection can run and find nothing.
    CosHardwareInfo info{};
    info.Fd = m_iFd;
    EXPECT_EQ(1, port.StartDevice(&info));
    m_Pad.InjectFault(0xF5, Touchpad::eFaultSilence, Touchpad::kAlways);
    m_pChannel->m_bMux = 1;
    m_pChannel->m_Calls.clear();
    PortLog();
    EXPECT_EQ(1, port.OnConfigurePortForCommands());
    EXPECT_EQ(CPDPort::ePortStateCommands, port.PortState());
    EXPECT_EQ(0u, m_pChannel->GetPS2PortAuxDevice());
    EXPECT_EQ((std::vector<std::string>{"kbc 90", "kbc A8"}), m_pChannel->m_Calls);
    EXPECT_EQ(Bytes({0xF5}), m_Pad.Received());
    EXPECT_TRUE(Contains(PortLog(), "S18"));
}

TEST_F(PS2PDPortChannelTest, DataSwitchByStateAndEnableFlags)
{
    struct SCase
    {
        const char* name;
        uint8_t state;
        int enable;
        int enableAfterConfigure;
        bool legacyWhileRMI;
        int result;
        bool enableSent;
        int after;
    };
    const SCase cases[] = {
        {"from commands", 0x20, 1, 1, false, 1, true, CPDPort::ePortStateData},
        {"from diagnostics", 0x40, 1, 1, false, 1, true, CPDPort::ePortStateData},
        {"without the enable flag", 0x20, 0, 1, false, 1, false, CPDPort::ePortStateData},
        {"after a reset that could not be sent", 0x20, 1, 0, false, 1, false, CPDPort::ePortStateData},
        {"legacy touchpad while RMI is active", 0x20, 1, 1, true, 1, false, CPDPort::ePortStateData},
        {"disabled", 0x50, 1, 1, false, 0, false, CPDPort::ePortStateDisableOff},
        {"idle", 0x10, 1, 1, false, 0, false, CPDPort::ePortStateIdle},
    };
    CTestPS2PDPort& port = MakeChannelPort();
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        port.SetEnableAfterConfigure(c.enableAfterConfigure);
        m_pOwner->m_eDeviceType = c.legacyWhileRMI ? edtNGIPS2Legacy : edtTouchPad;
        m_pChannel->m_bWriteDisabled = c.legacyWhileRMI ? 1 : 0;
        m_pChannel->SetPS2PortState(c.state);
        m_pChannel->m_Calls.clear();
        m_Pad.ClearRecords();
        EXPECT_EQ(c.result, port.OnConfigurePortForData(c.enable));
        EXPECT_EQ(c.enableSent ? Bytes({0xF4}) : Bytes(), m_Pad.Received());
        EXPECT_EQ(c.after, port.PortState());
        if (c.result)
        {
            EXPECT_EQ((std::vector<std::string>{"kbc AD", "kbc A7"}), m_pChannel->m_Calls);
        }
    }
}

TEST_F(PS2PDPortChannelTest, DisableSwitchMarksRMIActiveOnlyWhenAsked)
{
    CTestPS2PDPort& port = MakeChannelPort();
    port.OnConfigurePortForData(1);
    m_Pad.ClearRecords();
    EXPECT_EQ(1, port.OnConfigurePortDisable(0));
    EXPECT_EQ(CPDPort::ePortStateDisableOff, port.PortState());
    EXPECT_EQ(Bytes({0xF5}), m_Pad.Received());
    // Data mode stays out of reach until the channel is configured anew.
    EXPECT_EQ(0, port.OnConfigurePortForData(1));
    EXPECT_EQ(CPDPort::ePortStateDisableOff, port.PortState());
}

// --- Start and idle ---

TEST_F(PS2PDPortChannelTest, StartLiftsEveryWriteBlock)
{
    CTestPS2PDPort& port = MakeChannelPort();
    CosHardwareInfo info{};
    info.Fd = m_iFd;
    EXPECT_EQ(1, port.StartDevice(&info));
    EXPECT_EQ((std::vector<std::string>{"block 0=0", "block 1=0", "block 2=0", "block 3=0"}), m_pChannel->m_Calls);
    EXPECT_TRUE(Contains(PortLog(), "S39"));
    port.PowerDownDevice();
    EXPECT_EQ(0, port.IsStarted());
}

TEST_F(PS2PDPortChannelTest, IdleSendsTheStateByDeviceTypeThenIdlesAndForgetsTheType)
{
    struct SCase
    {
        const char* name;
        EDeviceType type;
        uint32_t revert;  // "RMIRevertToPS2WhenIdleDevice"
        bool hasHost;
        bool stateSent;
        Bytes tail;  // what follows the state
        int enableAfterConfigure;
    };
    const SCase cases[] = {
        {"touchpad", edtTouchPad, 1, false, true, {0xF5}, 1},
        {"plain mouse", edtStandard, 1, false, false, {0xF5}, 1},
        {"legacy touchpad, revert 1", edtNGIPS2Legacy, 1, false, true, {0xF5}, 1},
        {"legacy touchpad, revert 2", edtNGIPS2Legacy, 2, false, false, {0xF5, 0xF4, 0xF4, 0xF5}, 1},
        {"legacy touchpad, revert 0", edtNGIPS2Legacy, 0, false, false, {0xF5}, 1},
        {"no device without a host", edtNone, 1, false, false, {0xF5}, 0},
        {"no device behind a host", edtNone, 1, true, false, {0xF5}, 1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetParameters();
        SetParameter("", "RMIRevertToPS2WhenIdleDevice", c.revert);
        CTestPS2PDPort& port = MakeChannelPort(c.type);
        CTestPointingDevice* host = c.hasHost ? NewDevice() : nullptr;
        m_pOwner->SetHost(host);
        EXPECT_EQ(1, port.IdleDevice(m_pOwner, 1));
        const Bytes wire = m_Pad.Received();
        EXPECT_EQ(c.stateSent, HasModeByte(wire));
        ASSERT_GE(wire.size(), c.tail.size());
        EXPECT_EQ(c.tail, Bytes(wire.end() - c.tail.size(), wire.end()));
        EXPECT_EQ(CPDPort::ePortStateIdle, port.PortState());
        EXPECT_EQ(edtUnknown, m_pOwner->m_eDeviceType);
        EXPECT_EQ(c.enableAfterConfigure, port.GetEnableAfterConfigure());
        EXPECT_TRUE(Contains(PortLog(), "S26"));
        m_pOwner->SetHost(nullptr);
    }
}

// --- Packets ---

TEST_F(PS2PDPortChannelTest, TenSuspectPacketsInARowReestablishTheChannelBeforeTheTenthGoesOn)
{
    SetParameter("", "VerifyKBCSync", 1);
    CTestPS2PDPort& port = MakeChannelPort();
    EXPECT_EQ(API_SUCCESS, port.APILoadState(eCurrentState));
    m_pOwner->m_ulPacketFormat = PS2_PACKET_FORMAT_NEW_ABSOLUTE;
    port.OnConfigurePortForData(1);
    Touchpad::SAbsoluteReport suspect;
    suspect.x = 0x808;
    suspect.y = 0;
    suspect.z = 40;
    const Bytes bytes = Touchpad::AbsoluteReport(suspect);
    for (int packet = 1; packet <= 10; ++packet)
    {
        m_Pad.ClearRecords();
        for (uint8_t byte : bytes)
            port.ProcessData(byte, 0x3D);
        ASSERT_EQ(static_cast<size_t>(packet), m_pOwner->m_Packets.size());
        // Commands and back to data with Enable, once the count passed nine.
        EXPECT_EQ(packet == 10 ? Bytes({0xF5, 0xF4}) : Bytes(), m_Pad.Received()) << packet;
    }
    EXPECT_EQ(0u, port.GetSuspiciousPacketCount());
    EXPECT_EQ(CPDPort::ePortStateData, port.PortState());
}

TEST_F(PS2PDPortChannelTest, InterleavedPacketsRepeatTheOtherSidesLastAbsolutePacket)
{
    struct SStep
    {
        int guest;
        uint32_t time;
        bool absolute;
    };
    struct SCase
    {
        const char* name;
        uint32_t mode;
        std::vector<SStep> steps;
        int lastResult;
        size_t ownRepeats;
        size_t guestRepeats;
    };
    const SCase cases[] = {
        {"guest 20 ms after an own absolute packet", 4, {{0, 980, true}, {0, 1000, true}, {1, 1020, false}}, 1, 1, 0},
        {"two own packets 50 ms apart", 4, {{0, 950, true}, {0, 1000, true}, {0, 1050, true}}, 0, 0, 0},
        {"a gap of 101 ms", 4, {{0, 980, true}, {0, 1000, true}, {1, 1101, false}}, 0, 0, 0},
        {"own relative packet", 4, {{0, 980, false}, {0, 1000, false}, {1, 1020, false}}, 0, 0, 0},
        {"guest repeated with bit 0", 1, {{1, 980, true}, {1, 1000, true}, {0, 1020, true}}, 1, 0, 1},
        {"bit 0 does not repeat the own packet", 1, {{0, 980, true}, {0, 1000, true}, {1, 1020, false}}, 0, 0, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetParameters();
        SetParameter("", "InterleaveMode", c.mode);
        CTestPS2PDPort& port = MakeChannelPort();
        CRecordingDevice* guest = NewRecordingDevice(edtStandard);
        port.ConnectSlavePointingDevice(guest);
        m_pOwner->m_ulF14 = 1;
        EXPECT_EQ(API_SUCCESS, port.APILoadState(eCurrentState));
        ASSERT_EQ(c.mode, port.GetInterleaveMode());
        int result = -1;
        for (const SStep& step : c.steps)
        {
            SRawPacket packet = step.absolute ? Absolute(step.time) : Relative(step.time);
            result = port.SendPacketDeferred(&packet, step.guest);
        }
        EXPECT_EQ(c.lastResult, result);
        size_t own = 0;
        for (const SRawPacket& packet : m_pOwner->m_Packets)
            if (*packet.Status() & eRawRepeatedPacket)
            {
                ++own;
                EXPECT_EQ(1000u, *packet.TimeStamp());
            }
        size_t guestRepeats = 0;
        for (const SRawPacket& packet : guest->m_Packets)
            guestRepeats += (*packet.Status() & eRawRepeatedPacket) != 0;
        EXPECT_EQ(c.ownRepeats, own);
        EXPECT_EQ(c.guestRepeats, guestRepeats);
    }
}

TEST_F(PS2PDPortChannelTest, InterleaveModeIsReadOnlyForATouchpadWithThePassThroughRate)
{
    SetParameter("", "InterleaveMode", 5);
    CTestPS2PDPort& port = MakeChannelPort();
    EXPECT_EQ(API_SUCCESS, port.APILoadState(eCurrentState));
    EXPECT_EQ(0u, port.GetInterleaveMode());
    SRawPacket first = Absolute(1000);
    SRawPacket second = Absolute(1010);
    port.SendPacketDeferred(&first, 0);
    EXPECT_EQ(0, port.SendPacketDeferred(&second, 1));
    m_pOwner->m_ulF14 = 1;
    EXPECT_EQ(API_SUCCESS, port.APILoadState(eCurrentState));
    EXPECT_EQ(5u, port.GetInterleaveMode());
}

TEST_F(PS2PDPortChannelTest, DribblePacketsByGestureTimerCountAndTheFingerInTheReply)
{
    struct SCase
    {
        const char* name;
        uint32_t count;
        Bytes reply;  // after the acknowledgement
        int finger;
        int enable;
        size_t packets;
        Bytes wire;
    };
    const Bytes six = {0x80, 0x00, 0x00, 0xC0, 0x00, 0x00};
    const SCase cases[] = {
        {"no timers pending", 0, six, 0, 1, 0, {}},
        {"no finger", 3, six, 0, 1, 5, {0xEB}},
        {"a finger", 3, six, 1, 1, 0, {0xEB, 0xF4}},
        {"a missing byte", 3, {0x80, 0x00, 0x00}, 0, 1, 0, {0xEB, 0xF4}},
        {"a missing byte without enable", 3, {0x80, 0x00, 0x00}, 0, 0, 0, {0xEB}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTestPS2PDPort& port = MakeChannelPort();
        CDribbleFilter* filter = new CDribbleFilter(m_pDriver.get(), m_pOwner, c.count, c.finger);
        m_pOwner->SetFilter(filter);
        Bytes answer = {0xFA};
        answer.insert(answer.end(), c.reply.begin(), c.reply.end());
        m_Pad.SetCommandHandler(0xEB, false, [answer](const Touchpad::SCommand&) { return answer; });
        FakeNow() = 5000;
        port.SendDribblePacketsWorkaroundDualModeTPIssue(m_pOwner, c.enable);
        EXPECT_EQ(c.wire, m_Pad.Received());
        ASSERT_EQ(c.packets, m_pOwner->m_Packets.size());
        for (const SRawPacket& packet : m_pOwner->m_Packets)
        {
            EXPECT_EQ(ePacketAbsolute, packet.PacketType);
            EXPECT_EQ(1024, packet.Absolute.X);
            EXPECT_EQ(1024, packet.Absolute.Y);
            EXPECT_EQ(0u, packet.Absolute.Z);
            EXPECT_EQ(5000u, packet.Absolute.TimeStamp);
        }
        if (c.count && c.reply.size() == 6)
        {
            EXPECT_EQ(std::vector<uint8_t>{0x00}, filter->m_Z);
        }
        m_Pad.SetCommandHandler(0xEB, false, nullptr);
    }
}

// --- Byte hooks ---

TEST_F(PS2PDPortChannelTest, ByteErrorAndHotPlugHooks)
{
    struct SErrorCase
    {
        int mux;
        uint8_t data;
        uint8_t status;
        int drop;
        int parity;
        int timeout;
        bool alert;
    };
    const SErrorCase errors[] = {
        {0, 0x12, 0x80, 0, 1, 0, false}, {0, 0x12, 0x40, 0, 0, 1, false}, {0, 0xFE, 0x04, 0, 0, 0, false},
        {1, 0x12, 0xC0, 0, 0, 0, false}, {1, 0xFD, 0x04, 0, 0, 0, false}, {1, 0xFE, 0x04, 0, 0, 1, false},
        {1, 0xFF, 0x04, 0, 1, 0, false}, {1, 0x12, 0x04, 1, 0, 0, true},
    };
    CTestPS2PDPort& port = MakeChannelPort();
    for (const SErrorCase& c : errors)
    {
        SCOPED_TRACE(testing::Message() << "mux " << c.mux << " byte " << int(c.data) << " status " << int(c.status));
        m_pChannel->m_bMux = c.mux;
        m_pChannel->m_Alerts.clear();
        int32_t parity = 0;
        int32_t timeout = 0;
        EXPECT_EQ(c.drop, port.DataByteError(c.data, c.status, parity, timeout));
        EXPECT_EQ(c.parity, parity);
        EXPECT_EQ(c.timeout, timeout);
        EXPECT_EQ(c.alert ? std::vector<EAlert>{eAlertMuxByteError} : std::vector<EAlert>{}, m_pChannel->m_Alerts);
    }

    struct SHotPlugCase
    {
        int mux;
        uint8_t data;
        uint8_t status;
        uint8_t previous;
        int hotPlug;
    };
    const SHotPlugCase plugs[] = {
        {0, 0x00, 0x00, 0xAA, 1}, {0, 0x00, 0x00, 0xAB, 0}, {0, 0xFD, 0x04, 0x00, 0}, {1, 0xFD, 0x04, 0x00, 1},
        {1, 0xFD, 0x00, 0x00, 0},
    };
    for (const SHotPlugCase& c : plugs)
    {
        m_pChannel->m_bMux = c.mux;
        EXPECT_EQ(c.hotPlug, port.PotentialHotPlug(c.data, c.status, c.previous));
    }
}

// --- Thread requests and the status ---

TEST_F(PS2PDPortChannelTest, ThreadRequestsAndTheAlertsThatAskForThem)
{
    struct SCase
    {
        EAlert alert;
        std::vector<std::string> calls;
        int started;
    };
    const std::vector<std::string> restart = {"block 0=0", "block 1=0", "block 2=0", "block 3=0", "redetect 1"};
    const SCase cases[] = {
        {eAlertHotPlug, {}, 0},  // delayed: the scheduler drops it
        {eAlertRevertToPS2, restart, 1},
        {eAlertUnexpectedLegacyByte, restart, 1},
        {eAlertMuxByteError, {"redetect 0"}, 0},
        {eAlertHotPlugOver, {}, 0},
        {eAlertErrorThreshold, {"redetect 0"}, 0},
    };
    CTestPS2PDPort& port = MakeChannelPort();
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.alert);
        port.PowerDownDevice();
        m_pChannel->m_Calls.clear();
        port.SendAlertDeferred(c.alert);
        EXPECT_EQ(c.calls, m_pChannel->m_Calls);
        EXPECT_EQ(0u, port.GetWorkCode());
        EXPECT_EQ(c.started, port.IsStarted());
    }

    // Request 0 runs the detection as the byte port's busy time and the re-detection it asks for.
    m_pChannel->m_bSkip = 1;
    m_pChannel->m_Calls.clear();
    PortLog();
    EXPECT_EQ(1, port.ScheduleThread(0, eThreadFlagsNone, ePS2RequestDetect));
    const std::vector<std::string>& calls = m_pChannel->m_Calls;
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ("busy", calls.front());
    EXPECT_EQ((std::vector<std::string>{"skip 0", "redetect 0", "not busy"}),
              std::vector<std::string>(calls.end() - 3, calls.end()));
    EXPECT_TRUE(Contains(PortLog(), "S37"));
}

TEST_F(PS2PDPortChannelTest, PortStatusNotifiesTheOwnerAfterItsRedetection)
{
    struct SCase
    {
        uint32_t status;
        int redetect;
        uint32_t notification;
        const char* event;
    };
    const SCase cases[] = {
        {ChwPS2PDPort::ePortStatusMousePresent, 1, 16, "S122"},
        {ChwPS2PDPort::ePortStatusTouchPadDisabled, 1, 8, "S121"},
        {ChwPS2PDPort::ePortStatusNormal, 1, 0, nullptr},
        {ChwPS2PDPort::ePortStatusTouchPadDisabled, 0, 0, nullptr},
    };
    CTestPS2PDPort& port = MakeChannelPort();
    port.OnConfigurePortForData(1);
    CNotificationRing& ring = m_pDriver->GetNotificationRing();
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.status);
        const uint32_t before = ring.GetNewestSequence();
        PortLog();
        EXPECT_EQ(c.status, port.ChwPS2PDPort::SetPortStatus(c.status, 0, c.redetect));
        EXPECT_EQ(c.status, port.GetPortStatus());
        bool notified = false;
        for (uint32_t sequence = before + 1; sequence <= ring.GetNewestSequence(); ++sequence)
            notified = notified || (c.notification && ring.GetEntry(sequence).code == c.notification);
        EXPECT_EQ(c.notification != 0, notified);
        if (c.event)
        {
            EXPECT_TRUE(Contains(PortLog(), c.event));
        }
    }
}

TEST_F(PS2PDPortChannelTest, RecoveryFromRelativePacketsByItsRules)
{
    struct SCase
    {
        const char* name;
        uint32_t disableTP;
        uint32_t controller;
        uint32_t poll;
        uint32_t forceCompatibility;
        uint32_t status;
    };
    const SCase cases[] = {
        {"touchpad off for the mouse", 1, 6, 1, 0, ChwPS2PDPort::ePortStatusTouchPadDisabled},
        {"controller that cannot switch it off, polling", 1, 9, 1, 0, ChwPS2PDPort::ePortStatusMousePresent},
        {"no polling, compatibility", 0, 6, 0, 1, ChwPS2PDPort::ePortStatusMousePresent},
        {"no polling, no compatibility", 0, 0xFF, 1, 0, ChwPS2PDPort::ePortStatusNormal},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetParameters();
        SetParameter("", "PollForDeviceRemoval", c.poll);
        SetParameter("", "DetectForceCompatibilityMode", c.forceCompatibility);
        m_UserLines.clear();
        SetMachineValue(kSoftwareKey, "DisableTouchPadIfMousePresent", c.disableTP);
        CTestPS2PDPort& port = MakeChannelPort();
        m_pChannel->m_ulKBC = c.controller;
        EXPECT_EQ(API_SUCCESS, port.APILoadState(eDefaultState));
        port.OnConfigurePortForData(1);
        PortLog();
        EXPECT_EQ(1, port.RecoverFromRelativePackets());
        EXPECT_EQ(c.status, port.GetPortStatus());
        EXPECT_TRUE(Contains(PortLog(), "S38"));
    }
}

// --- Names ---

TEST_F(PS2PDPortChannelTest, ConfigKeyGetsPS2AndInMultiplexedModeThePortDigit)
{
    struct SCase
    {
        int mux;
        uint32_t size;
        const char* key;
        int result;
    };
    const SCase cases[] = {
        {0, 64, "TouchPadPS2", 1}, {1, 64, "TouchPadPS2_0", 1}, {1, 13, "TouchPadPS2", 1}, {0, 10, "TouchPadP", 0},
    };
    CTestPS2PDPort& port = MakeChannelPort();
    for (const SCase& c : cases)
    {
        m_pChannel->m_bMux = c.mux;
        std::vector<char> key(c.size, 'x');
        std::strcpy(key.data(), "TouchPad");
        EXPECT_EQ(c.result, port.EditConfigKey(key.data(), c.size));
        EXPECT_STREQ(c.key, key.data());
    }
    EXPECT_EQ(ePortPS2, port.GetPortType());
    EXPECT_EQ(0u, port.GetPortNum());
    EXPECT_STREQ("PS2", port.GetPortName());
}

TEST_F(PS2PDPortChannelTest, IdleSwitchBringsTheTouchpadBackAndKeepsController18FromWakingIt)
{
    CTestPS2PDPort& port = MakeChannelPort();
    port.OnConfigurePortForData(1);
    // An idle switch is refused in the command state.
    port.OnConfigurePortForCommands();
    EXPECT_EQ(0, port.OnConfigurePortForIdle(1));
    port.OnConfigurePortForData(1);

    // Switched off for a mouse, the internal device is switched on again (bit 5 of index 0x66).
    m_pChannel->m_ulKBC = 6;
    port.SetPortStatus(ChwPS2PDPort::ePortStatusTouchPadDisabled);
    m_pChannel->m_Calls.clear();
    EXPECT_EQ(1, port.OnConfigurePortForIdle(0));
    EXPECT_TRUE(Contains(m_pChannel->m_Calls, "kbc BF"));
    EXPECT_TRUE(Contains(m_pChannel->m_Calls, "data B"));
    EXPECT_EQ(CPDPort::ePortStateIdle, port.PortState());

    // Controller 18 loses bit 7 of its variable 0x22 around the idle switch.
    port.SetPortStatus(ChwPS2PDPort::ePortStatusNormal);
    m_pChannel->m_ulKBC = 18;
    m_pChannel->m_ucPolled = 0xDA;
    m_pChannel->m_Calls.clear();
    EXPECT_EQ(1, port.OnConfigurePortForIdle(0));
    EXPECT_EQ((std::vector<std::string>{"kbc B8", "data 22", "kbc BC", "poll", "kbc BD", "data 5A", "kbc BC", "poll"}),
              m_pChannel->m_Calls);
}
