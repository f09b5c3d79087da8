// A slider zone for the coasting tests: its packets go straight to the linear engine, past the
// zone's gates, while it listens; the test reads its coast through it.
#pragma once

#include "ObservedZone.h"
#include "SliderZone.h"

class CCoastingSlider : public CObservedZone<CSliderZone>
{
public:
    using CObservedZone<CSliderZone>::CObservedZone;

    int ProcessPacket(IQelPacket*& packet, IQelPacket*& last, int morePending) override
    {
        if (m_bListening)
            SlideLinear(packet, last, morePending);
        return 1;
    }
    float SlideSpeed() const { return m_fSlideSpeed; }
    float CoastStartSpeed() const { return m_fCoastStartSpeed; }
    float CoastProgress() const { return m_fCoastProgress; }
    int32_t CoastLength() const { return m_lCoastLength; }
    int StoppedByTouch() const { return m_bStoppedByTouch; }
    // As if the coast had ended without its timer being stopped.
    void DropCoastingFlag() { m_bCoasting = 0; }

    bool m_bListening = true;
};
