#include "EnhLog.h"

#include "ProcessedPacket.h"
#include "QelPacket.h"
#include "StringUtil.h"
#include "SystemText.h"
#include "TickCount.h"

#include <cerrno>
#include <fcntl.h>
#include <locale>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char kHeaderLine[] = "---------------[KTL Enhancement Log v1.0]----------------\n";
const char kEndLine[] = "End KTL Section\n";

template <typename T>
std::string ClassicText(T value)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << value;
    return text.str();
}

// A packet value; 0 when there is no packet or it does not have the property.
int32_t PacketValue(IQelPacket* packet, int property)
{
    int value = 0;
    if (!packet || packet->GetProperty(property, &value) != 0)
        return 0;
    return value;
}

bool WriteAll(int descriptor, const std::string& text)
{
    size_t written = 0;
    while (written < text.size())
    {
        const ssize_t count = write(descriptor, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += static_cast<size_t>(count);
    }
    return true;
}
}  // namespace

std::string LogValueToString(const CLogValue& value)
{
    switch (value.m_lType)
    {
    case eLogInt16:
        return ClassicText(value.m_Value.i16);
    case eLogUInt16:
        return ClassicText(value.m_Value.u16);
    case eLogInt32:
    case eLogLong:
        return ClassicText(value.m_Value.i32);
    case eLogUInt32:
    case eLogULong:
        return ClassicText(value.m_Value.u32);
    case eLogFloat:
        return ClassicText(value.m_Value.f);
    case eLogDouble:
        return ClassicText(value.m_Value.d);
    case eLogString:
        return value.m_Value.text ? value.m_Value.text : "";
    default:
        return std::string();
    }
}

// ---- Entries ----

CLogEntry::CLogEntry() { SetUInt32("_EntryTimeStamp", GetTickCount()); }

CLogEntry::~CLogEntry()
{
    for (auto& field : m_Values)
        delete field.second;
}

void CLogEntry::SetValue(const std::string& name, const CLogValue& value)
{
    CLogValue*& slot = m_Values[name];
    if (!slot)
        slot = new CLogValue(value);
    else
        *slot = value;
}

void CLogEntry::SetInt32(const std::string& name, int32_t number)
{
    CLogValue value;
    value.m_Value.raw = 0;
    value.m_Value.i32 = number;
    value.m_lType = eLogInt32;
    SetValue(name, value);
}

void CLogEntry::SetUInt32(const std::string& name, uint32_t number)
{
    CLogValue value;
    value.m_Value.raw = 0;
    value.m_Value.u32 = number;
    value.m_lType = eLogUInt32;
    SetValue(name, value);
}

std::string CLogEntry::ToString() const
{
    std::string line;
    for (const auto& field : m_Values)
        line += field.first + "," + LogValueToString(*field.second) + "|";
    return line + "_EntryType," + GetEntryType();
}

CPacketReceivedLogEntry::CPacketReceivedLogEntry(IQelPacket* packet, int32_t strokeState)
{
    const int32_t fingers = PacketValue(packet, QEL_PACKET_FINGERS);
    SetInt32("StrokeState", strokeState);
    SetUInt32("KernelTimeStamp", static_cast<uint32_t>(PacketValue(packet, QEL_PACKET_TIME_STAMP)));
    SetInt32("X", PacketValue(packet, QEL_PACKET_X));
    SetInt32("Y", PacketValue(packet, QEL_PACKET_Y));
    SetInt32("Z", PacketValue(packet, QEL_PACKET_Z));
    SetInt32("W", PacketValue(packet, QEL_PACKET_WIDTH));
    SetInt32("FingerIndex", PacketValue(packet, QEL_PACKET_FINGER_INDEX));
    SetInt32("FingerCount", fingers & kExtraFingerCountMask);
    SetInt32("ButtonState", PacketValue(packet, QEL_PACKET_BUTTON_STATE));
    SetInt32("FingerState", PacketValue(packet, QEL_PACKET_FINGER_STATE));
    SetInt32("ExtraFingerState", fingers);
    SetInt32("ExtendedState", PacketValue(packet, QEL_PACKET_EXTENDED_STATE));
}

// ---- The ring ----

CLogger::CLogger(int32_t capacity) : m_lCapacity(capacity < 2 ? 2 : capacity), m_lNextIndex(0)
{
    m_ppEntries = new CLogEntry*[static_cast<size_t>(m_lCapacity)]();
}

CLogger::~CLogger()
{
    ClearLog();
    delete[] m_ppEntries;
}

void CLogger::AddLogEntry(CLogEntry* entry)
{
    if (!entry)
        return;
    delete m_ppEntries[m_lNextIndex];
    m_ppEntries[m_lNextIndex] = entry;
    m_lNextIndex = (m_lNextIndex + 1) % m_lCapacity;
}

void CLogger::ClearLog()
{
    for (int32_t i = 0; i < m_lCapacity; ++i)
    {
        delete m_ppEntries[i];
        m_ppEntries[i] = nullptr;
    }
    m_lNextIndex = 0;
}

int32_t CLogger::GetCount() const
{
    int32_t count = 0;
    for (int32_t i = 0; i < m_lCapacity; ++i)
        count += m_ppEntries[i] ? 1 : 0;
    return count;
}

bool CLogger::WriteLog(const wchar_t* path)
{
    if (!path)
        return false;
    std::string file;
    if (!WideToSystem(path, file))
        return false;
    // A fixed name in a shared folder: no link is followed, a pipe planted there does not block the
    // open, and only a regular file of this user is written (and only then emptied).
    const int descriptor = open(file.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    struct stat status;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid() ||
        ftruncate(descriptor, 0) != 0)
    {
        close(descriptor);
        return false;
    }
    std::string text = kHeaderLine;
    for (int32_t i = 0; i < m_lCapacity; ++i)
    {
        const CLogEntry* entry = m_ppEntries[(m_lNextIndex + i) % m_lCapacity];
        if (entry)
            text += entry->ToString() + "\n";
    }
    text += kEndLine;
    const bool written = WriteAll(descriptor, text);
    if (close(descriptor) != 0 || !written)
        return false;
    ClearLog();
    return true;
}
