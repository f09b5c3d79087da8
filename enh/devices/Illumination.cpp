// The lights of a device: the command words of control bars, RGB control bars, pattern pads and
// theater pads, LED patterns given as number lists, the LED requests and timers, the illumination
// word of illuminated touchpads with its power state and start-up timer, and the steps of the
// settings loads that set them up. Every write goes to the driver unchecked; the results of the
// driver's LED items are the firmware's.
#include "ManagedPointingDevice.h"

#include "DeviceQueries.h"
#include "EngineServices.h"
#include "PluginAction.h"
#include "QelAPI.h"
#include "QelDevice.h"
#include "RegistryEx.h"
#include "RegistryKey.h"

#include <algorithm>

namespace
{
HWND EngineWindow() { return CEngineServices::Current() ? CEngineServices::Current()->GetEngineWindow() : nullptr; }

bool IsBar(int32_t type)
{
    return type == CManagedPointingDevice::kControlBarType || type == CManagedPointingDevice::kRgbControlBarType;
}

// Command bytes of the LED command word (its top byte).
constexpr uint32_t kLevelCommand = 0x02000000;
constexpr uint32_t kFourthCommand = 0x05000000;
constexpr uint32_t kScaleCommand = 0x06000000;
constexpr uint32_t kGroupCommand = 0x07000000;
constexpr uint32_t kPatternFirstCommand = 0x01000000;
constexpr uint32_t kPatternSecondCommand = 0x04000000;
constexpr uint32_t kPatternStepCommand = 0x09000000;
constexpr uint32_t kSelectionCommand = 0x0A000000;
constexpr uint32_t kRawCommand = 0x0B000000;
// Control-bar words: a level, the scale, the illumination.
constexpr uint32_t kBarLevelWord = 0x81000000;
constexpr uint32_t kBarScaleWord = 0x03000000;
constexpr uint32_t kBarIlluminationWord = 0xA97F3F00;
// Illumination word bits: lit by the start-up timer, locked, the power bits.
constexpr uint32_t kStartupLit = 0x8;
constexpr uint32_t kIlluminationLocked = 0x10;
constexpr uint32_t kPowerBits = 0x40 | 0x80;
// A pattern text holds at most this many entries of four numbers.
constexpr int kMaxPatternEntries = 32;
// The tray's LED patterns of control bars.
constexpr int32_t kPrimaryLEDPattern = 0x201;
constexpr int32_t kAlternateLEDPattern = 0x202;
constexpr uint32_t kDefaultPowerState = 66;
constexpr const wchar_t* kDefaultsKey = L"Software\\Qelvaro\\Ravlin\\Defaults";
constexpr const wchar_t* kPowerStateName = L"IlluminationPowerState";
}  // namespace

bool CManagedPointingDevice::IsIlluminatedTouchPad() const
{
    return GetDeviceType() == kTouchPadType &&
           (static_cast<uint32_t>(GetProperty(kCapabilitiesProperty)) & kIlluminatedPadCapability) != 0;
}

// ---- Command words ----

void CManagedPointingDevice::SendLEDCommand(int32_t value)
{
    IQelDevice* device = GetDevice();
    if (!device)
        return;
    device->SetProperty(kLEDCommandItem, static_cast<int>(kRawCommand | static_cast<uint32_t>(value)));
    device->SetProperty(kLEDCommitItem, 0);
}

void CManagedPointingDevice::SetLEDBrightness(uint64_t mask, int32_t index, int32_t value)
{
    IQelDevice* device = GetDevice();
    if (!device)
        return;
    if (IsTheaterPad() || m_bFWLEDControlPad || m_lLEDPatternSupport == 2)
    {
        device->SetProperty(kLEDCommandItem, static_cast<int>(kLevelCommand | static_cast<uint32_t>(value)));
        device->SetProperty(kLEDCommandItem, static_cast<int>(kSelectionCommand | (mask & 0x7F)));
    }
    else
    {
        const uint32_t selection = index == 1 ? (mask & 0xFF) : index != 0 ? 0 : (mask & 0x7F);
        device->SetProperty(kLEDCommandItem, static_cast<int>(kSelectionCommand | selection));
    }
    device->SetProperty(kLEDCommitItem, 0);
}

