#include "Macro.h"

#include "RavlinEnh.h"

#include <cstring>

namespace
{
// Header fields.
constexpr size_t kFormatMarkerOffset = 0;
constexpr size_t kKindOffset = 268;
constexpr uint32_t kFormatMarker = 1;
constexpr uint32_t kKindKeyMacro = 2;
constexpr uint32_t kKindMouseMacro = 1;

// Event fields, by kind. Common: the kind at 0; the down, shift and caps bytes at 32 to 34.
constexpr size_t kKindField = 0;
constexpr size_t kKeyField = 4;          // 16 bits
constexpr size_t kPressField = 8;        // 2 for a press
constexpr size_t kKeyExtraField = 16;    // 64 bits
constexpr size_t kMouseDxField = 4;
constexpr size_t kMouseDyField = 8;
constexpr size_t kMouseWheelField = 12;
constexpr size_t kMouseFlagsField = 16;
constexpr size_t kMouseTimeField = 20;
constexpr size_t kMouseExtraField = 24;  // 64 bits
constexpr size_t kDownField = 32;
constexpr size_t kShiftField = 33;
constexpr size_t kCapsField = 34;

constexpr uint64_t kExtendedKeyBit = 1u << 24;

template <typename T>
T Read(const uint8_t* at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <typename T>
void Write(uint8_t* at, T value)
{
    std::memcpy(at, &value, sizeof value);
}
}  // namespace

CMacro::CMacro() : m_ulZoneCode(0), m_lDevice(0), m_ulCount(0), m_Data(), m_lModifierBalance(0)
{
    Write<uint32_t>(m_Data + kFormatMarkerOffset, kFormatMarker);
}

void CMacro::Clear()
{
    std::memset(m_Data, 0, sizeof m_Data);
    m_ulCount = 0;
    Write<uint32_t>(m_Data + kFormatMarkerOffset, kFormatMarker);
    uint32_t kind = 0;
    if (m_sActionName == L"KeyMacro")
        kind = kKindKeyMacro;
    else if (m_sActionName == L"MouseMacro")
        kind = kKindMouseMacro;
    Write<uint32_t>(m_Data + kKindOffset, kind);
}

void CMacro::Attach(int32_t device, uint32_t zone, const wchar_t* valueName, const wchar_t* actionName, int defaultsOnly)
{
    (void)defaultsOnly;
    m_lDevice = device;
    m_ulZoneCode = zone;
    m_sValueName = valueName ? valueName : L"";
    m_sActionName = actionName ? actionName : L"";
}

uint32_t CMacro::AddEvent(uint32_t code, uint32_t value, uint8_t down, uint8_t shift, uint8_t caps, uint32_t kind)
{
    if (m_ulCount >= kMaxEvents)
        return kMaxEvents;
    uint8_t* event = Event(m_ulCount);
    std::memset(event, 0, kEventSize);
    Write<uint32_t>(event + kKindField, kind);
    event[kDownField] = down;
    event[kShiftField] = shift;
    event[kCapsField] = caps;
    if (kind == kKeyEvent)
    {
        Write<uint16_t>(event + kKeyField, static_cast<uint16_t>(code));
        Write<uint64_t>(event + kKeyExtraField, value);
        Write<uint32_t>(event + kPressField, down == 1 ? 2u : 0u);
    }
    else if (kind == kMouseEvent)
    {
        Write<uint32_t>(event + kMouseFlagsField, code & 0xFFFF);
        Write<uint64_t>(event + kMouseExtraField, value);
    }
    return ++m_ulCount;
}

uint32_t CMacro::Play()
{
    for (uint32_t i = 0; i < m_ulCount; ++i)
    {
        const uint8_t* event = Event(i);
        SInputRecord record;
        std::memset(&record, 0, sizeof record);
        record.type = Read<uint32_t>(event + kKindField);
        if (record.type == kKeyEvent)
        {
            const uint64_t extra = Read<uint64_t>(event + kKeyExtraField);
            const bool release = event[kDownField] == 0;
            record.ki.wVk = Read<uint16_t>(event + kKeyField);
            record.ki.wScan = static_cast<uint16_t>((extra >> 16) & 0xFF);
            record.ki.dwFlags = release ? KEYEVENTF_KEYUP : 0;
            if (record.ki.wScan != 0 && (extra & kExtendedKeyBit))
                record.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
        }
        else if (record.type == kMouseEvent)
        {
            record.mi.dx = Read<int32_t>(event + kMouseDxField);
            record.mi.dy = Read<int32_t>(event + kMouseDyField);
            record.mi.mouseData = Read<int32_t>(event + kMouseWheelField);
            record.mi.dwFlags = Read<uint32_t>(event + kMouseFlagsField);
            record.mi.time = Read<uint32_t>(event + kMouseTimeField);
            record.mi.dwExtraInfo = Read<uint64_t>(event + kMouseExtraField);
        }
        else
        {
            return 0;
        }
        if (CRavlinEnh::s_pInstance)
            CRavlinEnh::s_pInstance->SendInput(1, &record, sizeof record);
    }
    return m_ulCount;
}
