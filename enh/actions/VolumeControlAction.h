// The volume action (action type 7): accumulates the slide of a volume slider and scales slider
// values to the mixer's range. Its flags word is the "VolumeActionConfig" (0x1 on). Applying a
// value is a hook where a platform mixer would be set; this platform has none.
#pragma once

#include "SlideAction.h"

class CVolumeControlAction : public CSlideAction
{
public:
    static constexpr uint32_t kType = 7;
    // The slider's full scale.
    static constexpr uint32_t kSliderMaximum = 65535;
    static const SSettingNames s_Names;

    CVolumeControlAction() : CSlideAction(kType, s_Names) {}

    // Phase 0 begins a slide and applies (0, 0): 0; phase 1 adds value to the slide: 1; 4 for any
    // other phase and while the action is off.
    int Execute(CZone* zone, int phase, int32_t value, IQelPacket* packet, int vertical, int32_t extra,
                int morePending) override;
    void ApplyValue(int32_t first, int32_t second) override { (void)first, (void)second; }
    // The slider value on the master volume's scale: 0 for 0, the full scale for 65535 and above.
    uint32_t ScaleValue(uint32_t value) override;
};