void CManagedPointingDevice::SetLEDLevel(int32_t index, int32_t value)
{
    IQelDevice* device = GetDevice();
    if (!device)
        return;
    const int32_t type = GetDeviceType();
    if (type == kControlBarType)
        device->SetProperty(kControlBarLEDItem, static_cast<int>(kBarLevelWord | (static_cast<uint32_t>(index) << 30) |
                                                                 (static_cast<uint32_t>(value) & 0xFF)));
    else if (type == kRgbControlBarType && (index == 0 || index == 1))
    {
        // Red, green and blue of 0x00RRGGBB under commands 0 to 2 (inactive) or 3 to 5 (active).
        const uint32_t first = index == 0 ? 0 : 3;
        for (uint32_t colour = 0; colour < 3; ++colour)
            device->SetProperty(kLEDCommandItem, static_cast<int>(((first + colour) << 24) |
                                                                  ((static_cast<uint32_t>(value) >> (16 - 8 * colour)) & 0xFF)));
    }
}

void CManagedPointingDevice::SetControlBarLEDs(uint64_t mask, int32_t index, int32_t value)
{
    int32_t* level = index == 0 ? &m_lIlluminationInactiveState : index == 1 ? &m_lIlluminationActiveState : nullptr;
    if (level && *level != value)
    {
        *level = value;
        SetLEDLevel(index, value);
    }
    IQelDevice* device = GetDevice();
    if (!device)
        return;
    const uint32_t hi = index == 1 ? 0x80 : 0;
    const int32_t type = GetDeviceType();
    if (type == kControlBarType)
    {
        // Six LEDs a group; up to four non-empty groups share one word, each in a slot with its
        // own marker bits.
        uint32_t word = 0;
        int slot = 0;
        for (uint32_t group = 0; mask != 0; ++group, mask >>= 6)
        {
            const uint32_t bits = static_cast<uint32_t>(mask & 0x3F);
            if (bits == 0)
                continue;
            const uint32_t byte = ((group & 1) << 6) | hi | bits;
            word |= (2u << (24 + 2 * slot)) | (byte << (8 * slot));
            if (++slot == 4)
            {
                device->SetProperty(kControlBarLEDItem, static_cast<int>(word));
                word = 0;
                slot = 0;
            }
        }
        if (slot != 0)
            device->SetProperty(kControlBarLEDItem, static_cast<int>(word));
    }
    else if (type == kRgbControlBarType)
    {
        // Twelve LEDs a group, told by which of its four triples are lit.
        for (uint32_t group = 0; mask != 0; ++group, mask >>= 12)
        {
            const uint32_t bits = static_cast<uint32_t>(mask & 0xFFF);
            if (bits == 0)
                continue;
            const uint32_t byte = ((bits & 0x7) ? 1 : 0) | ((bits & 0x38) ? 2 : 0) | ((bits & 0x1C0) ? 4 : 0) |
                                  ((bits & 0xE00) ? 8 : 0) | ((group << 5) & 0x60) | hi;
            device->SetProperty(kLEDCommandItem, static_cast<int>(kGroupCommand | byte));
        }
        device->SetProperty(kLEDCommitItem, 0);
    }
}

void CManagedPointingDevice::SetControlBarLEDsChecked(uint64_t mask, int32_t index, int32_t value)
{
    if ((value == 0 || m_bIlluminationEnabled) && mask != 0 && mask < kLEDMaskLimit)
        SetControlBarLEDs(mask, index, value);
}

