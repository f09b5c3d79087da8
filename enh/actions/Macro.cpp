#include "Macro.h"

#include "DeviceKeyNames.h"
#include "EngineServices.h"
#include "InputInjection.h"
#include "Localizer.h"
#include "ZoneDevice.h"
#include "OSDView.h"
#include "PluginAction.h"
#include "QelDevice.h"
#include "RavlinEnhXlib.h"
#include "RegistryKey.h"

#include <cstring>
#include <cwchar>

// Other processes and stored values read these offsets: they are the value format.
static_assert(CMacro::kHeaderSize == 284 && CMacro::kEventSize == 36, "header and event sizes");
static_assert(CMacro::kDataSize == 9500, "the value's largest size");
static_assert(CMacro::kDescriptionOffset + CMacro::kDescriptionUnits * 4 == CMacro::kKindOffset,
              "the description fills 12 to 268");
static_assert(sizeof(wchar_t) == 4, "descriptions are UTF-32 units");
static_assert(CMacro::kKeyExtraField + 8 <= CMacro::kDownField && CMacro::kMouseExtraField + 8 == CMacro::kDownField,
              "the 64-bit fields end before the down byte");
static_assert(CMacro::kCapsField < CMacro::kEventSize, "the flag bytes lie inside the event");

namespace
{
constexpr uint32_t kFormatMarker = 1;
constexpr uint64_t kExtendedKeyBit = 1u << 24;
// Names are cut there, as the X names of keys are read into a buffer of 4,096 characters.
constexpr size_t kMaxKeyNameChars = 4095;
// The device's key-name property is read into this many bytes.
constexpr size_t kKeyNameBytes = 256;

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

std::wstring KeyName(uint32_t keysym)
{
    CRavlinEnhXlib* xlib = CRavlinEnhXlib::GetInstance();
    const std::string name = xlib ? xlib->KeysymToString(keysym) : std::string();
    std::wstring wide;
    for (size_t i = 0; i < name.size() && i < kMaxKeyNameChars; ++i)
        wide += static_cast<wchar_t>(static_cast<unsigned char>(name[i]));
    return wide;
}
}  // namespace

uint32_t (*CMacro::s_pfnSendInput)(uint32_t, const SInputRecord*, int32_t) = nullptr;

CMacro::CMacro() : m_ulZoneCode(0), m_lDevice(0), m_ulCount(0), m_Data(), m_lModifierBalance(0)
{
    Write<uint32_t>(m_Data + kFormatMarkerOffset, kFormatMarker);
}

void CMacro::Clear()
{
    std::memset(m_Data, 0, sizeof m_Data);
    m_ulCount = 0;
    Write<uint32_t>(m_Data + kFormatMarkerOffset, kFormatMarker);
    uint32_t kind = kNoKind;
    if (m_sActionName == L"KeyMacro")
        kind = kKeyMacroKind;
    else if (m_sActionName == L"MouseMacro")
        kind = kMouseMacroKind;
    Write<uint32_t>(m_Data + kKindOffset, kind);
}

CZoneDevice* CMacro::FindDevice(int32_t device)
{
    CEngineServices* engine = CEngineServices::Current();
    return engine ? engine->GetDeviceLookup().DeviceByHandle(device) : nullptr;
}

void CMacro::Attach(int32_t device, uint32_t zone, const wchar_t* valueName, const wchar_t* actionName, int defaultsOnly)
{
    m_ulZoneCode = zone;
    m_sActionName = actionName ? actionName : L"";
    m_lDevice = device;
    m_sDeviceKeyName.clear();
    CZoneDevice* managed = FindDevice(device);
    IQelDevice* object = managed ? managed->GetDevice() : nullptr;
    char name[kKeyNameBytes] = {};
    int size = sizeof name;
    if (object && object->GetStringProperty(CZoneDevice::kKeyNameProperty, name, &size) == 0)
    {
        name[sizeof name - 1] = '\0';
        std::wstring wide;
        for (const char* c = name; *c; ++c)
            wide += static_cast<wchar_t>(static_cast<unsigned char>(*c));
        m_sDeviceKeyName = GetDeviceKeyNames(wide.c_str()).shortName;
    }
    if (!m_sDeviceKeyName.empty() && valueName)
        Load(valueName, defaultsOnly);
}

