// The working-device switcher: arbitrates between a touchpad and a pointing stick that are used
// together, so that one of them suppresses the other's motion while it is in use.
//
// Stand-in: only the settings load that the driver object runs at the end of each state load.
// The switcher's own work fills in the rest of this class.
#pragma once

#include "Api.h"

#include <cstdint>

class CPDWMSwitcher
{
public:
    CPDWMSwitcher();
    virtual ~CPDWMSwitcher();
    CPDWMSwitcher(const CPDWMSwitcher&) = delete;
    CPDWMSwitcher& operator=(const CPDWMSwitcher&) = delete;

    // With a parameter backend, re-reads the switcher's driver parameters (key 0, no device key),
    // then ReInitParameters. Always 0x20040000.
    uint32_t APILoadState(_EDefaultState state, int notUsed);
    void ReInitParameters();

protected:
    uint32_t m_ulPriorityDeviceState;
    uint32_t m_ulStickActivityTimeout;
    uint32_t m_ulTouchPadActivityTimeOut;
    uint32_t m_ulStickMotionThreshold;
    uint32_t m_ulTouchPadMotionThreshold;
    uint32_t m_ulKeyboardPressTimeOut;
    uint32_t m_ulInterimStateNubletInUseTime;
};
