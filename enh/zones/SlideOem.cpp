// The slider zone's OEM-style slide engine: in the OEM scrolling style a scrolling zone does not
// scroll through its action. It decides the slide's start as the linear engine does, then hands the
// finger's scaled pointer motion, and the coast after a fast lift, to the plug-in action's motion
// hook. The bound action's Execute is never called, neither at the start nor for steps.
#include "SliderZone.h"

#include "DeviceQueries.h"
#include "ZoneDevice.h"
#include "PacketValues.h"
#include "PluginActionView.h"
#include "QelDevice.h"
#include "QelPacket.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
// ButtonState and FingerState words that end a slide (unless buttons may act while sliding), and
// the hard presses that always do.
constexpr uint32_t kSlideButtonBits = 0xCF380000;
constexpr uint32_t kHardPressBits = 0xC0060000;
// ExtendedState: the motion belongs to the second finger.
constexpr uint32_t kSecondFingerMotion = 0x100000;
// UserZoneFlags and AppZoneFlags bits of the engine: Rimdrift, both axes to the hook at once.
constexpr uint32_t kUserRimdrift = 0x2;
constexpr uint32_t kAppBothAxes = 0x2000000;
// Retry flags: a zone suppressed in this stroke may start once it no longer is.
constexpr int32_t kRetryAfterSuppression = 0x2;
// The slide speed above which a lift coasts.
constexpr float kCoastSpeed = 100.0f;
// The Rimdrift amount that may start the drift on a packet.
constexpr int32_t kRimdriftStart = 4;

int32_t Saturate(double value)
{
    return static_cast<int32_t>(std::max<double>(INT32_MIN, std::min<double>(INT32_MAX, value)));
}
}  // namespace