void CManagedPointingDevice::SetLEDState(uint64_t mask, int32_t index, int32_t value)
{
    if (m_lLEDPatternSupport != 0 || IsTheaterPad())
        SetLEDBrightness(mask, index, value);
    else
        SetControlBarLEDsChecked(mask, index, value);
}

void CManagedPointingDevice::ApplyIlluminationScale()
{
    IQelDevice* device = GetDevice();
    if (!device)
        return;
    const int32_t type = GetDeviceType();
    if (type == kControlBarType)
        device->SetProperty(kControlBarLEDItem,
                            static_cast<int>(kBarScaleWord | (static_cast<uint32_t>(m_lIlluminationScaleParam) & 0xFF)));
    else if (type == kRgbControlBarType)
    {
        device->SetProperty(kLEDCommandItem, static_cast<int>(kScaleCommand | static_cast<uint32_t>(m_lIlluminationScaleParam)));
        device->SetProperty(kLEDCommitItem, 0);
    }
}

void CManagedPointingDevice::ApplyControlBarIllumination()
{
    const int32_t type = GetDeviceType();
    if (type == kControlBarType)
    {
        if (IQelDevice* device = GetDevice())
            device->SetProperty(kControlBarLEDItem,
                                static_cast<int>(m_bIlluminationEnabled
                                                     ? kBarIlluminationWord | static_cast<uint32_t>(m_lIlluminationInactiveState)
                                                     : kBarIlluminationWord));
    }
    else if (type == kRgbControlBarType)
    {
        // The LED zones light the bar: with the illumination off they go dark.
        Node* position = nullptr;
        for (CZone* zone = GetFirst(&position); zone; zone = GetNext(&position))
        {
            if (zone->GetActionType() != 9)
                continue;
            if (m_bIlluminationEnabled)
                zone->Activate(0);
            else
                zone->Deactivate();
        }
    }
}

void CManagedPointingDevice::ResetLEDs()
{
    if (m_lLEDPatternSupport == 0 && !IsTheaterPad())
        SetControlBarLEDs(63, 0, 0);
    else
        SetLEDBrightness(63, 0, 0);
}

// ---- Patterns ----

void CManagedPointingDevice::RefreshControlBarPattern()
{
    if (!IsBar(GetDeviceType()) || m_lLEDPatternSupport != 2)
        return;
    const bool alternate = CEngineServices::Current() && CEngineServices::Current()->m_bAlternateLEDPattern;
    m_lLEDPatternState = alternate ? 1 : 2;
    ApplyLEDPattern(alternate ? kAlternateLEDPattern : kPrimaryLEDPattern);
}

void CManagedPointingDevice::ApplyLEDPatternString(const wchar_t* text)
{
    IQelDevice* device = GetDevice();
    int32_t numbers[kMaxNumberListTokens] = {};
    const int count = ParseNumberList(text ? text : L"", L',', numbers);
    if (!device || count == 0)
        return;
    for (int& number : numbers)
        number &= 0xFF;
    // Entries of {unused, selection, level, fourth} follow the count, as far as the text goes.
    const int entries = std::min(numbers[0], kMaxPatternEntries);
    for (int entry = 0; entry < entries && 4 * entry + 4 < count; ++entry)
    {
        const uint32_t selection = static_cast<uint32_t>(numbers[4 * entry + 2]);
        device->SetProperty(kLEDCommandItem, static_cast<int>(kLevelCommand | static_cast<uint32_t>(numbers[4 * entry + 3])));
        device->SetProperty(kLEDCommandItem, static_cast<int>(kFourthCommand | static_cast<uint32_t>(numbers[4 * entry + 4])));
        device->SetProperty(kLEDCommandItem, static_cast<int>(kSelectionCommand | ((selection | 0x80) & 0xFF)));
        device->SetProperty(kLEDCommandItem, static_cast<int>(kSelectionCommand | (selection & 0x7F)));
    }
    device->SetProperty(kLEDCommitItem, 0);
}

