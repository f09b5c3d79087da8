// Coasting of the slider zone: after a fast lift the zone keeps scrolling on the engine window's
// 12 ms timer with a speed that decays along a smooth curve, until the speed reaches 0, a key, a
// touch, a click, the pointer or the action stops it.
#include "SliderZone.h"

#include "Action.h"
#include "CursorManager.h"
#include "EngineServices.h"
#include "ZoneDevice.h"
#include "OrvaneModules.h"
#include "PluginActionView.h"
#include "QelDevice.h"
#include "QelPacket.h"
#include "RavlinEnhXlib.h"
#include "WinMsg.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
constexpr uint32_t kCoastPeriodMs = 12;
constexpr int32_t kCoastLength = 50;
constexpr int32_t kCoastLengthAfterTouch = 83;
// ConfigFlagsEx: coasting on, no decay; a flick in the same direction starts from the mean speed;
// the first tick at once.
constexpr uint32_t kConfigCoasting = 0x1;
constexpr uint32_t kConfigNoDecay = 0x2;
constexpr uint32_t kConfigMeanSpeed = 0x10000000;
constexpr uint32_t kConfigTickAtStart = 0x20000000;
constexpr uint32_t kUserCoasting = 0x4;
// Frictions above this one do not decay unless ConfigFlagsEx asks for it.
constexpr int32_t kMaxDecayingFriction = 19;
constexpr int32_t kStandardUnitsX = 2159;
constexpr int32_t kStandardUnitsY = 2388;

HWND EngineWindow() { return CEngineServices::Current() ? CEngineServices::Current()->GetEngineWindow() : nullptr; }

void OnCoastingTimer(HWND window, uint32_t /*message*/, uint64_t timerId, uint32_t /*time*/)
{
    reinterpret_cast<CSliderZone*>(timerId)->OnTimer(reinterpret_cast<uint64_t>(window));
}

void StopCoastingOf(CSliderZone* zone, int flag) { zone->StopCoasting(flag); }

int32_t RoundHalfAway(double value)
{
    const double rounded = std::round(value);
    return static_cast<int32_t>(std::max<double>(INT32_MIN, std::min<double>(INT32_MAX, rounded)));
}
}  // namespace

void CSliderZone::StartCoasting()
{
    if (!IsCoastingEnabled())
        return;
    m_fCoastStartSpeed = m_fSlideSpeed;
    if ((m_ulConfigFlagsEx & kConfigMeanSpeed) && m_fLastCoastSpeed != 0.0f &&
        (m_fLastCoastSpeed > 0.0f) == (m_fSlideSpeed > 0.0f))
        m_fCoastStartSpeed = (m_fSlideSpeed + m_fLastCoastSpeed) / 2.0f;
    m_lCoastLength = kCoastLength;
    if (m_bStoppedByTouch && IsSpecialWindow(SlideWindow()) && !(m_ulConfigFlagsEx & kConfigMeanSpeed))
        m_lCoastLength = kCoastLengthAfterTouch;
    m_fCoastProgress = 0.0f;
    m_fLastCoastSpeed = m_fCoastStartSpeed;
    SetTimer(EngineWindow(), reinterpret_cast<uint64_t>(this), kCoastPeriodMs, &OnCoastingTimer);
    if (m_bOemMode)
    {
        POINT point = {0, 0};
        CRavlinEnhXlib::GetInstance()->GetCursorPos(&point);
        m_lOemCursorX = point.x, m_lOemCursorY = point.y;
    }
    m_bCoasting = 1;
    // Published before a first tick, which may end the coast and must find it to undo it.
    if (m_pDevice)
    {
        if (IQelDevice* object = m_pDevice->GetDevice())
            object->SetProperty(CZoneDevice::kGestureItem, 1);
        m_pDevice->m_bGestureItemActive = 1;
    }
    CZoneDevice::s_pCoastingZone = this;
    // The packet pipeline stops the coast through this hook on motion or a click.
    CZoneDevice::s_pfnStopCoasting = &StopCoastingOf;
    if (m_ulConfigFlagsEx & kConfigTickAtStart)
        CoastStep();
}

void CSliderZone::ApplyCoastDecay(float rate)
{
    m_fCoastProgress += 1.0f / (static_cast<float>(m_lCoastLength) * rate);
    const double rest = 1.0 - static_cast<double>(m_fCoastProgress);
    m_fSlideSpeed =
        static_cast<float>(m_fCoastStartSpeed * (rest * rest * rest + 3.0 * rest * rest * m_fCoastProgress));
}

