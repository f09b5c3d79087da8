#include "ScrollEmitter.h"

#include "AppFlags.h"
#include "CursorManager.h"
#include "EngineServices.h"
#include "GuiLocker.h"
#include "ZoneDevice.h"
#include "QelPacket.h"
#include "RavlinEnhXlib.h"
#include "RegistryKey.h"
#include "Zone.h"

#include <wx/thread.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <sys/time.h>

CScrollOutput CScrollOutput::s_Default;

namespace
{
constexpr int32_t kMaxWheelAmount = 32767;
constexpr int32_t kMaxNotches = 127;
constexpr int32_t kBallisticsLimit = 1000;
// Touch-injection gesture bits of the hand-off: a plug-in's scroll, a zoom, a scroll.
constexpr uint32_t kInjectPlugInScroll = 0x10;
constexpr uint32_t kInjectZoom = 0x2;
constexpr uint32_t kInjectScroll = 0x1;
// Zone event codes of an injected scroll and zoom.
constexpr uint32_t kNotifyScroll = 1000;
constexpr uint32_t kNotifyZoom = 1001;
constexpr int kVerticalAxis = 2;
constexpr int kHorizontalAxis = 1;

int32_t Sign(int64_t value) { return value > 0 ? 1 : value < 0 ? -1 : 0; }

int32_t Clamp(int64_t value, int64_t limit)
{
    return static_cast<int32_t>(std::max(-limit, std::min(limit, value)));
}

bool IsDown(int32_t keyState) { return (keyState & 0x8000) != 0; }

CEngineServices* Engine() { return CEngineServices::Current(); }
}  // namespace

// ---- The daemon's layers ----

uint64_t CScrollOutput::GetFocusWindow() { return CRavlinEnhXlib::GetInstance()->GetFocusWindow(); }

uint32_t CScrollOutput::GetApplicationFlags(uint64_t window)
{
    return Engine() ? Engine()->GetApplicationFlags(window) : ::GetApplicationFlags(window, nullptr, nullptr);
}

int32_t CScrollOutput::GetKeyState(uint32_t keysym) { return CRavlinEnhXlib::GetKeyState(keysym); }

int CScrollOutput::IsKeyDown(uint32_t keysym) { return CRavlinEnhXlib::GetInstance()->IsKeyDown(keysym) ? 1 : 0; }

int CScrollOutput::SendKeysym(uint32_t keysym, int down) { return CRavlinEnhXlib::GetInstance()->SendKeysym(keysym, down); }

uint32_t CScrollOutput::SendKey(uint32_t keysym, int down) { return Engine() ? Engine()->SendKey(keysym, down) : 0; }

uint32_t CScrollOutput::SendZoomKey(CZone* zone, uint32_t down, IQelPacket* packet)
{
    return Engine() ? Engine()->SendZoomKey(zone, down, packet) : 0;
}

int CScrollOutput::IsZoomKeyDown() { return CEngineServices::IsZoomKeyDown(); }

int CScrollOutput::ScrollWithButtonEvents(int32_t button, int32_t count, uint32_t sequence, uint32_t time)
{
    return CRavlinEnhXlib::GetInstance()->ScrollWithButtonEvents(button, count, sequence, time) ? 1 : 0;
}

void CScrollOutput::SetCursor(CZone* zone, uint32_t applicationFlags, uint32_t kind)
{
    // The cursor manager hands its window work to the GUI thread itself.
    if (Engine())
        Engine()->GetCursorManager().SetCursor(zone, applicationFlags, kind);
}

void CScrollOutput::RestoreCursor(CZone* zone)
{
    if (Engine())
        Engine()->GetCursorManager().RestoreCursor(zone);
}

void CScrollOutput::Bell()
{
    // The toolkit is the GUI thread's: a feed thread hands the bell over.
    if (wxThread::IsMain())
        wxBell();
    else
        wxGuiLocker::CallAfter([] { wxBell(); });
}

uint32_t CScrollOutput::NowMilliseconds()
{
    // Counted from the whole second of the first call, so that the value stays small.
    static const time_t start = time(nullptr);
    timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<uint32_t>((now.tv_sec - start) * 1000 + now.tv_usec / 1000);
}

