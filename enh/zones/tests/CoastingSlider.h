// A slider zone for the coasting tests: its packets go straight to the linear engine, past the
// zone's gates, while it listens; the test reads its coast through it.
#pragma once

#include "ObservedZone.h"
#include "SliderZone.h"

#include <gtest/gtest.h>

class CCoastingSlider : public CObservedZone<CSliderZone>
{
public:
    using CObservedZone<CSliderZone>::CObservedZone;

    // A zone over the pad's middle (vertical unless the action flags say otherwise), validated,
    // with the flags and the friction.
    template <class TSlider = CCoastingSlider>
    static TSlider* Make(CZoneDevice* device, uint32_t actionType, const SZoneFlags& flags, int32_t friction,
                         uint32_t actionFlags = kActionVertical)
    {
        auto* zone = new TSlider(device, L"Vertical Scrolling", actionType);
        EXPECT_TRUE(zone->Configure(1000, 1, 5000, 1, 1000, flags, 1, 5000, 1, actionFlags, 0, 0, actionType,
                                    nullptr, CRegionZone::kRectangle, 0, 128));
        zone->SetZoneType(1);
        zone->Validate();
        zone->SetSliderFriction(friction);
        // Configuring a zone that is not switched on ends its (idle) gesture: not what a test watches.
        zone->m_EndGestures.clear();
        return zone;
    }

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
