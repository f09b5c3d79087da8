// The least forms of the slider zone's OEM-style slide engine: each answers without acting until
// its own file replaces it.
#include "SliderZone.h"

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