void CScrollOutput::NotifyZone(CZoneDevice* device, const wchar_t* zoneName, uint32_t code, int64_t value1,
                               int64_t value2)
{
    if (device)
        device->NotifyZone(zoneName, code, value1, value2, nullptr);
}

// ---- Settings ----

void CScrollEmitter::Reset()
{
    m_ullTargetWindow = 0;
    m_lGain = kResetGain;
    m_lBarAmount = kResetBarAmount;
    m_dBallisticsPower = kResetBallisticsPower;
    m_lMaxEvents = kResetMaxEvents;
    m_ulApplicationFlags = 0;
    m_lAccumulator = 0;
    m_lLastEmitted = 0;
    m_lPageAmount = kResetPageAmount;
    m_ulUseScrollCursor = 0;
    m_ulVerticalWheelPriority = 0;
    m_ulOneLine = 0;
    m_lDivisor = 1;
    m_lRemainder = 0;
}

void CScrollEmitter::LoadSettings(CMultiLevelRegistryKey& key)
{
    auto read = [&key](const wchar_t* name, uint32_t fallback) {
        uint32_t value = fallback;
        key.GetDWORD(name, &value, &fallback);
        return value;
    };
    m_ulOneLine = read(L"ForceWheelMouseScrollOneLine", 1);
    m_lGain = static_cast<int32_t>(read(L"VortanWheelGain", 4));
    m_lPageAmount = static_cast<int32_t>(read(L"VortanPageGain", 256));
    m_ulUseScrollCursor = read(L"UseScrollCursor", 1);
    m_ulVerticalWheelPriority = read(L"VerticalWheelPriority", 0);
    const uint32_t bar = read(L"LinuxBarScrollByAmount", 120);
    if (bar != 0)
        m_lBarAmount = static_cast<int32_t>(bar);
    const uint32_t power = read(L"ScrollBallisticsPower", 0x30000);
    m_dBallisticsPower = static_cast<double>(power >> 16) + static_cast<double>(power & 0xFFFF) / 65536.0;
    // The driver refuses calls of more clicks than it allows: a larger setting is used as its limit.
    const uint32_t events = read(L"LinuxMaxScrollEvents", kResetMaxEvents);
    m_lMaxEvents = static_cast<int32_t>(std::min<uint32_t>(events, kMaxEventsLimit));
}

// ---- Steps ----

void CScrollEmitter::SetTarget(uint64_t window)
{
    m_ullTargetWindow = window;
    m_lAccumulator = 0;
    m_lLastEmitted = 0;
    m_ulApplicationFlags = m_pOutput->GetApplicationFlags(window);
}

int32_t CScrollEmitter::ApplyBallistics(int32_t value, int curve) const
{
    if (curve == 4)
        return value;
    double x = std::abs(static_cast<double>(std::max(-kBallisticsLimit, std::min(kBallisticsLimit, value))));
    if (curve == 2 || curve == 3)
        x /= 2.0;
    double weight = 1.0;
    if (curve == 1)
        weight = 2.0 / std::pow(2.0, m_dBallisticsPower);
    else if (curve == 3)
        weight = std::pow(2.0, m_dBallisticsPower) / 2.0;
    const int32_t result = static_cast<int32_t>(x + 0.5 + weight * std::pow(x, m_dBallisticsPower) / 512.0);
    return value > 0 ? result : -result;
}

int32_t CScrollEmitter::GetWheelAmount(bool controlDown, bool shiftDown) const
{
    const int64_t gain = static_cast<int64_t>(m_lGain) * m_lAccumulator;
    const int64_t divisor = m_lDivisor ? m_lDivisor : 1;
    int64_t amount;
    if (controlDown)
        amount = gain / 2;
    else if (shiftDown)
        amount = (gain / 8) * 6 / divisor;
    else
        amount = gain * 6 / divisor;
    return Clamp(amount, kMaxWheelAmount);
}

bool CScrollEmitter::DivideStep(int32_t& value)
{
    const int32_t magnitude = std::abs(value);
    const int32_t sign = Sign(value);
    if (magnitude >= m_lDivisor)
    {
        value = value / m_lDivisor + (magnitude % m_lDivisor >= m_lDivisor - 1 ? sign : 0);
        return true;
    }
    // Small steps add up until they make one divisor's worth; only an emission clears the sum.
    m_lRemainder += magnitude;
    if (m_lRemainder < m_lDivisor)
        return false;
    value = m_lRemainder * sign / m_lDivisor;
    return true;
}

