#include "OSDManager.h"

#include "DeviceKeyNames.h"
#include "DeviceKeyText.h"
#include "EngineServices.h"
#include "ManagedPointingDevice.h"
#include "RavlinEnhXlib.h"
#include "RegistryEx.h"
#include "RegistryKey.h"
#include "SliderZone.h"

#include <locale>
#include <sstream>

const wchar_t COSDManager::kOSDKey[] = L"Software\\Qelvaro\\RavlinEnh\\OSD";
const wchar_t COSDManager::kWindowSubkey[] = L"Window";
const wchar_t COSDManager::kLeftEdgePull[] = L"Left Edge Pull";
const wchar_t COSDManager::kRightEdgePull[] = L"Right Edge Pull";

namespace
{
constexpr size_t kImageResourceChars = 4096;
constexpr size_t kRatioChars = 14;

// The OSD key of a family: the base key for an empty one.
std::wstring OSDKeyPath(const wchar_t* familyKey) { return JoinKeyPath({COSDManager::kOSDKey, familyKey ? familyKey : L""}); }

// The device's key text, read afresh from its key name.
void ReadKeyText(CManagedPointingDevice* device, CDeviceKeyText& text)
{
    text.SetFromDevice(device ? device->GetDevice() : nullptr);
}

uint32_t ReadDWORD(CRegistryEx& key, const wchar_t* name, uint32_t fallback)
{
    uint32_t value = fallback;
    key.GetDWORD(name, &value, &fallback);
    return value;
}

// A text value of at most maxChars characters; false when missing or longer.
bool ReadText(CRegistryEx& key, const wchar_t* name, size_t maxChars, std::wstring& text)
{
    std::wstring buffer(maxChars + 1, L'\0');
    uint32_t size = static_cast<uint32_t>(buffer.size() * sizeof(wchar_t));
    if (!key.GetString(name, &buffer[0], &size))
        return false;
    text.assign(buffer.c_str());
    return true;
}

// A ratio text read the same whatever the process's locale; a text that holds no number leaves
// the ratio as it was.
void ReadRatio(CRegistryEx& key, const wchar_t* name, size_t maxChars, float& ratio)
{
    std::wstring text;
    if (!ReadText(key, name, maxChars, text) || text.empty())
        return;
    std::wistringstream stream(text);
    stream.imbue(std::locale::classic());
    float parsed = 0.0f;
    if (stream >> parsed)
        ratio = parsed;
}
}  // namespace

COSDView* COSDView::New()
{
    return new COSDManager;
}

int COSDView::IsOSDSupported(const wchar_t* familyKey)
{
    CRegistryEx key;
    if (!key.Open(HKEY_LOCAL_MACHINE, OSDKeyPath(familyKey).c_str(), 0))
        return 0;
    return ReadDWORD(key, L"OSDSupported", 0) != 0 ? 1 : 0;
}

void COSDManager::Reset()
{
    m_pDevice = nullptr;
    m_ulOSDSupported = 0;
    m_ulTestWndFlags = 0;
    m_lAppliedProfile = kNoAppProfile;
    m_lReportedProfile = kNoAppProfile;
    m_ReportedClass.clear();
    m_bResolvePending = 1;
    for (int32_t& side : m_WindowRect)
        side = 0;
    FreeProfiles();
    m_ulWidth = 600;
    m_ulHeight = 50;
    m_ulBackgroundColor = 0x202020;
    m_fXPositionRatio = 0.5f;
    m_fYPositionRatio = 1.0f;
    m_ulFontHeightRatio = 40;
    m_bTransparency = 100;
    m_ulImageId = 10154;
    m_ImageResource.clear();
    m_lGestureActionProfile = 0;
    ResetNotifications();
    m_lTPOnProfile = 0;
    m_lTPOffProfile = 0;
    m_lMode1Profile = 0;
    m_lMode2Profile = 0;
    m_ulToggleKeyCode = 0;
    m_TPOnSound.clear();
    m_TPOffSound.clear();
    m_bDisableTouchInjectionForDesktop = 1;
    m_bEdgePullMirrored = 0;
    m_ullLastTrackedWindow = 0;
}

void COSDManager::ResetNotifications()
{
    m_bTPOnOffSupported = 0;
    m_bTPOnOffEnabled = 0;
    m_bTPOnOffAudioEnabled = 0;
    m_ulTPOnOffIntervalMs = kDefaultIntervalMs;
    m_bModeSwitchSupported = 0;
    m_bModeSwitchEnabled = 0;
    m_ulModeSwitchIntervalMs = kDefaultIntervalMs;
}

