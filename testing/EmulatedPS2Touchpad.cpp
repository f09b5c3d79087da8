#include "EmulatedPS2Touchpad.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace
{
const uint8_t ACK = 0xFA;
const uint8_t RESEND = 0xFE;
const uint8_t ERROR_REPLY = 0xFC;
const uint8_t SELF_TEST_PASSED = 0xAA;

const uint8_t CMD_RESET = 0xFF;
const uint8_t CMD_SET_DEFAULTS = 0xF6;
const uint8_t CMD_DISABLE = 0xF5;
const uint8_t CMD_ENABLE = 0xF4;
const uint8_t CMD_SET_SAMPLE_RATE = 0xF3;
const uint8_t CMD_READ_DEVICE_TYPE = 0xF2;
const uint8_t CMD_STATUS_REQUEST = 0xE9;
const uint8_t CMD_SET_RESOLUTION = 0xE8;
const uint8_t CMD_SET_SCALING_21 = 0xE7;
const uint8_t CMD_SET_SCALING_11 = 0xE6;
const uint8_t CMD_READ_CHANNEL = 0x5A;
const uint8_t CMD_STICK_IDENTIFY = 0xE1;
const uint8_t CMD_STICK_RAM = 0xE2;
// What follows 0xE2 in the stick's RAM sequences.
const uint8_t STICK_RAM_HIGH_READ = 0x80;
const uint8_t STICK_RAM_WRITE = 0x81;
const uint8_t STICK_RAM_TOGGLE = 0x47;
const uint8_t STICK_RAM_FIRST_HIGH = 0x40;

// Identifiers a mouse takes after its knock of rates.
const uint8_t WHEEL_MOUSE_ID = 0x03;
const uint8_t FIVE_BUTTON_MOUSE_ID = 0x04;

// The rate that carries a byte to the guest behind the pass-through port.
const uint8_t PASS_THROUGH_RATE = 0x28;
// The RMI register that selects the page.
const uint8_t RMI_PAGE_REGISTER = 0xFF;
// The mode byte's rate, the bit that turns glass pass on, and the back door's mode byte.
const uint8_t MODE_BYTE_RATE = 0x14;
const uint8_t MODE_GLASS_PASS = 0x20;
const uint8_t MODE_RMI_BACKDOOR = 0x7F;

void Fail(const char* what)
{
    throw std::runtime_error(std::string("emulated touchpad: ") + what);
}
}

CEmulatedPS2Touchpad::CEmulatedPS2Touchpad()
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0)
        Fail("no pseudo-terminal");
    char name[128];
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0 || ptsname_r(m_master, name, sizeof(name)) != 0)
    {
        close(m_master);
        Fail("cannot unlock the pseudo-terminal");
    }
    m_slavePath = name;
    m_slaveKeeper = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios mode;
    bool ready = m_slaveKeeper >= 0 && tcgetattr(m_slaveKeeper, &mode) == 0;
    if (ready)
    {
        // Every byte value passes untouched: no echo, no line editing, no flow-control characters.
        cfmakeraw(&mode);
        mode.c_cc[VMIN] = 1;
        mode.c_cc[VTIME] = 0;
        ready = tcsetattr(m_slaveKeeper, TCSANOW, &mode) == 0;
    }
    const int flags = fcntl(m_master, F_GETFL);
    ready = ready && flags >= 0 && fcntl(m_master, F_SETFL, flags | O_NONBLOCK) == 0;
    m_wake = ready ? eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK) : -1;
    if (m_wake < 0)
    {
        if (m_slaveKeeper >= 0)
            close(m_slaveKeeper);
        close(m_master);
        Fail("cannot set the pseudo-terminal up");
    }
    m_thread = std::thread(&CEmulatedPS2Touchpad::Run, this);
}

CEmulatedPS2Touchpad::~CEmulatedPS2Touchpad()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    Wake();
    m_thread.join();
    close(m_wake);
    close(m_slaveKeeper);
    close(m_master);
}

void CEmulatedPS2Touchpad::Wake()
{
    const uint64_t one = 1;
    ssize_t ignored = write(m_wake, &one, sizeof(one));
    (void)ignored;
}

void CEmulatedPS2Touchpad::Run()
{
    for (;;)
    {
        bool wantWrite;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stop)
                return;
            wantWrite = !m_outbound.empty();
        }
        pollfd fds[2] = {{m_master, static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0)), 0}, {m_wake, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents & POLLIN)
        {
            uint64_t count;
            ssize_t ignored = read(m_wake, &count, sizeof(count));
            (void)ignored;
        }
        if (fds[0].revents & POLLIN)
        {
            uint8_t buffer[256];
            const ssize_t got = read(m_master, buffer, sizeof(buffer));
            if (got > 0)
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                for (ssize_t i = 0; i < got; ++i)
                    ProcessByte(buffer[i]);
                m_receivedChanged.notify_all();
            }
        }
        else if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))
            return;  // the terminal is gone; nothing more will arrive
        FlushOutbound();
    }
}