void CManagedPointingDevice::ApplyLEDPatternEntry(int32_t unused, int32_t selection, int32_t first, int32_t second)
{
    (void)unused;
    IQelDevice* device = GetDevice();
    if (!device)
        return;
    const uint32_t b = static_cast<uint32_t>(selection) & 0xFF;
    uint32_t step = kPatternStepCommand;
    // The two pattern states take turns.
    if (m_lLEDPatternState == 1)
    {
        device->SetProperty(kLEDCommandItem, static_cast<int>(kPatternSecondCommand | (static_cast<uint32_t>(second) & 0xFF)));
        m_lLEDPatternState = 2;
        step |= b | 0x80;
    }
    else if (m_lLEDPatternState == 2)
    {
        device->SetProperty(kLEDCommandItem, static_cast<int>(kPatternFirstCommand | (static_cast<uint32_t>(first) & 0xFF)));
        m_lLEDPatternState = 1;
        step |= b & 0x7F;
    }
    device->SetProperty(kLEDCommandItem, static_cast<int>(step));
    device->SetProperty(kLEDCommitItem, 0);
}

void CManagedPointingDevice::ApplyLEDPattern(int32_t code)
{
    if (m_lLEDPatternSupport != 2)
        return;
    const uint32_t low = static_cast<uint32_t>(code) & 0xFFFF;
    if (low < 256)
    {
        SetLEDState(63, 1, code);
        SetLEDState(65, 1, code);
        return;
    }
    if ((low >> 8) != 2 || static_cast<int32_t>(low & 0xFF) == m_lLEDPatternState)
        return;
    // The pattern's numbers are the plug-in parameter "LEDPattern" of the configured zone.
    CPluginAction* action =
        CEngineServices::Current() ? dynamic_cast<CPluginAction*>(CEngineServices::Current()->GetAction(CPluginAction::kType)) : nullptr;
    if (!action)
        return;
    const int32_t zone = m_lButtonLEDBrightnessZoneSetting;
    const int32_t handle = GetHandle();
    action->LoadActionParameter(handle, static_cast<uint32_t>(zone), L"LEDPattern", 0);
    const CPlugInConfigCache::SEntry* entry =
        action->m_ConfigCache.GetEntry(action->m_ConfigCache.Find(handle, zone, L"LEDPattern"));
    if (!entry || entry->valueText.empty())
        return;
    int32_t numbers[kMaxNumberListTokens] = {};
    ParseNumberList(entry->valueText.c_str(), L',', numbers);
    ApplyLEDPatternEntry(numbers[0], numbers[1], numbers[2], numbers[3]);
}

// ---- LED requests and timers ----

void CManagedPointingDevice::StartLEDTimer()
{
    SetTimer(EngineWindow(), reinterpret_cast<uint64_t>(this) + kLEDNoOperationTimerOffset,
             static_cast<uint32_t>(m_lLEDNoOperationTimeout), &CManagedPointingDevice::OnLEDNoOperationTimer);
    m_lLEDTimerKind = 2;
}

void CManagedPointingDevice::StopLEDTimer()
{
    if (m_lLEDTimerKind != 2)
        return;
    KillTimer(EngineWindow(), reinterpret_cast<uint64_t>(this) + kLEDNoOperationTimerOffset);
    m_lLEDTimerKind = 1;
}

void CManagedPointingDevice::OnLEDNoOperationTimer(HWND /*window*/, uint32_t /*message*/, uint64_t timerId, uint32_t /*time*/)
{
    auto* device = reinterpret_cast<CManagedPointingDevice*>(timerId - kLEDNoOperationTimerOffset);
    KillTimer(EngineWindow(), timerId);
    device->m_lLEDTimerKind = 1;
    if (device->m_lLEDRequestState[0] && device->m_lLEDRequestState[1])
        device->ApplyLEDPatternString(device->m_LEDHeartbeatingSetting.c_str());
}

