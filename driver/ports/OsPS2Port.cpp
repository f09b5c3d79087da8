#include "OsPS2Port.h"

#include "OsHardwareInfo.h"
#include "PS2PDPort.h"
#include "Parameter.h"
#include "Paths.h"
#include "PortDevice.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

static_assert(CosPS2Port::kCommandSequenceIoctl == _IOW('s', 0, uint8_t), "the command-sequence request");

namespace
{
const uint32_t kDefaultLogSize = 16000;
const uint32_t kDefaultPollingTimeout = 600;
// Tries of an RMI register access, and the pauses of the slow write.
const int kRegisterTries = 3;
const uint32_t kRegisterRetryPause = 20;
const uint32_t kSlowAnswerDelay = 800;
const uint32_t kSlowBytePause = 500;
const uint32_t kSlowLastBytePause = 1200;
// A disable command's answer is read until the device falls silent; a device that keeps talking
// is not listened to for ever.
const int kMaxDrainedBytes = 256;
// The six bytes in which the touchpad wraps a byte of its guest; the guest's byte is the second.
const int kPassThroughPacketSize = 6;

uint32_t ReadDriverParameter(const char* name, uint32_t defaultValue, const char* configName = nullptr)
{
    CParameter parameter(name, defaultValue);
    SParameterValue value;
    return parameter.GetDriverParameter(configName, value, eDriverKeyParameters);
}

int64_t MonotonicMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The cached replies of one device sit below the driver parameters in a key named by its key.
void CacheKeyName(uint32_t cacheKey, char (&name)[16])
{
    snprintf(name, sizeof(name), "%u", cacheKey & 0xFFFFFF);
}

uint32_t ReadCachedReply(uint32_t cacheKey, uint8_t query)
{
    char key[16];
    CacheKeyName(cacheKey, key);
    return ReadDriverParameter(g_PS2StatusRequestValueNames[query], PS2_NO_CACHE_KEY, key);
}
}  // namespace

CosPS2Port::CosPS2Port()
    : m_ControlLog(ReadDriverParameter("KbcTransactionBufferSize", kDefaultLogSize, "Debug")),
      m_PacketLog(ReadDriverParameter("KbcTransactionBufferSize", kDefaultLogSize, "Debug")),
      m_ulDefaultTimeout(ReadDriverParameter("DefaultPollingTimeout", kDefaultPollingTimeout)),
      m_bSendViaIoctl(ReadDriverParameter("SendCommandSequenceViaIoctl", 0) ? 1 : 0),
      m_bForceResetOnError(ReadDriverParameter("ForceResetAndRedetectForPS2Error", 0) ? 1 : 0),
      m_bDeviceError(0),
      m_ucHeldBack(0),
      m_bHeldBack(0),
      m_bHeldBackPassThrough(0),
      m_bResetSent(0),
      m_iPendingCommand(-1),
      m_pPDPort(nullptr),
      m_bWriteDisabled{}
{
}

CosPS2Port::~CosPS2Port() {}

int CosPS2Port::GetByte(uint8_t& byte, int timeout)
{
    if (m_iFd < 0)
        return 0;
    const int64_t deadline = MonotonicMilliseconds() + (timeout < 0 ? static_cast<int64_t>(m_ulDefaultTimeout) : timeout);
    sigset_t alarm;
    sigset_t previous;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    pthread_sigmask(SIG_BLOCK, &alarm, &previous);
    int ready;
    for (;;)
    {
        // An interrupted wait goes on for the time that is left, so signals cannot stretch it.
        const int64_t left = deadline - MonotonicMilliseconds();
        pollfd device = {m_iFd, POLLIN, 0};
        ready = poll(&device, 1, left <= 0 ? 0 : left > INT_MAX ? INT_MAX : static_cast<int>(left));
        if (ready < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (ready == 0 && left > INT_MAX)
            continue;
        break;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (ready <= 0)
        return 0;
    return read(m_iFd, &byte, 1) == 1;
}

int CosPS2Port::ConnectPDPort(ChwPS2PDPort* port)
{
    m_pPDPort = port;
    return 0;
}

int CosPS2Port::StartDevice(CosHardwareInfo* info)
{
    // A record without a descriptor leaves the one held.
    if (info && info->Fd >= 0)
        m_iFd = info->Fd;
    return 1;
}

int CosPS2Port::PutControllerBytePolled(uint32_t portType, uint8_t byte, int)
{
    const std::string path = QelvaroPath("/sys/kernel/kbccmnd/command");
    struct stat status;
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
        return 1;
    if (portType == 0)
    {
        m_iPendingCommand = byte;
        return 1;
    }
    if (m_iPendingCommand < 0)
        return 1;
    // A command byte, held in an int only so that -1 can mean none.
    const uint8_t command = static_cast<uint8_t>(m_iPendingCommand);
    m_iPendingCommand = -1;
    // Never blocks: something put there in place of the file cannot stall the caller.
    const int file = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0)
        return 0;
    char text[10] = {};
    snprintf(text, sizeof(text), "%x %x", command, byte);
    const ssize_t written = write(file, text, sizeof(text));
    close(file);
    return written == static_cast<ssize_t>(sizeof(text));
}

int CosPS2Port::PutPassThruDeviceByte(uint8_t byte)
{
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        uint8_t answer;
        if (!SampleRateSequence(PS2_PASS_THROUGH_RATE, byte, 0, 1) || !GetPassThruDeviceByte(answer))
            return 0;
        if (answer == PS2_ACK)
            return 1;
        if (answer == PS2_ERROR)
            return 0;
    }
    return 0;
}

