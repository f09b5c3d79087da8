#include "ScrollAction.h"

#include "EngineServices.h"
#include "ZoneDevice.h"
#include "PacketValues.h"
#include "PluginActionView.h"
#include "QelPacket.h"
#include "RegistryKey.h"
#include "Zone.h"

#include <cwchar>

namespace
{
const wchar_t kGlobalScrollingConfig[] = L"GlobalScrollingConfig";

// Zone types: the "Left Slider Zone" and the "Pinch" zone.
constexpr uint32_t kLeftSliderType = 11;
constexpr uint32_t kPinchType = 18;
// AppZoneFlags: free scrolling and dragging; ConfigFlagsEx: drag mode, the start cursor at the
// first emission, steps that the cancel keys do not stop.
constexpr uint32_t kAppFreeScroll = 0x2000000;
constexpr uint32_t kConfigDrag = 0x4;
constexpr uint32_t kConfigLateCursor = 0x4000;
constexpr uint32_t kConfigIgnoreCancelKeys = 0x200000;
// Touch-injection gesture bit of zooming: the zoom key and zoom cursor stay with the injection.
constexpr uint32_t kInjectedZoom = 0x10;
// Application flags that keep the scroll cursors away.
constexpr uint32_t kAppNoCursor = 0x4080;
// Packet properties and bits.
constexpr uint32_t kControlHeld = 0x400000;
constexpr uint32_t kMotionFromFinger1 = 0x100000;
// Device values of the first-movement check and the drag step.
constexpr int kPalmDetectorItem = 0x100013C;
constexpr int32_t kTwoFingerStrokeState = 21;
// Cursor kinds.
constexpr uint32_t kCursorVertical = 0;
constexpr uint32_t kCursorHorizontal = 1;
constexpr uint32_t kCursorZoom = 6;
constexpr uint32_t kCursorFree = 9;
constexpr uint32_t kCursorStickVertical = 10;
constexpr uint32_t kCursorStickHorizontal = 11;
constexpr uint32_t kNoCursor = 12;
// LED animation modes: the value display, off.
constexpr int32_t kLedValueMode = 3;
constexpr int32_t kLedOffMode = 6;
// The control keys of the X keymap.
constexpr uint32_t kControlL = 0xFFE3;
constexpr uint32_t kControlR = 0xFFE4;


bool IsZoomZone(CZone* zone) { return (zone->QueryUserZoneFlags() & CZone::kUserFlagZoomFeature) != 0; }

uint32_t InjectionMask(CZone* zone)
{
    return zone->GetDevice() ? static_cast<uint32_t>(zone->GetDevice()->m_lTouchInjectionGestureMask) : 0;
}

bool IsOemStyle()
{
    const CEngineServices* engine = CEngineServices::Current();
    return engine && (engine->m_ulUIStyle == CEngineServices::kOemUIStyle || engine->m_ulUIStyle == CEngineServices::kOtherOemUIStyle);
}
}  // namespace

CScrollAction::CScrollAction()
    : CAction(kType, kDefaultGlobalScrollingConfig), m_lState(kStateIdle), m_pCurrentZone(nullptr),
      m_pPendingZone(nullptr), m_bZoomMode(0), m_bSlideCursorShown(0), m_bZoomCursorShown(0), m_ulLastTick(0)
{
}

// ---- Settings ----

int CScrollAction::SetGlobalScrollingConfig(uint32_t value)
{
    if (value & ~kGlobalScrollingConfigBits)
        return 0;
    m_ulFlags = value;
    return 1;
}

uint32_t CScrollAction::QueryGlobalScrollingConfig(CMultiLevelRegistryKey& key)
{
    uint32_t value = kDefaultGlobalScrollingConfig;
    key.GetDWORD(kGlobalScrollingConfig, &value, &kDefaultGlobalScrollingConfig);
    return value;
}

int CScrollAction::SaveGlobalScrollingConfig(CMultiLevelRegistryKey& key)
{
    if (!key.IsValid() || (m_ulFlags & ~kGlobalScrollingConfigBits))
        return 0;
    return key.SetDWORD(kGlobalScrollingConfig, m_ulFlags, nullptr, 1) ? 1 : 0;
}

