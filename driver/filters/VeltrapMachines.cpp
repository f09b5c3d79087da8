// The zone filters' state machines: each judges the touch in front of it, one packet or one tap
// question at a time, and the active-stick filter keeps the stick statistics that every touchpad's
// active-stick machine reads. Times are on the driver's millisecond clock, differences modulo 2^32.
#include "MillisecondClock.h"
#include "VeltrapFilter.h"

const char* const COriginationFilter::s_pszStateNames[4] = {"Idle", "Stroking", "Suppressing", "eStillHot"};
const char* const CEdgeRegionFilter::s_pszStateNames[6] = {"Idle",          "Stroking",      "TimeoutWindow",
                                                           "Suppressing",   "NotInterested", "StillHot"};
const char* const CButtonTapFilter::s_pszStateNames[5] = {"Idle", "Stroking", "Suppressing", "NotInterested",
                                                          "KeepSuppress"};
const char* const CActiveStickFilter::s_pszStateNames[2] = {"idle", "KeepSuppress"};
const char* const CKeyboardStartingZone::s_pszStateNames[5] = {"idle", "has finger", "no Suppressing", "KeepSuppress",
                                                               "KeepSuppressUntilLift"};

uint32_t CActiveStickFilter::m_sulLastStickMotionX = 0;
uint32_t CActiveStickFilter::m_sulLastStickMotionY = 0;
uint32_t CActiveStickFilter::s_ulLastActiveTimeStamp = veltrap::kNever;

namespace
{
template <size_t N>
constexpr uint32_t CountOf(const char* const (&)[N])
{
    return static_cast<uint32_t>(N);
}

uint32_t Magnitude(int32_t delta)
{
    const uint32_t word = static_cast<uint32_t>(delta);
    return delta < 0 ? 0u - word : word;
}
}  // namespace

// --- Origination (and palm exclusion) ---

int COriginationFilter::IsViolation()
{
    if (!m_pCurrentPacket || !CVeltrapFilter::IsViolation())
        return 0;
    const uint32_t oldState = m_ulState;
    const int down = IsAnyFingerDown();
    const int inside = HitTest(m_pCurrentPacket->X, m_pCurrentPacket->Y);

    // More fingers that land in the zones start a stroke at once.
    if (GetFingerCount() > 1 && m_ulState != eStroking && inside)
    {
        m_ulState = eStroking;
        return 0;
    }

    int result = 0;
    switch (m_ulState)
    {
    case eIdle:
        if (down)
        {
            m_ulState = inside ? eStroking : eSuppressing;
            result = inside ? 0 : 1;
        }
        break;
    case eStroking:
        if (down)
            break;
        // A stroke that ended on a wide contact is over; any other leaves the pad hot.
        if (m_pPreviousPacket && (m_pPreviousPacket->ExtendedState & eESPalmDelay))
        {
            m_ulState = eIdle;
            m_ulTimeMark = 0;
        }
        else
        {
            m_ulState = eStillHot;
            m_ulTimeMark = GetMillisecondTimeStamp();
        }
        break;
    case eSuppressing:
        if (!down && m_ulFingerUpCount > 1)
            m_ulState = eIdle;
        else if (m_bProlongSuppression)
            result = 1;
        else if (inside)
            m_ulState = eStroking;
        else
            result = 1;
        break;
    case eStillHot:
        if (GetMillisecondTimeStamp() - m_ulTimeMark > m_ulTimeOut)
            m_ulState = eIdle;
        else if (down)
            m_ulState = eStroking;
        break;
    default:
        break;
    }
    Report(result, oldState, m_ulState, s_pszStateNames, CountOf(s_pszStateNames));
    return result;
}

// --- Edge region ---