void CManagedPointingDevice::OnLEDControl(int32_t value)
{
    if (m_lLEDPatternSupport != 2 && m_lLEDPatternSupport != 4)
        return;
    if (m_lLEDPatternSupport == 2)
    {
        const int32_t request = (value >> 8) & 0xFF;
        const bool on = (value & 0xFF) != 0;
        int32_t& heartbeat = m_lLEDRequestState[0];
        int32_t& resume = m_lLEDRequestState[1];
        if (request == kHeartbeatRequest)
        {
            if (on)
            {
                heartbeat = 1;
                if (m_lLEDLevelState == -1 && resume && m_lLEDTimerKind != 2)
                    ApplyLEDPatternString(m_LEDHeartbeatingSetting.c_str());
            }
            else
            {
                StopLEDTimer();
                SendLEDCommand(0);
                heartbeat = 0;
            }
        }
        else if (request == kResumeRequest)
        {
            if (on)
            {
                resume = 1;
                if (m_lLEDLevelState == -1 && heartbeat && m_lLEDTimerKind != 2)
                    ApplyLEDPatternString(m_LEDHeartbeatingSetting.c_str());
            }
            else
            {
                if (m_lLEDTimerKind == 2)
                    StopLEDTimer();
                else
                    SendLEDCommand(0);
                resume = 0;
            }
        }
    }
    if (IQelDevice* device = GetDevice())
        device->SetProperty(kScancodeActionItem, value);
    if (IQelAPI* api = CEngineServices::Current() ? CEngineServices::Current()->GetQelAPI() : nullptr)
        api->PersistState(0);
}

int CManagedPointingDevice::OnLEDTimer(uint32_t restart)
{
    if (m_lLEDPatternSupport == 2 && m_lLEDRequestState[0])
    {
        if (restart)
        {
            if (!m_lLEDRequestState[1])
                return 1;
            SetTimer(EngineWindow(), reinterpret_cast<uint64_t>(this) + kLEDNoOperationTimerOffset,
                     static_cast<uint32_t>(m_lLEDResumeHeartbeatingTimeInterval), &CManagedPointingDevice::OnLEDNoOperationTimer);
            m_lLEDTimerKind = 2;
            return 1;
        }
        if (m_lLEDRequestState[1] && m_lLEDTimerKind != 2)
            ApplyLEDPatternString(m_LEDHeartbeatingSetting.c_str());
        RefreshControlBarPattern();
        return 0;
    }
    if (m_lLEDPatternSupport == 4 && m_bFWLEDControlPad)
        return restart ? 1 : 0;
    return 0;
}

// ---- Illumination of touchpads ----

int32_t GetIlluminationPowerState(CManagedPointingDevice*, bool defaultsOnly)
{
    uint32_t value = kDefaultPowerState;
    CRegistryKey defaults(HKEY_LOCAL_MACHINE, kDefaultsKey, 0);
    defaults.GetDWORD(kPowerStateName, &value, &kDefaultPowerState);
    if (!defaultsOnly)
    {
        const uint32_t machine = value;
        CRegistryKey user(HKEY_CURRENT_USER, CEngineServices::kEnhKey, 0);
        user.GetDWORD(kPowerStateName, &value, &machine);
    }
    return static_cast<int32_t>(value);
}

void CManagedPointingDevice::SetIlluminationPowerState(int32_t state, int useStored)
{
    if (!IsIlluminatedTouchPad())
        return;
    if (useStored)
        state = GetIlluminationPowerState(this, false);
    CRegistryEx key;
    if (key.Create(HKEY_CURRENT_USER, CEngineServices::kEnhKey))
        key.SetDWORD(kPowerStateName, static_cast<uint32_t>(state));
    IQelDevice* device = GetDevice();
    int word = 0;
    if (device && device->GetProperty(kIlluminationWordItem, &word) == 0 && (static_cast<uint32_t>(word) & kPowerBits))
        device->SetProperty(kIlluminationWordItem, static_cast<int>(static_cast<uint32_t>(word) & ~kPowerBits));
}

