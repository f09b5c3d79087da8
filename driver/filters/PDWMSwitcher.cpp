#include "PDWMSwitcher.h"

#include "Parameter.h"

namespace
{
uint32_t ReadSwitcherParameter(const char* name, uint32_t defaultValue)
{
    SParameterValue value;
    value.number = defaultValue;
    return CParameter::s_pTPDriver->GetDriverParameter(nullptr, name, value, eDriverKeySoftware);
}
}  // namespace

CPDWMSwitcher::CPDWMSwitcher()
    : m_ulPriorityDeviceState(2),
      m_ulStickActivityTimeout(250),
      m_ulTouchPadActivityTimeOut(250),
      m_ulStickMotionThreshold(15),
      m_ulTouchPadMotionThreshold(125),
      m_ulKeyboardPressTimeOut(2000),
      m_ulInterimStateNubletInUseTime(250)
{
}

CPDWMSwitcher::~CPDWMSwitcher() {}

uint32_t CPDWMSwitcher::APILoadState(_EDefaultState /*state*/, int /*notUsed*/)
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

void CPDWMSwitcher::ReInitParameters() {}
