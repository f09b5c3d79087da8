// The plug-in action driven by gestures: a slider zone bound to it reports its slide, and each time
// the slide passes the zone's step threshold the custom zone bound to that direction gets its
// plug-in events. Also the small hooks the zones and devices call.
#include "PluginAction.h"

#include "EngineServices.h"
#include "Localizer.h"
#include "ActionServices.h"
#include "ZoneDevice.h"
#include "OrvaneModules.h"
#include "WinEmu.h"
#include "Zone.h"

#include <cstdlib>

namespace
{
// The zone's attributes the steps use.
enum : uint32_t
{
    kNegativeCustomZone = 0,
    kPositiveCustomZone = 1,
    kAccumulatedSlide = 2,
    kStepThreshold = 3,
    kStepsEnabled = 4,
    kSlideCursor = 5,
    kDirectionIndicator = 9,
    kDesktopToggleState = 16,
    kRepeatMode = 20,
};

// UserZoneFlags: the zone swaps its directions for right-to-left languages.
constexpr uint32_t kUserMirrorForRTL = 0x4000;
// SystemZoneFlags: pair flags and indicators of the positive and negative steps.
constexpr uint32_t kSystemPositivePair = 0x10000;
constexpr uint32_t kSystemNegativePair = 0x20000;
constexpr uint32_t kSystemPositiveIndicator = 0x40000;
constexpr uint32_t kSystemNegativeIndicator = 0x80000;
// ConfigFlagsEx: a paired zone; the indicator always; one step per slide.
constexpr uint32_t kConfigPairedZone = 0x40;
constexpr uint32_t kConfigIndicator = 0x400;
constexpr uint32_t kConfigOneStep = 0x100000;
// The zone's action-event mask bit of four-finger slides that may toggle the desktop.
constexpr uint32_t kActionFourFingerToggle = 0x8;
// Touch injection takes four-finger slides.
constexpr uint32_t kInjectedFourFingerSlide = 0x80;
// Windows whose application keeps its own cursor.
constexpr uint32_t kAppOwnCursor = 0x80;

int Sign(int32_t value) { return value > 0 ? 1 : value < 0 ? -1 : 0; }

// The zone may scroll: it has a device that is not disabled and whose gesture groups include it.
bool CanScroll(CZone* zone)
{
    CZoneDevice* device = zone->GetDevice();
    return device && !device->IsDeviceDisabled() && !zone->IsGestureSuppressed();
}

uint32_t CustomZoneWord(uint32_t number) { return ((number << 12) & 0xFF000) | 0x10; }
}  // namespace