void CEmulatedPS2Touchpad::FlushOutbound()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    while (!m_outbound.empty())
    {
        uint8_t chunk[256];
        size_t length = 0;
        for (auto it = m_outbound.begin(); it != m_outbound.end() && length < sizeof(chunk); ++it)
            chunk[length++] = *it;
        const ssize_t written = write(m_master, chunk, length);
        if (written <= 0)
            return;  // full: the next poll waits for room
        m_outbound.erase(m_outbound.begin(), m_outbound.begin() + written);
    }
}

void CEmulatedPS2Touchpad::ProcessByte(uint8_t byte)
{
    m_received.push_back(byte);
    SFault fault;
    if (TakeFault(m_faults, byte, fault))
    {
        m_outbound.insert(m_outbound.end(), fault.reply.begin(), fault.reply.end());
        if (fault.hotPlug)
            ResetState();
        return;
    }
    if (m_glassPass)
    {
        ForwardInGlassPass(byte);
        return;
    }
    std::vector<uint8_t> answer;
    if (m_stick && !m_argumentPending && m_stickRAM.Take(byte, answer))
    {
        m_outbound.insert(m_outbound.end(), answer.begin(), answer.end());
        return;
    }
    if (m_argumentPending)
    {
        m_argumentPending = false;
        SCommand command = m_pending;
        command.argument = byte;
        Complete(command);
        return;
    }
    ProcessCommand(byte);
}

void CEmulatedPS2Touchpad::ForwardInGlassPass(uint8_t byte)
{
    if (m_glassPassEscape)
    {
        m_glassPassEscape = false;
        if (byte == CMD_SET_SCALING_11)
        {
            m_glassPass = false;
            Reply({ACK});
            return;
        }
    }
    else if (byte == CMD_SET_SCALING_21)
    {
        m_glassPassEscape = true;
        Reply({ACK});
        return;
    }
    else if (byte == CMD_RESET)
    {
        // Unescaped, a reset is the touchpad's own.
        m_glassPass = false;
        ProcessCommand(byte);
        return;
    }
    const std::vector<uint8_t> answer = GuestAnswer(byte);
    m_outbound.insert(m_outbound.end(), answer.begin(), answer.end());
}

bool CEmulatedPS2Touchpad::SStickRAM::Take(uint8_t byte, std::vector<uint8_t>& answer)
{
    switch (stage)
    {
    case 0:
        if (byte != CMD_STICK_RAM)
            return false;
        stage = 1;
        answer = {ACK};
        return true;
    case 1:
        if (byte == STICK_RAM_HIGH_READ || byte == STICK_RAM_WRITE || byte == STICK_RAM_TOGGLE)
        {
            operation = byte;
            stage = 2;
            answer = {ACK};
            return true;
        }
        stage = 0;
        answer = byte < STICK_RAM_FIRST_HIGH ? std::vector<uint8_t>{ACK, bytes[byte]} : std::vector<uint8_t>{ACK};
        return true;
    case 2:
        if (operation == STICK_RAM_HIGH_READ)
        {
            stage = 0;
            answer = {ACK, bytes[byte]};
            return true;
        }
        address = byte;
        stage = 3;
        answer = {ACK};
        return true;
    default:
        if (operation == STICK_RAM_WRITE)
            bytes[address] = byte;
        else
            bytes[address] ^= byte;
        stage = 0;
        answer = {ACK};
        return true;
    }
}

bool CEmulatedPS2Touchpad::TakeFault(std::vector<SFault>& faults, uint8_t byte, SFault& fault)
{
    for (auto it = faults.begin(); it != faults.end(); ++it)
    {
        if (it->byte != byte)
            continue;
        fault = *it;
        if (it->times > 0 && --it->times == 0)
            faults.erase(it);
        return true;
    }
    return false;
}