int32_t CManagedPointingDevice::QueryIlluminationState(bool defaultValue)
{
    IQelDevice* device = GetDevice();
    int word = 0;
    if (!device || (defaultValue ? device->GetPropertyDefault(kIlluminationWordItem, &word)
                                 : device->GetProperty(kIlluminationWordItem, &word)) != 0)
        return 0;
    if (static_cast<uint32_t>(word) & kIlluminationLocked)
        return 0;
    return (static_cast<uint32_t>(word) & 0xFF) > 63 ? 1 : 0;
}

int CManagedPointingDevice::SetIlluminationActive(int32_t on)
{
    IQelDevice* device = GetDevice();
    const uint32_t word = static_cast<uint32_t>(GetProperty(kIlluminationWordItem));
    uint32_t changed = word;
    if (IsDualMode())
        changed = ((word & ~0xFFu) | (word & 0x27)) + (on ? 200 : 16);
    else
    {
        if (word & kIlluminationLocked)
            return 0;
        if (on)
            return 1;
        changed = word & ~kPowerBits;
    }
    if (device && changed != word)
        device->SetProperty(kIlluminationWordItem, static_cast<int>(changed));
    return 1;
}

void CManagedPointingDevice::StartIlluminationTimer(HWND window)
{
    if (m_lLEDTimerState != 0)
        return;
    IQelDevice* device = GetDevice();
    const uint32_t word = static_cast<uint32_t>(GetProperty(kIlluminationWordItem));
    // Already lit (or locked): the start-up light has nothing to do.
    if (word & (kStartupLit | kIlluminationLocked))
    {
        m_lLEDTimerState = 3;
        return;
    }
    if (device)
        device->SetProperty(kIlluminationWordItem, static_cast<int>(word | kStartupLit));
    if (IsIlluminatedTouchPad())
        SetIlluminationPowerState(0, 1);
    const uint32_t seconds = static_cast<uint32_t>(GetProperty(kIlluminationSecondsItem));
    SetTimer(window, reinterpret_cast<uint64_t>(this) + kIlluminationTimerOffset, seconds * 1000,
             &CManagedPointingDevice::OnIlluminationTimer);
    m_lLEDTimerState = 2;
}

void CManagedPointingDevice::EndStartupIllumination()
{
    if (!IsIlluminatedTouchPad() || m_lLEDTimerState != 2)
        return;
    if (IQelDevice* device = GetDevice())
        device->SetProperty(kIlluminationWordItem,
                            static_cast<int>(static_cast<uint32_t>(GetProperty(kIlluminationWordItem)) & ~kStartupLit));
    KillTimer(EngineWindow(), reinterpret_cast<uint64_t>(this) + kIlluminationTimerOffset);
    m_lLEDTimerState = 1;
}

void CManagedPointingDevice::OnIlluminationTimer(HWND /*window*/, uint32_t /*message*/, uint64_t timerId, uint32_t /*time*/)
{
    reinterpret_cast<CManagedPointingDevice*>(timerId - kIlluminationTimerOffset)->EndStartupIllumination();
}

// ---- Steps of the settings loads ----

void CManagedPointingDevice::StartLEDState()
{
    if (m_lLEDPatternSupport == 2)
    {
        RefreshControlBarPattern();
        SendLEDCommand(0);
    }
    if (IsTheaterPad())
        ResetLEDs();
    if (m_bFWLEDControlPad)
        ResetLEDs();
}

void CManagedPointingDevice::ApplyIlluminationSettings()
{
    ApplyIlluminationScale();
    SetLEDLevel(1, m_lIlluminationActiveState);
    SetLEDLevel(0, m_lIlluminationInactiveState);
}
