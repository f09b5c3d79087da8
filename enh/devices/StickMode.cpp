// The OEM pointing stick's mode: "PegletMode" (the stick configuration bit and the zoom module) and
// "PegletModeFunction" (what the companion touchpad does while the stick is used: scrolling over
// the whole pad, slow motion, or normal), kept per connection kind in the user's hive.
#include "ManagedPointingDevice.h"

#include "EngineServices.h"
#include "OrvaneModules.h"
#include "PluginAction.h"
#include "QelDevice.h"
#include "RegistryKey.h"

namespace
{
const wchar_t kUsbKey[] = L"Software\\Qelvaro\\RavlinEnh\\NavellaUSB";
const wchar_t kPs2Key[] = L"Software\\Qelvaro\\RavlinEnh\\NavellaPS2";
const wchar_t kCornerDefaultsKey[] = L"Software\\Qelvaro\\RavlinEnh\\ZoneConfig\\Defaults";

// Function bits: stick scrolling over the whole pad, slow motion, back to normal; the zoom module
// is shown without force when bit 0x1 is set.
constexpr int32_t kWholePadScroll = 0x40;
constexpr int32_t kSlowMotion = 0x20;
constexpr int32_t kNormal = 0x10;
constexpr int32_t kUnforcedZoom = 0x1;
// Mode bit that shows the zoom module.
constexpr int32_t kZoomMode = 0x2;

// The touchpad's zone-held properties the function changes.
constexpr uint32_t kVerticalFlags = 0x000000;
constexpr uint32_t kVerticalWidth = 0x010000;
constexpr uint32_t kHorizontalFlags = 0x030000;
constexpr uint32_t kHorizontalWidth = 0x040000;
constexpr uint32_t kTwoFingerVerticalFlags = 0x4C0000;
constexpr uint32_t kTwoFingerHorizontalFlags = 0x4D0000;
constexpr int32_t kWholePadVerticalWidth = 4500;
constexpr int32_t kWholePadHorizontalWidth = 3482;
constexpr int32_t kNormalVerticalWidth = 200;
constexpr int32_t kNormalHorizontalWidth = 268;

uint32_t ReadValue(CRegistryKey& key, const wchar_t* name, uint32_t fallback)
{
    uint32_t value = fallback;
    key.GetDWORD(name, &value, &fallback);
    return value;
}

// A value the key holds; false when it holds none.
bool ReadStored(CRegistryKey& key, const wchar_t* name, int32_t& value)
{
    uint32_t stored = 0;
    if (!key.IsOpen() || !key.GetDWORD(name, &stored, nullptr))
        return false;
    value = static_cast<int32_t>(stored);
    return true;
}

bool IsOemStyle()
{
    const CEngineServices* engine = CEngineServices::Current();
    return engine && (engine->m_ulUIStyle == CEngineServices::kOemUIStyle || engine->m_ulUIStyle == CEngineServices::kOtherOemUIStyle);
}

// The corner sizes of the machine's defaults, by the names of the mode.
void ApplyCornerSizes(CManagedPointingDevice& touchPad, CRegistryKey& defaults, bool wholePad)
{
    const int32_t width = static_cast<int32_t>(
        ReadValue(defaults, wholePad ? L"CornerActionWidthMax" : L"CornerActionWidthNormal", wholePad ? 2008 : 500));
    const int32_t height = static_cast<int32_t>(
        ReadValue(defaults, wholePad ? L"CornerActionHeightMax" : L"CornerActionHeightNormal", wholePad ? 1431 : 700));
    touchPad.SetCornerSizes(width, height);
}

void SetNormalWidths(CManagedPointingDevice& touchPad)
{
    touchPad.SetZoneProperty(kVerticalWidth, kNormalVerticalWidth);
    touchPad.SetZoneProperty(kHorizontalWidth, kNormalHorizontalWidth);
}
}  // namespace

int32_t CManagedPointingDevice::s_lLastPegletModeFunction = -1;

const wchar_t* CManagedPointingDevice::StickModeKey() const
{
    return GetProperty(kConnectionProperty) == kUsbConnection ? kUsbKey : kPs2Key;
}

void CManagedPointingDevice::UpdateStickMode()
{
    CRegistryKey key(HKEY_CURRENT_USER, StickModeKey(), 0);
    const int32_t mode = static_cast<int32_t>(ReadValue(key, L"PegletMode", 0));
    const int32_t function = static_cast<int32_t>(ReadValue(key, L"PegletModeFunction", 0));
    if (mode != m_lPegletMode || function != m_lPegletModeFunction)
    {
        m_lPegletMode = mode;
        m_lPegletModeFunction = function;
    }
    if (CPluginAction* plugin = CPluginAction::OfEngine())
    {
        const int usb = GetProperty(kConnectionProperty) == kUsbConnection ? 1 : 0;
        ApplyStickModeConfigBit(static_cast<uint32_t>(mode), GetOemStickMode(nullptr, usb));
        if (mode & kZoomMode)
            plugin->ToggleOrvaneZoom(usb, 1, (function & kUnforcedZoom) ? 0 : 1);
        else
            plugin->ToggleOrvaneZoom(usb, 0, 0);
    }
    ApplyPegletModeFunction(function);
}