int CMacro::Load(const wchar_t* valueName, int defaultsOnly)
{
    CZoneDevice* managed = FindDevice(m_lDevice);
    if (!managed || !valueName)
        return kNotLoaded;
    if (managed->m_WideKeyName.empty())
        managed->ReadKeyName();
    std::wstring group;
    CZoneDevice::GetGestureGroupKeyName(m_ulZoneCode, group);
    CMultiLevelRegistryKey chain;
    if (!managed->BuildConfigKeys(chain, defaultsOnly ? 0 : 1, CPluginAction::kPlugInConfigKey,
                                  group.empty() ? nullptr : group.c_str(), 1, 0))
        return kNotLoaded;
    Clear();
    uint32_t size = kDataSize;
    if (!chain.GetBinary(valueName, m_Data, &size, nullptr, 0))
    {
        Clear();
        return kNotLoaded;
    }
    // Unsigned on purpose: a value shorter than its header gives a huge count, refused below.
    const uint32_t count = (size - static_cast<uint32_t>(kHeaderSize)) / static_cast<uint32_t>(kEventSize);
    m_ulCount = count > kMaxEvents ? 0 : count;
    return kLoaded;
}

uint32_t CMacro::LoadCount(const wchar_t* valueName, int defaultsOnly)
{
    if (valueName)
        Load(valueName, defaultsOnly);
    return m_ulCount;
}

int CMacro::Save(std::wstring* valueName)
{
    CZoneDevice* managed = FindDevice(m_lDevice);
    if (!managed)
        return 0;
    const std::wstring zoneName = CPluginAction::GetParameterValueName(m_ulZoneCode, m_sActionName.c_str());
    // A zone without a trigger name would store a bare "Bin" that nothing could name again.
    if (zoneName.empty() || zoneName == m_sActionName)
        return 0;
    const std::wstring name = zoneName + L"Bin";
    if (managed->m_WideKeyName.empty())
        managed->ReadKeyName();
    std::wstring profileKey;
    const int32_t profile = managed->m_pOSDManager ? managed->m_pOSDManager->GetAppliedAppProfile() : 0;
    if (profile != 0 && profile != -1)
        profileKey = managed->m_pOSDManager->GetAppProfileKey(profile);
    std::wstring group;
    CZoneDevice::GetGestureGroupKeyName(m_ulZoneCode, group);
    const std::wstring path = JoinKeyPath({CPluginAction::kPlugInConfigKey, managed->m_WideKeyName, profileKey, group});
    CRegistryKey key;
    if (!key.Open(HKEY_CURRENT_USER, path.c_str(), 1))
        return 0;
    if (!key.SetBinary(name.c_str(), m_Data, static_cast<uint32_t>(GetDataSize())))
        return 0;
    if (valueName)
        *valueName = name;
    return 1;
}