void CSliderZone::SlideOem(IQelPacket* packet, IQelPacket* last, int /*morePending*/)
{
    if (!m_pDevice)
        return;
    CZoneDevice& device = *m_pDevice;
    const int touching = IsTouchingForSlide(packet);
    const int touchedBefore = IsTouchingForSlide(last);
    const auto endHere = [this]() {
        if (m_ulGestureState != kIdleGestureState)
            OemStop(1);
    };

    // A button or a hard press ends the slide.
    const uint32_t fingerState = PacketBits(packet, QEL_PACKET_FINGER_STATE);
    if ((PacketBits(packet, QEL_PACKET_BUTTON_STATE) || (fingerState & kSlideButtonBits)) &&
        !m_bAllowButtonActionInSliding)
        return endHere();
    if (fingerState & kHardPressBits)
        return endHere();

    // While coasting only a finger on the pad counts, whatever the slide's own touch test says.
    if (m_bCoasting)
    {
        if (!IsFingerOnPad(packet))
            return;
        EndCoasting(0);
    }

    // The lift.
    if (!touching)
    {
        if (!touchedBefore || m_ulGestureState == kIdleGestureState)
            return;
        if (m_ulGestureState == 1 && IsCoastingEnabled() && std::fabs(m_fSlideSpeed) > kCoastSpeed)
        {
            StartCoasting();
            return;
        }
        if (!m_bCoasting)
            OemStop(1);
        return;
    }

    // The hook moves whatever the finger moves: a finger that leaves the zone ends the slide, also
    // while sliding.
    const int32_t x = PositionX(packet);
    const int32_t y = PositionY(packet);
    if (x < m_Bound[eLoX] || x > m_Bound[eHiX] || y < m_Bound[eLoY] || y > m_Bound[eHiY])
        return endHere();

    const bool retry = (m_lSliderZoneActivationRetryFlags & kRetryAfterSuppression) && m_bSuppressed &&
                       !device.IsZoneSuppressed(this) && GetFingerClass() == 1;
    const bool trigger =
        QuerySystemGatedUserFlag() ? m_ulGestureState > 1 : IsSlideTrigger(packet, last) != 0;
    if ((!m_bSlideStarted && trigger) || retry)
    {
        m_bSlideStarted = 1;
        if (m_ulGestureState != kIdleGestureState)
            EndGesture(1);
        m_lStartX = x;
        m_lStartY = y;
        m_fSlideSpeed = 0.0f;
        m_lSlideAccumulator = 0;
        m_lStartTravelX[0] = m_lStartTravelX[1] = m_lStartTravelY[0] = m_lStartTravelY[1] = 0;
        m_lStartCorrection = 0;
        m_bSuppressed = 0;
        PrepareCursorRestore();
        if (device.AcquireDevice(1, 1, m_lCursorRestoreMode))
        {
            m_ulGestureState = 0;
            WidenRegionForSlide();
        }
        else
            OemStop(0);
        return;
    }

    // Armed or sliding.
    DecideArmedSlide(packet, false);
    if (m_ulGestureState != 1)
        return;

    IQelPacket* source =
        (PacketBits(packet, QEL_PACKET_EXTENDED_STATE) & kSecondFingerMotion) ? device.LastPacket(1) : packet;
    int32_t dx = PacketValue(source, QEL_PACKET_DELTA_X);
    int32_t dy = PacketValue(source, QEL_PACKET_DELTA_Y);
    const bool vertical = IsVertical();

    if ((m_ulUserZoneFlags & kUserRimdrift) && ::IsFingerOnPad(packet) && ::IsFingerOnPad(last))
    {
        int32_t e = 0;
        RimdriftAmount(packet, last, &e);
        const int32_t motion = vertical ? dy : dx;
        const int32_t code = m_lRimdriftEdgeCurrent;
        bool use = m_bRimdriftAllowed != 0;
        if (code == 0)
            use = false, m_bRimdriftAllowed = 0;
        else if (m_lRimdriftEdgePrevious == 0 && std::abs(e) > kRimdriftStart)
        {
            // Only a slide that reaches the border keeps going there, and on its first packet only
            // when the drift outruns the finger.
            const bool towards = vertical ? ((dy < 0 && code == 2) || (dy > 0 && code == 1))
                                          : ((dx > 0 && code == 4) || (dx < 0 && code == 3));
            if (towards)
            {
                m_bRimdriftAllowed = 1;
                use = std::abs(e) > std::abs(motion);
            }
        }
        m_lRimdriftEdgePrevious = code;
        if (use)
        {
            if (vertical)
                dy -= e;
            else
                dx += e;
        }
    }

    const double gain = double(m_lSliderScale) * m_lSliderScaleFactor;
    int32_t mx = Saturate(std::trunc(dx * gain / 256.0));
    int32_t my = Saturate(std::trunc(dy * gain / 256.0));
    if (m_ulUserZoneFlags & kUserReverse)
    {
        if (vertical)
            my = -my;
        else
            mx = -mx;
    }

    // A waiting packet carries the newer motion: this one goes nowhere.
    int sequence = 0;
    IQelDevice* object = device.GetDevice();
    if (object && object->PeekPacket(&sequence) == 0)
        return;
    if (!m_pPluginAction)
        return;
    if (m_ulAppZoneFlags & kAppBothAxes)
        m_pPluginAction->OnZoneMove(this, mx, my, 1, 0, 1);
    else if (vertical != ((m_ulUserZoneFlags & kUserExchange) != 0))
        m_pPluginAction->OnZoneMove(this, 0, my, 1, 0, 1);
    else
        m_pPluginAction->OnZoneMove(this, mx, 0, 1, 0, 1);
}

int CSliderZone::OemStop(int flag)
{
    EndGesture(flag);
    return m_pDevice ? static_cast<int>(m_pDevice->NotifyZone(m_Name.c_str(), 0, 3, 0, nullptr)) : 0;
}

void CSliderZone::OemCoastMove()
{
    const float step = std::trunc(static_cast<float>(m_lSliderScale) * m_fSlideSpeed *
                                  static_cast<float>(m_lSliderScaleFactor) / 256.0f / 10.0f);
    int32_t amount = Saturate(step);
    if (amount == 0 && m_bCoasting)
        EndCoasting(0);
    if (m_ulUserZoneFlags & kUserReverse)
        amount = -amount;
    int answer = 1;
    if (m_pPluginAction)
        answer = IsVertical() ? m_pPluginAction->OnZoneMove(this, 0, amount, 0, 1, 1)
                              : m_pPluginAction->OnZoneMove(this, amount, 0, 0, 1, 1);
    if (answer == 0 && m_bCoasting)
        EndCoasting(0);
}
