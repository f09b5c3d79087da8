// Button mode (the device acquired by the daemon, where only the zones marked for it work), the
// application-profile and touchpad-toggle hooks of the on-screen display, the configuration chain
// under any base key, the gesture-group key names, the firmware-LED scancode mapping, zone
// messages and the bell of the zone-held properties.
#include "EngineServices.h"
#include "ManagedPointingDevice.h"
#include "QelAPI.h"

#include "OSDView.h"
#include "QelDevice.h"
#include "SliderZone.h"
#include "StickScrollZone.h"
#include "TheaterPadConfigZone.h"

#include <wx/utils.h>

#include <cstdlib>
#include <vector>

namespace
{
void RingBell() { wxBell(); }

bool IsControlBarType(int32_t type)
{
    return type == CManagedPointingDevice::kControlBarType || type == CManagedPointingDevice::kRgbControlBarType;
}

HWND EngineWindow() { return CEngineServices::Current() ? CEngineServices::Current()->GetEngineWindow() : nullptr; }

// The tray's LED-pattern messages.
constexpr uint32_t kLEDPatternMessage = 977;
constexpr uint32_t kLEDPatternAppMessage = 0x8021;
}  // namespace

void (*CManagedPointingDevice::s_pfnBell)() = RingBell;


int CManagedPointingDevice::CanToggleButtonMode(int on)
{
    if (IsControlBarType(GetDeviceType()))
        return on;
    if (m_lButtonModeDevice && !(on && IsDeviceDisabled()))
        return 1;
    return CanEnterButtonMode(on);
}

int CManagedPointingDevice::HoldForButtonMode(int on)
{
    if (on)
        return AcquireForButtonMode();
    if (m_lAcquireCount == 0)
        return 0;
    if (--m_lAcquireCount != 0)
        return 1;
    m_bAcquired = 0;
    return GetDevice() && GetDevice()->Unacquire() == 0 ? 1 : 0;
}

int CManagedPointingDevice::SetButtonMode(bool on)
{
    const int32_t want = on ? 1 : 0;
    if (want == m_bInButtonMode)
        return 1;
    const int32_t type = GetDeviceType();
    if (!IsControlBarType(type) && !(m_lButtonModeDevice && (!on || !IsDeviceDisabled())) && !CanEnterButtonMode(want))
        return 0;
    if (!HoldForButtonMode(want))
        return 0;
    IQelDevice* device = GetDevice();
    if (device && type == kTouchPadType &&
        (static_cast<uint32_t>(GetProperty(kCapabilitiesProperty)) & kIlluminatedPadCapability))
        device->SetProperty(kIlluminationWordItem, on ? kButtonModeIllumination : kNormalIllumination);
    m_bInButtonMode = want;
    if (device)
        device->SetProperty(kButtonModeMarkItem, kButtonModeMark);
    if (IsTheaterPad())
    {
        const uint64_t timerId = reinterpret_cast<uint64_t>(this) + kLEDZoneTimerOffset;
        SendZoneMessage(kButtonModeZoneMessage, want, 0);
        if (on)
            SetTimer(EngineWindow(), timerId, kLEDZoneTimerPeriod, &CManagedPointingDevice::OnLEDZoneTimer);
        else
        {
            KillTimer(EngineWindow(), timerId);
            ResetLEDs();
        }
    }
    return 1;
}

void CManagedPointingDevice::SyncButtonMode(int force)
{
    if (m_bInButtonMode && !force)
        SetButtonMode(false);
    else if (IsControlBarType(GetDeviceType()))
    {
        if (!m_bInButtonMode)
            SetButtonMode(true);
    }
    else if ((m_lButtonModeDevice == 0 || (m_bInButtonMode && IsDeviceDisabled())) && !CanEnterButtonMode(m_bInButtonMode))
        SetButtonMode(!m_bInButtonMode);

    IQelDevice* device = GetDevice();
    if (!device || GetDeviceType() != kTouchPadType ||
        !(static_cast<uint32_t>(GetProperty(kCapabilitiesProperty)) & kIlluminatedPadCapability))
        return;
    const uint32_t word = static_cast<uint32_t>(GetProperty(kIlluminationWordItem));
    if ((m_bInButtonMode && (word & 0x10)) || (!m_bInButtonMode && (word & 0x8)))
        device->SetProperty(kIlluminationWordItem, m_bInButtonMode ? kButtonModeIllumination : kNormalIllumination);
}

int CManagedPointingDevice::SelectAppProfile(int64_t profile)
{
    if (!m_pOSDManager)
        return 0;
    if (m_bAppProfileHold)
        SetButtonMode(false);
    else
        m_pOSDManager->SelectAppProfile(static_cast<int32_t>(profile), 0);
    return 0;
}