int CosPS2Port::PutAuxDeviceByte(uint8_t byte, int passThrough, int, uint32_t delay, int resetMark)
{
    if (passThrough)
    {
        // The guest answers its own reset with a self-test result too: no device plugged in anew.
        if (resetMark && byte == PS2_CMD_RESET)
            m_bResetSent = 1;
        return PutPassThruDeviceByte(byte);
    }
    // A write the device could not take at once goes out again, as a byte the device asked for.
    const int written = WriteDeviceByte(byte);
    if (written < 0)
        return 0;
    if (written > 0)
    {
        const EAnswer answer = ReadAnswer(byte, delay, resetMark);
        if (answer != eAnswerOther)
            return answer == eAnswerAck;
    }
    if (WriteDeviceByte(byte) <= 0)
        return 0;
    return ReadAnswer(byte, delay, resetMark) == eAnswerAck;
}

int CosPS2Port::WriteDeviceByte(uint8_t byte)
{
    const ssize_t written = write(m_iFd, &byte, 1);
    if (written == 1)
    {
        LogByte(byte, CKbcTransactionInfo::ePortData, CKbcTransactionInfo::eOperationWrite);
        return 1;
    }
    if (written < 0 && (errno == EINTR || errno == EAGAIN))
        return 0;
    LogEvent(eEventWriteFailed);
    return -1;
}

CosPS2Port::EAnswer CosPS2Port::ReadAnswer(uint8_t byte, uint32_t delay, int resetMark)
{
    if (byte == PS2_CMD_DISABLE)
        return DrainAnswer() ? eAnswerAck : eAnswerFailed;
    if (resetMark && byte == PS2_CMD_RESET)
        m_bResetSent = 1;
    if (delay)
        WaitMilliseconds(delay);
    uint8_t answer;
    if (!GetAuxDeviceByte(answer, 0, -1, 0, 0))
        return eAnswerFailed;
    if (answer == PS2_ACK)
        return eAnswerAck;
    if (answer == PS2_ERROR)
    {
        if (m_bForceResetOnError)
        {
            SendAlert(eAlertDeviceError, m_pPDPort);
            m_bDeviceError = 1;
        }
        return eAnswerFailed;
    }
    return eAnswerOther;
}

int CosPS2Port::DrainAnswer()
{
    // The device may still send what it had queued before it stopped; all of it is read.
    int timeout = -1;
    int any = 0;
    uint8_t last = 0;
    for (int count = 0; count < kMaxDrainedBytes; ++count)
    {
        uint8_t byte;
        if (!GetAuxDeviceByte(byte, 0, timeout, 0, 1))
            break;
        any = 1;
        last = byte;
        timeout = byte == PS2_ACK ? kFollowUpTimeout : -1;
    }
    return any && last == PS2_ACK;
}

int CosPS2Port::GetPassThruDeviceByte(uint8_t& byte) { return ReadPassThruPacket(byte, -1); }

int CosPS2Port::ReadPassThruPacket(uint8_t& byte, int firstTimeout)
{
    uint8_t packet[kPassThroughPacketSize];
    for (int i = 0; i < kPassThroughPacketSize; ++i)
    {
        if (i == 0 && firstTimeout >= 0)
        {
            if (!GetByte(packet[0], firstTimeout))
                return 0;
        }
        else if (!GetByte(packet[i], -1) && !GetByte(packet[i], kRetryTimeout))
            return 0;
    }
    byte = packet[1];
    return 1;
}