int CEdgeRegionFilter::IsViolation()
{
    if (!m_pCurrentPacket || !CVeltrapFilter::IsViolation())
        return 0;
    const uint32_t oldState = m_ulState;
    const uint32_t tapCheck = m_ulTapCheck;
    const int down = CVeltrapFilter::IsAnyFingerDown();
    const uint32_t now = GetMillisecondTimeStamp();

    if (GetFingerCount() > 1)
    {
        if (m_ulState == eIdle && down)
        {
            m_ulSavedX = m_pCurrentPacket->X;
            m_ulSavedY = m_pCurrentPacket->Y;
        }
        // Several fingers that started outside the edge region are none of this filter's business.
        if (!HitTest(m_ulSavedX, m_ulSavedY))
        {
            m_ulState = tapCheck ? eIdle : eNotInterested;
            return 0;
        }
        m_ulState = eStroking;
    }

    int result = 0;
    switch (m_ulState)
    {
    case eIdle:
        if (down)
        {
            m_ulState = eStroking;
            m_ulSavedX = m_pCurrentPacket->X;
            m_ulSavedY = m_pCurrentPacket->Y;
        }
        break;
    case eStroking:
        if (tapCheck)
        {
            if (!HitTest(m_ulSavedX, m_ulSavedY))
                m_ulState = eNotInterested;
            else if (now - m_ulTimeMark > m_ulTimeOut)
            {
                m_ulState = eSuppressing;
                result = 1;
            }
        }
        else if (!down && !(m_pCurrentPacket->FingerState & eFSTapCandidate))
        {
            m_ulState = eTimeoutWindow;
            // Only a stroke that began outside the edge region opens the window for a tap in it.
            if (!HitTest(m_ulSavedX, m_ulSavedY))
                m_ulTimeMark = now;
        }
        break;
    case eTimeoutWindow:
        if (down)
        {
            m_ulState = eStroking;
            m_ulSavedX = m_pCurrentPacket->X;
            m_ulSavedY = m_pCurrentPacket->Y;
        }
        else if (now - m_ulTimeMark > m_ulTimeOut)
            m_ulState = eIdle;
        break;
    case eSuppressing:
        if (down || IsTap() || tapCheck)
            result = 1;
        else
            m_ulState = eIdle;
        break;
    case eNotInterested:
        if (down)
            break;
        if (m_bProlongSuppression)
            m_ulState = eIdle;
        else
        {
            m_ulState = eStillHot;
            m_ulTimeMark = now;
        }
        break;
    case eStillHot:
        if (now - m_ulTimeMark > m_ulTimeOut)
            m_ulState = eIdle;
        if (tapCheck)
            m_ulTimeMark = now;
        break;
    default:
        break;
    }
    m_ulTapCheck = 0;
    Report(result, oldState, m_ulState, s_pszStateNames, CountOf(s_pszStateNames));
    return result;
}

// --- Button tap ---

int CButtonTapFilter::IsViolation()
{
    if (!m_pCurrentPacket || !CVeltrapFilter::IsViolation())
        return 0;
    if (GetFingerCount() > 1)
    {
        m_ulState = eIdle;
        return 0;
    }
    const uint32_t oldState = m_ulState;
    const uint32_t tapCheck = m_ulTapCheck;
    const int down = CVeltrapFilter::IsAnyFingerDown();
    const int button = IsButtonDown();

    int result = 0;
    switch (m_ulState)
    {
    case eIdle:
        if (button && down)
        {
            m_ulState = eStroking;
            m_ulSavedX = m_pCurrentPacket->X;
            m_ulSavedY = m_pCurrentPacket->Y;
        }
        break;
    case eStroking:
        if (!button)
        {
            // A button released while the touch could still be a tap: the tap that follows is the button's.
            if (m_pCurrentPacket->FingerState & eFSTapCandidate)
            {
                m_ulState = eKeepSuppress;
                m_ulTimeMark = GetMillisecondTimeStamp();
                result = 1;
            }
            else
                m_ulState = eNotInterested;
        }
        else if (!tapCheck)
        {
            if (!down)
                m_ulState = eIdle;
        }
        else if (HitTest(m_ulSavedX, m_ulSavedY))
        {
            m_ulState = eSuppressing;
            result = 1;
        }
        else
            m_ulState = eNotInterested;
        break;
    case eSuppressing:
        if (down || IsTap() || tapCheck)
            result = 1;
        else
            m_ulState = eIdle;
        break;
    case eNotInterested:
        if (!down)
            m_ulState = eIdle;
        break;
    case eKeepSuppress:
        if (GetMillisecondTimeStamp() - m_ulTimeMark > kKeepSuppressTime)
            m_ulState = eIdle;
        else
            result = 1;
        break;
    default:
        break;
    }
    m_ulTapCheck = 0;
    Report(result, oldState, m_ulState, s_pszStateNames, CountOf(s_pszStateNames));
    return result;
}

// --- Active stick ---

void CActiveStickFilter::SetCurrentPacket(SProcessedPacket* packet, uint32_t buttons)
{
    CVeltrapFilter::SetCurrentPacket(packet);
    if (!packet || !IsOnStick())
        return;
    const uint32_t now = GetMillisecondTimeStamp();
    const uint32_t motionX = Magnitude(packet->DeltaX);
    const uint32_t motionY = Magnitude(packet->DeltaY);
    if (motionX > m_sulLastStickMotionX)
        m_sulLastStickMotionX = motionX;
    if (motionY > m_sulLastStickMotionY)
        m_sulLastStickMotionY = motionY;

    // A button pressed on a stick at rest: the stick's motion is over, unless it only just stopped.
    const uint32_t pressed = buttons & (eRawRightButton | eRawMiddleButton | eRawLeftButton);
    if (packet->DeltaX == 0 && packet->DeltaY == 0 && pressed)
    {
        if (s_ulLastActiveTimeStamp != veltrap::kNever && now - s_ulLastActiveTimeStamp <= kButtonGrace)
            return;
        m_sulLastStickMotionX = 0;
        m_sulLastStickMotionY = 0;
        return;
    }
    s_ulLastActiveTimeStamp = now;
}

