// The working-device switcher: arbitrates between a touchpad and a pointing stick that are used
// together, so that one of them suppresses the other's motion while it is in use.
//
// Stand-in: the settings load that the driver object runs at the end of each state load, and a
// switcher that never takes part: it is not enabled and reports the interim state. The switcher's
// own work fills in the rest of this class.
#pragma once

#include "Api.h"

#include <cstdint>

class CPDFilter;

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

    // 1 touchpad working, 2 stick working, 0 interim.
    uint32_t CurrentWorkingState() const { return m_ulWorkingState; }
    // The user-presence check of the packet path counts a device in use while the switcher is on.
    int IsEnabled() const { return m_bEnabled; }
    // The touchpad filter turns the switcher on for a pad whose buttons also serve a stick.
    void SetEnabled(int enabled) { m_bEnabled = enabled ? 1 : 0; }
    // The filter of the device whose filter was made last; not owned.
    CPDFilter* GetFilter() const { return m_pFilter; }
    void SetFilter(CPDFilter* filter) { m_pFilter = filter; }

protected:
    int32_t m_bEnabled = 0;
    uint32_t m_ulWorkingState = 0;
    CPDFilter* m_pFilter = nullptr;
    uint32_t m_ulPriorityDeviceState;
    uint32_t m_ulStickActivityTimeout;
    uint32_t m_ulTouchPadActivityTimeOut;
    uint32_t m_ulStickMotionThreshold;
    uint32_t m_ulTouchPadMotionThreshold;
    uint32_t m_ulKeyboardPressTimeOut;
    uint32_t m_ulInterimStateNubletInUseTime;
};