int CScrollAction::LoadSettings(CMultiLevelRegistryKey& key)
{
    if (!key.IsValid())
        return 0;
    m_Emitter.LoadSettings(key);
    uint32_t value = kDefaultGlobalScrollingConfig;
    if (key.GetDWORD(kGlobalScrollingConfig, &value, &kDefaultGlobalScrollingConfig) && SetGlobalScrollingConfig(value))
        return 1;
    m_ulFlags = kDefaultGlobalScrollingConfig;
    return 0;
}

// ---- Steps ----

int CScrollAction::IsCancelKeyDown()
{
    for (uint32_t keysym : kCancelKeys)
        if (m_Emitter.Output().IsKeyDown(keysym))
            return 1;
    return 0;
}

int CScrollAction::Execute(CZone* zone, int kind, int32_t amount, IQelPacket* packet, int vertical, int32_t, int morePending)
{
    if (!(m_ulFlags & kScrollingEnabled))
        return kNotTaken;
    // A zone without its device has nothing to scroll for; it never owns the scroll.
    if (!zone || !zone->GetDevice())
        return kNotTaken;
    int32_t divisor = 1;
    if (zone->GetName().find(L"Scrolling") != std::wstring::npos)
        divisor = zone->GetDivisorInUse();
    const bool zoomZone = IsZoomZone(zone);
    if (!zoomZone && !(zone->QueryConfigFlagsEx() & kConfigIgnoreCancelKeys) && IsCancelKeyDown())
    {
        Stop(zone, packet);
        return kNotTaken;
    }
    const bool control = (PacketBits(packet, QEL_PACKET_EXTENDED_STATE) & kControlHeld) && vertical && !zoomZone;
    const uint32_t injection = InjectionMask(zone);

    if (kind == kExecuteStart || kind == kExecuteCircularVertical)
    {
        m_Emitter.SetTarget(m_Emitter.Output().GetFocusWindow());
        if (zoomZone && zone->GetZoneType() == kPinchType)
        {
            if (!(injection & kInjectedZoom))
                m_Emitter.Output().SendZoomKey(zone, 1, packet);
            m_bZoomMode = 1;
        }
        else if (zoomZone && zone->GetZoneType() == kLeftSliderType)
        {
            m_bZoomMode = 1;
        }
        if (kind == kExecuteCircularVertical)
            ShowContinuationCursor(zone, packet, vertical, control);
    }

    const int curve = m_bZoomMode ? 4 : zone->GetTwoFingerMode(packet);
    int32_t attribute = 0;
    const int cap = zone->GetCustomZoneProperty(13, &attribute) ? ((attribute & 0x2) ? 1 : 0) : 0;

    if (kind == kExecuteCircularVertical || kind == kExecuteCircularHorizontal)
    {
        if (kind == kExecuteCircularHorizontal)
            ShowContinuationCursor(zone, packet, vertical, control);
        Tick();
        StartLedFeedback(amount);
        m_pCurrentZone = zone;
        const uint32_t buttons = PacketBits(packet, QEL_PACKET_BUTTON_STATE);
        const int result = vertical ? m_Emitter.ScrollVertical(zone, kind, amount, buttons, morePending, divisor, curve,
                                                               cap, packet, m_bZoomMode, 1)
                                    : m_Emitter.ScrollHorizontal(zone, kind, amount, buttons, morePending, divisor,
                                                                 curve, cap, packet, 1);
        if (result == 0)
        {
            StopLedFeedback();
            m_lState = kStateIdle;
            return kNotTaken;
        }
        m_lState = result == 1 ? kStateContinued : kind;
        return m_lState;
    }

    const bool freeScroll = (zone->QueryAppZoneFlags() & kAppFreeScroll) != 0;
    if (kind == kExecuteStart)
    {
        if (m_lState == kStateIdle)
        {
            m_lState = kStateStarted;
            m_pCurrentZone = zone;
            return kStateStarted;
        }
        if (m_lState == kStateStarted)
        {
            if (freeScroll)
                return kStateStarted;
            // A second zone of the same device waits for the first one to end.
            if (m_pCurrentZone && !m_pPendingZone && m_pCurrentZone->GetDevice() == zone->GetDevice())
            {
                m_pPendingZone = zone;
                return kStateStarted;
            }
        }
        Stop(zone, packet);
        return kNotTaken;
    }

    if (kind == kExecuteEnd)
    {
        const uint32_t type = zone->GetZoneType();
        if (freeScroll || type == kPinchType || (type == kLeftSliderType && zoomZone))
        {
            Stop(zone, packet);
        }
        else if (zone == m_pCurrentZone)
        {
            if (m_pPendingZone)
            {
                m_pCurrentZone = m_pPendingZone;
                m_pPendingZone = nullptr;
            }
            else
            {
                Stop(zone, packet);
            }
        }
        else if (zone == m_pPendingZone)
        {
            m_pPendingZone = nullptr;
        }
        StopLedFeedback();
        return kNotTaken;
    }

    return Move(zone, amount, packet, vertical, morePending, divisor, curve, cap, control);
}