int CosPS2Port::GetAuxDeviceByte(uint8_t& byte, int passThrough, int timeout, int, int noRetry)
{
    if (m_bDeviceError)
    {
        LogEvent(eEventReadInDeviceError);
        return 0;
    }
    const int tunnel = passThrough ? 1 : 0;
    if (m_bHeldBack && m_bHeldBackPassThrough == tunnel)
    {
        byte = m_ucHeldBack;
        m_bHeldBack = 0;
    }
    else
    {
        if (tunnel)
        {
            if (!GetPassThruDeviceByte(byte))
                return 0;
        }
        else if (!GetByte(byte, timeout) && (noRetry || !GetByte(byte, kRetryTimeout)))
            return 0;
        // A self-test result that nobody asked for, followed at once by 0x00: a device plugged in
        // anew in the middle of a command, on the port itself or behind the touchpad.
        if (byte == PS2_SELF_TEST_PASSED)
        {
            uint8_t next;
            if (m_bResetSent)
                m_bResetSent = 0;
            else if (tunnel ? ReadPassThruPacket(next, kFollowUpTimeout) : GetByte(next, kFollowUpTimeout))
            {
                if (next == 0x00)
                {
                    const uint8_t announcement[2] = {byte, next};
                    CEventLogger(&m_ControlLog)
                        .LogValues(eEventHotPlugDuringCommand, CKbcTransactionInfo::ePortData,
                                   CKbcTransactionInfo::eOperationRead, GetTransactionLogTime(), announcement, 2);
                    m_bDeviceError = 1;
                    SendAlert(eAlertHotPlug, m_pPDPort);
                    return 0;
                }
                m_ucHeldBack = next;
                m_bHeldBack = 1;
                m_bHeldBackPassThrough = tunnel;
            }
        }
    }
    LogByte(byte, CKbcTransactionInfo::ePortData, CKbcTransactionInfo::eOperationRead);
    return 1;
}

int CosPS2Port::DumpLogs()
{
    m_ControlLog.WriteLog(QelvaroPath("/tmp/Control.KTL").c_str(), "Control", -1);
    m_PacketLog.WriteLog(QelvaroPath("/tmp/Packet.KTL").c_str(), "Packets", -1);
    return 1;
}

int CosPS2Port::SetResolutionSequence(uint8_t value, int passThrough, int scaling, int)
{
    if (passThrough || !m_bSendViaIoctl)
        return CPS2Port::SetResolutionSequence(value, passThrough, scaling == 1 ? 1 : 0, 0);
    CEventLogger scope(&m_ControlLog, eEventSetResolutionSequence);
    LogByte(value, CKbcTransactionInfo::ePortIoctl, CKbcTransactionInfo::eOperationWrite);
    uint8_t argument = value;
    if (ioctl(m_iFd, kCommandSequenceIoctl, &argument) < 0)
        return 0;
    uint8_t answer;
    return GetAuxDeviceByte(answer, 0, kRetryTimeout, 0, 1) && answer == PS2_ACK;
}

int CosPS2Port::WriteTPRMIRegister(uint32_t address, uint32_t value, int passThrough, int slow)
{
    SetMaxResends(GetMaxResends() * 2);
    const uint8_t bytes[5] = {PS2_CMD_SET_SCALING_21, PS2_CMD_SET_SAMPLE_RATE, static_cast<uint8_t>(address),
                              PS2_CMD_SET_SAMPLE_RATE, static_cast<uint8_t>(value)};
    int done = 0;
    for (int attempt = 0; attempt < kRegisterTries && !done; ++attempt)
    {
        size_t sent = 0;
        for (; sent < sizeof(bytes); ++sent)
        {
            if (!PutAuxDeviceByte(bytes[sent], passThrough, 0, slow ? kSlowAnswerDelay : 0, 1))
                break;
            if (slow)
                WaitMilliseconds(sent + 1 < sizeof(bytes) ? kSlowBytePause : kSlowLastBytePause);
        }
        done = sent == sizeof(bytes);
        if (!done)
            WaitMilliseconds(kRegisterRetryPause);
    }
    SetMaxResends(GetMaxResends() / 2);
    return done;
}

int CosPS2Port::ReadTPRMIRegister(uint32_t address, uint32_t& result, int passThrough, int timeout, int mode)
{
    result = 0;
    const uint8_t reg = static_cast<uint8_t>(address);
    for (int attempt = 0; attempt < kRegisterTries; ++attempt)
    {
        uint8_t byte;
        const int asked = PutAuxDeviceByte(PS2_CMD_SET_SCALING_21, passThrough, 0, 0, 1) &&
                          (mode ? PutAuxDeviceByte(PS2_CMD_SET_SAMPLE_RATE, passThrough, 0, 0, 1) &&
                                      PutAuxDeviceByte(reg, passThrough, 0, 0, 1)
                                : SetResolutionSequence(reg, passThrough, 1, 0)) &&
                          PutAuxDeviceByte(PS2_CMD_STATUS_REQUEST, passThrough, 0, 0, 1);
        if (asked && GetAuxDeviceByte(byte, passThrough, timeout, 0, 1))
        {
            result = byte;
            if (GetAuxDeviceByte(byte, passThrough, timeout, 0, 1))
                result |= static_cast<uint32_t>(byte) << 8;
            if (GetAuxDeviceByte(byte, passThrough, timeout, 0, 1))
                result |= static_cast<uint32_t>(byte) << 16;
            return 1;
        }
        WaitMilliseconds(kRegisterRetryPause);
    }
    return 0;
}

