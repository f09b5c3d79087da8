#include "PDWMSwitcher.h"

#include "PDFilter.h"
#include "Packets.h"
#include "PalmDetect.h"
#include "Parameter.h"
#include "VeltrapFilter.h"

namespace
{
// Motion suppressed by a switcher verdict; with the switcher's own mark while the stick has just moved.
const uint32_t kExtSuppressedStickActive = eESMotionSuppressed | eESSwitcherSuppressed;

uint32_t ReadSwitcherParameter(const char* name, uint32_t defaultValue)
{
    SParameterValue value;
    value.number = defaultValue;
    return CParameter::s_pTPDriver->GetDriverParameter(nullptr, name, value, eDriverKeySoftware);
}

// The distance between two time stamps on the wrapping clock: the size of their signed difference.
uint32_t TimeDistance(uint32_t a, uint32_t b)
{
    const uint32_t difference = a - b;
    return static_cast<int32_t>(difference) < 0 ? 0u - difference : difference;
}

// Sums wrap instead of overflowing: any motion a device reports gives a defined sum.
int32_t WrappingAdd(int32_t sum, int32_t motion)
{
    return static_cast<int32_t>(static_cast<uint32_t>(sum) + static_cast<uint32_t>(motion));
}

uint32_t Magnitude(int32_t value)
{
    const uint32_t bits = static_cast<uint32_t>(value);
    return value < 0 ? 0u - bits : bits;
}

bool Reaches(int32_t sumX, int32_t sumY, uint32_t threshold)
{
    return Magnitude(sumX) >= threshold || Magnitude(sumY) >= threshold;
}
}  // namespace

CPDWMSwitcher::CPDWMSwitcher()
    : m_bEnabled(0),
      m_eWorkingState(eWorkingTouchPad),
      m_ulTouchPadMotionThreshold(125),
      m_lTouchPadMotionSumX(0),
      m_lTouchPadMotionSumY(0),
      m_ulTouchPadActivityTimeOut(250),
      m_ulStickMotionThreshold(15),
      m_lStickMotionSumX(0),
      m_lStickMotionSumY(0),
      m_ulStickActivityTimeout(250),
      m_ulStickWorkingTime(0),
      m_ulInterimStartTime(0),
      m_ulInterimStateNubletInUseTime(250),
      m_ulLastStickTime(0),
      m_ulKeyboardPressTimeOut(2000),
      m_ulPriorityDeviceState(ePriorityBalanced),
      m_ulNubletButtons(0),
      m_ulLastTouchPadFingerCount(0),
      m_pFilter(nullptr)
{
}

CPDWMSwitcher::~CPDWMSwitcher() {}

uint32_t CPDWMSwitcher::APIValidateItem(CAPI* /*api*/, uint32_t /*item*/, uint32_t& /*access*/,
                                        uint32_t /*requestCode*/)
{
    return API_SUCCESS;
}

uint32_t CPDWMSwitcher::APIGetItem(CAPI* /*api*/, uint32_t /*item*/, _EDefaultState /*state*/) { return API_SUCCESS; }

uint32_t CPDWMSwitcher::APISetItem(CAPI* /*api*/, uint32_t /*item*/) { return API_SUCCESS; }

uint32_t CPDWMSwitcher::APISaveState() { return API_SUCCESS; }

uint32_t CPDWMSwitcher::APILoadState(_EDefaultState /*state*/)
{
    if (CParameter::s_pTPDriver)
    {
        m_ulPriorityDeviceState = ReadSwitcherParameter("PriorityDeviceState", 2);
        m_ulStickActivityTimeout = ReadSwitcherParameter("StickActivityTimeout", 250);
        m_ulTouchPadActivityTimeOut = ReadSwitcherParameter("TouchPadActivityTimeOut", 250);
        m_ulStickMotionThreshold = ReadSwitcherParameter("StickMotionThreshold", 15);
        m_ulTouchPadMotionThreshold = ReadSwitcherParameter("TouchPadMotionThreshold", 125);
        m_ulKeyboardPressTimeOut = ReadSwitcherParameter("KeyboardPressTimeOut", 2000);
        m_ulInterimStateNubletInUseTime = ReadSwitcherParameter("InterimStateNubletInUseTime", 250);
    }
    ReInitParameters();
    return API_SUCCESS;
}

int CPDWMSwitcher::ReInitParameters()
{
    if (m_bEnabled)
    {
        m_eWorkingState = eWorkingTouchPad;
        m_lTouchPadMotionSumX = m_lTouchPadMotionSumY = 0;
        m_lStickMotionSumX = m_lStickMotionSumY = 0;
        m_ulLastStickTime = 0;
    }
    return m_bEnabled;
}

void CPDWMSwitcher::ClearMotionAccumulations() { m_lTouchPadMotionSumX = m_lTouchPadMotionSumY = 0; }

void CPDWMSwitcher::SetNubletButtonState(SRawPacket* raw)
{
    uint32_t* status = raw ? raw->Status() : nullptr;
    if (status)
        *status |= m_ulNubletButtons;
}

void CPDWMSwitcher::MarkSuppressed(SProcessedPacket* packet, uint32_t fingers)
{
    if (fingers == 0)
        return;
    packet->ExtendedState |= eESMotionSuppressed;
    packet->SuppressFlags |= eSFMotion;
}