uint32_t CMacro::AddEvent(uint32_t code, uint32_t value, uint8_t down, uint8_t shift, uint8_t caps, uint32_t kind)
{
    if (m_ulCount >= kMaxEvents)
        return kMaxEvents;
    uint8_t* event = Event(m_ulCount);
    std::memset(event, 0, kEventSize);
    Write<uint32_t>(event + kTypeField, kind);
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

uint32_t CMacro::TypeOf(uint32_t index) const
{
    return Read<uint32_t>(Event(index) + kTypeField);
}

uint32_t CMacro::GetKeyCode(uint32_t index) const
{
    if (index >= m_ulCount || TypeOf(index) != kKeyEvent)
        return 0;
    return Read<uint16_t>(Event(index) + kKeyField);
}

uint8_t CMacro::IsKeyDown(uint32_t index) const
{
    if (index >= m_ulCount || TypeOf(index) != kKeyEvent)
        return 0;
    return Event(index)[kDownField];
}

uint32_t CMacro::Play()
{
    for (uint32_t i = 0; i < m_ulCount; ++i)
    {
        const uint8_t* event = Event(i);
        SInputRecord record;
        std::memset(&record, 0, sizeof record);
        record.type = Read<uint32_t>(event + kTypeField);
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
        // The answer is not looked at: suppressed input still counts as played.
        if (s_pfnSendInput)
            s_pfnSendInput(1, &record, sizeof record);
        else if (CEngineServices::Current())
            CEngineServices::Current()->SendInput(1, &record, sizeof record);
    }
    return m_ulCount;
}

bool CMacro::GetDisplayText(std::wstring& text) const
{
    for (uint32_t i = 0; i < m_ulCount; ++i)
    {
        const uint8_t* event = Event(i);
        std::wstring piece;
        const uint32_t type = TypeOf(i);
        if (type == kKeyEvent && event[kDownField] == 1)
        {
            piece = KeyName(Read<uint16_t>(event + kKeyField));
        }
        else if (type == kMouseEvent)
        {
            const uint32_t flags = Read<uint32_t>(event + kMouseFlagsField);
            const uint32_t textId = flags == MOUSEEVENTF_LEFTUP     ? kLeftClickText
                                    : flags == MOUSEEVENTF_RIGHTUP  ? kRightClickText
                                    : flags == MOUSEEVENTF_MIDDLEUP ? kMiddleClickText
                                                                    : 0;
            if (textId)
                piece = LoadResourceString(textId).ToStdWstring();
        }
        if (piece.empty())
            continue;
        if (i != 0 && !text.empty())
            text += L" + ";
        text += piece;
    }
    return !text.empty();
}

bool CMacro::GetDescription(std::wstring& text) const
{
    const uint32_t textId = GetDescriptionId();
    if (textId != 0)
    {
        text = LoadResourceString(textId).ToStdWstring();
    }
    else
    {
        // The stored units may lack their terminator: never read past the 64.
        const uint8_t* units = m_Data + kDescriptionOffset;
        text.clear();
        for (size_t i = 0; i < kDescriptionUnits; ++i)
        {
            const uint32_t unit = Read<uint32_t>(units + 4 * i);
            if (unit == 0)
                break;
            text += static_cast<wchar_t>(unit);
        }
    }
    return !text.empty();
}

void CMacro::SetDescription(const wchar_t* text)
{
    uint8_t* units = m_Data + kDescriptionOffset;
    std::memset(units, 0, kDescriptionUnits * 4);
    for (size_t i = 0; text && text[i] && i + 1 < kDescriptionUnits; ++i)
        Write<uint32_t>(units + 4 * i, static_cast<uint32_t>(text[i]));
}

uint32_t CMacro::GetDescriptionId() const
{
    return Read<uint32_t>(m_Data + kDescriptionIdOffset);
}

void CMacro::SetDescriptionId(uint32_t textId)
{
    Write<uint32_t>(m_Data + kDescriptionIdOffset, textId);
}

uint32_t CMacro::GetKind() const
{
    return Read<uint32_t>(m_Data + kKindOffset);
}

void CMacro::RemoveEvent(uint32_t index)
{
    if (index >= m_ulCount)
        return;
    std::memmove(Event(index), Event(index + 1), (m_ulCount - index - 1) * kEventSize);
    --m_ulCount;
    std::memset(Event(m_ulCount), 0, kEventSize);
}

uint32_t CMacro::UndoLastStroke()
{
    if (m_ulCount == 0)
        return 0;
    const uint32_t last = m_ulCount - 1;
    const uint32_t type = TypeOf(last);
    if (last == 0 || (type != kKeyEvent && type != kMouseEvent))
    {
        RemoveEvent(last);
        return m_ulCount;
    }
    if (type == kMouseEvent)
    {
        // A click's two events go together when they carry the same flags.
        const uint32_t flags = Read<uint32_t>(Event(last) + kMouseFlagsField);
        RemoveEvent(last);
        const uint32_t previous = m_ulCount - 1;
        if (TypeOf(previous) == kMouseEvent && Read<uint32_t>(Event(previous) + kMouseFlagsField) == flags)
            RemoveEvent(previous);
        return m_ulCount;
    }
    const uint32_t key = GetKeyCode(last);
    if (IsKeyDown(last) == 1)
    {
        RemoveEvent(last);
        return m_ulCount;
    }
    // A release without any press of its key before it: only it goes.
    bool pressedBefore = false;
    for (uint32_t i = 0; i < last && !pressedBefore; ++i)
        pressedBefore = TypeOf(i) == kKeyEvent && IsKeyDown(i) == 1 && GetKeyCode(i) == key;
    if (!pressedBefore)
    {
        RemoveEvent(last);
        return m_ulCount;
    }
    // A release right after its own press: the whole keystroke goes.
    if (TypeOf(last - 1) == kKeyEvent && IsKeyDown(last - 1) == 1 && GetKeyCode(last - 1) == key)
    {
        RemoveEvent(last);
        RemoveEvent(last - 1);
        return m_ulCount;
    }
    // A release after other keys: the latest key pressed before it goes with its release, and the
    // release itself stays (Control down, c down, c up, Control up keeps Control down, Control up).
    uint32_t press = 0;
    for (uint32_t i = last; i-- > 0;)
        if (TypeOf(i) == kKeyEvent && IsKeyDown(i) == 1)
        {
            press = i;
            break;
        }
    const uint32_t pressedKey = GetKeyCode(press);
    if (pressedKey == key)
    {
        // Its own press, with other keys released in between: the keystroke goes as a whole.
        RemoveEvent(last);
        RemoveEvent(press);
        return m_ulCount;
    }
    uint32_t release = last;
    for (uint32_t i = last; i-- > press + 1;)
        if (TypeOf(i) == kKeyEvent && IsKeyDown(i) == 0 && GetKeyCode(i) == pressedKey)
        {
            release = i;
            break;
        }
    if (release != last)
        RemoveEvent(release);
    RemoveEvent(press);
    return m_ulCount;
}