void CEmulatedPS2Touchpad::ProcessCommand(uint8_t byte)
{
    SCommand command;
    command.command = byte;
    // Any command but another set-resolution ends the run of four that encodes a byte.
    if (byte != CMD_SET_RESOLUTION)
    {
        command.encodedArgument = m_encodedCount >= 4 ? m_encoded : -1;
        m_encoded = 0;
        m_encodedCount = 0;
    }
    const auto handler = m_handlers.find(byte);
    const bool takesArgument = handler != m_handlers.end() ? handler->second.takesArgument
                                                           : byte == CMD_SET_RESOLUTION || byte == CMD_SET_SAMPLE_RATE ||
                                                                 (!m_channels.empty() && byte == CMD_READ_CHANNEL);
    if (takesArgument)
    {
        m_pending = command;
        m_argumentPending = true;
        Reply({ACK});
        return;
    }
    Complete(command);
}

void CEmulatedPS2Touchpad::Complete(const SCommand& command)
{
    m_commands.push_back(command);
    const auto handler = m_handlers.find(command.command);
    if (handler != m_handlers.end())
    {
        m_rmiEscape = eRMINone;
        const std::vector<uint8_t> reply = handler->second.handler(command);
        m_outbound.insert(m_outbound.end(), reply.begin(), reply.end());
        return;
    }
    if (CompleteRMI(command))
        return;
    const uint8_t argument = static_cast<uint8_t>(command.argument);
    switch (command.command)
    {
    case CMD_RESET:
        ResetState();
        ++m_resetCount;
        Reply({ACK, SELF_TEST_PASSED, 0x00});
        return;
    case CMD_SET_DEFAULTS:
        ResetState();
        break;
    case CMD_ENABLE:
        m_enabled = true;
        break;
    case CMD_DISABLE:
        m_enabled = false;
        break;
    case CMD_SET_SCALING_11:
        m_scaling21 = false;
        break;
    case CMD_SET_SCALING_21:
        m_scaling21 = true;
        m_rmiEscape = eRMIEscape;
        break;
    case CMD_SET_RESOLUTION:
        m_resolution = argument;
        m_encoded = static_cast<uint8_t>(m_encoded << 2 | (argument & 3));
        ++m_encodedCount;
        break;
    case CMD_SET_SAMPLE_RATE:
        m_sampleRate = argument;
        m_sampleRates.push_back({argument, command.encodedArgument});
        Knock(argument);
        Reply({ACK});
        if (argument == MODE_BYTE_RATE && command.encodedArgument >= 0 && (command.encodedArgument & MODE_GLASS_PASS) &&
            command.encodedArgument != MODE_RMI_BACKDOOR && m_guest.attached)
        {
            m_glassPass = true;
            m_glassPassEscape = false;
        }
        if (argument == PASS_THROUGH_RATE && command.encodedArgument >= 0 && m_guest.attached)
            for (uint8_t answer : GuestAnswer(static_cast<uint8_t>(command.encodedArgument)))
            {
                const std::vector<uint8_t> packet = PassThroughPacket(answer);
                m_outbound.insert(m_outbound.end(), packet.begin(), packet.end());
            }
        return;
    case CMD_READ_DEVICE_TYPE:
        Reply({ACK, m_knockedId >= 0 ? static_cast<uint8_t>(m_knockedId) : m_deviceId});
        return;
    case CMD_READ_CHANNEL:
    {
        if (m_channels.empty())
            break;
        const auto entry = m_channels.find(argument);
        const uint16_t value = entry != m_channels.end() ? entry->second : 0;
        Reply({ACK, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
        return;
    }
    case CMD_STICK_IDENTIFY:
        if (m_stick)
        {
            Reply({ACK, m_stickIdentity[0], m_stickIdentity[1]});
            return;
        }
        break;
    case CMD_STATUS_REQUEST:
    {
        const auto entry = command.encodedArgument >= 0 ? m_queries.find(static_cast<uint8_t>(command.encodedArgument))
                                                        : m_queries.end();
        if (entry != m_queries.end())
            Reply({ACK, static_cast<uint8_t>(entry->second >> 16), static_cast<uint8_t>(entry->second >> 8),
                   static_cast<uint8_t>(entry->second)});
        else
            Reply({ACK, static_cast<uint8_t>((m_enabled ? 0x20 : 0) | (m_scaling21 ? 0x10 : 0)), m_resolution, m_sampleRate});
        return;
    }
    default:
        break;
    }
    Reply({ACK});
}

bool CEmulatedPS2Touchpad::CompleteRMI(const SCommand& command)
{
    const ERMIEscape escape = m_rmiEscape;
    m_rmiEscape = eRMINone;
    const uint8_t argument = static_cast<uint8_t>(command.argument);
    switch (command.command)
    {
    case CMD_SET_SCALING_11:
    case CMD_SET_RESOLUTION:
        // The set-resolution run that carries a register keeps the escape open; the command itself
        // has its usual effect.
        if (escape == eRMIEscape)
            m_rmiEscape = eRMIEscape;
        return false;
    case CMD_SET_SAMPLE_RATE:
        if (escape == eRMIEscape)
        {
            m_rmiRegister = argument;
            m_rmiEscape = eRMIAddress;
        }
        else if (escape == eRMIAddress)
        {
            if (m_rmiRegister == RMI_PAGE_REGISTER)
                m_rmiPage = argument;
            else
                m_rmiRegisters.Write(static_cast<uint16_t>(m_rmiPage << 8 | m_rmiRegister), argument);
        }
        else
            return false;
        Reply({ACK});
        return true;
    case CMD_STATUS_REQUEST:
        if (escape == eRMIAddress)
            ReplyRMIRead(m_rmiRegister);
        else if (escape == eRMIEscape && command.encodedArgument >= 0)
            ReplyRMIRead(static_cast<uint8_t>(command.encodedArgument));
        else
            return false;
        return true;
    default:
        return false;
    }
}

void CEmulatedPS2Touchpad::ReplyRMIRead(uint8_t reg)
{
    Reply({ACK});
    for (int i = 0; i < 3; ++i)
    {
        const uint8_t r = static_cast<uint8_t>(reg + i);
        if (r == RMI_PAGE_REGISTER)
        {
            m_outbound.push_back(m_rmiPage);
            continue;
        }
        m_outbound.push_back(m_rmiRegisters.Read(static_cast<uint16_t>(m_rmiPage << 8 | r)));
    }
}

std::vector<uint8_t> CEmulatedPS2Touchpad::GuestAnswer(uint8_t byte)
{
    SGuest& guest = m_guest;
    guest.received.push_back(byte);
    SFault fault;
    if (TakeFault(guest.replies, byte, fault))
        return fault.reply;
    std::vector<uint8_t> answer;
    if (guest.stick && guest.pendingCommand < 0 && guest.ram.Take(byte, answer))
        return answer;
    if (guest.pendingCommand >= 0)
    {
        if (guest.pendingCommand == CMD_SET_RESOLUTION)
        {
            guest.encoded = static_cast<uint8_t>(guest.encoded << 2 | (byte & 3));
            ++guest.encodedCount;
        }
        guest.pendingCommand = -1;
        return {ACK};
    }
    int encoded = -1;
    if (byte != CMD_SET_RESOLUTION)
    {
        encoded = guest.encodedCount >= 4 ? guest.encoded : -1;
        guest.encoded = 0;
        guest.encodedCount = 0;
    }
    switch (byte)
    {
    case CMD_SET_RESOLUTION:
    case CMD_SET_SAMPLE_RATE:
        guest.pendingCommand = byte;
        return {ACK};
    case CMD_RESET:
        return {ACK, SELF_TEST_PASSED, 0x00};
    case CMD_READ_DEVICE_TYPE:
        return {ACK, 0x00};
    case CMD_STICK_IDENTIFY:
        if (guest.stick)
            return {ACK, guest.stickIdentity[0], guest.stickIdentity[1]};
        return {ACK};
    case CMD_STATUS_REQUEST:
    {
        const auto entry = encoded >= 0 ? guest.queries.find(static_cast<uint8_t>(encoded)) : guest.queries.end();
        if (entry == guest.queries.end())
            return {ACK, 0x00, 0x02, 0x64};
        return {ACK, static_cast<uint8_t>(entry->second >> 16), static_cast<uint8_t>(entry->second >> 8),
                static_cast<uint8_t>(entry->second)};
    }
    default:
        return {ACK};
    }
}

std::vector<uint8_t> CEmulatedPS2Touchpad::PassThroughPacket(uint8_t byte)
{
    // The sync bits of an absolute packet (10 in the first byte, 11 in the fourth) and W = 3.
    return {0x84, byte, 0x00, 0xC4, 0x00, 0x00};
}

void CEmulatedPS2Touchpad::Knock(uint8_t rate)
{
    m_rates[0] = m_rates[1];
    m_rates[1] = m_rates[2];
    m_rates[2] = rate;
    if (m_mouseKind == eMousePlain || m_rates[0] != 200 || m_rates[2] != 80)
        return;
    if (m_rates[1] == 100)
        m_knockedId = WHEEL_MOUSE_ID;
    else if (m_rates[1] == 200 && m_mouseKind == eMouseFiveButton && m_knockedId == WHEEL_MOUSE_ID)
        m_knockedId = FIVE_BUTTON_MOUSE_ID;
}

void CEmulatedPS2Touchpad::ResetState()
{
    m_knockedId = -1;
    m_rates[0] = m_rates[1] = m_rates[2] = 0;
    m_rmiEscape = eRMINone;
    m_rmiPage = 0;
    m_glassPass = false;
    m_glassPassEscape = false;
    m_stickRAM.stage = 0;
    m_enabled = false;
    m_scaling21 = false;
    m_resolution = 2;
    m_sampleRate = 100;
    m_encoded = 0;
    m_encodedCount = 0;
    m_argumentPending = false;
}

void CEmulatedPS2Touchpad::SetQueryReply(uint8_t query, uint32_t reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queries[query] = reply & 0xFFFFFF;
}

void CEmulatedPS2Touchpad::SetOneFingerTouchpad()
{
    SetQueryReply(0, IdentifyReply(0x47, 8, 1, 1));  // identify
    SetQueryReply(3, 0x010080);                     // model identifier
    SetQueryReply(4, 0x00E000);                     // compilation date
    SetQueryReply(2, 0x000000);                     // capabilities
    SetQueryReply(8, 0x55805E);                     // resolutions
    SetQueryReply(10, 0x123456);                    // maker's ID
}

// Query 2: bit 23 makes the word valid (the host then runs the pad in W mode), bit 20 asks for
// extended capabilities 1, bit 5 reports several fingers, bit 1 their gestures, bit 0 a width in W.
// Query 9: bit 18 the extended W mode (secondary-finger reports), bit 9 finger-count reports.
void CEmulatedPS2Touchpad::SetMultiFingerTouchpad()
{
    SetOneFingerTouchpad();
    SetQueryReply(2, kMultiFingerCapabilities);
    SetQueryReply(9, kMultiFingerExtendedCapabilities1);
}

// Query 2's bit 22 asks for extended capabilities 4 as well; query 12's bit 20 names a clickpad.
void CEmulatedPS2Touchpad::SetClickpad()
{
    SetMultiFingerTouchpad();
    SetQueryReply(2, kClickpadCapabilities);
    SetQueryReply(12, kClickpadExtendedCapabilities4);
}

void CEmulatedPS2Touchpad::RemoveQueryReply(uint8_t query)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queries.erase(query);
}

void CEmulatedPS2Touchpad::SetDeviceId(uint8_t id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_deviceId = id;
}

uint32_t CEmulatedPS2Touchpad::IdentifyReply(uint8_t kind, uint8_t major, uint8_t minor, uint8_t modelCode)
{
    return static_cast<uint32_t>(minor) << 16 | static_cast<uint32_t>(kind) << 8 | (modelCode & 0x0Fu) << 4 | (major & 0x0Fu);
}

void CEmulatedPS2Touchpad::SetMouseKind(EMouseKind kind)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mouseKind = kind;
}