int CPDWMSwitcher::ProcessPacket(SProcessedPacket* packet, EDeviceType type, EWorkingDeviceState* out)
{
    if (!m_bEnabled || !packet)
        return 0;

    const uint32_t time = packet->TimeStamp;
    const uint32_t fingers = FingerCountOf(*packet);
    const bool stick = type == edtOrvaneStick || type == edtNublet;
    const bool touchPad = type == edtTouchPad;
    // Key presses count only where a filter (and so the palm detectors' keyboard hook) exists.
    const uint32_t keyTime = m_pFilter ? CPalmDetect::s_ulKBTimeStamp : 0;
    if (stick)
        m_ulLastStickTime = time;

    switch (m_eWorkingState)
    {
    case eWorkingTouchPad:
        if (m_ulPriorityDeviceState == ePriorityNone && stick)
        {
            m_eWorkingState = eWorkingInterim;
            break;
        }
        if (fingers > 1)
            m_lStickMotionSumX = m_lStickMotionSumY = 0;
        // The stick takes over by motion only while at most one finger rests on the pad.
        if (stick && m_ulPriorityDeviceState == ePriorityBalanced && m_ulLastTouchPadFingerCount <= 1)
        {
            m_lStickMotionSumX = WrappingAdd(m_lStickMotionSumX, packet->DeltaX);
            m_lStickMotionSumY = WrappingAdd(m_lStickMotionSumY, packet->DeltaY);
            if (Reaches(m_lStickMotionSumX, m_lStickMotionSumY, m_ulStickMotionThreshold))
            {
                m_eWorkingState = eWorkingInterim;
                m_ulStickWorkingTime = m_ulInterimStartTime = time;
                m_lStickMotionSumX = m_lStickMotionSumY = 0;
            }
        }
        break;

    case eWorkingStick:
        if (stick)
        {
            m_ulStickWorkingTime = time;
            BalancedRule(packet, true, time, fingers, keyTime);
        }
        else if (touchPad && m_ulPriorityDeviceState == ePriorityNone)
        {
            m_ulStickWorkingTime = time;
            m_eWorkingState = eWorkingInterim;
        }
        else if (touchPad && m_ulPriorityDeviceState == ePriorityTouchPad)
        {
            m_eWorkingState = eWorkingTouchPad;
            m_ulStickWorkingTime = 0;
        }
        else if (touchPad && m_ulPriorityDeviceState == ePriorityBalanced)
            BalancedRule(packet, false, time, fingers, keyTime);
        break;

    case eWorkingInterim:
        if (stick)
        {
            // The stick must stay in use for a while before it is trusted as the working device.
            if (TimeDistance(time, m_ulInterimStartTime) >= m_ulInterimStateNubletInUseTime)
            {
                m_eWorkingState = eWorkingStick;
                m_ulStickWorkingTime = time;
                m_lStickMotionSumX = m_lStickMotionSumY = 0;
            }
        }
        else if (touchPad && m_ulLastStickTime != 0 &&
                 TimeDistance(time, m_ulLastStickTime) > m_ulInterimStateNubletInUseTime)
            m_eWorkingState = eWorkingTouchPad;
        break;
    }

    // Right after stick motion no touchpad motion goes through, fingers or not.
    if (!stick && TimeDistance(time, m_ulLastStickTime) < m_ulStickActivityTimeout)
    {
        packet->ExtendedState |= kExtSuppressedStickActive;
        packet->SuppressFlags |= eSFMotion;
    }
    if (touchPad)
        m_ulLastTouchPadFingerCount = fingers;
    if (out)
        *out = m_eWorkingState;
    return 1;
}

void CPDWMSwitcher::BalancedRule(SProcessedPacket* packet, bool stick, uint32_t time, uint32_t fingers,
                                 uint32_t keyTime)
{
    // Recent stick use or typing keeps the stick working.
    if (TimeDistance(time, m_ulStickWorkingTime) < m_ulStickActivityTimeout ||
        TimeDistance(time, keyTime) < m_ulKeyboardPressTimeOut)
    {
        if (!stick)
            MarkSuppressed(packet, fingers);
        return;
    }
    if (stick)
        return;

    // Only one finger that starts in the origination zones and moves far enough wins the pad back.
    if (!m_pFilter || fingers != 1 || !(packet->FingerState & eFSFingerDown))
    {
        MarkSuppressed(packet, fingers);
        return;
    }
    CPalmDetect* palm = m_pFilter->GetPalmDetect();
    if (!palm ||
        !palm->GetOriginationFilter().IsInOriginationZone(static_cast<uint32_t>(packet->X),
                                                          static_cast<uint32_t>(packet->Y)))
    {
        MarkSuppressed(packet, fingers);
        return;
    }
    m_lTouchPadMotionSumX = WrappingAdd(m_lTouchPadMotionSumX, packet->MotionX);
    m_lTouchPadMotionSumY = WrappingAdd(m_lTouchPadMotionSumY, packet->MotionY);
    if (Reaches(m_lTouchPadMotionSumX, m_lTouchPadMotionSumY, m_ulTouchPadMotionThreshold))
    {
        m_eWorkingState = eWorkingTouchPad;
        m_lTouchPadMotionSumX = m_lTouchPadMotionSumY = 0;
    }
    else
        MarkSuppressed(packet, fingers);
}