void COSDManager::ReadOSDValues(const wchar_t* path)
{
    CRegistryEx key;
    if (!key.Open(HKEY_LOCAL_MACHINE, path, 0))
        return;
    auto interval = [&key](const wchar_t* name) {
        const uint32_t value = ReadDWORD(key, name, 0);
        return value ? value : kDefaultIntervalMs;
    };
    m_ulOSDSupported = ReadDWORD(key, L"OSDSupported", 0);
    m_ulTestWndFlags = ReadDWORD(key, L"OSDTestWndFlags", 0);
    m_bTPOnOffSupported = ReadDWORD(key, L"OSDTPOnOffNotificationSupported", 0);
    m_bTPOnOffEnabled = ReadDWORD(key, L"OSDTPOnOffNotificationEnabled", 0);
    m_ulTPOnOffIntervalMs = interval(L"OSDTPOnOffNotificationTimeInterval");
    m_bTPOnOffAudioEnabled = ReadDWORD(key, L"OSDTPOnOffAudioNotificationEnabled", 0);
    m_bModeSwitchSupported = ReadDWORD(key, L"OSDModeSwitchNotificationSupported", 0);
    m_bModeSwitchEnabled = ReadDWORD(key, L"OSDModeSwitchNotificationEnabled", 0);
    m_ulModeSwitchIntervalMs = interval(L"OSDModeSwitchNotificationTimeInterval");
    m_bDisableTouchInjectionForDesktop = ReadDWORD(key, L"DisableTouchInjectionForDesktop", 1);
}

void COSDManager::ReadWindowValues(const wchar_t* path)
{
    CRegistryEx key;
    if (!key.Open(HKEY_LOCAL_MACHINE, path, 0))
        return;
    key.GetDWORD(L"BackgroundColor", &m_ulBackgroundColor);
    m_ulHeight = ReadDWORD(key, L"VertRes", 0);
    m_ulWidth = ReadDWORD(key, L"HorzRes", 0);
    const int32_t left = static_cast<int32_t>(ReadDWORD(key, L"Left", 0));
    const int32_t top = static_cast<int32_t>(ReadDWORD(key, L"Top", 0));
    m_WindowRect[0] = left;
    m_WindowRect[1] = top;
    m_WindowRect[2] = static_cast<int32_t>(static_cast<uint32_t>(left) + ReadDWORD(key, L"Width", 0));
    m_WindowRect[3] = static_cast<int32_t>(static_cast<uint32_t>(top) + ReadDWORD(key, L"Height", 0));
    m_bTransparency = static_cast<uint8_t>(ReadDWORD(key, L"Transparency", 100) & 0xFF);
    m_ulImageId = ReadDWORD(key, L"ResID", 0);
    m_ulFontHeightRatio = ReadDWORD(key, L"FontHeightRatio", 0);
    std::wstring resource;
    if (ReadText(key, L"Resource", kImageResourceChars - 1, resource))
        m_ImageResource = resource;
    ReadRatio(key, L"XPositionRatio", kRatioChars, m_fXPositionRatio);
    ReadRatio(key, L"YPositionRatio", kImageResourceChars - 1, m_fYPositionRatio);  // no limit of its own
}

int COSDManager::Init(CManagedPointingDevice* device, int readWindow)
{
    m_pDevice = device;
    ResetNotifications();
    CDeviceKeyText text;
    ReadKeyText(device, text);
    ReadOSDValues(OSDKeyPath(text.FamilyKey()).c_str());
    LoadSettings(readWindow);
    // The other devices are tracked from their packets.
    if (device && device->IsFWLEDControlPad())
        SetTimer(TrackingWindow(), TrackingTimerId(), kTrackingPeriodMs, &TrackingTimerProc);
    return 1;
}

int COSDManager::LoadSettings(int readWindow)
{
    FreeProfiles();
    CDeviceKeyText text;
    ReadKeyText(m_pDevice, text);
    const std::wstring osdPath = OSDKeyPath(text.FamilyKey());
    if (readWindow)
        ReadWindowValues(JoinKeyPath({osdPath, kWindowSubkey}).c_str());

    // The profiles belong to the families the machine configures.
    CRegistryEx osd;
    if (osd.Open(HKEY_LOCAL_MACHINE, osdPath.c_str(), 0))
    {
        m_ulProfileCount = 0;
        LoadAppProfiles(text.FamilyKey(), text.KeyName());
    }

    CRegistryEx enh;
    if (enh.Open(HKEY_LOCAL_MACHINE, CEngineServices::kEnhKey, 0))
        m_ulToggleKeyCode = ReadDWORD(enh, L"TouchPadStateToggledXKeyCode", 0);
    return 1;
}

