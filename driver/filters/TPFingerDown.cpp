// Finger down and up: the touch from touch-down to lift, taps and drags.
//
// Until taps and drags come, only the finger-down latch is kept and a touch starts its axes where
// the finger landed.
#include "TPFilter.h"

void CTPFilter::FingerDownProcessing(SProcessedPacket* /*packet*/, uint32_t /*fingerCount*/)
{
    if (!m_bFingerDown)
    {
        m_XAxis.FingerDownInit(1);
        m_YAxis.FingerDownInit(1);
    }
    m_bFingerDown = 1;
}

void CTPFilter::FingerUpProcessing(SProcessedPacket* /*packet*/) { m_bFingerDown = 0; }

void CTPFilter::ProcessGestButtons(SProcessedPacket* /*packet*/) {}

void CTPFilter::CancelLockingDrag(int /*send*/) {}