void CEmulatedPS2Touchpad::SetChannel(uint8_t channel, uint16_t value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_channels[channel] = value;
}

void CEmulatedPS2Touchpad::SetStickIdentity(uint8_t first, uint8_t second)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stick = true;
    m_stickIdentity[0] = first;
    m_stickIdentity[1] = second;
}

void CEmulatedPS2Touchpad::ClearStickIdentity()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stick = false;
}

void CEmulatedPS2Touchpad::SetStickRAM(uint8_t address, uint8_t value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stickRAM.bytes[address] = value;
}

uint8_t CEmulatedPS2Touchpad::GetStickRAM(uint8_t address) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stickRAM.bytes[address];
}

void CEmulatedPS2Touchpad::SetGuestStick(uint8_t first, uint8_t second)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_guest.stick = true;
    m_guest.stickIdentity[0] = first;
    m_guest.stickIdentity[1] = second;
}

void CEmulatedPS2Touchpad::SetGuestRAM(uint8_t address, uint8_t value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_guest.ram.bytes[address] = value;
}

uint8_t CEmulatedPS2Touchpad::GetGuestRAM(uint8_t address) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_guest.ram.bytes[address];
}

bool CEmulatedPS2Touchpad::IsGlassPass() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_glassPass;
}

void CEmulatedPS2Touchpad::SetCommandHandler(uint8_t command, bool takesArgument, CommandHandler handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (handler)
        m_handlers[command] = SHandler{takesArgument, std::move(handler)};
    else
        m_handlers.erase(command);
}