int CActiveStickFilter::IsViolation()
{
    if (!m_pCurrentPacket || IsOnStick() || !m_bEnabled || m_ulThreshold == 0)
        return 0;
    const uint32_t oldState = m_ulState;
    const int down = CVeltrapFilter::IsAnyFingerDown();

    int result = 0;
    switch (m_ulState)
    {
    case eIdle:
    {
        if (!down)
            break;
        const bool moved = m_ulStickMotionThreshold < m_sulLastStickMotionX || m_ulStickMotionThreshold < m_sulLastStickMotionY;
        if (s_ulLastActiveTimeStamp == veltrap::kNever || !moved)
            break;
        if (GetMillisecondTimeStamp() - s_ulLastActiveTimeStamp < m_ulTimeOut)
        {
            m_pCurrentPacket->ExtendedState |= eESSwitcherSuppressed;
            m_pCurrentPacket->SuppressFlags |= eSFMotion;
            result = 1;
            if (m_bProlongSuppression)
                m_ulState = eKeepSuppress;
        }
        break;
    }
    case eKeepSuppress:
        if (down)
        {
            m_pCurrentPacket->ExtendedState |= eESSwitcherSuppressed;
            m_pCurrentPacket->SuppressFlags |= eSFMotion;
            result = 1;
        }
        else
            m_ulState = eIdle;
        break;
    default:
        break;
    }
    Report(result, oldState, m_ulState, s_pszStateNames, CountOf(s_pszStateNames));
    return result;
}

// --- Keyboard starting zone ---

int CKeyboardStartingZone::IsViolation(int violation, uint32_t keyTime, uint32_t window, int& newKey)
{
    if (!m_pCurrentPacket || !CVeltrapFilter::IsViolation())
        return violation;
    const int inside = HitTest(m_pCurrentPacket->X, m_pCurrentPacket->Y);
    const uint32_t elapsed = m_pCurrentPacket->TimeStamp - keyTime;

    // Prolonged: a touch outside the zones is suppressed for the key window and the time-out.
    if (m_bProlongSuppression)
    {
        if (inside || violation)
            return violation;
        return elapsed < window + m_ulTimeOut ? 1 : 0;
    }

    const uint32_t oldState = m_ulState;
    const int down = CVeltrapFilter::IsAnyFingerDown();
    const bool typing = violation != 0 || newKey != 0;
    // Suppression after a key press may end by a button or a time limit.
    const bool releasable = (m_ulSuppressAfterKeypress & kSuppressFlagRelease) && m_bSuppressAfterKeypressEnable;
    const bool limitPassed =
        m_ulSuppressAfterKeypressTimeout != veltrap::kNever && m_ulSuppressAfterKeypressTimeout < elapsed;

    int result = 0;
    switch (m_ulState)
    {
    case eIdle:
        if (!down)
            result = violation;
        else if (!typing)
            m_ulState = eHasFinger;
        else if (inside)
        {
            m_ulState = eNoSuppressing;
            newKey = 0;
        }
        else
        {
            m_ulState = eKeepSuppress;
            result = 1;
        }
        break;
    case eHasFinger:
        if (!down)
        {
            m_ulState = eIdle;
            result = violation;
        }
        else if (violation)
        {
            m_ulState = eKeepSuppress;
            result = 1;
        }
        break;
    case eNoSuppressing:
        if (!down)
        {
            m_ulState = eIdle;
            result = violation;
        }
        break;
    case eKeepSuppress:
        if (down)
        {
            if (typing)
            {
                if (inside)
                {
                    m_ulState = eNoSuppressing;
                    newKey = 0;
                }
                else
                    result = 1;
            }
            else if (CActiveStickFilter::s_ulLastActiveTimeStamp != veltrap::kNever &&
                     GetMillisecondTimeStamp() - CActiveStickFilter::s_ulLastActiveTimeStamp < m_ulFingerLiftThreshold)
            {
                // The stick was in use as well: keep the touch suppressed until it lifts.
                m_ulState = eKeepSuppressUntilLift;
                result = 1;
            }
            else if (releasable)
            {
                if (inside)
                    m_ulState = eNoSuppressing;
                else if (limitPassed)
                    m_ulState = eNoSuppressing;
                else
                    result = 1;
            }
        }
        else
        {
            result = violation;
            if (!releasable)
                m_ulState = eIdle;
            else if (limitPassed)
                m_ulState = eNoSuppressing;
        }
        if (releasable && IsButtonDown())
            m_ulState = eNoSuppressing;
        break;
    case eKeepSuppressUntilLift:
        if (down)
            result = 1;
        else
            m_ulState = eIdle;
        break;
    default:
        break;
    }

    if (violation && m_bEarlyOutEnable)
        return violation;
    Report(result, oldState, m_ulState, s_pszStateNames, CountOf(s_pszStateNames));
    return result;
}