int CScrollAction::Move(CZone* zone, int32_t amount, IQelPacket* packet, int vertical, int morePending, int32_t divisor,
                        int curve, int cap, bool control)
{
    CZoneDevice* device = zone->GetDevice();
    const bool freeScroll = (zone->QueryAppZoneFlags() & kAppFreeScroll) != 0;
    const uint32_t configEx = zone->QueryConfigFlagsEx();
    if (m_lState == kStateStarted)
    {
        // One finger whose contact is not the width of two fingers taken for one, while the
        // driver's palm detector fires: no scroll.
        const int32_t width = CZoneDevice::GetPacketValue(packet, QEL_PACKET_WIDTH);
        if ((PacketBits(packet, QEL_PACKET_FINGERS) & 0xFF) == 1 && device->GetStrokeState() != kTwoFingerStrokeState &&
            (width < device->m_lMinWFor2FReportedAs1F || width > device->m_lMaxWFor2FReportedAs1F) &&
            device->GetProperty(kPalmDetectorItem, 0) != 0)
            return kNotTaken;
        if ((!(configEx & kConfigLateCursor) || zone->IsTwoFingerWStart()) && CursorsAllowed(zone))
            ShowStartCursor(zone, vertical, control);
        if (IsZoomZone(zone) && zone->GetZoneType() == kLeftSliderType)
            m_Emitter.Output().SendZoomKey(zone, 1, packet);
        if (!freeScroll)
        {
            if (zone != m_pCurrentZone && zone != m_pPendingZone)
            {
                Stop(zone, packet);
                return kNotTaken;
            }
            if (zone == m_pPendingZone)
                m_pCurrentZone = zone;
            m_pPendingZone = nullptr;
        }
    }
    if (!freeScroll && zone != m_pCurrentZone)
    {
        StopLedFeedback();
        return kNotTaken;
    }

    if ((configEx & kConfigDrag) && freeScroll)
    {
        if (!Drag(zone, packet))
        {
            m_lState = kStateIdle;
            Stop(zone, packet);
            return kNotTaken;
        }
    }
    else
    {
        const uint32_t buttons = PacketBits(packet, QEL_PACKET_BUTTON_STATE);
        const int result = vertical ? m_Emitter.ScrollVertical(zone, 1, amount, buttons, morePending, divisor, curve, cap,
                                                               packet, m_bZoomMode, 1)
                                    : m_Emitter.ScrollHorizontal(zone, 1, amount, buttons, morePending, divisor, curve,
                                                                 cap, packet, 1);
        if (result == 0)
        {
            m_lState = kStateIdle;
            Stop(zone, packet);
            return kNotTaken;
        }
        if (result == 2)
        {
            m_lState = kStateScrolling;
            return kStateScrolling;
        }
    }
    Tick();
    StartLedFeedback(amount);
    m_lState = kStateScrolling;
    if ((configEx & kConfigLateCursor) && CursorsAllowed(zone))
        ShowStartCursor(zone, vertical, control);
    return kStateScrolling;
}