int CosPS2Port::GetStatusRequestRegistryValue(uint32_t cacheKey, uint8_t query, uint32_t& result)
{
    if (!m_bStatusCache || query >= PS2_CACHED_QUERIES || cacheKey == PS2_NO_CACHE_KEY)
        return 0;
    const uint32_t value = ReadCachedReply(cacheKey, query);
    if (value == PS2_NO_CACHE_KEY)
        return 0;
    const uint8_t logged[4] = {query, static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                               static_cast<uint8_t>(value)};
    CEventLogger(&m_ControlLog)
        .LogValues(eEventStatusFromRegistry, CKbcTransactionInfo::ePortData, CKbcTransactionInfo::eOperationRead,
                   GetTransactionLogTime(), logged, 4);
    result = value;
    return 1;
}

void CosPS2Port::SetStatusRequestRegistryValue(uint32_t cacheKey, uint8_t query, uint32_t value)
{
    CPortDriver* driver = CPortDriver::Current();
    if (!driver || !driver->GetReadDeviceInfoFromRegistry() || cacheKey == PS2_NO_CACHE_KEY || query >= PS2_CACHED_QUERIES)
        return;
    if (ReadCachedReply(cacheKey, query) != PS2_NO_CACHE_KEY)
        return;
    char key[16];
    CacheKeyName(cacheKey, key);
    CParameter parameter(g_PS2StatusRequestValueNames[query], PS2_NO_CACHE_KEY);
    SParameterValue written;
    written.number = value;
    if (parameter.SetDriverParameter(key, written, eDriverKeyParameters))
        driver->SetRegistryChangedFlag(1);
}

int CosPS2Port::SendPacket(ChwPS2PDPort* port, SRawPacket* packet, int passThrough)
{
    return port ? port->SendPacketDeferred(packet, passThrough) : 0;
}

void CosPS2Port::DisableWrite(uint32_t auxDevice, int disable)
{
    if (auxDevice < kAuxPorts)
        m_bWriteDisabled[auxDevice] = disable ? 1 : 0;
}

int CosPS2Port::IsWriteDisabled(uint32_t auxDevice) { return auxDevice < kAuxPorts ? m_bWriteDisabled[auxDevice] : 0; }

void CosPS2Port::LogData(uint8_t data, uint8_t status)
{
    CTransactionStamp stamp;
    LogData(data, status, stamp);
}

void CosPS2Port::LogData(uint8_t data, uint8_t status, CTransactionStamp& stamp)
{
    const uint8_t state = GetPS2PortState();
    CKbcTransactionLogger* log = state == ePS2PortData ? &m_PacketLog : state == ePS2PortCommand ? &m_ControlLog : nullptr;
    if (!log)
        return;
    const uint32_t now = log->IsOn() ? stamp.Get() : 0;
    log->AddStatusAndDataRead(status, data, now);
}

uint32_t CosPS2Port::GetTransactionPortType()
{
    switch (GetPS2PortState())
    {
    case ePS2PortCommand:
        return CKbcTransactionInfo::ePortCommand;
    case ePS2PortData:
        return CKbcTransactionInfo::ePortData;
    case ePS2PortDiagnostic:
        return CKbcTransactionInfo::ePortIoctl;
    default:
        return CKbcTransactionInfo::ePortEvent;
    }
}

void CosPS2Port::WaitMilliseconds(uint32_t milliseconds)
{
    timespec left = {static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000};
    while (nanosleep(&left, &left) != 0 && errno == EINTR)
    {
    }
}

void CosPS2Port::LogByte(uint8_t data, CKbcTransactionInfo::EPort port, CKbcTransactionInfo::EOperation operation)
{
    m_ControlLog.AddTransaction(CKbcTransactionInfo(data, port, operation, GetTransactionLogTime()));
}

void CosPS2Port::LogEvent(EEvent event)
{
    CEventLogger(&m_ControlLog).LogEvent(event, CKbcTransactionInfo::eOperationClose);
}