void CEmulatedPS2Touchpad::SetRMIRegister(uint16_t address, uint8_t value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rmiRegisters.Set(address, value);
}

uint8_t CEmulatedPS2Touchpad::GetRMIRegister(uint16_t address) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rmiRegisters.Get(address);
}

void CEmulatedPS2Touchpad::EditRMIRegisters(const std::function<void(CRMIRegisterSpace&)>& edit)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    edit(m_rmiRegisters);
}

uint8_t CEmulatedPS2Touchpad::GetRMIPage() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rmiPage;
}

void CEmulatedPS2Touchpad::AttachGuest(bool attached)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_guest.attached = attached;
}

void CEmulatedPS2Touchpad::SetGuestQueryReply(uint8_t query, uint32_t reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_guest.queries[query] = reply & 0xFFFFFF;
}

void CEmulatedPS2Touchpad::InjectGuestReply(uint8_t byte, std::vector<uint8_t> reply, int times)
{
    SFault entry;
    entry.byte = byte;
    entry.reply = std::move(reply);
    entry.times = times;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (times != 0)
        m_guest.replies.push_back(entry);
}

std::vector<uint8_t> CEmulatedPS2Touchpad::GuestReceived() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_guest.received;
}

void CEmulatedPS2Touchpad::InjectFault(uint8_t byte, EFault fault, int times)
{
    SFault entry;
    entry.byte = byte;
    entry.times = times;
    switch (fault)
    {
    case eFaultResend:
        entry.reply = {RESEND};
        break;
    case eFaultError:
        entry.reply = {ERROR_REPLY};
        break;
    case eFaultSilence:
        break;
    case eFaultHotPlug:
        entry.reply = {SELF_TEST_PASSED, 0x00};
        entry.hotPlug = true;
        break;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (times != 0)
        m_faults.push_back(entry);
}

void CEmulatedPS2Touchpad::InjectReply(uint8_t byte, std::vector<uint8_t> reply, int times)
{
    SFault entry;
    entry.byte = byte;
    entry.reply = std::move(reply);
    entry.times = times;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (times != 0)
        m_faults.push_back(entry);
}

void CEmulatedPS2Touchpad::ClearFaults()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.clear();
    m_guest.replies.clear();
}