int CScrollAction::Drag(CZone* zone, IQelPacket* packet)
{
    CZoneDevice* device = zone->GetDevice();
    IQelPacket* motion = packet;
    // Without an imaging sensor, motion taken from finger 1 is that finger's own packet.
    if (!(static_cast<uint32_t>(device->GetProperty(CZoneDevice::kCapabilitiesProperty, 0)) &
          CZoneDevice::kImagingSensorCapability) &&
        (PacketBits(packet, QEL_PACKET_EXTENDED_STATE) & kMotionFromFinger1))
        motion = device->LastPacket(1);
    const int32_t dx = CZoneDevice::GetPacketValue(motion, QEL_PACKET_DELTA_X);
    const int32_t dy = CZoneDevice::GetPacketValue(motion, QEL_PACKET_DELTA_Y);
    CEngineServices* engine = CEngineServices::Current();
    if (!engine || !packet)
        return 0;
    CZoneDevice* target =
        engine->GetDeviceLookup().DeviceByHandle(CZoneDevice::GetPacketValue(packet, QEL_PACKET_DEVICE));
    return target && target->GetDevice() && target->GetDevice()->ForceMotion(dx, dy, 1) == 0 ? 1 : 0;
}

void CScrollAction::Stop(CZone* zone, IQelPacket* packet)
{
    if (!zone || !zone->GetDevice())
        return;
    CZoneDevice* device = zone->GetDevice();
    const uint32_t type = zone->GetZoneType();
    const bool zoomZone = IsZoomZone(zone);
    if (m_bZoomMode && (type == kPinchType || type == kLeftSliderType))
    {
        if (!(InjectionMask(zone) & kInjectedZoom))
            m_Emitter.Output().SendZoomKey(zone, 0, packet);
        m_bZoomMode = 0;
    }
    CEngineServices* engine = CEngineServices::Current();
    CPluginActionView* plugin = engine ? engine->GetPluginAction() : nullptr;
    if (!zoomZone && plugin && plugin->IsOrvaneScrollDevice(nullptr, device))
    {
        m_lState = kStateIdle;
        return;
    }
    if (CursorsAllowed(zone))
    {
        m_Emitter.Output().RestoreCursor(zone);
        m_bZoomCursorShown = 0;
    }
    StopLedFeedback();
    m_bSlideCursorShown = 0;
    m_lState = kStateIdle;
    m_pCurrentZone = nullptr;
    m_pPendingZone = nullptr;
    m_Emitter.Output().NotifyZone(device, zone->GetName().c_str(), 0, 0, 0);
}

// ---- Tick and LED ----

void CScrollAction::Tick()
{
    if (!(m_ulFlags & kTickEnabled))
        return;
    const uint32_t now = m_Emitter.Output().NowMilliseconds();
    if (now - m_ulLastTick <= kTickInterval)
        return;
    if (m_ulFlags & kTickBell)
        m_Emitter.Output().Bell();
    m_ulLastTick = now;
}

void CScrollAction::StartLedFeedback(int32_t amount) { SetLedFeedback(amount, kLedValueMode); }

void CScrollAction::StopLedFeedback() { SetLedFeedback(0, kLedOffMode); }

void CScrollAction::SetLedFeedback(int32_t value, int32_t mode)
{
    CEngineServices* engine = CEngineServices::Current();
    if (!engine)
        return;
    CZoneDevice* pad = engine->GetDeviceLookup().TouchPadOn(CZoneDevice::kUsbConnection, 1);
    if (!pad)
        pad = engine->GetDeviceLookup().TouchPadOn(CZoneDevice::kUsbConnection, 0);
    if (!pad)
        return;
    pad->m_lLEDDisplayValue = value;
    pad->m_lLEDAnimationMode = mode;
}

// ---- Cursors ----

bool CScrollAction::CursorsAllowed(CZone* zone) const
{
    return m_Emitter.GetUseScrollCursor() && !(m_Emitter.GetApplicationFlags() & kAppNoCursor) &&
           zone->IsCursorTrackingAllowed();
}

void CScrollAction::SetCursorUnlessInjected(CZone* zone, uint32_t kind)
{
    if (!(InjectionMask(zone) & zone->GetZoneKindBit()))
        m_Emitter.Output().SetCursor(zone, m_Emitter.GetApplicationFlags(), kind);
}

