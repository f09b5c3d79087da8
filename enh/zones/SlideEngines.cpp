// The least forms of the slider zone's slide engines and coasting: each answers without acting until
// its own file replaces it (coasting, the OEM-style engine).
#include "SliderZone.h"

void CSliderZone::StartCoasting() {}

void CSliderZone::CoastStep() {}

void CSliderZone::OnTimer(uint64_t window) { (void)window; }

// Without a coasting timer only the flags go back.
void CSliderZone::EndCoasting(int flag)
{
    m_bCoasting = 0;
    m_bRimdriftActive = 0;
    m_lRimdriftEdgePrevious = m_lRimdriftEdgeCurrent = 0;
    EndGesture(1);
    if (flag)
        m_bStoppedByTouch = 1;
}

void CSliderZone::ApplyCoastDecay(float rate) { (void)rate; }

void CSliderZone::SlideOem(IQelPacket* packet, IQelPacket* last, int morePending)
{
    (void)packet, (void)last, (void)morePending;
}

int CSliderZone::OemStop(int flag)
{
    EndGesture(flag);
    return 0;
}

void CSliderZone::OemCoastMove() {}
