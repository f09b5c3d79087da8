// The working-device switcher: on a machine whose pointing stick and clickable pad move one
// pointer, it decides packet by packet which of the two is working and marks the other's touchpad
// packets as motion-suppressed. The touchpad wins back only after clear one-finger use of the pad;
// stick motion is never suppressed.
#pragma once

#include "Api.h"
#include "DeviceInfo.h"

#include <cstdint>

class CPDFilter;
struct SProcessedPacket;
struct SRawPacket;

enum EWorkingDeviceState : uint32_t
{
    eWorkingInterim = 0,
    eWorkingTouchPad = 1,
    eWorkingStick = 2,
};

class CPDWMSwitcher
{
public:
    // "PriorityDeviceState": who may take over.
    enum EPriority : uint32_t
    {
        ePriorityNone = 0,
        ePriorityTouchPad = 1,
        ePriorityBalanced = 2,
    };

    CPDWMSwitcher();
    virtual ~CPDWMSwitcher();
    CPDWMSwitcher(const CPDWMSwitcher&) = delete;
    CPDWMSwitcher& operator=(const CPDWMSwitcher&) = delete;

    // The switcher has no items of its own: these accept anything and answer success.
    virtual uint32_t APIValidateItem(CAPI* api, uint32_t item, uint32_t& access, uint32_t requestCode);
    virtual uint32_t APIGetItem(CAPI* api, uint32_t item, _EDefaultState state);
    virtual uint32_t APISetItem(CAPI* api, uint32_t item);
    virtual uint32_t APISaveState();
    // With the driver's registry object, reads the settings from the driver's own key (whatever
    // the state), then restarts. Always 0x20040000.
    virtual uint32_t APILoadState(_EDefaultState state);

    // One processed packet of a device of the given type (2 touchpad, 4 and 5 sticks): 0 when
    // disabled (nothing touched); else updates the state, marks a suppressed touchpad packet,
    // writes the state through out when given and returns 1.
    int ProcessPacket(SProcessedPacket* packet, EDeviceType type, EWorkingDeviceState* out);
    // ORs the stick buttons lent by the pad into the raw packet's status word.
    void SetNubletButtonState(SRawPacket* raw);
    // When enabled: touchpad working, every motion sum and the last stick time cleared. The
    // enabled value (0: nothing done).
    int ReInitParameters();
    // The touchpad's motion sums start again (a press on the pad is not a wish to move).
    void ClearMotionAccumulations();

    // 1 touchpad working, 2 stick working, 0 interim.
    uint32_t CurrentWorkingState() const { return m_eWorkingState; }
    // A disabled touchpad leaves the stick working.
    void SetWorkingState(EWorkingDeviceState state) { m_eWorkingState = state; }
    // The user-presence check of the packet path counts a device in use while the switcher is on.
    int IsEnabled() const { return m_bEnabled; }
    // The touchpad filter turns the switcher on for a pad whose buttons also serve a stick.
    void SetEnabled(int enabled) { m_bEnabled = enabled ? 1 : 0; }
    // The filter of the device whose filter was made last; not owned. Through it the switcher
    // reaches the origination zones and knows that key presses are being watched.
    CPDFilter* GetFilter() const { return m_pFilter; }
    void SetFilter(CPDFilter* filter) { m_pFilter = filter; }

    // The stick buttons the pad lends (raw button bits; the pad sets 0x2 while it holds a stick
    // middle click).
    uint32_t GetNubletButtons() const { return m_ulNubletButtons; }
    void AddNubletButtons(uint32_t bits) { m_ulNubletButtons |= bits; }
    void RemoveNubletButtons(uint32_t bits) { m_ulNubletButtons &= ~bits; }

    uint32_t GetPriorityDeviceState() const { return m_ulPriorityDeviceState; }
    uint32_t GetStickActivityTimeout() const { return m_ulStickActivityTimeout; }
    uint32_t GetTouchPadActivityTimeOut() const { return m_ulTouchPadActivityTimeOut; }
    uint32_t GetStickMotionThreshold() const { return m_ulStickMotionThreshold; }
    uint32_t GetTouchPadMotionThreshold() const { return m_ulTouchPadMotionThreshold; }
    uint32_t GetKeyboardPressTimeOut() const { return m_ulKeyboardPressTimeOut; }
    uint32_t GetInterimStateNubletInUseTime() const { return m_ulInterimStateNubletInUseTime; }

protected:
    // Stick working: the rule that keeps the stick or lets the pad win back.
    void BalancedRule(SProcessedPacket* packet, bool stick, uint32_t time, uint32_t fingers, uint32_t keyTime);
    // The mark of a touchpad packet the stick's work suppresses; a packet without fingers keeps none.
    static void MarkSuppressed(SProcessedPacket* packet, uint32_t fingers);

    int32_t m_bEnabled;
    EWorkingDeviceState m_eWorkingState;
    uint32_t m_ulTouchPadMotionThreshold;
    int32_t m_lTouchPadMotionSumX;
    int32_t m_lTouchPadMotionSumY;
    uint32_t m_ulTouchPadActivityTimeOut;
    uint32_t m_ulStickMotionThreshold;
    int32_t m_lStickMotionSumX;
    int32_t m_lStickMotionSumY;
    uint32_t m_ulStickActivityTimeout;
    uint32_t m_ulStickWorkingTime;
    uint32_t m_ulInterimStartTime;
    uint32_t m_ulInterimStateNubletInUseTime;
    uint32_t m_ulLastStickTime;
    uint32_t m_ulKeyboardPressTimeOut;
    uint32_t m_ulPriorityDeviceState;
    uint32_t m_ulNubletButtons;
    uint32_t m_ulLastTouchPadFingerCount;
    CPDFilter* m_pFilter;
};
