#include "DeviceState.h"

#include "Parameter.h"

namespace
{
uint32_t ReadIlluminationPower(const char* name, uint32_t defaultValue)
{
    CParameter parameter(name, defaultValue);
    SParameterValue value;
    value.type = eParamDWORD;
    value.number = defaultValue;
    return parameter.GetDriverParameter(nullptr, value, eDriverKeyParameters);
}
}  // namespace

CDeviceState::CDeviceState()
{
    m_ulDisabledIlluminationPower = ReadIlluminationPower("TPDisabledIlluminationPower", 72);
    m_ulEnabledIlluminationPower = ReadIlluminationPower("TPEnabledIlluminationPower", 136);
    ClearDeviceState();
}

void CDeviceState::ClearDeviceState()
{
    m_ucModeBits01 = 0;
    m_ucModeBits23 = 0;
    m_ucModeBits46 = 0;
    m_ulModeBit7 = 0;
    m_ulModeByteBit1 = 0;
    m_ulModeByteBit2 = 0;
    m_ulReportRateHigh = 0;
    m_ulAbsoluteMode = 0;
    m_lSleep = 0;
    for (uint8_t& nibble : m_ucSensitivity)
        nibble = 0;
    m_ucButtonSensitivity = 0;
    m_ulIlluminationState = 0;
    m_ucIlluminationTimeOnTouch = 0;
    m_ulControlBarWord = 0;
}

void CDeviceState::SetDefaults(int sleep)
{
    m_ucModeBits01 = 3;
    m_ucModeBits23 = 2;
    m_ucModeBits46 = 3;
    m_ulModeBit7 = 0;
    m_ulModeByteBit1 = 0;
    m_ulModeByteBit2 = 0;
    m_ulReportRateHigh = 0;
    m_ulAbsoluteMode = 0;
    m_lSleep = sleep;
    for (uint8_t& nibble : m_ucSensitivity)
        nibble = 5;
    m_ucButtonSensitivity = 7;
    m_ulIlluminationState = 0;
    m_ucIlluminationTimeOnTouch = 2;
}

void CDeviceState::SetDefaultTouchPadState(int sleep) { SetDefaults(sleep); }

void CDeviceState::SetDefaultNubletState(int sleep) { SetDefaults(sleep); }

void CDeviceState::SetDefaultControlBarState(int sleep)
{
    SetDefaults(sleep);
    m_ulControlBarWord = 0;
}

void CDeviceState::SetPSState(EPSStateBit bit, int on)
{
    const bool isOn = (m_ulPSState & bit) != 0;
    if (isOn == (on != 0))
        return;
    m_ulSentFlags &= ~static_cast<uint32_t>(bit);
    if (on)
        m_ulPSState |= bit;
    else
        m_ulPSState &= ~static_cast<uint32_t>(bit);
}

int CDeviceState::SetPSTouchIndex(uint8_t index)
{
    if (index > kMaxPSIndex)
        return 0;
    if (index != m_ucPSTouchIndex)
    {
        m_ulSentFlags &= ~static_cast<uint32_t>(eSentTouchSensitivity);
        m_ucPSTouchIndex = index;
    }
    return 1;
}

int CDeviceState::SetPSSelectIndex(uint8_t index)
{
    if (index > kMaxPSIndex)
        return 0;
    if (index != m_ucPSSelectIndex)
    {
        m_ulSentFlags &= ~static_cast<uint32_t>(eSentSelectSpeed);
        m_ucPSSelectIndex = index;
    }
    return 1;
}
