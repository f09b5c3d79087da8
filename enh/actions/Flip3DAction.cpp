#include "Flip3DAction.h"

#include "ActionServices.h"

#include <cstdlib>

const CSlideAction::SSettingNames CFlip3DAction::s_Names = {L"SlideToKeyActionThreshold", 2, L"Flip3DActionConfig", 1};
uint32_t CFlip3DAction::s_ulLastFeedback = 0;

void CFlip3DAction::Key(uint16_t keysym, int down)
{
    if (keysym)
        Services().SendKey(keysym, down);
}

void CFlip3DAction::Step(bool forward)
{
    // The hold forms keep one modifier held while the other goes up, so that successive steps
    // walk through a switcher that stays open.
    const int hold = forward ? m_bForwardHold : m_bBackwardHold;
    const uint16_t key = forward ? m_usForwardKey : m_usBackwardKey;
    if (hold)
    {
        Key(forward ? m_usFirstModifierKey : m_usSecondModifierKey, 0);
        Key(key, 1);
        Key(forward ? m_usSecondModifierKey : m_usFirstModifierKey, 1);
        if (m_bTapEnabled)
        {
            Key(m_usTapKey, 1);
            Key(m_usTapKey, 0);
        }
    }
    else
    {
        Key(key, 1);
        Key(key, 0);
    }
}

void CFlip3DAction::Feedback()
{
    const uint32_t now = Services().NowMilliseconds();
    // Unsigned difference: the tick count may wrap.
    if (now - s_ulLastFeedback > kFeedbackInterval)
    {
        if (m_ulFlags & kFeedbackBell)
            Services().Bell();
        s_ulLastFeedback = now;
    }
}

int CFlip3DAction::Execute(CZone*, int phase, int32_t value, IQelPacket*, int, int32_t, int)
{
    if (!(m_ulFlags & kEnabled))
        return kNotActed;
    if (phase == kExecuteStart)
    {
        m_lAccumulatedSlide = 0;
        return 0;
    }
    if (phase == kExecuteStep)
    {
        // Wide enough that neither the sum nor its magnitude can overflow.
        const int64_t sum = int64_t{m_lAccumulatedSlide} + value;
        m_lAccumulatedSlide = static_cast<int32_t>(sum);
        if (std::llabs(sum) < m_lThreshold)
            return kActed;
        Step(sum > 0);
        m_lAccumulatedSlide = 0;
        if (m_ulFlags & kFeedback)
            Feedback();
        return kActed;
    }
    Key(m_usFirstModifierKey, 0);
    Key(m_usBackwardKey, 0);
    Key(m_usSecondModifierKey, 0);
    Key(m_usForwardKey, 0);
    return kNotActed;
}