void CScrollAction::ShowContinuationCursor(CZone* zone, IQelPacket* packet, int vertical, bool control)
{
    if (control && !(InjectionMask(zone) & kInjectedZoom))
    {
        m_Emitter.Output().SetCursor(zone, m_Emitter.GetApplicationFlags(), kCursorZoom);
        m_bZoomCursorShown = 1;
    }
    else if (CursorsAllowed(zone))
    {
        ShowSlideCursor(zone, packet, vertical);
    }
}

void CScrollAction::UpdateScrollCursor(CZone* zone, int vertical, int zoom)
{
    if (zone && CursorsAllowed(zone))
        ShowStartCursor(zone, vertical, zoom);
}

void CScrollAction::ShowStartCursor(CZone* zone, int vertical, int control)
{
    uint32_t kind = (zone->QueryAppZoneFlags() & kAppFreeScroll) ? kCursorFree : vertical ? kCursorVertical : kCursorHorizontal;
    if (IsZoomZone(zone))
        kind = kCursorZoom;
    if (control)
    {
        kind = kCursorZoom;
        m_bZoomCursorShown = 1;
    }
    const int32_t deviceType = zone->GetDevice() ? zone->GetDevice()->GetDeviceType() : 0;
    if ((deviceType == CZoneDevice::kNubletType || deviceType == CZoneDevice::kStickType) && IsOemStyle())
        kind = vertical ? kCursorStickVertical : kCursorStickHorizontal;
    SetCursorUnlessInjected(zone, kind);
}

void CScrollAction::ShowSlideCursor(CZone* zone, IQelPacket* packet, int vertical)
{
    uint32_t kind = kNoCursor;
    if (IsZoomZone(zone))
    {
        kind = kCursorZoom;
    }
    else if (zone->HitTest(packet) && !m_bSlideCursorShown &&
             !(zone->QuerySystemZoneFlags() & CZone::kSystemFlagTwoFingers) && zone->ShowsLinearCursorInVortan())
    {
        kind = vertical ? kCursorVertical : kCursorHorizontal;
    }
    else
    {
        switch (zone->GetVortanState())
        {
        case 1:
            kind = vertical ? 2 : 4;
            break;
        case 2:
            kind = vertical ? 3 : 5;
            break;
        default:
            kind = kNoCursor;
            break;
        }
        m_bSlideCursorShown = 1;
    }
    SetCursorUnlessInjected(zone, kind);
}

void CScrollAction::OnScrollContinue(CZone* zone, int vertical, IQelPacket* packet)
{
    // The packet tells whether Control is held; a packet of the daemon's own (no time stamp) does not.
    bool controlDown;
    if (CZoneDevice::GetPacketValue(packet, QEL_PACKET_SEQUENCE_NUMBER) != 0)
        controlDown = (PacketBits(packet, QEL_PACKET_EXTENDED_STATE) & kControlHeld) != 0;
    else
        controlDown = m_Emitter.Output().IsKeyDown(kControlR) || m_Emitter.Output().IsKeyDown(kControlL);
    if (!zone || !vertical || !CursorsAllowed(zone) || IsZoomZone(zone))
        return;
    if (controlDown && !m_bZoomCursorShown)
    {
        m_Emitter.Output().RestoreCursor(zone);
        if ((m_lState == kStateScrolling || m_lState == kExecuteCircularVertical || m_lState == kExecuteCircularHorizontal) &&
            !(InjectionMask(zone) & kInjectedZoom))
        {
            m_Emitter.Output().SetCursor(zone, m_Emitter.GetApplicationFlags(), kCursorZoom);
            m_bZoomCursorShown = 1;
        }
    }
    else if (!controlDown && m_bZoomCursorShown)
    {
        m_Emitter.Output().RestoreCursor(zone);
        if (m_lState == kStateScrolling)
            SetCursorUnlessInjected(zone, kCursorVertical);
        else if ((m_lState == kExecuteCircularVertical || m_lState == kExecuteCircularHorizontal) && CursorsAllowed(zone))
            ShowSlideCursor(zone, packet, vertical);
        m_bZoomCursorShown = 0;
    }
}