int CPluginAction::Execute(CZone* zone, int kind, int32_t amount, IQelPacket*, int, int32_t withAppCheck, int)
{
    if (!zone)
        return kNotActed;
    if (kind == kExecuteStart || kind == kExecuteCircularVertical)
    {
        m_ulLastGesturePhase = static_cast<uint32_t>(kind);
        zone->SetCustomZoneProperty(kAccumulatedSlide, 0);
        return 0;
    }
    if (kind != kExecuteStep && kind != kExecuteCircularHorizontal)
    {
        m_ulLastGesturePhase = static_cast<uint32_t>(kind);
        m_bSliding = 0;
        int32_t cursor = 0;
        if (CanScroll(zone) && zone->GetCustomZoneProperty(kSlideCursor, &cursor))
            Services().RestoreCursor(zone);
        m_bZoneEventLatch = 0;
        return kNotActed;
    }

    int32_t accumulated = 0;
    if (!zone->GetCustomZoneProperty(kAccumulatedSlide, &accumulated))
        return kActed;
    CEngineServices* engine = CEngineServices::Current();
    const bool mirror = (zone->QueryUserZoneFlags() & kUserMirrorForRTL) && engine &&
                        engine->m_ulSwapEdgePullsForRTL && CLocalizer::IsRTLLanguage();
    const int32_t slide = Sign(accumulated) == Sign(amount) ? accumulated + amount : amount;
    zone->SetCustomZoneProperty(kAccumulatedSlide, slide);

    int32_t enabled = 0;
    const bool hasEnabled = zone->GetCustomZoneProperty(kStepsEnabled, &enabled) != 0;
    int32_t repeatMode = -1;
    if (!zone->GetCustomZoneProperty(kRepeatMode, &repeatMode))
        repeatMode = -1;
    if (repeatMode == 0 && m_bZoneHold)
    {
        SendZoneEvents(zone, m_ulHeldCustomZone, 1);
        m_bZoneHold = 0;
        return kActed;
    }

    const bool positiveIndex = (slide >= 0) != mirror;
    int32_t customZone = -1;
    if (!hasEnabled || enabled == 0 ||
        !zone->GetCustomZoneProperty(positiveIndex ? kPositiveCustomZone : kNegativeCustomZone, &customZone))
        return kActed;
    const uint32_t appFlags = zone->QueryAppZoneFlags();
    if (withAppCheck && !(appFlags & CZone::kAppFlag100))
        return kActed;

    CZoneDevice* device = zone->GetDevice();
    if (m_b4FVPositiveToggleDesktop && zone->GetFingerClass() == 4 && (zone->GetActionFlags() & kActionFourFingerToggle))
    {
        const int handle = device ? device->GetHandle() : -1;
        const int action =
            engine ? engine->GetRavlinAPI().GetPlugInActionID(handle, CustomZoneWord(static_cast<uint32_t>(customZone)),
                                                              L"Ravlin")
                   : 0;
        if (action == kShowDesktopCode)
        {
            int32_t state = -1;
            zone->GetCustomZoneProperty(kDesktopToggleState, &state);
            zone->SetCustomZoneProperty(kDesktopToggleState, state == -1 ? customZone : -1);
        }
        if (slide > 0)
            zone->SetCustomZoneProperty(kDesktopToggleState, -1);
    }

    int32_t threshold = 0;
    if (!zone->GetCustomZoneProperty(kStepThreshold, &threshold))
        return kActed;
    // A zone configured without a threshold does not step (it would divide by zero below).
    const uint32_t magnitude = static_cast<uint32_t>(std::abs(static_cast<int64_t>(slide)));
    if (threshold == 0 || magnitude < static_cast<uint32_t>(threshold))
        return kActed;

    const uint32_t system = zone->QuerySystemZoneFlags();
    const uint32_t configEx = zone->QueryConfigFlagsEx();
    const bool positive = mirror ? slide < 0 : slide > 0;
    const bool negative = mirror ? slide > 0 : slide < 0;
    if (positive)
        m_bZoneEventLatch = 1;
    const bool indicator = (positive && (system & kSystemPositiveIndicator)) ||
                           (negative && (system & kSystemNegativeIndicator)) || (configEx & kConfigIndicator);
    if (indicator)
        zone->SetCustomZoneProperty(kDirectionIndicator, positive ? 1 : -1);
    const bool pair = (positive && (system & kSystemPositivePair)) || (negative && (system & kSystemNegativePair));

    m_bSliding = zone->IsNotifySliding() ? 1 : 0;

    const uint32_t step = static_cast<uint32_t>(threshold);
    int32_t steps = static_cast<int32_t>(magnitude / step);
    zone->SetCustomZoneProperty(kAccumulatedSlide,
                                static_cast<int32_t>(slide - static_cast<int64_t>(step) * steps * Sign(slide)));
    const bool oneStep = (appFlags & CZone::kAppFlag100) || (configEx & kConfigOneStep);
    if (oneStep)
        steps = 1;

    if (m_ulLastGesturePhase == kExecuteStart || m_ulLastGesturePhase == kExecuteCircularVertical)
    {
        m_ulLastGesturePhase = static_cast<uint32_t>(kind);
        int32_t cursor = 0;
        if (CanScroll(zone) && zone->GetCustomZoneProperty(kSlideCursor, &cursor))
        {
            const uint32_t windowFlags = Services().GetApplicationFlags(Services().GetFocusWindow());
            if (!(windowFlags & kAppOwnCursor))
                Services().SetCursor(zone, windowFlags, static_cast<uint32_t>(cursor));
        }
    }

    if (!(zone->GetFingerClass() == 4 && device && device->IsTouchInjectionGesture(kInjectedFourFingerSlide)))
    {
        const uint32_t number = static_cast<uint32_t>(customZone);
        if (negative && repeatMode != -1 && m_bZoneEventLatch)
        {
            m_bZoneHold = 1;
            m_ulHeldCustomZone = number;
            SendZoneEvents(zone, number, steps);
        }
        else if (repeatMode == 0 || repeatMode == -1)
        {
            SendZoneEvents(zone, number, steps);
        }
        else
        {
            m_bZoneHold = 1;
            m_ulHeldCustomZone = number;
        }
        if ((configEx & kConfigPairedZone) && pair && indicator && device)
            device->UpdateZonePair(zone);
    }
    if (oneStep)
        zone->SetCustomZoneProperty(kStepsEnabled, 0);
    return kActed;
}

int CPluginAction::SendZoneEvents(CZone* zone, uint32_t customZone, int count)
{
    m_bZoneEventLatch = 0;
    CEngineServices* engine = CEngineServices::Current();
    if (!engine || count <= 0)
        return 0;
    CZoneDevice* device = zone ? zone->GetDevice() : nullptr;
    const int index = device ? device->GetProperty(CZoneDevice::kHandleProperty, -1) : -1;
    const TP_ZoneID word = static_cast<TP_ZoneID>(CustomZoneWord(customZone));
    for (int i = 0; i < count; ++i)
    {
        engine->SendPlugInEvent(index, word, 1);
        engine->SendPlugInEvent(index, word, 0);
    }
    return 1;
}

int CPluginAction::ToggleOrvaneZoom(int direction, int on, int force)
{
    if (!m_pOrvaneZoom)
        return 0;
    if (on)
    {
        if (force && m_pOrvaneZoom->m_lBusy)
            return 0;
        m_pOrvaneZoom->m_lBusy = 1;
        ShowWindow(m_pOrvaneZoom->m_hWindow, SW_HIDE);
        m_pOrvaneZoom->SetActive(1);
        m_pOrvaneZoom->Start(direction, 0);
        m_pOrvaneZoom->m_lBusy = 0;
        return 1;
    }
    m_pOrvaneZoom->m_lBusy = 1;
    m_pOrvaneZoom->SetActive(0);
    ShowWindow(m_pOrvaneZoom->m_hWindow, SW_HIDE);
    return 1;
}

int CPluginAction::IsOrvaneScrollDevice(void*, CZoneDevice* device)
{
    CEngineServices* engine = CEngineServices::Current();
    if (!engine || !device)
        return 0;
    if (engine->m_ulUIStyle != CEngineServices::kOemUIStyle && engine->m_ulUIStyle != CEngineServices::kOtherOemUIStyle)
        return 0;
    const int32_t type = device->GetDeviceType();
    const uint32_t method = engine->m_ulScrollMethod;
    return (type == CZoneDevice::kTouchPadType && (method & 0x2)) ||
                   (type == CZoneDevice::kStickType && (method & 0x1))
               ? 1
               : 0;
}
