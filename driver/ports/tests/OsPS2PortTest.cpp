// The PS/2 byte port against the emulated touchpad: command bytes and their answers, the device's
// error and hot-plug answers, and the bytes each sequence puts on the wire.
#include "MillisecondClock.h"
#include "PS2PortFixture.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <sys/stat.h>

namespace
{
// After a reset marked as such, the self-test result and the identifier after it are ordinary
// bytes, read directly or through the tunnel.
void ExpectMarkedResetAnswer(CRecordingPS2Port& port, int tunnel)
{
    uint8_t byte = 0;
    EXPECT_EQ(1, port.PutAuxDeviceByte(0xFF, tunnel, 0, 0, 1));
    EXPECT_EQ(1, port.GetAuxDeviceByte(byte, tunnel, -1, 0, 0));
    EXPECT_EQ(0xAA, byte);
    EXPECT_EQ(1, port.GetAuxDeviceByte(byte, tunnel, -1, 0, 0));
    EXPECT_EQ(0x00, byte);
    EXPECT_EQ(0, port.HasDeviceError());
}

TEST_F(PS2PortTest, CommandByteIsSentOnceMoreAfterAResendOrAStrayAnswer)
{
    struct Case
    {
        const char* name;
        std::vector<Bytes> answers;  // to the first and second 0xF4
        int result;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"acknowledged", {}, 1, {"W F4", "R FA"}},
        {"resend, then acknowledged", {{0xFE}}, 1, {"W F4", "R FE", "W F4", "R FA"}},
        {"resend twice", {{0xFE}, {0xFE}}, 0, {"W F4", "R FE", "W F4", "R FE"}},
        {"garbage twice", {{0x37}, {0x08}}, 0, {"W F4", "R 37", "W F4", "R 08"}},
        {"resend, then error", {{0xFE}, {0xFC}}, 0, {"W F4", "R FE", "W F4", "R FC"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const Bytes& answer : c.answers)
            m_Pad.InjectReply(0xF4, answer);
        m_Pad.ClearRecords();
        EXPECT_EQ(c.result, Port().PutAuxDeviceByte(0xF4, 0, 0, 0, 1));
        EXPECT_EQ(Bytes(c.answers.size() ? 2 : 1, 0xF4), m_Pad.Received());
        EXPECT_EQ(c.log, Log());
        EXPECT_TRUE(Port().m_Alerts.empty());
        EXPECT_EQ(0, Port().HasDeviceError());
    }
}

TEST_F(PS2PortTest, ErrorAnswerRaisesAlertSevenOnlyWhenAskedTo)
{
    for (uint32_t force : {0u, 1u})
    {
        SCOPED_TRACE(force);
        m_Lines.clear();
        SetParameter("", "ForceResetAndRedetectForPS2Error", force);
        m_pPort.reset();
        m_Pad.InjectFault(0xF4, Touchpad::eFaultError);
        EXPECT_EQ(0, Port().PutAuxDeviceByte(0xF4, 0, 0, 0, 1));
        // An error answer is not resent.
        EXPECT_EQ(Bytes({0xF4}), m_Pad.Received());
        EXPECT_EQ(static_cast<int>(force), Port().HasDeviceError());
        if (force)
        {
            ASSERT_EQ(1u, Port().m_Alerts.size());
            EXPECT_EQ(eAlertDeviceError, Port().m_Alerts[0].first);
            EXPECT_EQ(m_pPDPort.get(), Port().m_Alerts[0].second);
            // Every later read fails at once and says why.
            uint8_t byte;
            Log();
            EXPECT_EQ(0, Port().PutAuxDeviceByte(0xF5, 0, 0, 0, 1));
            EXPECT_EQ(0, Port().GetAuxDeviceByte(byte, 0, -1, 0, 0));
            EXPECT_EQ(std::vector<std::string>({"W F5", "E123", "E123"}), Log());
        }
        else
        {
            EXPECT_TRUE(Port().m_Alerts.empty());
            EXPECT_EQ(1, Port().PutAuxDeviceByte(0xF4, 0, 0, 0, 1));
        }
        m_Pad.ClearRecords();
    }
}

TEST_F(PS2PortTest, DeviceAnnouncingItselfDuringACommandFailsEveryLaterRead)
{
    m_Pad.InjectFault(0xF4, Touchpad::eFaultHotPlug);
    EXPECT_EQ(0, Port().PutAuxDeviceByte(0xF4, 0, 0, 0, 1));
    EXPECT_EQ(1, Port().HasDeviceError());
    ASSERT_EQ(1u, Port().m_Alerts.size());
    EXPECT_EQ(eAlertHotPlug, Port().m_Alerts[0].first);
    EXPECT_EQ(m_pPDPort.get(), Port().m_Alerts[0].second);
    EXPECT_EQ(std::vector<std::string>({"W F4", "S206", "R AA", "R 00", "E206"}), Log());

    // Even with bytes waiting, nothing is read any more.
    m_Pad.SendToHost({0xFA, 0xFA});
    uint8_t byte = 0x5A;
    EXPECT_EQ(0, Port().GetAuxDeviceByte(byte, 0, -1, 0, 0));
    EXPECT_EQ(0, Port().GetAuxDeviceByte(byte, 1, -1, 0, 1));
    uint32_t reply = 0;
    EXPECT_EQ(0, Port().StatusRequestSequence(0, reply, PS2_NO_CACHE_KEY, 0));
    EXPECT_EQ(0x5A, byte);
    const std::vector<std::string> later = Log();
    EXPECT_EQ(2u + 3, static_cast<size_t>(std::count(later.begin(), later.end(), "E123")));
}

TEST_F(PS2PortTest, SelfTestResultIsExpectedOnlyAfterAMarkedReset)
{
    ExpectMarkedResetAnswer(Port(), 0);
    uint8_t byte = 0;

    // A self-test result followed by another byte: that byte is held back for the next read.
    m_Pad.SendToHost({0xAA, 0x12});
    EXPECT_EQ(1, Port().GetAuxDeviceByte(byte, 0, -1, 0, 0));
    EXPECT_EQ(0xAA, byte);
    EXPECT_EQ(1, Port().GetAuxDeviceByte(byte, 0, 0, 0, 1));
    EXPECT_EQ(0x12, byte);
    EXPECT_EQ(std::vector<std::string>({"W FF", "R FA", "R AA", "R 00", "R AA", "R 12"}), Log());

    // An unmarked reset: its answer reads as a device plugged in anew.
    EXPECT_EQ(1, Port().PutAuxDeviceByte(0xFF, 0, 0, 0, 0));
    EXPECT_EQ(0, Port().GetAuxDeviceByte(byte, 0, -1, 0, 0));
    EXPECT_EQ(1, Port().HasDeviceError());
    EXPECT_EQ(1u, Port().m_Alerts.size());
}

TEST_F(PS2PortTest, TheReplugCheckAlsoRunsOnBytesReadThroughThePassThroughTunnel)
{
    m_Pad.AttachGuest();
    ExpectMarkedResetAnswer(Port(), 1);
    uint8_t byte = 0;

    // Another byte after the result is held back for the next tunnelled read, not a direct one.
    m_Pad.SendToHost(Join({Touchpad::PassThroughPacket(0xAA), Touchpad::PassThroughPacket(0x12)}));
    EXPECT_EQ(1, Port().GetAuxDeviceByte(byte, 1, -1, 0, 0));
    EXPECT_EQ(0xAA, byte);
    m_Pad.SendToHost({0x34});
    EXPECT_EQ(1, Port().GetAuxDeviceByte(byte, 0, -1, 0, 0));
    EXPECT_EQ(0x34, byte);
    EXPECT_EQ(1, Port().GetAuxDeviceByte(byte, 1, -1, 0, 0));
    EXPECT_EQ(0x12, byte);

    // A guest answering a request with a self-test result and 0x00 was plugged in anew.
    m_Pad.InjectGuestReply(0xE9, {0xFA, 0xAA, 0x00});
    uint32_t reply = 0;
    EXPECT_EQ(0, Port().StatusRequestSequence(0x03, reply, PS2_NO_CACHE_KEY, 1));
    EXPECT_EQ(1, Port().HasDeviceError());
    ASSERT_EQ(1u, Port().m_Alerts.size());
    EXPECT_EQ(eAlertHotPlug, Port().m_Alerts[0].first);
    EXPECT_TRUE(Contains(Log(), "S206"));
}

TEST_F(PS2PortTest, DisableDrainsWhatTheDeviceStillSends)
{
    struct Case
    {
        const char* name;
        Bytes answer;  // to 0xF5
        int result;
    };
    const Case cases[] = {
        {"acknowledged", {0xFA}, 1},
        {"packet bytes before the acknowledgement", {0x84, 0x10, 0x20, 0xFA}, 1},
        {"two acknowledgements", {0xFA, 0xFA}, 1},
        {"a stray byte after the acknowledgement", {0xFA, 0x12}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Pad.InjectReply(0xF5, c.answer);
        m_Pad.ClearRecords();
        EXPECT_EQ(c.result, Port().PutAuxDeviceByte(0xF5, 0, 0, 0, 1));
        // Nothing is left over for the next command, and the disable went out once.
        EXPECT_EQ(1, Port().PutAuxDeviceByte(0xF4, 0, 0, 0, 1));
        EXPECT_EQ(Bytes({0xF5, 0xF4}), m_Pad.Received());
    }
}

TEST_F(PS2PortTest, SilenceAndWriteFailuresFailWithoutHanging)
{
    SetParameter("", "DefaultPollingTimeout", 100);
    EXPECT_EQ(100u, Port().GetDefaultTimeout());
    // A silent device: the wait, one retry, and no resend.
    m_Pad.InjectFault(0xF4, Touchpad::eFaultSilence, Touchpad::kAlways);
    EXPECT_EQ(0, Port().PutAuxDeviceByte(0xF4, 0, 0, 0, 1));
    EXPECT_EQ(Bytes({0xF4}), m_Pad.Received());
    EXPECT_EQ(std::vector<std::string>({"W F4"}), Log());
    EXPECT_EQ(0, Port().HasDeviceError());

    // A descriptor that cannot be written: event 209, and a port never started cannot read.
    const std::string path = Prepare("/tmp/readonly");
    WriteWholeFile(path, "");
    const int readOnly = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    Port().SetFd(readOnly);
    EXPECT_EQ(0, Port().PutAuxDeviceByte(0xF4, 0, 0, 0, 1));
    EXPECT_EQ(std::vector<std::string>({"E209"}), Log());
    close(readOnly);
    Port().SetFd(-1);
    uint8_t byte;
    EXPECT_EQ(0, Port().PutAuxDeviceByte(0xF4, 0, 0, 0, 1));
    EXPECT_EQ(0, Port().GetAuxDeviceByte(byte, 0, -1, 0, 0));
    EXPECT_EQ(0, Port().GetByte(byte, 100000));
}

TEST_F(PS2PortTest, SetResolutionSequenceCarriesTheValueTwoBitsAtATime)
{
    struct Case
    {
        int scaling;
        Bytes wire;
    };
    // Only a scaling flag of 1 puts the Set Scaling 1:1 pair in front.
    const Case cases[] = {
        {1, CarryBytes(0xB4)},
        {0, CarryBytes(0xB4, false)},
        {2, CarryBytes(0xB4, false)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scaling);
        m_Pad.ClearRecords();
        EXPECT_EQ(1, Port().SetResolutionSequence(0xB4, 0, c.scaling, 0));
        EXPECT_EQ(c.wire, m_Pad.Received());
        const std::vector<std::string> log = Log();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ("S62", log.front());
        EXPECT_EQ("E62", log.back());
    }
    // The first unacknowledged byte ends it.
    m_Pad.InjectFault(0x03, Touchpad::eFaultError);
    m_Pad.ClearRecords();
    EXPECT_EQ(0, Port().SetResolutionSequence(0xB4, 0, 1, 0));
    EXPECT_EQ(Bytes({0xE6, 0xE6, 0xE8, 0x02, 0xE8, 0x03}), m_Pad.Received());
}

TEST_F(PS2PortTest, StatusRequestAsksUpToThreeTimes)
{
    m_Pad.SetQueryReply(0x0A, 0x3C1E5A);
    const Bytes request = Join({CarryBytes(0x0A), {0xE9}});
    struct Case
    {
        const char* name;
        int failedRequests;  // error answers to the first 0xE9s
        int result;
    };
    const Case cases[] = {
        {"first try", 0, 1},
        {"third try", 2, 1},
        {"three failed tries", 3, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Pad.InjectFault(0xE9, Touchpad::eFaultError, c.failedRequests);
        m_Pad.ClearRecords();
        uint32_t reply = 0xDEAD;
        EXPECT_EQ(c.result, Port().StatusRequestSequence(0x0A, reply, PS2_NO_CACHE_KEY, 0));
        EXPECT_EQ(c.result ? 0x3C1E5Au : 0xDEADu, reply);
        Bytes wire;
        for (int i = 0; i < std::min(c.failedRequests + 1, 3); ++i)
            wire.insert(wire.end(), request.begin(), request.end());
        EXPECT_EQ(wire, m_Pad.Received());
        const std::vector<std::string> log = Log();
        EXPECT_EQ("S61", log.front());
        EXPECT_EQ("E61", log.back());
    }
}

TEST_F(PS2PortTest, StatusReplyCutShortIsNotAskedForAgain)
{
    SetParameter("", "DefaultPollingTimeout", 100);
    m_Pad.InjectReply(0xE9, {0xFA, 0x01, 0x02});
    uint32_t reply = 0;
    EXPECT_EQ(0, Port().StatusRequestSequence(0x00, reply, PS2_NO_CACHE_KEY, 0));
    EXPECT_EQ(Join({CarryBytes(0x00), {0xE9}}), m_Pad.Received());
}

TEST_F(PS2PortTest, SampleRateSequenceTriesAgainWithTheScalingPair)
{
    EXPECT_EQ(1, Port().SampleRateSequence(0x14, 0x80, 0, 0));
    EXPECT_EQ(Join({CarryBytes(0x80, false), {0xF3, 0x14}}), m_Pad.Received());
    ASSERT_EQ(1u, m_Pad.SampleRates().size());
    EXPECT_EQ(0x80, m_Pad.SampleRates()[0].encodedArgument);
    EXPECT_EQ("S60", Log().front());

    // The rate byte answered with an error twice: the second and third tries carry the pair.
    m_Pad.ClearRecords();
    m_Pad.InjectFault(0x14, Touchpad::eFaultError, 2);
    EXPECT_EQ(1, Port().SampleRateSequence(0x14, 0x80, 0, 0));
    const Bytes first = Join({CarryBytes(0x80, false), {0xF3, 0x14}});
    const Bytes later = Join({CarryBytes(0x80), {0xF3, 0x14}});
    EXPECT_EQ(Join({first, later, later}), m_Pad.Received());
    EXPECT_EQ(3u, Port().GetMaxResends());

    m_Pad.ClearRecords();
    m_Pad.InjectFault(0x14, Touchpad::eFaultError, 3);
    EXPECT_EQ(0, Port().SampleRateSequence(0x14, 0x80, 0, 1));
    EXPECT_EQ(Join({later, later, later}), m_Pad.Received());
}

TEST_F(PS2PortTest, PassThroughByteRidesOnRateTwentyEight)
{
    m_Pad.AttachGuest();
    const Bytes carried = Join({CarryBytes(0xF4), {0xF3, 0x28}});
    struct Case
    {
        const char* name;
        std::vector<Bytes> guestAnswers;  // to the first and second 0xF4
        int result;
        int sequences;
    };
    const Case cases[] = {
        {"acknowledged", {}, 1, 1},
        {"error", {{0xFC}}, 0, 1},
        {"resend, then acknowledged", {{0xFE}}, 1, 2},
        {"garbage twice", {{0x55}, {0x66}}, 0, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const Bytes& answer : c.guestAnswers)
            m_Pad.InjectGuestReply(0xF4, answer);
        m_Pad.ClearRecords();
        EXPECT_EQ(c.result, Port().PutPassThruDeviceByte(0xF4));
        Bytes wire;
        for (int i = 0; i < c.sequences; ++i)
            wire.insert(wire.end(), carried.begin(), carried.end());
        EXPECT_EQ(wire, m_Pad.Received());
        EXPECT_EQ(Bytes(c.sequences, 0xF4), m_Pad.GuestReceived());
    }

    // A whole status request of the guest, tunnelled byte by byte.
    m_Pad.SetGuestQueryReply(0x03, 0x0A0B0C);
    m_Pad.ClearRecords();
    uint32_t reply = 0;
    EXPECT_EQ(1, Port().StatusRequestSequence(0x03, reply, PS2_NO_CACHE_KEY, 1));
    EXPECT_EQ(0x0A0B0Cu, reply);
    EXPECT_EQ(Join({CarryBytes(0x03), {0xE9}}), m_Pad.GuestReceived());
    // The guest's reply bytes were read as bytes, not as wrapped packets.
    EXPECT_TRUE(Contains(Log(), "R 0C"));
}

TEST_F(PS2PortTest, RMIRegisterReadsAndWrites)
{
    m_Pad.SetRMIRegister(0x0031, 0x11);
    m_Pad.SetRMIRegister(0x0032, 0x22);
    m_Pad.SetRMIRegister(0x0033, 0x33);
    uint32_t value = 0;
    // The register as a rate, or carried by four set-resolutions.
    EXPECT_EQ(1, Port().ReadTPRMIRegister(0x131, value, 0, -1, 1));
    EXPECT_EQ(0x332211u, value);
    EXPECT_EQ(Bytes({0xE7, 0xF3, 0x31, 0xE9}), m_Pad.Received());
    m_Pad.ClearRecords();
    EXPECT_EQ(1, Port().ReadTPRMIRegister(0x32, value, 0, -1, 0));
    EXPECT_EQ(0x003322u, value);
    EXPECT_EQ(Join({{0xE7}, CarryBytes(0x32), {0xE9}}), m_Pad.Received());

    // A reply of one byte: the rest is left 0 and the read still succeeds.
    m_Pad.InjectReply(0xE9, {0xFA, 0x42});
    EXPECT_EQ(1, Port().ReadTPRMIRegister(0x31, value, 0, 50, 1));
    EXPECT_EQ(0x42u, value);

    // Three refused tries, 20 ms apart: false and 0.
    m_Pad.InjectFault(0xE7, Touchpad::eFaultError, 3);
    Port().m_Waits.clear();
    EXPECT_EQ(0, Port().ReadTPRMIRegister(0x31, value, 0, -1, 1));
    EXPECT_EQ(0u, value);
    EXPECT_EQ(std::vector<uint32_t>({20, 20, 20}), Port().m_Waits);

    // A write: escape, register, value's low byte.
    m_Pad.ClearRecords();
    EXPECT_EQ(1, Port().WriteTPRMIRegister(0x40, 0x1234, 0, 0));
    EXPECT_EQ(Bytes({0xE7, 0xF3, 0x40, 0xF3, 0x34}), m_Pad.Received());
    EXPECT_EQ(0x34, m_Pad.GetRMIRegister(0x0040));
    EXPECT_EQ(3u, Port().GetMaxResends());

    // Slow: 800 ms before each answer, 500 ms after each of the first four bytes, 1.2 s after the
    // fifth.
    Port().m_Waits.clear();
    EXPECT_EQ(1, Port().WriteTPRMIRegister(0x41, 0x56, 0, 1));
    EXPECT_EQ(std::vector<uint32_t>({800, 500, 800, 500, 800, 500, 800, 500, 800, 1200}), Port().m_Waits);
    EXPECT_EQ(0x56, m_Pad.GetRMIRegister(0x0041));

    // A refused register byte fails the try; three of them fail the write.
    m_Pad.InjectFault(0x42, Touchpad::eFaultError, 3);
    m_Pad.ClearRecords();
    Port().m_Waits.clear();
    EXPECT_EQ(0, Port().WriteTPRMIRegister(0x42, 0x01, 0, 0));
    EXPECT_EQ(std::vector<uint32_t>({20, 20, 20}), Port().m_Waits);
    EXPECT_EQ(Join({{0xE7, 0xF3, 0x42}, {0xE7, 0xF3, 0x42}, {0xE7, 0xF3, 0x42}}), m_Pad.Received());
    EXPECT_EQ(3u, Port().GetMaxResends());
}

TEST_F(PS2PortTest, IoctlSequenceFailsOnATerminalAndPassThroughStaysByteByByte)
{
    SetParameter("", "SendCommandSequenceViaIoctl", 1);
    uint32_t reply = 0;
    EXPECT_EQ(0, Port().StatusRequestSequence(0x05, reply, PS2_NO_CACHE_KEY, 0));
    EXPECT_TRUE(m_Pad.Received().empty());
    std::vector<std::string> log = Log();
    EXPECT_EQ(3, std::count(log.begin(), log.end(), "X 05"));

    // For the guest the sequence goes byte by byte: its first byte is a tunnelled 0xE6, which
    // itself rides on a sequence for the touchpad.
    EXPECT_EQ(0, Port().SetResolutionSequence(0x05, 1, 1, 0));
    log = Log();
    EXPECT_TRUE(Contains(log, "X E6"));
    EXPECT_FALSE(Contains(log, "X 05"));
}

TEST_F(PS2PortTest, StatusCacheAnswersWithoutTrafficAndIsFilledOnce)
{
    const uint32_t key = 0x7123456;  // the device's identifier; its low 24 bits name the key
    const char* subkey = "1193046";  // 0x123456
    SetParameter(subkey, "Capabilities", 0xD04771);
    SetParameter("16777215", "ModelID", 0x111111);
    SetParameter("", "ReadDeviceInfoFromRegistry", 1);
    m_Pad.SetQueryReply(0x02, 0x010203);
    m_Pad.SetQueryReply(0x03, 0x040506);
    m_Pad.SetQueryReply(0x11, 0x070809);
    uint32_t reply = 0;

    // The switch off: the device answers, and the value in the registry stays.
    EXPECT_EQ(1, Port().StatusRequestSequence(0x02, reply, key, 0));
    EXPECT_EQ(0x010203u, reply);
    EXPECT_EQ(0xD04771u, ReadParameter(subkey, "Capabilities"));
    EXPECT_EQ(0, m_pDriver->GetRegistryChangedFlag());

    // The switch on: the cached reply, no traffic, event 161 with the query and the reply.
    Port().SetStatusCacheEnabled(1);
    m_Pad.ClearRecords();
    Log();
    EXPECT_EQ(1, Port().StatusRequestSequence(0x02, reply, key, 0));
    EXPECT_EQ(0xD04771u, reply);
    EXPECT_TRUE(m_Pad.Received().empty());
    EXPECT_EQ(std::vector<std::string>({"S61", "S161", "R 02", "R D0", "R 47", "R 71", "E161", "E61"}), Log());

    // No cached reply: the device's reply is cached and the driver told of the change.
    EXPECT_EQ(1, Port().StatusRequestSequence(0x03, reply, key, 0));
    EXPECT_EQ(0x040506u, reply);
    EXPECT_EQ(0x040506u, ReadParameter(subkey, "ModelID"));
    EXPECT_EQ(1, m_pDriver->GetRegistryChangedFlag());
    m_Pad.ClearRecords();
    EXPECT_EQ(1, Port().StatusRequestSequence(0x03, reply, key, 0));
    EXPECT_TRUE(m_Pad.Received().empty());

    // Key -1 always asks the device, even with a value under its masked name, and writes nothing.
    m_pDriver->SetRegistryChangedFlag(0);
    EXPECT_EQ(1, Port().StatusRequestSequence(0x03, reply, PS2_NO_CACHE_KEY, 0));
    EXPECT_EQ(0x040506u, reply);
    EXPECT_FALSE(m_Pad.Received().empty());
    EXPECT_EQ(1, Port().StatusRequestSequence(0x02, reply, PS2_NO_CACHE_KEY, 0));
    EXPECT_EQ(0x010203u, reply);
    EXPECT_EQ(0x111111u, ReadParameter("16777215", "ModelID"));
    EXPECT_EQ(0xFFFFFFFFu, ReadParameter("16777215", "Capabilities"));
    // A query beyond the cached ones is neither read from nor written to the registry.
    EXPECT_EQ(1, Port().StatusRequestSequence(0x11, reply, key, 0));
    EXPECT_EQ(0x070809u, reply);
    EXPECT_EQ(0, m_pDriver->GetRegistryChangedFlag());
}

TEST_F(PS2PortTest, StatusRepliesAreCachedOnlyWhenTheDriverAsks)
{
    struct Case
    {
        const char* name;
        uint32_t readDeviceInfo;
        bool cached;
        uint32_t existing;
        uint32_t stored;
        int changed;
    };
    const Case cases[] = {
        {"switch off", 0, false, 0, 0xFFFFFFFF, 0},
        {"nothing cached yet", 1, false, 0, 0x0A0B0C, 1},
        {"a stored -1 counts as nothing", 1, true, 0xFFFFFFFF, 0x0A0B0C, 1},
        {"never over a cached value", 1, true, 0x000001, 0x000001, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Lines.clear();
        SetParameter("", "ReadDeviceInfoFromRegistry", c.readDeviceInfo);
        if (c.cached)
            SetParameter("42", "SerialNumberSuffix", c.existing);
        m_pPort.reset();
        m_pDriver->SetRegistryChangedFlag(0);
        m_Pad.SetQueryReply(0x07, 0x0A0B0C);
        uint32_t reply = 0;
        EXPECT_EQ(1, Port().StatusRequestSequence(0x07, reply, 42, 0));
        EXPECT_EQ(0x0A0B0Cu, reply);
        EXPECT_EQ(c.stored, ReadParameter("42", "SerialNumberSuffix"));
        EXPECT_EQ(c.changed, m_pDriver->GetRegistryChangedFlag());
    }
}

TEST_F(PS2PortTest, ControllerCommandAndItsDataByteGoToTheCommandFileAsOneText)
{
    const std::string file = Prepare("/sys/kernel/kbccmnd/command");
    WriteWholeFile(file, "");
    // A data byte with no command before it writes nothing.
    EXPECT_EQ(1, Port().PutControllerBytePolled(1, 0xF4, 0));
    EXPECT_EQ("", ReadWholeFile(file));
    EXPECT_EQ(1, Port().PutControllerBytePolled(0, 0xD4, 0));
    EXPECT_EQ("", ReadWholeFile(file));
    EXPECT_EQ(1, Port().PutControllerBytePolled(1, 0xF4, 0));
    EXPECT_EQ(std::string("d4 f4\0\0\0\0\0", 10), ReadWholeFile(file));
    // The command was used up.
    WriteWholeFile(file, "");
    EXPECT_EQ(1, Port().PutControllerBytePolled(2, 0x01, 0));
    EXPECT_EQ("", ReadWholeFile(file));
    EXPECT_EQ(1, Port().PutControllerBytePolled(0, 0xA8, 0));
    EXPECT_EQ(1, Port().PutControllerBytePolled(1, 0x00, 0));
    EXPECT_EQ(std::string("a8 0\0\0\0\0\0\0", 10), ReadWholeFile(file));

    // No file: the command is held, its data byte fails.
    ASSERT_EQ(0, unlink(file.c_str()));
    EXPECT_EQ(1, Port().PutControllerBytePolled(0, 0xD4, 0));
    EXPECT_EQ(0, Port().PutControllerBytePolled(1, 0xF4, 0));
    EXPECT_FALSE(FileExists(file));

    // Something other than a regular file there: both are a no-op.
    ASSERT_EQ(0, mkdir(file.c_str(), 0700));
    EXPECT_EQ(1, Port().PutControllerBytePolled(0, 0xD4, 0));
    EXPECT_EQ(1, Port().PutControllerBytePolled(1, 0xF4, 0));
    ASSERT_EQ(0, rmdir(file.c_str()));
    WriteWholeFile(file, "");
    EXPECT_EQ(1, Port().PutControllerBytePolled(1, 0xF4, 0));
    EXPECT_EQ("", ReadWholeFile(file));
}

TEST_F(PS2PortTest, ReceivedBytesAreLoggedByPortStateAndDumpedToTheirFiles)
{
    static uint32_t s_Now;
    s_Now = 0x1234;
    const PFN_TRANSACTION_CLOCK previous = SetTransactionLogClock([] { return s_Now; });
    struct Case
    {
        uint8_t state;
        size_t control;
        size_t packet;
    };
    const Case cases[] = {{0x30, 0, 2}, {0x20, 2, 0}, {0x10, 0, 0}, {0x40, 0, 0}, {0x50, 0, 0}, {0x00, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.state));
        Port().SetPS2PortState(c.state);
        Port().LogData(0x84, 0x3D);
        EXPECT_EQ(c.control, Log().size());
        EXPECT_EQ(c.packet, LogEntries(Port().GetPacketLogger()).size());
    }
    const std::string controlFile = Prepare("/tmp/Control.KTL");
    const std::string packetFile = Prepare("/tmp/Packet.KTL");
    ASSERT_EQ(1, Port().DumpLogs());
    const std::string control = ReadWholeFile(controlFile);
    const std::string packets = ReadWholeFile(packetFile);
    EXPECT_EQ("KTL 2.1\r\n---------------[KTL, Control]----------------\r\n2:2\r\n\r\n"
              "001234[00] 3D CR\r\n001234[01] 84 DR\r\nEnd KTL Section\r\n",
              control);
    EXPECT_EQ("KTL 2.1\r\n---------------[KTL, Packets]----------------\r\n2:2\r\n\r\n"
              "001234[00] 3D CR\r\n001234[01] 84 DR\r\nEnd KTL Section\r\n",
              packets);
    // A second dump adds nothing; new bytes add a section.
    ASSERT_EQ(1, Port().DumpLogs());
    EXPECT_EQ(control, ReadWholeFile(controlFile));
    Port().SetPS2PortState(0x30);
    Port().LogData(0x01, 0x3D);
    ASSERT_EQ(1, Port().DumpLogs());
    EXPECT_EQ(packets + "KTL 2.1\r\n---------------[KTL, Packets]----------------\r\n2:2\r\n\r\n"
                        "001234[00] 3D CR\r\n001234[01] 01 DR\r\nEnd KTL Section\r\n",
              ReadWholeFile(packetFile));
    SetTransactionLogClock(previous);
}

// The bytes of one read share one clock reading; a log that keeps nothing reads no clock at all and
// counts what it was given as a log that keeps it does.
TEST_F(PS2PortTest, TheBytesOfAReadShareOneClockReadingAndAnOffLogReadsNone)
{
    static uint32_t s_Readings;
    SetMillisecondClockForTesting([] { return 0x100 + ++s_Readings; });
    const uint8_t bytes[] = {0x84, 0x12, 0x34, 0x08, 0x00, 0x00};
    struct Case
    {
        uint32_t logSize;
        bool oneRead;
        uint32_t readings;
    };
    const Case cases[] = {{16000, true, 1}, {16000, false, 6}, {0, true, 0}, {0, false, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.logSize) + (c.oneRead ? " one read" : " byte by byte"));
        SetParameter("Debug", "KbcTransactionBufferSize", c.logSize);
        m_pPort.reset();
        Port().SetPS2PortState(0x30);
        s_Readings = 0;
        {
            std::unique_ptr<CReadTimeScope> read(c.oneRead ? new CReadTimeScope : nullptr);
            for (uint8_t byte : bytes)
                Port().LogData(byte, 0x3D);
        }
        EXPECT_EQ(c.readings, s_Readings);
        // A status and a data entry for each byte, whether the log keeps them or not.
        EXPECT_EQ(12u, Port().GetPacketLogger()->GetTransactionCount());
        EXPECT_EQ(c.logSize ? 12u : 0u, LogEntries(Port().GetPacketLogger()).size());
    }
    // After the read the clock is read afresh.
    s_Readings = 0;
    {
        CReadTimeScope read;
        EXPECT_EQ(GetReadTimeStamp(), GetReadTimeStamp());
    }
    EXPECT_NE(GetReadTimeStamp(), GetReadTimeStamp());
    EXPECT_EQ(3u, s_Readings);
    SetMillisecondClockForTesting(nullptr);
}

TEST_F(PS2PortTest, PacketsGoToTheDevicePortAndStartingTakesTheDescriptor)
{
    SRawPacket packet{};
    EXPECT_EQ(7, Port().SendPacket(m_pPDPort.get(), &packet, 1));
    ASSERT_EQ(1u, m_pPDPort->m_Packets.size());
    EXPECT_EQ(&packet, m_pPDPort->m_Packets[0].first);
    EXPECT_EQ(1, m_pPDPort->m_Packets[0].second);
    EXPECT_EQ(0, Port().SendPacket(nullptr, &packet, 0));

    EXPECT_EQ(m_pPDPort.get(), Port().GetConnectedPDPort());
    EXPECT_EQ(1, Port().StartDevice(nullptr));
    EXPECT_EQ(m_iFd, Port().GetFd());
    // The logs take their size from "KbcTransactionBufferSize" below "Debug".
    EXPECT_EQ(16000u, Port().GetControlLogger()->Size());
    m_pPort.reset();
    SetParameter("Debug", "KbcTransactionBufferSize", 5);
    EXPECT_EQ(5u, Port().GetControlLogger()->Size());
    EXPECT_EQ(5u, Port().GetPacketLogger()->Size());
    EXPECT_EQ(600u, Port().GetDefaultTimeout());
}

TEST_F(PS2PortTest, TransactionPortFollowsThePortState)
{
    const std::pair<uint8_t, uint32_t> cases[] = {{0x20, 1}, {0x30, 0}, {0x40, 3}, {0x10, 2}, {0x50, 2}, {0x00, 2}};
    for (const auto& c : cases)
    {
        Port().SetPS2PortState(c.first);
        EXPECT_EQ(c.second, Port().GetTransactionPortType()) << int(c.first);
    }
}
}  // namespace