void CEmulatedPS2Touchpad::SendToHost(const std::vector<uint8_t>& bytes)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_outbound.insert(m_outbound.end(), bytes.begin(), bytes.end());
    }
    Wake();
}

std::vector<uint8_t> CEmulatedPS2Touchpad::Received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

bool CEmulatedPS2Touchpad::WaitForReceived(size_t count, std::chrono::milliseconds bound) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_receivedChanged.wait_for(lock, bound, [&] { return m_received.size() >= count; });
}

bool CEmulatedPS2Touchpad::WaitUntilTaken(std::chrono::milliseconds bound) const
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // A second reader of the host's side only looks: a poll with no wait also pushes through what
    // the kernel still carries between the two sides, so nothing in flight counts as read.
    const int host = open(m_slavePath.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (host < 0)
        return false;
    bool taken = false;
    while (!taken && std::chrono::steady_clock::now() < deadline)
    {
        bool written;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            written = m_outbound.empty();
        }
        pollfd readable = {host, POLLIN, 0};
        taken = written && poll(&readable, 1, 0) == 0;
        if (!taken)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    close(host);
    return taken;
}

std::vector<CEmulatedPS2Touchpad::SCommand> CEmulatedPS2Touchpad::Commands() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
}

std::vector<CEmulatedPS2Touchpad::SSampleRate> CEmulatedPS2Touchpad::SampleRates() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sampleRates;
}

int CEmulatedPS2Touchpad::LastSettingByte(uint8_t rate) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_sampleRates.rbegin(); it != m_sampleRates.rend(); ++it)
        if (it->rate == rate && it->encodedArgument >= 0)
            return it->encodedArgument;
    return -1;
}

std::vector<uint8_t> CEmulatedPS2Touchpad::Queries() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<uint8_t> queries;
    for (const SCommand& command : m_commands)
        if (command.command == CMD_STATUS_REQUEST && command.encodedArgument >= 0)
            queries.push_back(static_cast<uint8_t>(command.encodedArgument));
    return queries;
}

void CEmulatedPS2Touchpad::ClearRecords()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_received.clear();
    m_commands.clear();
    m_sampleRates.clear();
    m_guest.received.clear();
}

bool CEmulatedPS2Touchpad::IsEnabled() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_enabled;
}

bool CEmulatedPS2Touchpad::IsScaling21() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_scaling21;
}

uint8_t CEmulatedPS2Touchpad::GetResolution() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_resolution;
}

uint8_t CEmulatedPS2Touchpad::GetSampleRate() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sampleRate;
}

int CEmulatedPS2Touchpad::GetResetCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_resetCount;
}

// --- Reports ---

