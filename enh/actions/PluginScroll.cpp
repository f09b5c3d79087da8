// The plug-in action's scrolling: plug-in scrolling, repeated steps on a device's "Plugin Zone" on
// a window timer (the first step at once, the repeats after a delay), and stick scrolling through
// the pointing stick's "Stick Scrolling Zone". The scroll action does the scrolling.
#include "EngineServices.h"
#include "ZoneDevice.h"
#include "PluginAction.h"

#include "ActionServices.h"
#include "QelPacket.h"
#include "ScrollAction.h"
#include "SliderZone.h"
#include "StickScrollZone.h"

namespace
{
const wchar_t kPluginZone[] = L"Plugin Zone";
const wchar_t kStickZone[] = L"Stick Scrolling Zone";

bool IsVertical(uint32_t direction) { return direction == CPluginAction::kScrollUp || direction == CPluginAction::kScrollDown; }

bool IsSingleDirection(uint32_t direction)
{
    return direction == CPluginAction::kScrollLeft || direction == CPluginAction::kScrollRight ||
           direction == CPluginAction::kScrollUp || direction == CPluginAction::kScrollDown;
}

HWND EngineWindow()
{
    CEngineServices* engine = CEngineServices::Current();
    return engine ? engine->GetEngineWindow() : nullptr;
}

CZoneDevice* FirstStick()
{
    CEngineServices* engine = CEngineServices::Current();
    return engine ? engine->GetDeviceLookup().StickOn(0, 0) : nullptr;
}

bool IsStick(CZoneDevice* device)
{
    const int32_t type = device->GetDeviceType();
    return type == CZoneDevice::kNubletType || type == CZoneDevice::kStickType;
}
}  // namespace

CZone* CPluginAction::PluginZoneOf(CZoneDevice* device) const
{
    return device ? device->FindZone(kPluginZone) : nullptr;
}

int CPluginAction::BeginScroll(CZone* zone, bool vertical)
{
    // The scroll action reads the start's packet: a fresh one without contact.
    IQelPacket* packet = new CQelPacket;
    packet->AddRef();
    const int result = m_pScrollAction->Execute(zone, kExecuteStart, 0, packet, vertical ? 1 : 0, 0, 0);
    packet->Release();
    return result;
}

int CPluginAction::StartPluginScroll(int device, uint32_t direction, int on)
{
    CZoneDevice* managed = FindDevice(device);
    if (!managed || !m_pScrollAction)
        return 0;
    // Only the four directions exist: anything else changes nothing.
    if (!IsSingleDirection(direction))
        return 0;
    m_ulScrollDirections = on ? (direction | (m_ulScrollDirections & ~kScrollDirectionBits))
                              : (m_ulScrollDirections & ~direction);
    if (!m_ulScrollDirections)
    {
        if (m_ulScrollStartTime)
            StopPluginScroll();
        return 1;
    }
    if (m_ulScrollStartTime)
        return 1;

    const bool oem = IsOrvaneScrollDevice(nullptr, managed) != 0;
    m_lScrollStepScale = kDefaultStepScale;
    if (m_bPlugInScrollScaled)
    {
        auto* slider = dynamic_cast<CSliderZone*>(
            managed->FindZone(IsVertical(direction) ? L"Vertical Scrolling" : L"Horizontal Scrolling"));
        if (slider)
            m_lScrollStepScale = static_cast<int32_t>(slider->QuerySliderScale()) *
                                 (oem ? slider->GetSliderScaleFactor() : 1);
    }
    m_lScrollAccumulator = 0;

    CZone* zone = PluginZoneOf(managed);
    if (!oem && (!zone || BeginScroll(zone, IsVertical(direction)) != 0))
    {
        m_ulScrollDirections &= ~direction;
        return 0;
    }
    if (!PluginScrollStep(managed))
    {
        if (zone)
            m_pScrollAction->Stop(zone, nullptr);
        m_ulScrollDirections &= ~direction;
        return 0;
    }
    if (!SetTimer(EngineWindow(), ScrollTimerId(), m_ulPlugInScrollSpeedMSPerLine, &CPluginAction::OnPluginScrollTimerProc))
    {
        if (zone && !oem)
            m_pScrollAction->Stop(zone, nullptr);
        m_ulScrollDirections &= ~direction;
        return 0;
    }
    m_pScrollDevice = managed;
    m_lScrollDeviceHandle = device;
    // Zero means no timer: a clock that reads 0 counts as its first millisecond.
    const uint32_t now = Services().NowMilliseconds();
    m_ulScrollStartTime = now ? now : 1;
    return 1;
}