int CScrollEmitter::ScrollVertical(CZone* zone, int, int32_t value, uint32_t, int morePending, int32_t divisor,
                                   int curve, int cap, IQelPacket* packet, int zoom, int injected)
{
    m_lDivisor = divisor ? divisor : 1;
    if (!m_ullTargetWindow)
        SetTarget(m_pOutput->GetFocusWindow());
    if (value != 0 && Sign(value) == -Sign(m_lAccumulator))
        m_lAccumulator = 0;
    // The settings first: the key states cost X round trips.
    const bool driverWheel = (m_ulApplicationFlags & kAppDriverWheel) || (m_ulVerticalWheelPriority & 0x1) ||
                             m_pOutput->IsZoomKeyDown() || IsDown(m_pOutput->GetKeyState(kShiftR)) ||
                             IsDown(m_pOutput->GetKeyState(kControlR));
    if (value != 0 && m_lDivisor != 1 && !DivideStep(value))
        return 2;
    const int32_t stepped = value;
    m_lAccumulator += ApplyBallistics(value, curve);
    if (const int held = HoldOrHandOff(zone, morePending, cap, zoom, kVerticalAxis, injected); held >= 0)
        return held;

    int32_t amount = 0;
    if (!driverWheel && std::abs(m_lAccumulator) >= kClickStep)
        amount = EmitWheelClicks(true, packet);
    else if (driverWheel && m_lAccumulator != 0)
        amount = EmitDriverWheel(true);
    if (amount > 0)
    {
        // A step of one unit or none leaves nothing behind for the next one.
        if (stepped >= -1 && stepped <= 1)
            m_lAccumulator = 0;
        m_lLastEmitted = amount;
        return 1;
    }
    m_lLastEmitted = 0;
    return 2;
}

int CScrollEmitter::ScrollHorizontal(CZone* zone, int, int32_t value, uint32_t, int morePending, int32_t divisor,
                                     int curve, int cap, IQelPacket*, int injected)
{
    m_lDivisor = divisor ? divisor : 1;
    if (!m_ullTargetWindow)
        SetTarget(m_pOutput->GetFocusWindow());
    if (Sign(m_lAccumulator) != Sign(value))
        m_lAccumulator = 0;
    m_lAccumulator += ApplyBallistics(value, curve);
    if (const int held = HoldOrHandOff(zone, morePending, cap, 0, kHorizontalAxis, injected); held >= 0)
        return held;

    int32_t amount = 0;
    if (m_ulApplicationFlags & kAppDriverWheel)
    {
        if (m_lAccumulator != 0)
            amount = EmitDriverWheel(false);
    }
    else if (m_ulApplicationFlags & kAppArrowKeys)
    {
        amount = EmitArrowKeys();
    }
    else if (std::abs(m_lAccumulator) >= kClickStep)
    {
        amount = EmitWheelClicks(false, nullptr);
    }
    if (amount > 0)
    {
        if (value >= -1 && value <= 1)
            m_lAccumulator = 0;
        m_lLastEmitted = amount;
        return 1;
    }
    m_lLastEmitted = 0;
    return 2;
}

int CScrollEmitter::HoldOrHandOff(CZone* zone, int morePending, int cap, int zoom, int axis, int injected)
{
    // More amount of the same packet follows an emission: it only adds up (capped at twice the
    // last emission when the zone asks for it).
    if (morePending && m_lLastEmitted != 0)
    {
        const int32_t limit = 2 * std::abs(m_lLastEmitted);
        if (cap && std::abs(m_lAccumulator) > limit)
            m_lAccumulator = limit * Sign(m_lAccumulator);
        return 2;
    }
    if (!zone)
    {
        m_lAccumulator = 0;
        return 0;
    }
    const int handOff = HandOffToTouchInjection(zone, zoom, axis, injected);
    return handOff ? handOff : -1;
}