namespace
{
uint8_t B(bool bit, unsigned position) { return static_cast<uint8_t>(bit ? 1u << position : 0u); }
bool Of(uint32_t value, unsigned bit) { return (value >> bit) & 1u; }

// The six-byte layouts with W: the W bits in b1 and b4 and the two buttons, which b4 repeats in its
// low bits unless a difference is asked for.
void PlaceW(std::vector<uint8_t>& packet, uint8_t w, bool left, bool right, bool differ0, bool differ1)
{
    packet[0] = static_cast<uint8_t>(0x80 | B(Of(w, 3), 5) | B(Of(w, 2), 4) | B(Of(w, 1), 2) | B(right, 1) | B(left, 0));
    packet[3] = static_cast<uint8_t>((packet[3] & 0x30) | 0xC0 | B(Of(w, 0), 2) | B(right != differ1, 1) | B(left != differ0, 0));
}

// The byte of a motion or wheel value; its sign, where the layout has one, goes elsewhere.
uint8_t Low8(int32_t value) { return static_cast<uint8_t>(value & 0xFF); }
}  // namespace

std::vector<uint8_t> CEmulatedPS2Touchpad::AbsoluteReport(const SAbsoluteReport& report)
{
    std::vector<uint8_t> packet(6);
    packet[1] = static_cast<uint8_t>(((report.y >> 8) & 0x0F) << 4 | ((report.x >> 8) & 0x0F));
    packet[2] = report.z;
    packet[3] = static_cast<uint8_t>(B(Of(report.y, 12), 5) | B(Of(report.x, 12), 4));
    packet[4] = static_cast<uint8_t>(report.x);
    packet[5] = static_cast<uint8_t>(report.y);
    uint8_t w = report.w;
    if (report.wInPositionBits)
    {
        packet[4] = static_cast<uint8_t>((packet[4] & 0xFE) | B(Of(w, 0), 0));
        packet[5] = static_cast<uint8_t>((packet[5] & 0xFE) | B(Of(w, 1), 0));
        w &= 0x0C;
    }
    bool differ1 = report.differ1;
    if (report.extendedButtonCount)
    {
        differ1 = true;
        for (uint32_t i = 0; i < report.extendedButtonCount && i < 16; ++i)
        {
            uint8_t& byte = (i & 1) ? packet[5] : packet[4];
            const unsigned bit = i / 2;
            byte = static_cast<uint8_t>((byte & ~(1u << bit)) | B(Of(report.extendedButtons, i), bit));
        }
    }
    PlaceW(packet, w, report.left, report.right, report.differ0, differ1);
    return packet;
}

std::vector<uint8_t> CEmulatedPS2Touchpad::StickReport(const SStickReport& report)
{
    SAbsoluteReport absolute;
    absolute.x = static_cast<uint32_t>(report.x) & 0x1FFF;
    absolute.y = static_cast<uint32_t>(report.y) & 0x1FFF;
    absolute.z = report.z;
    absolute.w = report.w;
    absolute.left = report.left;
    absolute.right = report.right;
    absolute.differ0 = report.differ0;
    absolute.differ1 = report.differ1;
    return AbsoluteReport(absolute);
}

std::vector<uint8_t> CEmulatedPS2Touchpad::ExtendedWReport(uint8_t b2, uint8_t b3, uint8_t b5, uint8_t b6)
{
    std::vector<uint8_t> packet = {0, b2, b3, 0, b5, b6};
    PlaceW(packet, 2, false, false, false, false);
    return packet;
}

std::vector<uint8_t> CEmulatedPS2Touchpad::SecondaryFingerReport(const SSecondaryFingerReport& report)
{
    std::vector<uint8_t> packet = ExtendedWReport(
        static_cast<uint8_t>(report.x >> 1), static_cast<uint8_t>(report.y >> 1),
        static_cast<uint8_t>(((report.y >> 9) & 0x0F) << 4 | ((report.x >> 9) & 0x0F)),
        static_cast<uint8_t>(0x10 | ((report.z >> 1) & 0x0F)));
    packet[3] = static_cast<uint8_t>(packet[3] | ((report.z >> 5) & 3) << 4);
    PlaceW(packet, 2, report.left, report.right, false, false);
    return packet;
}

std::vector<uint8_t> CEmulatedPS2Touchpad::FingerCountReport(const SFingerCountReport& report)
{
    std::vector<uint8_t> packet = ExtendedWReport(report.count & 0x0F, report.valueA, report.valueB, 0x20);
    PlaceW(packet, 2, report.left, report.right, false, false);
    return packet;
}

std::vector<uint8_t> CEmulatedPS2Touchpad::TrundixReport(const STrundixReport& report)
{
    std::vector<uint8_t> packet = ExtendedWReport(static_cast<uint8_t>(report.value), 0, report.data, 0x00);
    PlaceW(packet, 2, report.left, report.right, false, false);
    return packet;
}