int CPluginAction::PluginScrollStep(CZoneDevice* device)
{
    if (!m_pScrollAction || !device)
        return 0;
    double factor = 1.0;
    CEngineServices* engine = CEngineServices::Current();
    auto* stickZone = dynamic_cast<CStickScrollZone*>(device->FindZone(kStickZone));
    if (engine && stickZone && stickZone->IsScrollMode() && engine->m_ulScrollMethod == 0 &&
        engine->m_ulScrollMethodSpeed != 0)
        factor = engine->m_ulScrollMethodSpeed / 1000.0;

    const uint32_t directions = m_ulScrollDirections & kScrollDirectionBits;
    if (!directions)
    {
        if (m_ulScrollStartTime)
            StopPluginScroll();
        return 0;
    }
    if (!IsSingleDirection(directions))
        return 1;

    if (IsOrvaneScrollDevice(nullptr, device))
    {
        // The OEM scrolling takes the amount from the accumulator.
        if (directions == kScrollLeft || directions == kScrollUp)
            m_lScrollAccumulator -= m_lScrollStepScale;
        else
            m_lScrollAccumulator += m_lScrollStepScale;
        return 1;
    }

    CZone* zone = PluginZoneOf(device);
    CScrollEmitter& emitter = m_pScrollAction->GetEmitter();
    const int32_t amount = static_cast<int32_t>(kScrollStepAmount * factor);
    switch (directions)
    {
    case kScrollLeft: return emitter.ScrollHorizontal(zone, 1, -amount, 0, 0, 1, 4, 0, nullptr, 0);
    case kScrollRight: return emitter.ScrollHorizontal(zone, 1, amount, 0, 0, 1, 4, 0, nullptr, 0);
    case kScrollUp: return emitter.ScrollVertical(zone, 1, amount, 0, 0, 1, 4, 0, nullptr, 0, 0);
    default: return emitter.ScrollVertical(zone, 1, -amount, 0, 0, 1, 4, 0, nullptr, 0, 0);
    }
}

void CPluginAction::OnPluginScrollTimer()
{
    if (!m_ulScrollStartTime)
        return;
    // A device that left the list is gone or going: the scrolling ends without a step on it.
    if (FindDevice(m_lScrollDeviceHandle) != m_pScrollDevice)
    {
        ForgetScrollDevice(m_pScrollDevice);
        return;
    }
    if (Services().NowMilliseconds() - m_ulScrollStartTime < m_ulPlugInScrollDelay)
        return;
    if (!PluginScrollStep(m_pScrollDevice) && m_ulScrollStartTime)
        StopPluginScroll();
}

void CPluginAction::ForgetScrollDevice(CZoneDevice* device)
{
    if (!device || device != m_pScrollDevice)
        return;
    // Its zones end what the scroll action runs for them as they go.
    m_pScrollDevice = nullptr;
    m_lScrollDeviceHandle = -1;
    if (m_ulScrollStartTime)
        StopPluginScroll();
    m_ulScrollDirections = 0;
}

void CPluginAction::OnPluginScrollTimerProc(HWND, uint32_t, uint64_t timerId, uint32_t)
{
    reinterpret_cast<CPluginAction*>(timerId)->OnPluginScrollTimer();
}

int CPluginAction::StopPluginZoneScroll()
{
    return m_ulScrollStartTime ? StopPluginScroll() : 0;
}

int CPluginAction::StopPluginScroll()
{
    CZone* zone = PluginZoneOf(m_pScrollDevice);
    if (m_pScrollAction && zone)
        m_pScrollAction->Stop(zone, nullptr);
    const int killed = KillTimer(EngineWindow(), ScrollTimerId());
    m_ulScrollStartTime = 0;
    m_pScrollDevice = nullptr;
    m_lScrollDeviceHandle = -1;
    return killed;
}

int CPluginAction::StickScroll(int device, int on)
{
    CZoneDevice* managed = FindDevice(device);
    if (!managed || !IsStick(managed))
        managed = FirstStick();
    if (!managed)
        return 0;
    if (IsOrvaneScrollDevice(nullptr, managed))
        return 1;
    if (on)
    {
        m_lScrollStepScale = kDefaultStepScale;
        if (!StartStickScroll(kScrollUp) && !StartStickScroll(kScrollLeft))
            return 0;
        if (!managed->SetStickScrollMode(1, this))
            return 0;
        return managed->AcquireDevice(1, 1, 0) ? 1 : 0;
    }
    managed->AcquireDevice(0, 1, 0);
    managed->SetStickScrollMode(0, this);
    CZone* zone = managed->FindZone(kStickZone);
    if (m_pScrollAction && zone)
        m_pScrollAction->Stop(zone, nullptr);
    m_ulScrollDirections = 0;
    return 1;
}

int CPluginAction::StartStickScroll(uint32_t direction)
{
    m_lScrollAccumulator = 0;
    CZoneDevice* stick = FirstStick();
    CZone* zone = stick ? stick->FindZone(kStickZone) : nullptr;
    if (!zone || !m_pScrollAction)
        return 0;
    return BeginScroll(zone, IsVertical(direction)) == 0 ? 1 : 0;
}

int CPluginAction::SetStickScrollType(uint32_t direction, CZoneDevice* device)
{
    if (!m_pScrollAction)
        return 0;
    CZone* zone = device ? device->FindZone(kStickZone) : nullptr;
    const bool vertical = IsVertical(direction);
    const bool changed = vertical != IsVertical(m_ulScrollDirections);
    CEngineServices* engine = CEngineServices::Current();
    const bool oemStyle =
        engine && (engine->m_ulUIStyle == CEngineServices::kOemUIStyle || engine->m_ulUIStyle == CEngineServices::kOtherOemUIStyle);
    if (changed)
    {
        if (zone)
            m_pScrollAction->Stop(zone, nullptr);
        if (!oemStyle)
            StartStickScroll(direction);
    }
    m_ulScrollDirections = direction;
    if (!PluginScrollStep(device))
    {
        if (zone)
            m_pScrollAction->Stop(zone, nullptr);
        return 0;
    }
    if (changed)
        m_pScrollAction->UpdateScrollCursor(zone, vertical ? 1 : 0, 0);
    return 1;
}