int CScrollEmitter::HandOffToTouchInjection(CZone* zone, int zoom, int axis, int injected)
{
    CZoneDevice* device = zone->GetDevice();
    if (!device)
        return 0;
    const uint32_t gesture = !injected ? kInjectPlugInScroll : zoom ? kInjectZoom : kInjectScroll;
    if ((static_cast<uint32_t>(device->m_lEnabledGestureMask) & gesture) &&
        NotifyInjectedScroll(zone, zoom, axis, injected) == 2)
        return 2;
    if (static_cast<uint32_t>(device->m_lTouchInjectionGestureMask) & zone->GetZoneKindBit())
    {
        m_lAccumulator = 0;
        return 1;
    }
    return 0;
}

int CScrollEmitter::NotifyInjectedScroll(CZone* zone, int zoom, int axis, int injected)
{
    int64_t amount = static_cast<int64_t>(m_lGain) * m_lAccumulator;
    amount = zoom ? amount / 2 : amount * 6;
    if (amount == 0)
        return 2;
    amount = Clamp(amount / (m_lDivisor ? m_lDivisor : 1), kMaxWheelAmount);
    if (injected)
    {
        m_pOutput->NotifyZone(zone->GetDevice(), zone->GetName().c_str(), zoom ? kNotifyZoom : kNotifyScroll,
                              zoom ? 0 : axis, amount);
    }
    else
    {
        const uint32_t code = axis == kVerticalAxis ? (amount < 0 ? 1 : 2) : (amount < 0 ? 3 : 4);
        m_pOutput->NotifyZone(zone->GetDevice(), nullptr, code, 0, amount);
    }
    return 1;
}

// ---- Output ----

void CScrollEmitter::ConsumeTowardsZero(int32_t step)
{
    m_lAccumulator += m_lAccumulator < 0 ? step : -step;
    m_lRemainder = 0;
}

int32_t CScrollEmitter::EmitWheelClicks(bool vertical, IQelPacket* packet)
{
    int32_t step = std::abs(m_lAccumulator) >= m_lPageAmount ? m_lPageAmount : kClickStep;
    if (vertical && step == m_lPageAmount)
    {
        const uint32_t key = m_lAccumulator > 0 ? kPageUp : kPageDown;
        m_pOutput->SendKey(key, 1);
        m_pOutput->SendKey(key, 0);
    }
    else
    {
        const int32_t button = vertical ? (m_lAccumulator > 0 ? 4 : 5) : (m_lAccumulator > 0 ? 7 : 6);
        int32_t count = m_lBarAmount > 0 ? std::min(m_lMaxEvents, std::abs(m_lAccumulator) / m_lBarAmount) : 0;
        if (count >= 1)
            step = m_lBarAmount * count;
        else
            count = 1;
        const uint32_t sequence = static_cast<uint32_t>(CZoneDevice::GetPacketValue(packet, kPacketSequence));
        const uint32_t time = static_cast<uint32_t>(CZoneDevice::GetPacketValue(packet, kPacketTime));
        m_pOutput->ScrollWithButtonEvents(button, count, sequence, time);
    }
    ConsumeTowardsZero(step);
    return step;
}

int32_t CScrollEmitter::EmitDriverWheel(bool vertical)
{
    const int32_t amount =
        GetWheelAmount(IsDown(m_pOutput->GetKeyState(kControlR)), IsDown(m_pOutput->GetKeyState(kShiftR)));
    if (std::abs(amount) < kNotchAmount)
        return 0;
    const int32_t notches = Clamp(amount / kNotchAmount, kMaxNotches);
    CEngineServices* engine = Engine();
    CZoneDevice* device = engine ? engine->GetDeviceLookup().FirstListedDevice() : nullptr;
    if (device && device->GetDevice())
        device->GetDevice()->ForceMotionWithWheelEx(0, 0, 0, -notches, vertical ? 0 : 1);
    // Whatever the notches covered, the whole accumulator is spent.
    const int32_t emitted = std::abs(m_lAccumulator);
    m_lAccumulator = 0;
    m_lRemainder = 0;
    return emitted;
}

int32_t CScrollEmitter::EmitArrowKeys()
{
    const int32_t magnitude = std::abs(m_lAccumulator);
    if (magnitude < kArrowStep)
        return 0;
    const int32_t step = magnitude < m_lPageAmount ? kArrowStep : m_lPageAmount;
    const uint32_t key = m_lAccumulator < 0 ? kLeft : kRight;
    m_pOutput->SendKeysym(key, 1);
    m_pOutput->SendKeysym(key, 0);
    ConsumeTowardsZero(step);
    return step;
}
