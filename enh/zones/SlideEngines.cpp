// The least forms of the slider zone's slide engines and coasting: each answers without acting until
// its own file replaces it (the linear engine, coasting, the OEM-style engine).
#include "SliderZone.h"

void CSliderZone::SlideLinear(IQelPacket* packet, IQelPacket* last, int morePending)
{
    (void)packet, (void)last, (void)morePending;
}

int CSliderZone::IsSlideTrigger(IQelPacket* packet, IQelPacket* last) { return (void)packet, (void)last, 0; }

int CSliderZone::CheckSlideStart(IQelPacket* packet) { return (void)packet, 0; }

int CSliderZone::MultiFingerSlideStart(IQelPacket* packet) { return (void)packet, 0; }

void CSliderZone::SlideStep(IQelPacket* packet, IQelPacket* last, int morePending, int withMotion)
{
    (void)packet, (void)last, (void)morePending, (void)withMotion;
}

int CSliderZone::GetAxisMotion(IQelPacket* packet, int32_t* motion)
{
    (void)packet;
    if (motion)
        *motion = 0;
    return 0;
}

void CSliderZone::UpdateSlideSpeed(IQelPacket* packet) { (void)packet; }

int CSliderZone::RimdriftAmount(IQelPacket* packet, IQelPacket* last, int32_t* amount)
{
    (void)packet, (void)last;
    if (amount)
        *amount = 0;
    return 0;
}

int CSliderZone::RunSlideAction(int32_t amount, IQelPacket* packet, int morePending, int lifted)
{
    return (void)amount, (void)packet, (void)morePending, (void)lifted, 0;
}

int CSliderZone::UpdateLedZones(IQelPacket* packet, int restore, uint32_t mode)
{
    return (void)packet, (void)restore, (void)mode, 0;
}

int CSliderZone::RestartEdgePull(IQelPacket* packet) { return (void)packet, 4; }

int CSliderZone::ClassifyFingerJump(IQelPacket* packet, int32_t elapsed) { return (void)packet, (void)elapsed, 0; }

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