void CManagedPointingDevice::NotifyTouchPadToggled(int32_t kind, int32_t state, int32_t force)
{
    if (kind != 2 || !m_pOSDManager)
        return;
    if (state == 1)
    {
        const int32_t disabled = IsDeviceDisabled() ? 1 : 0;
        if (disabled == m_bDeviceDisabled && !force)
            return;
        m_bDeviceDisabled = disabled;
    }
    m_pOSDManager->Init(this, 1);
    m_pOSDManager->OnTouchPadToggled(this, state, force);
}

int CManagedPointingDevice::IsTheaterPadZoneInactive(uint32_t customZoneId)
{
    for (const wchar_t* name : {L"Theater Pad\\Movie Zone", L"Theater Pad\\Music Zone"})
        if (auto* zone = dynamic_cast<CTheaterPadConfigZone*>(FindZone(name)))
            if (zone->GetCustomZoneId() == customZoneId)
                return zone->IsActive() ? 0 : 1;
    return 0;
}

int CManagedPointingDevice::SetScrollZonesToRegion(int wholePad)
{
    if (wholePad == m_bScrollZonesOnWholePad)
        return 1;
    int result = 1;
    for (const wchar_t* name : {L"Vertical Scrolling", L"Horizontal Scrolling"})
        if (auto* zone = dynamic_cast<CSliderZone*>(FindZone(name)))
            if (!zone->ToggleFullPadRegion(wholePad ? 0 : 1))
                result = 0;
    m_bScrollZonesOnWholePad = wholePad;
    return result;
}

void CManagedPointingDevice::ApplyCustomizedScancodeMapping()
{
    IQelDevice* device = GetDevice();
    if (!m_bFWLEDControlPad || m_CustomizedScancodeMapping.empty() || !device)
        return;
    const int32_t scancode = GetProperty(kCurrentScancodeItem);
    if (scancode == m_lScancodeState[0])
        return;
    m_lScancodeState[0] = scancode;

    // Decimal numbers up to the first non-digit; a missing number counts 0.
    std::vector<uint32_t> numbers;
    const std::wstring& text = m_CustomizedScancodeMapping;
    for (size_t start = 0; numbers.size() < 2 * kMaxScancodePairs + 1;)
    {
        const size_t comma = text.find(L',', start);
        numbers.push_back(static_cast<uint32_t>(std::wcstoul(text.c_str() + start, nullptr, 10)) & 0xFFFF);
        if (comma == std::wstring::npos)
            break;
        start = comma + 1;
    }
    size_t pairs = numbers[0];
    if (pairs > kMaxScancodePairs)
        pairs = kMaxScancodePairs;
    IQelAPI* api = CEngineServices::Current() ? CEngineServices::Current()->GetQelAPI() : nullptr;
    for (size_t i = 0; i < pairs && 2 * i + 2 < numbers.size(); ++i)
    {
        if (static_cast<int32_t>(numbers[2 * i + 1]) != scancode)
            continue;
        const uint32_t action = numbers[2 * i + 2];
        if (action != 1 && action != 2)
            continue;
        device->SetProperty(kScancodeActionItem, action == 1 ? 1 : 0);
        if (api)
            api->PersistState(0);
    }
}

int CManagedPointingDevice::SendZoneMessage(uint32_t message, int64_t wParam, int64_t lParam)
{
    (void)lParam;
    for (Node* node = GetHeadNode(); node; node = node->m_pNext)
        if (CZone* zone = node->m_pElement)
            zone->OnMessage(message, static_cast<int32_t>(wParam));
    if (message == kLEDPatternMessage || message == kLEDPatternAppMessage)
        RefreshControlBarPattern();
    return 0;
}

int CManagedPointingDevice::Beep(uint32_t identifier, int32_t value)
{
    (void)identifier, (void)value;
    if (CEngineServices::Current() && CEngineServices::Current()->m_bDialogBusy && s_pfnBell)
        s_pfnBell();
    return 0;
}

CAction* CManagedPointingDevice::GetAction(uint32_t type) const
{
    return CEngineServices::Current() ? CEngineServices::Current()->GetAction(type) : nullptr;
}

int CManagedPointingDevice::ReInitZones(uint32_t zoneFlags, const wchar_t* areaName)
{
    CEngineServices* engine = CEngineServices::Current();
    if (!engine)
        return 0;
    CRavlinAPI& plugIns = engine->GetRavlinAPI();
    if (plugIns.ReInitZones(GetHandle(), zoneFlags, areaName) == 0)
        return 0;
    plugIns.RegisterPlugInT(L"Ravlin", engine->GetEngineWindow(), 1);
    return 1;
}

int CManagedPointingDevice::SetStickScrollMode(int on, CPluginActionView* action)
{
    auto* zone = dynamic_cast<CStickScrollZone*>(FindZone(L"Stick Scrolling Zone"));
    return zone ? zone->SetScrollMode(on, action) : 0;
}