void CSliderZone::CoastStep()
{
    if (!m_bCoasting)
        return;
    const bool decays = (m_ulConfigFlagsEx & kConfigCoasting)
                            ? !(m_ulConfigFlagsEx & kConfigNoDecay)
                            : (m_ulUserZoneFlags & kUserCoasting) && m_lSliderFriction <= kMaxDecayingFriction;
    if (decays)
    {
        const float rate = 3.0f * static_cast<float>(m_lSliderFriction) / 20.0f;
        if (rate == 0.0f)
            m_fSlideSpeed = 0.0f;
        // One step of the curve per tick: the curve is laid out in ticks.
        else if (m_fCoastProgress < 1.0f)
            ApplyCoastDecay(rate);
    }

    POINT point = {0, 0};
    CRavlinEnhXlib::GetInstance()->GetCursorPos(&point);
    if (!m_bOemMode)
    {
        if (CEngineServices::Current())
        {
            CCursorManager& cursors = CEngineServices::Current()->GetCursorManager();
            if (cursors.GetOwner() == static_cast<CZone*>(this) && !cursors.PtInCursorRect(point))
            {
                EndGesture(1);
                return;
            }
        }
    }
    else
    {
        const bool cancelled = m_pPluginAction && m_pPluginAction->IsCancelKeyDown();
        if (!cancelled && point.x == m_lOemCursorX && point.y == m_lOemCursorY)
        {
            IQelDevice* object = m_pDevice ? m_pDevice->GetDevice() : nullptr;
            int sequence = 0;
            // Only while no packet waits: a waiting one moves the pointer itself.
            if (object && object->PeekPacket(&sequence) != 0)
                OemCoastMove();
        }
        else
            OemStop(1);
        return;
    }

    const bool vertical = IsVertical();
    int32_t amount = 0;
    if (!IsSpecialWindow(SlideWindow()))
        amount = RoundHalfAway(m_lLinearGain * static_cast<double>(m_fSlideSpeed) / 2048.0 * 0.25) * m_lStepDivisor;
    else
    {
        const int32_t s = RoundHalfAway(m_fSlideSpeed);
        const int32_t units = DeviceValue(vertical ? CZoneDevice::kUnitsPerInchYProperty
                                                   : CZoneDevice::kUnitsPerInchXProperty);
        const int32_t perInch = m_pDevice ? (units ? units : 1) : (vertical ? kStandardUnitsY : kStandardUnitsX);
        const int64_t d = static_cast<int64_t>(std::trunc(std::fabs(double(s)) * 25400.0 / perInch + 0.5));
        const double factor = SpeedFactor(static_cast<int32_t>(std::min<int64_t>(d / 12, INT32_MAX))) * m_dTimeGain;
        amount = RoundHalfAway(s * factor) / (m_lLengthDivisor ? m_lLengthDivisor : 1);
    }
    // An empty packet stands for the lifted finger.
    IQelPacket* empty = new CQelPacket;
    empty->AddRef();
    RunSlideAction(amount, empty, 0, 0);
    if (m_pAction)
        m_pAction->OnScrollContinue(this, vertical, empty);
    empty->Release();
}

void CSliderZone::OnTimer(uint64_t window)
{
    if (m_bCoasting)
    {
        CoastStep();
        return;
    }
    // A tick that was already on its way when the coast ended.
    KillTimer(reinterpret_cast<HWND>(window), reinterpret_cast<uint64_t>(this));
    if (m_pAction)
        m_pAction->OnScrollEnd();
}

void CSliderZone::EndCoasting(int flag)
{
    const HWND window = EngineWindow();
    KillTimer(window, reinterpret_cast<uint64_t>(this));
    m_bCoasting = 0;
    m_bRimdriftActive = 0;
    m_lRimdriftEdgePrevious = m_lRimdriftEdgeCurrent = 0;
    if (CZoneDevice::s_pCoastingZone == this)
        CZoneDevice::s_pCoastingZone = nullptr;
    // The device gives the gesture item back once no button is held.
    if (m_pDevice)
        m_pDevice->StartGestureItemTimer(window);
    EndGesture(1);
    if (m_bOemMode)
    {
        if (m_pDevice)
            m_pDevice->NotifyZone(m_Name.c_str(), 0, 3, 0, nullptr);
        if (COrvaneVisual::Visual)
            COrvaneVisual::Visual->HideIndicator();
    }
    if (flag)
        m_bStoppedByTouch = 1;
}