void CManagedPointingDevice::SetStickMode(int32_t mode, int32_t function, int force)
{
    if (!IsOemStyle())
        return;
    // 1.
    CRegistryKey key(HKEY_CURRENT_USER, StickModeKey(), 1);
    int32_t storedMode = 0;
    if (mode)
    {
        ReadStored(key, L"PegletMode", storedMode);
        key.SetDWORD(L"PegletMode", static_cast<uint32_t>(mode));
        m_lPegletMode = mode;
    }
    else if (function)
    {
        m_lPegletModeFunction = function;
        key.SetDWORD(L"PegletModeFunction", static_cast<uint32_t>(function));
    }
    // 2. The magnifier size counts as changed only when the hive holds one that differs.
    int32_t width = m_lMagCustomWidth, height = m_lMagCustomHeight;
    const bool hasWidth = ReadStored(key, L"MagCustomWidth", width);
    const bool hasHeight = ReadStored(key, L"MagCustomHeight", height);
    const bool changed = force || width != m_lMagCustomWidth || height != m_lMagCustomHeight;
    // 3.
    if (function)
        ApplyPegletModeFunction(function);
    // 4.
    CPluginAction* plugin = CPluginAction::OfEngine();
    if (mode && plugin)
    {
        const int usb = GetProperty(kConnectionProperty) == kUsbConnection ? 1 : 0;
        ApplyStickModeConfigBit(static_cast<uint32_t>(mode), GetOemStickMode(nullptr, usb));
        if (!(mode & kZoomMode))
            plugin->ToggleOrvaneZoom(usb, 0, 0);
        else if (changed || storedMode != mode)
            plugin->ToggleOrvaneZoom(usb, 1, force);
    }
    // 5.
    if (hasWidth)
        m_lMagCustomWidth = width;
    if (hasHeight)
        m_lMagCustomHeight = height;
}

void CManagedPointingDevice::ApplyPegletModeFunction(int32_t function)
{
    CManagedPointingDevice* touchPad = FindCompanionTouchPad();
    // 1.
    if (!touchPad || function == s_lLastPegletModeFunction)
        return;
    s_lLastPegletModeFunction = function;
    // 2.
    CRegistryKey defaults(HKEY_LOCAL_MACHINE, kCornerDefaultsKey, 0);
    SetTouchPadSlowMotionKey(0);
    // 3.
    const uint32_t flagIds[] = {kVerticalFlags, kHorizontalFlags, kTwoFingerVerticalFlags, kTwoFingerHorizontalFlags};
    int32_t flags[4];
    for (int i = 0; i < 4; ++i)
        flags[i] = touchPad->GetZoneProperty(flagIds[i], 0);
    IQelDevice* pad = touchPad->GetDevice();
    if (function & kWholePadScroll)
    {
        // 4.
        m_bStickModeFunction40 = 1;
        touchPad->SetZoneProperty(kVerticalWidth, kWholePadVerticalWidth);
        touchPad->SetZoneProperty(kHorizontalWidth, kWholePadHorizontalWidth);
        for (int i = 0; i < 4; ++i)
            if (flags[i] != -1)
                touchPad->SetZoneProperty(flagIds[i], flags[i] | 0x1);
        if (pad)
        {
            pad->SetProperty(kTouchPadConfigItem, 1);
            pad->SetProperty(kConfigBitsProperty, 1);
        }
        ApplyCornerSizes(*touchPad, defaults, true);
    }
    else if (function & kSlowMotion)
    {
        // 5.
        m_bStickModeFunction20 = 1;
        ClearTouchPadConfigBit0();
        SetTouchPadSlowMotionKey(1);
        if (m_bStickModeFunction40)
        {
            m_bStickModeFunction40 = 0;
            SetNormalWidths(*touchPad);
            ApplyCornerSizes(*touchPad, defaults, false);
        }
    }
    // 6.
    if (function & kNormal)
    {
        m_bStickModeFunction20 = 0;
        if (m_bStickModeFunction40)
        {
            m_bStickModeFunction40 = 0;
            ApplyCornerSizes(*touchPad, defaults, false);
            ClearTouchPadConfigBit0();
            if (pad)
                pad->SetProperty(kConfigBitsProperty, 3);
            SetNormalWidths(*touchPad);
        }
    }
}