std::vector<uint8_t> CEmulatedPS2Touchpad::GuestReport(const SGuestReport& report)
{
    std::vector<uint8_t> packet(6);
    packet[1] = static_cast<uint8_t>(B(report.dy < 0, 5) | B(report.dx < 0, 4) | B(report.middle, 2) |
                                     B(report.right, 1) | B(report.left, 0));
    packet[2] = report.fiveButtons ? static_cast<uint8_t>((report.wheel & 0x0F) | B(report.button4, 4) | B(report.button5, 5))
                                   : Low8(report.wheel);
    packet[4] = Low8(report.dx);
    packet[5] = Low8(report.dy);
    PlaceW(packet, 3, report.padLeft, report.padRight, false, false);
    return packet;
}

std::vector<uint8_t> CEmulatedPS2Touchpad::GuestStickReport(const SGuestStickReport& report)
{
    const uint32_t x = static_cast<uint32_t>(report.x) & 0x3FF;
    const uint32_t y = static_cast<uint32_t>(report.y) & 0x3FF;
    std::vector<uint8_t> packet(6);
    packet[1] = static_cast<uint8_t>((y & 3) << 6 | (x & 3) << 4 | B(report.middle, 2) | B(report.right, 1) | B(report.left, 0));
    packet[2] = report.z;
    packet[4] = static_cast<uint8_t>(x >> 2);
    packet[5] = static_cast<uint8_t>(y >> 2);
    PlaceW(packet, 3, report.padLeft, report.padRight, false, false);
    return packet;
}

std::vector<uint8_t> CEmulatedPS2Touchpad::OldAbsoluteReport(const SOldAbsoluteReport& report)
{
    return {static_cast<uint8_t>(0xC0 | ((report.z >> 6) & 3) << 4 | B(report.byte1Bit3, 3) | B(report.byte1Bit2, 2) |
                                 B(report.right, 1) | B(report.left, 0)),
            static_cast<uint8_t>(B(report.byte2Bit7, 7) | ((report.x >> 8) & 0x1F)),
            static_cast<uint8_t>(report.x),
            static_cast<uint8_t>(0x80 | (report.z & 0x3F)),
            static_cast<uint8_t>(B(report.byte5Bit7, 7) | ((report.y >> 8) & 0x1F)),
            static_cast<uint8_t>(report.y)};
}

std::vector<uint8_t> CEmulatedPS2Touchpad::RelativeReport(const SRelativeReport& report)
{
    return {static_cast<uint8_t>(B(report.yOverflow, 7) | B(report.xOverflow, 6) | B(report.dy < 0, 5) | B(report.dx < 0, 4) |
                                 0x08 | B(report.middle, 2) | B(report.right, 1) | B(report.left, 0)),
            Low8(report.dx), Low8(report.dy)};
}

std::vector<uint8_t> CEmulatedPS2Touchpad::WheelReport(const SRelativeReport& report)
{
    std::vector<uint8_t> packet = RelativeReport(report);
    packet.push_back(report.fiveButtons
                         ? static_cast<uint8_t>((report.wheel & 0x0F) | B(report.button4, 4) | B(report.button5, 5))
                         : Low8(report.wheel));
    return packet;
}

std::vector<uint8_t> CEmulatedPS2Touchpad::Stick4ByteReport(const SStick4ByteReport& report)
{
    const uint32_t x = static_cast<uint32_t>(report.x) & 0x3FF;
    const uint32_t y = static_cast<uint32_t>(report.y) & 0x3FF;
    return {static_cast<uint8_t>((y & 3) << 6 | (x & 3) << 4 | B(report.middle, 2) | B(report.right, 1) | B(report.left, 0)),
            static_cast<uint8_t>(x >> 2), static_cast<uint8_t>(y >> 2), report.z};
}

std::vector<uint8_t> CEmulatedPS2Touchpad::ControlBarReport(const SControlBarReport& report)
{
    return {static_cast<uint8_t>(0x80 | (report.z & 0x3F)),
            static_cast<uint8_t>(B(report.byte2Bit7, 7) | B(report.byte2Bit4, 4) | ((report.x >> 8) & 0x0F)),
            static_cast<uint8_t>(report.x),
            static_cast<uint8_t>(0xC0 | (report.value & 0x3F)),
            static_cast<uint8_t>((report.buttons & 0x0F) << 4 | ((report.y >> 8) & 0x0F)),
            static_cast<uint8_t>(report.y)};
}
