// The emulated touchpad seen from the host: commands written to the slave side of the terminal,
// answers read back with non-blocking reads and a generous bound.
#include "EmulatedPS2Touchpad.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;
using Touchpad = CEmulatedPS2Touchpad;

const std::chrono::milliseconds kBound(5000);

// The host side: the device file opened as the driver opens it.
class CHost
{
public:
    explicit CHost(const std::string& path) : m_fd(open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {}
    ~CHost()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    int Fd() const { return m_fd; }

    void Write(const Bytes& bytes)
    {
        size_t done = 0;
        while (done < bytes.size())
        {
            const ssize_t written = write(m_fd, bytes.data() + done, bytes.size() - done);
            if (written > 0)
                done += static_cast<size_t>(written);
            else if (written < 0 && errno != EAGAIN && errno != EINTR)
                return;
        }
    }
    // Up to count bytes, or fewer when the bound passes first.
    Bytes Read(size_t count)
    {
        Bytes bytes;
        const auto deadline = std::chrono::steady_clock::now() + kBound;
        while (bytes.size() < count)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd fd = {m_fd, POLLIN, 0};
            if (poll(&fd, 1, static_cast<int>(left.count())) <= 0)
                continue;
            uint8_t buffer[256];
            const ssize_t got = read(m_fd, buffer, std::min(sizeof(buffer), count - bytes.size()));
            if (got > 0)
                bytes.insert(bytes.end(), buffer, buffer + got);
        }
        return bytes;
    }
    Bytes Exchange(const Bytes& sent, size_t answerLength)
    {
        Write(sent);
        return Read(answerLength);
    }
    // Nothing else came before the answer to a read-device-type command, so the device sent exactly
    // what was read so far. No wait for silence is needed.
    bool NothingStray()
    {
        const Bytes answer = Exchange({0xF2}, 2);
        return answer.size() == 2 && answer[0] == 0xFA;
    }

private:
    int m_fd;
};

// The bytes of a status request for query: scaling prefix, four set-resolution commands with two
// bits each, highest first, then the request.
Bytes QueryBytes(uint8_t query)
{
    return {0xE6, 0xE6, 0xE8, static_cast<uint8_t>(query >> 6 & 3), 0xE8, static_cast<uint8_t>(query >> 4 & 3),
            0xE8, static_cast<uint8_t>(query >> 2 & 3), 0xE8, static_cast<uint8_t>(query & 3), 0xE9};
}
// Its answer: one 0xFA per byte but the request, then 0xFA and the three reply bytes.
Bytes QueryAnswer(uint32_t reply)
{
    Bytes answer(10, 0xFA);
    answer.insert(answer.end(), {0xFA, static_cast<uint8_t>(reply >> 16), static_cast<uint8_t>(reply >> 8), static_cast<uint8_t>(reply)});
    return answer;
}
// A byte for the guest carried by the touchpad: its query bytes with a set-rate of 0x28 in place of
// the request.
Bytes TunnelBytes(uint8_t byte)
{
    Bytes bytes = QueryBytes(byte);
    bytes.back() = 0xF3;
    bytes.push_back(0x28);
    return bytes;
}
// The answer to it: one 0xFA per byte sent, then the guest's answer bytes, each in its
// pass-through packet.
Bytes TunnelAnswer(const Bytes& guestBytes)
{
    Bytes answer(12, 0xFA);
    for (uint8_t byte : guestBytes)
    {
        const Bytes packet = Touchpad::PassThroughPacket(byte);
        answer.insert(answer.end(), packet.begin(), packet.end());
    }
    return answer;
}

