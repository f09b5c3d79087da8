// The flip action (action type 10): turns the slide of a slider zone into key steps, one step each
// time the accumulated slide passes the threshold, forward or backward. A step taps its key, or
// with a hold form keeps modifiers held across steps (as a window switcher wants) until the slide
// ends. Its flags word is the "Flip3DActionConfig": 0x1 on, 0x100 feedback after each step, 0x200
// the feedback is the system bell.
#pragma once

#include "SlideAction.h"

class CFlip3DAction : public CSlideAction
{
public:
    static constexpr uint32_t kType = 10;
    static constexpr uint32_t kFeedback = 0x100;
    static constexpr uint32_t kFeedbackBell = 0x200;
    // Feedback closer than this to the last is dropped.
    static constexpr uint32_t kFeedbackInterval = 50;
    static const SSettingNames s_Names;

    CFlip3DAction()
        : CSlideAction(kType, s_Names), m_bBackwardHold(0), m_bForwardHold(0), m_usBackwardKey(0),
          m_usFirstModifierKey(0), m_usTapKey(0), m_usForwardKey(0), m_usSecondModifierKey(0), m_bTapEnabled(0)
    {
    }

    // Phase 0 begins a slide (0), phase 1 adds a step of value units and steps past the threshold
    // (1), any other phase ends the slide and releases every key a hold form may hold (4). 4 while
    // the action is off.
    int Execute(CZone* zone, int phase, int32_t value, IQelPacket* packet, int vertical, int32_t extra,
                int morePending) override;

    // The keys (X keysyms, 0 for none) and hold forms of the steps, and the tap key's use.
    void SetKeys(uint16_t backward, uint16_t firstModifier, uint16_t tap, uint16_t forward, uint16_t secondModifier)
    {
        m_usBackwardKey = backward;
        m_usFirstModifierKey = firstModifier;
        m_usTapKey = tap;
        m_usForwardKey = forward;
        m_usSecondModifierKey = secondModifier;
    }
    void SetHoldForms(int backward, int forward)
    {
        m_bBackwardHold = backward;
        m_bForwardHold = forward;
    }
    void SetTapEnabled(int enabled) { m_bTapEnabled = enabled; }

    // The time of the last feedback, shared by every flip action (0 at start).
    static uint32_t GetLastFeedbackTime() { return s_ulLastFeedback; }
    static void SetLastFeedbackTime(uint32_t time) { s_ulLastFeedback = time; }

private:
    void Step(bool forward);
    // Presses or releases the key unless it is 0.
    void Key(uint16_t keysym, int down);
    void Feedback();

    int32_t m_bBackwardHold;
    int32_t m_bForwardHold;
    uint16_t m_usBackwardKey;
    uint16_t m_usFirstModifierKey;
    uint16_t m_usTapKey;
    uint16_t m_usForwardKey;
    uint16_t m_usSecondModifierKey;
    int32_t m_bTapEnabled;

    static uint32_t s_ulLastFeedback;
};