void COSDManager::Shutdown()
{
    if (m_pDevice && m_pDevice->IsFWLEDControlPad())
        KillTimer(TrackingWindow(), TrackingTimerId());
    FreeProfiles();
    m_ReportedClass.clear();
}

void COSDManager::OnTouchPadToggled(CManagedPointingDevice* device, int32_t kind, int force)
{
    (void)force;
    if (kind != kTouchPadOnOffKind || !device || !m_bTPOnOffEnabled || (m_ulToggleKeyCode & 0xFF) == 0)
        return;
    CRavlinEnhXlib* xlib = CRavlinEnhXlib::GetInstance();
    xlib->SendKeyStroke(m_ulToggleKeyCode, true);
    xlib->SendKeyStroke(m_ulToggleKeyCode, false);
}

int COSDManager::SwapEdgePullZones(int mirrored)
{
    CZone* left = m_pDevice ? m_pDevice->FindZone(kLeftEdgePull) : nullptr;
    CZone* right = m_pDevice ? m_pDevice->FindZone(kRightEdgePull) : nullptr;
    if (!left || !right)
        return 0;
    m_bEdgePullMirrored = mirrored;
    const uint32_t leftFlags = left->QueryUserZoneFlags();
    const uint32_t rightFlags = right->QueryUserZoneFlags();
    const bool isMirrored = (leftFlags & kEdgePullMirrored) && (rightFlags & kEdgePullMirrored);
    if ((mirrored != 0) == isMirrored)
        return 0;

    // Each takes the side the other held before the exchange.
    auto* leftRegion = dynamic_cast<CRegionZone*>(left);
    auto* rightRegion = dynamic_cast<CRegionZone*>(right);
    if (leftRegion && rightRegion)
    {
        struct SRegion
        {
            int32_t bounds[4];
            uint32_t flags[4];
            uint32_t unitType;
        } regions[2];
        CRegionZone* zones[2] = {leftRegion, rightRegion};
        for (int i = 0; i < 2; ++i)
        {
            for (int bound = 0; bound < 4; ++bound)
            {
                regions[i].bounds[bound] = zones[i]->GetRelative(static_cast<CRegionZone::EBound>(bound));
                regions[i].flags[bound] = zones[i]->GetBoundFlags(static_cast<CRegionZone::EBound>(bound));
            }
            regions[i].unitType = zones[i]->GetUnitType();
        }
        for (int i = 0; i < 2; ++i)
        {
            const SRegion& other = regions[1 - i];
            zones[i]->SetRegionRaw(other.bounds[0], other.bounds[1], other.bounds[2], other.bounds[3], other.flags[0],
                                   other.flags[1], other.flags[2], other.flags[3]);
            zones[i]->SetUnitType(other.unitType);
        }
    }
    auto* leftSlider = dynamic_cast<CSliderZone*>(left);
    auto* rightSlider = dynamic_cast<CSliderZone*>(right);
    if (leftSlider && rightSlider)
    {
        const CSliderZone::SEdgePullValues leftValues = leftSlider->GetEdgePullValues();
        leftSlider->SetEdgePullValues(rightSlider->GetEdgePullValues());
        rightSlider->SetEdgePullValues(leftValues);
    }

    auto marked = [mirrored](uint32_t flags) { return mirrored ? flags | kEdgePullMirrored : flags & ~kEdgePullMirrored; };
    left->SetUserZoneFlags(marked(leftFlags), 1);
    right->SetUserZoneFlags(marked(rightFlags), 1);

    // The user's own level takes the exchange, created when the user has none yet.
    CMultiLevelRegistryKey chain;
    if (!m_pDevice->BuildConfigKeys(chain, 1, CManagedPointingDevice::kZoneConfigKey, nullptr, 1, 1))
        return 0;
    left->SaveSettings(&chain);
    right->SaveSettings(&chain);
    return 1;
}

HWND COSDManager::TrackingWindow()
{
    return CEngineServices::Current() ? CEngineServices::Current()->GetEngineWindow() : nullptr;
}

void COSDManager::TrackingTimerProc(HWND window, uint32_t message, uint64_t timerId, uint32_t time)
{
    COSDManager* manager = reinterpret_cast<COSDManager*>(timerId);
    if (manager)
        manager->OnAppTrackingTimer(reinterpret_cast<uint64_t>(window), message, manager, time);
}