TEST(EmulatedPS2TouchpadTest, TerminalIsRawAndEveryByteValuePasses)
{
    Touchpad pad;
    CHost host(pad.SlavePath());
    ASSERT_GE(host.Fd(), 0);
    termios mode;
    ASSERT_EQ(0, tcgetattr(host.Fd(), &mode));
    EXPECT_EQ(0u, mode.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
    EXPECT_EQ(0u, mode.c_iflag & (ICRNL | INLCR | IGNCR | IXON | ISTRIP | BRKINT));
    EXPECT_EQ(0u, mode.c_oflag & OPOST);
    EXPECT_EQ(static_cast<tcflag_t>(CS8), mode.c_cflag & CSIZE);

    // Line-editing, signal and flow-control characters as arguments and as device output.
    const Bytes special = {0x0D, 0x0A, 0x11, 0x13, 0x03, 0x04, 0x1A, 0x7F, 0x00, 0xFF};
    Bytes sent;
    for (uint8_t byte : special)
    {
        EXPECT_EQ(Bytes({0xFA, 0xFA}), host.Exchange({0xF3, byte}, 2));
        sent.insert(sent.end(), {0xF3, byte});
    }
    EXPECT_EQ(sent, pad.Received());
    ASSERT_EQ(special.size(), pad.SampleRates().size());
    for (size_t i = 0; i < special.size(); ++i)
        EXPECT_EQ(special[i], pad.SampleRates()[i].rate);

    pad.SendToHost(special);
    EXPECT_EQ(special, host.Read(special.size()));
    EXPECT_TRUE(host.NothingStray());
}

TEST(EmulatedPS2TouchpadTest, AnswersEachCommand)
{
    struct Case
    {
        const char* name;
        Bytes sent;
        Bytes answer;
    };
    const Case cases[] = {
        {"reset", {0xFF}, {0xFA, 0xAA, 0x00}},
        {"enable, disable, scaling, defaults", {0xF4, 0xF5, 0xE6, 0xE7, 0xF6}, {0xFA, 0xFA, 0xFA, 0xFA, 0xFA}},
        {"set resolution with its argument", {0xE8, 0x03}, {0xFA, 0xFA}},
        {"set sample rate with its argument", {0xF3, 0xC8}, {0xFA, 0xFA}},
        {"read device type", {0xF2}, {0xFA, 0x00}},
        {"any other command", {0x5A, 0xE1, 0xEC, 0xD1}, {0xFA, 0xFA, 0xFA, 0xFA}},
        {"plain status request at power-on", {0xE9}, {0xFA, 0x00, 0x02, 0x64}},
        {"status request after settings", {0xF3, 0x28, 0xE8, 0x01, 0xE7, 0xF4, 0xE9}, {0xFA, 0xFA, 0xFA, 0xFA, 0xFA, 0xFA, 0xFA, 0x30, 0x01, 0x28}},
        {"reset returns to the power-on state", {0xF4, 0xE7, 0xE8, 0x03, 0xFF, 0xE9}, {0xFA, 0xFA, 0xFA, 0xFA, 0xFA, 0xAA, 0x00, 0xFA, 0x00, 0x02, 0x64}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Touchpad pad;
        CHost host(pad.SlavePath());
        EXPECT_EQ(c.answer, host.Exchange(c.sent, c.answer.size()));
        EXPECT_TRUE(host.NothingStray());
    }
}

TEST(EmulatedPS2TouchpadTest, FourSetResolutionsCarryTheQueryOfAStatusRequest)
{
    Touchpad pad;
    pad.SetQueryReply(0x00, 0x014718);
    pad.SetQueryReply(0x0A, 0x123456);
    pad.SetQueryReply(0xC5, 0xABCDEF);
    CHost host(pad.SlavePath());

    for (uint8_t query : {0x00, 0x0A, 0xC5})
    {
        const uint32_t reply = query == 0 ? 0x014718 : query == 0x0A ? 0x123456 : 0xABCDEF;
        EXPECT_EQ(QueryAnswer(reply), host.Exchange(QueryBytes(query), 14)) << int(query);
    }
    // A query without an entry gets the plain status bytes; the resolution is the last argument.
    EXPECT_EQ(QueryAnswer(0x000364), host.Exchange(QueryBytes(0x33), 14));
    EXPECT_EQ(Bytes({0, 0x0A, 0xC5, 0x33}), pad.Queries());

    // Three set-resolutions, or a run broken by another command, carry nothing.
    EXPECT_EQ(Bytes({0xFA, 0xFA, 0xFA, 0xFA, 0xFA, 0xFA, 0xFA, 0x00, 0x02, 0x64}),
              host.Exchange({0xE8, 0x00, 0xE8, 0x00, 0xE8, 0x02, 0xE9}, 10));
    EXPECT_EQ(Bytes({0xFA, 0xFA, 0xFA, 0xFA, 0xFA, 0xFA, 0xFA, 0xFA, 0xFA, 0xFA, 0x00, 0x00, 0x64}),
              host.Exchange({0xE8, 0x00, 0xE8, 0x00, 0xE6, 0xE8, 0x00, 0xE8, 0x00, 0xE9}, 13));
    EXPECT_EQ(4u, pad.Queries().size());

    pad.RemoveQueryReply(0x0A);
    EXPECT_EQ(QueryAnswer(0x000264), host.Exchange(QueryBytes(0x0A), 14));
    EXPECT_TRUE(host.NothingStray());
}

TEST(EmulatedPS2TouchpadTest, RecordsRatesWithTheirEncodedArgument)
{
    Touchpad pad;
    pad.SetDeviceId(0x03);
    CHost host(pad.SlavePath());
    // A mode byte 0x80 sent with rate 0x14, then a plain rate knock and a device-type read.
    Bytes sent = QueryBytes(0x80);
    sent.back() = 0xF3;
    sent.push_back(0x14);
    EXPECT_EQ(Bytes(12, 0xFA), host.Exchange(sent, 12));
    EXPECT_EQ(Bytes({0xFA, 0xFA, 0xFA, 0xFA, 0xFA, 0xFA, 0xFA, 0x03}),
              host.Exchange({0xF3, 0xC8, 0xF3, 0x64, 0xF3, 0x50, 0xF2}, 8));

    const std::vector<Touchpad::SSampleRate> rates = pad.SampleRates();
    ASSERT_EQ(4u, rates.size());
    EXPECT_EQ(0x14, rates[0].rate);
    EXPECT_EQ(0x80, rates[0].encodedArgument);
    EXPECT_EQ(0xC8, rates[1].rate);
    EXPECT_EQ(-1, rates[1].encodedArgument);
    EXPECT_EQ(0x50, rates[3].rate);
    EXPECT_EQ(0x50, pad.GetSampleRate());
    EXPECT_TRUE(pad.Queries().empty());

    const std::vector<Touchpad::SCommand> commands = pad.Commands();
    ASSERT_EQ(11u, commands.size());  // two scalings, four set-resolutions, four rates, one read
    EXPECT_EQ(0xE8, commands[5].command);
    EXPECT_EQ(0, commands[5].argument);
    EXPECT_EQ(0xF3, commands[6].command);
    EXPECT_EQ(0x14, commands[6].argument);
    EXPECT_EQ(0x80, commands[6].encodedArgument);

    pad.ClearRecords();
    EXPECT_TRUE(pad.Received().empty());
    EXPECT_TRUE(pad.Commands().empty());
    EXPECT_TRUE(pad.SampleRates().empty());
}

TEST(EmulatedPS2TouchpadTest, InjectedFaultsReplaceTheAnswerToAChosenByte)
{
    struct Case
    {
        const char* name;
        Touchpad::EFault fault;
        Bytes answer;       // to the faulted 0xF4
        bool enabledAfter;  // the faulted byte leaves the state as it was, a hot plug resets it
    };
    const Case cases[] = {
        {"resend", Touchpad::eFaultResend, {0xFE}, false},
        {"error", Touchpad::eFaultError, {0xFC}, false},
        {"silence", Touchpad::eFaultSilence, {}, false},
        {"hot plug", Touchpad::eFaultHotPlug, {0xAA, 0x00}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Touchpad pad;
        CHost host(pad.SlavePath());
        EXPECT_EQ(Bytes({0xFA, 0xFA}), host.Exchange({0xE7, 0xF5}, 2));
        pad.InjectFault(0xF4, c.fault);
        EXPECT_EQ(c.answer, host.Exchange({0xF4}, c.answer.size()));
        EXPECT_TRUE(host.NothingStray());
        EXPECT_EQ(c.enabledAfter, pad.IsEnabled());
        EXPECT_EQ(c.fault != Touchpad::eFaultHotPlug, pad.IsScaling21());
        // The fault is used up: the byte sent once more is processed.
        EXPECT_EQ(Bytes({0xFA}), host.Exchange({0xF4}, 1));
        EXPECT_TRUE(pad.IsEnabled());
        EXPECT_EQ(Bytes({0xE7, 0xF5, 0xF4, 0xF2, 0xF4}), pad.Received());
        EXPECT_EQ(0, pad.GetResetCount());
    }
}

TEST(EmulatedPS2TouchpadTest, FaultCountsArgumentsAndChosenAnswers)
{
    Touchpad pad;
    CHost host(pad.SlavePath());

    // Every time, until cleared.
    pad.InjectFault(0xF4, Touchpad::eFaultResend, Touchpad::kAlways);
    EXPECT_EQ(Bytes({0xFE, 0xFE, 0xFE}), host.Exchange({0xF4, 0xF4, 0xF4}, 3));
    pad.ClearFaults();
    EXPECT_EQ(Bytes({0xFA}), host.Exchange({0xF4}, 1));

    // A faulted argument keeps the command waiting for it.
    pad.InjectFault(0x28, Touchpad::eFaultResend, 2);
    EXPECT_EQ(Bytes({0xFA, 0xFE, 0xFE, 0xFA}), host.Exchange({0xF3, 0x28, 0x28, 0x28}, 4));
    ASSERT_EQ(1u, pad.SampleRates().size());
    EXPECT_EQ(0x28, pad.SampleRates()[0].rate);

    // A reset that is acknowledged but never followed by its self-test result, then a normal one.
    pad.InjectReply(0xFF, {0xFA});
    EXPECT_EQ(Bytes({0xFA}), host.Exchange({0xFF}, 1));
    EXPECT_TRUE(host.NothingStray());
    EXPECT_EQ(Bytes({0xFA, 0xAA, 0x00}), host.Exchange({0xFF}, 3));
    EXPECT_EQ(1, pad.GetResetCount());

    // A self-test result followed by another byte, as a device may send in the middle of a command.
    pad.InjectReply(0xF5, {0xAA, 0x55});
    EXPECT_EQ(Bytes({0xAA, 0x55}), host.Exchange({0xF5}, 2));
    EXPECT_TRUE(host.NothingStray());
    // Faulted bytes are recorded like all others.
    EXPECT_EQ(Bytes({0xF4, 0xF4, 0xF4, 0xF4, 0xF3, 0x28, 0x28, 0x28, 0xFF, 0xF2, 0xFF, 0xF5, 0xF2}), pad.Received());
}

TEST(EmulatedPS2TouchpadTest, HandlersExtendTheCommandSet)
{
    Touchpad pad;
    // A command with an argument that reads a 16-bit channel value, and a built-in taken over.
    pad.SetCommandHandler(0x5A, true, [](const Touchpad::SCommand& command) {
        return command.argument == 11 ? Bytes{0xFA, 0x12, 0x34} : Bytes{0xFA, 0x00, 0x00};
    });
    pad.SetCommandHandler(0xF2, false, [](const Touchpad::SCommand&) { return Bytes{0xFA, 0x04}; });
    CHost host(pad.SlavePath());
    EXPECT_EQ(Bytes({0xFA, 0xFA, 0x12, 0x34}), host.Exchange({0x5A, 0x0B}, 4));
    EXPECT_EQ(Bytes({0xFA, 0xFA, 0x00, 0x00}), host.Exchange({0x5A, 0x0C}, 4));
    EXPECT_EQ(Bytes({0xFA, 0x04}), host.Exchange({0xF2}, 2));

    pad.SetCommandHandler(0xF2, false, nullptr);
    EXPECT_EQ(Bytes({0xFA, 0x00}), host.Exchange({0xF2}, 2));
}

TEST(EmulatedPS2TouchpadTest, MiceChangeTheirIdentifierByTheirKnocks)
{
    const Bytes wheelKnock = {0xF3, 200, 0xF3, 100, 0xF3, 80, 0xF2};
    const Bytes fiveButtonKnock = {0xF3, 200, 0xF3, 200, 0xF3, 80, 0xF2};
    struct Case
    {
        Touchpad::EMouseKind kind;
        uint8_t afterWheelKnock;
        uint8_t afterFiveButtonKnock;
    };
    const Case cases[] = {
        {Touchpad::eMousePlain, 0x00, 0x00},
        {Touchpad::eMouseWheel, 0x03, 0x03},
        {Touchpad::eMouseFiveButton, 0x03, 0x04},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        Touchpad pad;
        pad.SetMouseKind(c.kind);
        CHost host(pad.SlavePath());
        // The five-button knock alone is not enough: the mouse must be a wheel mouse first.
        EXPECT_EQ(Bytes({0xFA, 0xFA, 0xFA, 0xFA, 0xFA, 0xFA, 0xFA, 0x00}), host.Exchange(fiveButtonKnock, 8));
        EXPECT_EQ(Bytes({0xFA, 0xFA, 0xFA, 0xFA, 0xFA, 0xFA, 0xFA, c.afterWheelKnock}), host.Exchange(wheelKnock, 8));
        EXPECT_EQ(Bytes({0xFA, 0xFA, 0xFA, 0xFA, 0xFA, 0xFA, 0xFA, c.afterFiveButtonKnock}),
                  host.Exchange(fiveButtonKnock, 8));
        // A reset makes it a plain mouse again.
        EXPECT_EQ(Bytes({0xFA, 0xAA, 0x00}), host.Exchange({0xFF}, 3));
        EXPECT_EQ(Bytes({0xFA, 0x00}), host.Exchange({0xF2}, 2));
        EXPECT_TRUE(host.NothingStray());
    }
}

TEST(EmulatedPS2TouchpadTest, ChannelsStickIdentityAndSettingBytes)
{
    Touchpad pad;
    pad.SetChannel(12, 0x1234);
    CHost host(pad.SlavePath());
    EXPECT_EQ(Bytes({0xFA, 0xFA, 0x12, 0x34}), host.Exchange({0x5A, 12}, 4));
    EXPECT_EQ(Bytes({0xFA, 0xFA, 0x00, 0x00}), host.Exchange({0x5A, 13}, 4));
    // A touchpad acknowledges the stick's commands like any other.
    EXPECT_EQ(Bytes({0xFA, 0xFA}), host.Exchange({0xE1, 0xE2}, 2));

    pad.SetStickIdentity(0x01, 0x0E);
    EXPECT_EQ(Bytes({0xFA, 0x01, 0x0E}), host.Exchange({0xE1}, 3));
    EXPECT_EQ(Bytes({0xFA, 0xFA}), host.Exchange({0xE2, 0x40}, 2));

    // Setting bytes: the byte four set-resolutions carry before the rate.
    EXPECT_EQ(-1, pad.LastSettingByte(0x14));
    Bytes setting = {0xE8, 2, 0xE8, 0, 0xE8, 0, 0xE8, 1, 0xF3, 0x14};
    EXPECT_EQ(Bytes(10, 0xFA), host.Exchange(setting, 10));
    setting[7] = 0;
    EXPECT_EQ(Bytes(10, 0xFA), host.Exchange(setting, 10));
    EXPECT_EQ(0x80, pad.LastSettingByte(0x14));
    EXPECT_EQ(-1, pad.LastSettingByte(0x0A));
    EXPECT_EQ(0x00234754u, Touchpad::IdentifyReply(0x47, 4, 0x23, 5));
    EXPECT_TRUE(host.NothingStray());
}

TEST(EmulatedPS2TouchpadTest, RMIRegistersBehindTheScalingEscape)
{
    Touchpad pad;
    pad.SetRMIRegister(0x0012, 0x34);
    pad.SetRMIRegister(0x0013, 0x56);
    pad.SetRMIRegister(0x0112, 0x9A);
    CHost host(pad.SlavePath());

    // A read with the register as a rate: the register and the two after it.
    EXPECT_EQ(Bytes({0xFA, 0xFA, 0xFA, 0xFA, 0x34, 0x56, 0x00}), host.Exchange({0xE7, 0xF3, 0x12, 0xE9}, 7));
    // A read with the register carried by four set-resolutions, with and without the scaling pair.
    Bytes carried = QueryBytes(0x13);
    carried.insert(carried.begin(), 0xE7);
    Bytes answer(11, 0xFA);
    answer.insert(answer.end(), {0xFA, 0x56, 0x00, 0x00});
    EXPECT_EQ(answer, host.Exchange(carried, answer.size()));
    // A write, a page switch, and a read on the new page; the rates were no sample rates.
    EXPECT_EQ(Bytes(5, 0xFA), host.Exchange({0xE7, 0xF3, 0x20, 0xF3, 0x77}, 5));
    EXPECT_EQ(0x77, pad.GetRMIRegister(0x0020));
    EXPECT_EQ(Bytes(5, 0xFA), host.Exchange({0xE7, 0xF3, 0xFF, 0xF3, 0x01}, 5));
    EXPECT_EQ(1, pad.GetRMIPage());
    EXPECT_EQ(Bytes({0xFA, 0xFA, 0xFA, 0xFA, 0x9A, 0x00, 0x00}), host.Exchange({0xE7, 0xF3, 0x12, 0xE9}, 7));
    EXPECT_EQ(Bytes({0xFA, 0xFA, 0xFA, 0xFA, 0x00, 0x01, 0x00}), host.Exchange({0xE7, 0xF3, 0xFE, 0xE9}, 7));
    EXPECT_TRUE(pad.SampleRates().empty());

    // Another command ends the escape: the rate is a rate and the request a plain one.
    EXPECT_EQ(Bytes({0xFA, 0xFA, 0xFA, 0xFA, 0xFA, 0x30, 0x03, 0x12}), host.Exchange({0xE7, 0xF4, 0xF3, 0x12, 0xE9}, 8));
    ASSERT_EQ(1u, pad.SampleRates().size());
    // A reset returns to page 0.
    EXPECT_EQ(Bytes({0xFA, 0xAA, 0x00}), host.Exchange({0xFF}, 3));
    EXPECT_EQ(0, pad.GetRMIPage());
    EXPECT_TRUE(host.NothingStray());
}

TEST(EmulatedPS2TouchpadTest, GuestBytesTravelInPassThroughPackets)
{
    Touchpad pad;
    CHost host(pad.SlavePath());
    // The rate 0x28 carrying 0xF2: without a guest only the touchpad answers.
    EXPECT_EQ(Bytes(12, 0xFA), host.Exchange(TunnelBytes(0xF2), 12));
    EXPECT_TRUE(host.NothingStray());

    pad.AttachGuest();
    pad.SetGuestQueryReply(0x01, 0xA1B2C3);
    EXPECT_EQ(TunnelAnswer({0xFA, 0x00}), host.Exchange(TunnelBytes(0xF2), 24));
    EXPECT_EQ(TunnelAnswer({0xFA, 0xAA, 0x00}), host.Exchange(TunnelBytes(0xFF), 30));
    // A status request of the guest, tunnelled byte by byte.
    for (uint8_t byte : {0xE8, 0x00, 0xE8, 0x00, 0xE8, 0x00, 0xE8, 0x01})
        EXPECT_EQ(TunnelAnswer({0xFA}), host.Exchange(TunnelBytes(byte), 18));
    EXPECT_EQ(TunnelAnswer({0xFA, 0xA1, 0xB2, 0xC3}), host.Exchange(TunnelBytes(0xE9), 36));
    // A chosen answer once, then the guest's own.
    pad.InjectGuestReply(0xF4, {0xFC});
    EXPECT_EQ(TunnelAnswer({0xFC}), host.Exchange(TunnelBytes(0xF4), 18));
    EXPECT_EQ(TunnelAnswer({0xFA}), host.Exchange(TunnelBytes(0xF4), 18));
    EXPECT_TRUE(host.NothingStray());

    EXPECT_EQ(Bytes({0xF2, 0xFF, 0xE8, 0x00, 0xE8, 0x00, 0xE8, 0x00, 0xE8, 0x01, 0xE9, 0xF4, 0xF4}), pad.GuestReceived());
    pad.ClearRecords();
    EXPECT_TRUE(pad.GuestReceived().empty());
}

TEST(EmulatedPS2TouchpadTest, StickRAMBehindItsCommandOnTheStickAndAGuestStick)
{
    Touchpad pad;
    CHost host(pad.SlavePath());
    pad.SetStickIdentity(0x01, 0x0E);
    pad.SetStickRAM(0x3F, 0x11);
    pad.SetStickRAM(0x40, 0x22);
    // Reads below 0x40 name the address at once, the others behind 0x80.
    EXPECT_EQ(Bytes({0xFA, 0xFA, 0x11}), host.Exchange({0xE2, 0x3F}, 3));
    EXPECT_EQ(Bytes({0xFA, 0xFA, 0xFA, 0x22}), host.Exchange({0xE2, 0x80, 0x40}, 4));
    // A write and a toggle; a value of 0xFF is a value, not a reset.
    EXPECT_EQ(Bytes(4, 0xFA), host.Exchange({0xE2, 0x81, 0x58, 0xFF}, 4));
    EXPECT_EQ(0xFF, pad.GetStickRAM(0x58));
    EXPECT_EQ(Bytes(4, 0xFA), host.Exchange({0xE2, 0x47, 0x58, 0x21}, 4));
    EXPECT_EQ(0xDE, pad.GetStickRAM(0x58));
    EXPECT_EQ(0, pad.GetResetCount());
    // Anything else after the command is only acknowledged.
    EXPECT_EQ(Bytes({0xFA, 0xFA}), host.Exchange({0xE2, 0x40}, 2));
    EXPECT_TRUE(host.NothingStray());

    // The guest stick: the same sequences, each answer in its pass-through packet.
    pad.AttachGuest();
    pad.SetGuestStick(0x01, 0x0D);
    pad.SetGuestRAM(0x2C, 0x21);
    EXPECT_EQ(TunnelAnswer({0xFA, 0x01, 0x0D}), host.Exchange(TunnelBytes(0xE1), 30));
    EXPECT_EQ(TunnelAnswer({0xFA}), host.Exchange(TunnelBytes(0xE2), 18));
    EXPECT_EQ(TunnelAnswer({0xFA, 0x21}), host.Exchange(TunnelBytes(0x2C), 24));
    for (uint8_t byte : {0xE2, 0x81, 0x2C, 0x20})
        EXPECT_EQ(TunnelAnswer({0xFA}), host.Exchange(TunnelBytes(byte), 18));
    EXPECT_EQ(0x20, pad.GetGuestRAM(0x2C));
    EXPECT_TRUE(host.NothingStray());
}

TEST(EmulatedPS2TouchpadTest, GlassPassForwardsEveryByteButItsEscape)
{
    Touchpad pad;
    CHost host(pad.SlavePath());
    Bytes glassMode = {0xE8, 0, 0xE8, 2, 0xE8, 0, 0xE8, 0, 0xF3, 0x14};  // mode byte 0x20
    // Without a guest the mode byte is only a mode byte.
    EXPECT_EQ(Bytes(10, 0xFA), host.Exchange(glassMode, 10));
    EXPECT_FALSE(pad.IsGlassPass());

    pad.AttachGuest();
    pad.InjectGuestReply(0xF4, {0xFC});
    // The back door's mode byte is no glass pass either.
    EXPECT_EQ(Bytes(10, 0xFA), host.Exchange({0xE8, 1, 0xE8, 3, 0xE8, 3, 0xE8, 3, 0xF3, 0x14}, 10));
    EXPECT_FALSE(pad.IsGlassPass());
    EXPECT_EQ(Bytes(10, 0xFA), host.Exchange(glassMode, 10));
    EXPECT_TRUE(pad.IsGlassPass());
    pad.ClearRecords();

    // Bytes go to the guest and its answers come back as they are; 0xE7 escapes a reset.
    EXPECT_EQ(Bytes({0xFC}), host.Exchange({0xF4}, 1));
    EXPECT_EQ(Bytes({0xFA, 0xFA, 0xAA, 0x00}), host.Exchange({0xE7, 0xFF}, 4));
    EXPECT_EQ(Bytes({0xFA, 0xFA}), host.Exchange({0xE7, 0xE7}, 2));
    EXPECT_EQ(Bytes({0xFA, 0xFA}), host.Exchange({0xE8, 0x01}, 2));
    EXPECT_EQ(0, pad.GetResetCount());
    EXPECT_EQ(Bytes({0xF4, 0xFF, 0xE7, 0xE8, 0x01}), pad.GuestReceived());
    // The escaped 0xE6 ends glass pass: the touchpad answers for itself again.
    EXPECT_EQ(Bytes({0xFA, 0xFA}), host.Exchange({0xE7, 0xE6}, 2));
    EXPECT_FALSE(pad.IsGlassPass());
    EXPECT_EQ(Bytes({0xFA, 0xAA, 0x00}), host.Exchange({0xFF}, 3));
    EXPECT_EQ(1, pad.GetResetCount());
    EXPECT_EQ(5u, pad.GuestReceived().size());
    // A reset without the escape is the touchpad's own and ends glass pass.
    EXPECT_EQ(Bytes(10, 0xFA), host.Exchange(glassMode, 10));
    EXPECT_TRUE(pad.IsGlassPass());
    EXPECT_EQ(Bytes({0xFA, 0xAA, 0x00}), host.Exchange({0xFF}, 3));
    EXPECT_EQ(2, pad.GetResetCount());
    EXPECT_FALSE(pad.IsGlassPass());
    EXPECT_EQ(5u, pad.GuestReceived().size());
    EXPECT_TRUE(host.NothingStray());
}

TEST(EmulatedPS2TouchpadTest, OutlivesTheHostAndStopsWithUnreadOutput)
{
    Touchpad pad;
    {
        CHost host(pad.SlavePath());
        EXPECT_EQ(Bytes({0xFA}), host.Exchange({0xF4}, 1));
    }
    // The device file opened again, as after a restart of the driver.
    CHost host(pad.SlavePath());
    EXPECT_EQ(Bytes({0xFA, 0xAA, 0x00}), host.Exchange({0xFF}, 3));
    ASSERT_TRUE(pad.WaitForReceived(2, kBound));

    // More output than the terminal holds, never read: the device still stops when destroyed.
    Touchpad flooded;
    flooded.SendToHost(Bytes(256 * 1024, 0x80));
}
// Each report encoder against bytes written out by hand from the bit layouts.
TEST(EmulatedPS2TouchpadTest, ReportsPlaceEveryFieldWhereItsLayoutKeepsIt)
{
    struct SCase
    {
        const char* name;
        Bytes bytes;
        Bytes expected;
    };
    Touchpad::SAbsoluteReport plain;
    plain.x = 0x1234;
    plain.y = 0x0ABC;
    plain.z = 0x50;
    plain.left = true;
    Touchpad::SAbsoluteReport wMode;
    wMode.z = 0x20;
    wMode.w = 0xB;
    wMode.right = true;
    wMode.differ0 = true;
    Touchpad::SAbsoluteReport lowBits;
    lowBits.x = 0x100;
    lowBits.y = 0x201;
    lowBits.z = 0x10;
    lowBits.w = 0x7;
    lowBits.wInPositionBits = true;
    Touchpad::SAbsoluteReport extended;
    extended.x = 0xFF;
    extended.y = 0xFF;
    extended.extendedButtonCount = 4;
    extended.extendedButtons = 0xA;
    Touchpad::SStickReport stick;
    stick.x = -5;
    stick.y = 7;
    stick.z = 9;
    Touchpad::SSecondaryFingerReport secondary;
    secondary.x = 0x1A46;
    secondary.y = 0x0102;
    secondary.z = 0x56;
    secondary.left = true;
    Touchpad::SFingerCountReport count;
    count.count = 3;
    count.valueA = 0x11;
    count.valueB = 0x22;
    Touchpad::STrundixReport trundix;
    trundix.value = -3;
    trundix.data = 0x05;
    Touchpad::SGuestReport guest;
    guest.dx = -2;
    guest.dy = 5;
    guest.left = true;
    guest.middle = true;
    guest.padRight = true;
    Touchpad::SGuestReport fiveButtons;
    fiveButtons.fiveButtons = true;
    fiveButtons.wheel = -1;
    fiveButtons.button5 = true;
    Touchpad::SGuestStickReport guestStick;
    guestStick.x = -3;
    guestStick.y = 10;
    guestStick.z = 0x30;
    guestStick.right = true;
    Touchpad::SOldAbsoluteReport old;
    old.x = 0x1ABC;
    old.y = 0x0123;
    old.z = 0xC5;
    old.left = true;
    old.byte5Bit7 = true;
    Touchpad::SRelativeReport relative;
    relative.dx = -1;
    relative.dy = 255;
    relative.yOverflow = true;
    relative.right = true;
    Touchpad::SRelativeReport wheel;
    wheel.dx = 3;
    wheel.dy = -4;
    wheel.wheel = -2;
    wheel.middle = true;
    Touchpad::SRelativeReport wheel5;
    wheel5.wheel = 3;
    wheel5.fiveButtons = true;
    wheel5.button4 = true;
    Touchpad::SStick4ByteReport stick4;
    stick4.x = -200;
    stick4.y = 100;
    stick4.z = 0x40;
    stick4.middle = true;
    Touchpad::SControlBarReport bar;
    bar.x = 0xABC;
    bar.y = 0x123;
    bar.z = 0x3F;
    bar.value = 0x15;
    bar.buttons = 0x9;
    bar.byte2Bit4 = true;

    const SCase cases[] = {
        {"absolute", Touchpad::AbsoluteReport(plain), {0x81, 0xA2, 0x50, 0xD1, 0x34, 0xBC}},
        {"W mode", Touchpad::AbsoluteReport(wMode), {0xA6, 0x00, 0x20, 0xC7, 0x00, 0x00}},
        {"W in the position bits", Touchpad::AbsoluteReport(lowBits), {0x90, 0x21, 0x10, 0xC0, 0x01, 0x01}},
        {"extended buttons", Touchpad::AbsoluteReport(extended), {0x80, 0x00, 0x00, 0xC2, 0xFC, 0xFF}},
        {"stick", Touchpad::StickReport(stick), {0x80, 0x0F, 0x09, 0xD0, 0xFB, 0x07}},
        {"secondary finger", Touchpad::SecondaryFingerReport(secondary), {0x85, 0x23, 0x81, 0xE1, 0x0D, 0x1B}},
        {"finger count", Touchpad::FingerCountReport(count), {0x84, 0x03, 0x11, 0xC0, 0x22, 0x20}},
        {"Trundix", Touchpad::TrundixReport(trundix), {0x84, 0xFD, 0x00, 0xC0, 0x05, 0x00}},
        {"W 2 of any kind", Touchpad::ExtendedWReport(1, 2, 3, 0x70), {0x84, 0x01, 0x02, 0xC0, 0x03, 0x70}},
        {"guest mouse", Touchpad::GuestReport(guest), {0x86, 0x15, 0x00, 0xC6, 0xFE, 0x05}},
        {"guest five buttons", Touchpad::GuestReport(fiveButtons), {0x84, 0x00, 0x2F, 0xC4, 0x00, 0x00}},
        {"guest stick", Touchpad::GuestStickReport(guestStick), {0x84, 0x92, 0x30, 0xC4, 0xFF, 0x02}},
        {"old absolute", Touchpad::OldAbsoluteReport(old), {0xF1, 0x1A, 0xBC, 0x85, 0x81, 0x23}},
        {"relative", Touchpad::RelativeReport(relative), {0x9A, 0xFF, 0xFF}},
        {"wheel", Touchpad::WheelReport(wheel), {0x2C, 0x03, 0xFC, 0xFE}},
        {"five-button wheel", Touchpad::WheelReport(wheel5), {0x08, 0x00, 0x00, 0x13}},
        {"four-byte stick", Touchpad::Stick4ByteReport(stick4), {0x04, 0xCE, 0x19, 0x40}},
        {"control bar", Touchpad::ControlBarReport(bar), {0xBF, 0x1A, 0xBC, 0xD5, 0x91, 0x23}},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(c.expected, c.bytes) << c.name;
}

// A report reaches the host as it was built, behind any answer still on its way.
TEST(EmulatedPS2TouchpadTest, ReportsGoToTheHostInOrder)
{
    Touchpad pad;
    CHost host(pad.SlavePath());
    Touchpad::SRelativeReport first;
    first.dx = 1;
    Touchpad::SRelativeReport second;
    second.dy = -1;
    pad.SendToHost(Touchpad::RelativeReport(first));
    pad.SendToHost(Touchpad::RelativeReport(second));
    EXPECT_EQ(Bytes({0x08, 0x01, 0x00, 0x28, 0x00, 0xFF}), host.Read(6));
}

// Taken means read by the host: bytes still in the terminal are not, and once read they are.
TEST(EmulatedPS2TouchpadTest, SentBytesAreTakenOnlyOnceTheHostReadThem)
{
    Touchpad pad;
    CHost host(pad.SlavePath());
    EXPECT_TRUE(pad.WaitUntilTaken(std::chrono::milliseconds(5000)));
    pad.SendToHost({0x01, 0x02, 0x03});
    EXPECT_FALSE(pad.WaitUntilTaken(std::chrono::milliseconds(100)));
    EXPECT_EQ(Bytes({0x01, 0x02}), host.Read(2));
    EXPECT_FALSE(pad.WaitUntilTaken(std::chrono::milliseconds(100)));
    EXPECT_EQ(Bytes({0x03}), host.Read(1));
    EXPECT_TRUE(pad.WaitUntilTaken(std::chrono::milliseconds(5000)));
}

TEST(EmulatedPS2TouchpadTest, RMIInterruptStatusIsClearedWhenReadThroughTheEscape)
{
    Touchpad pad;
    pad.EditRMIRegisters([](CRMIRegisterSpace& registers) {
        CRMIRegisterSpace::SFunction control;
        control.number = 0x01;
        control.dataBase = 0x05;
        control.sources = 2;
        registers.AddFunction(0, control);
        registers.RaiseInterrupt(0x02);
    });
    CHost host(pad.SlavePath());
    EXPECT_EQ(Bytes({0xFA, 0xFA, 0xFA, 0xFA, 0x00, 0x02, 0x00}), host.Exchange({0xE7, 0xF3, 0x05, 0xE9}, 7));
    EXPECT_EQ(Bytes({0xFA, 0xFA, 0xFA, 0xFA, 0x00, 0x00, 0x00}), host.Exchange({0xE7, 0xF3, 0x05, 0xE9}, 7));
    // The page description entry the function left at the top of page 0.
    EXPECT_EQ(0x01, pad.GetRMIRegister(0x00EE));
    EXPECT_EQ(0x02, pad.GetRMIRegister(0x00ED));
}
}
