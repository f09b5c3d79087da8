#include "VolumeControlAction.h"

#include "ActionServices.h"

#include <cstdint>

const CSlideAction::SSettingNames CVolumeControlAction::s_Names = {L"VolumeActionThreshold", 4, L"VolumeActionConfig",
                                                                   0x401};

int CVolumeControlAction::Execute(CZone*, int phase, int32_t value, IQelPacket*, int, int32_t, int)
{
    if (!(m_ulFlags & kEnabled))
        return kNotActed;
    if (phase == kExecuteStart)
    {
        m_lAccumulatedSlide = 0;
        ApplyValue(0, 0);
        return 0;
    }
    if (phase == kExecuteStep)
    {
        // The sum saturates rather than wrap to the other sign.
        const int64_t sum = int64_t{m_lAccumulatedSlide} + value;
        m_lAccumulatedSlide = static_cast<int32_t>(sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : sum);
        return kActed;
    }
    return kNotActed;
}

uint32_t CVolumeControlAction::ScaleValue(uint32_t value)
{
    if (value == 0)
        return 0;
    // The full scale needs all 32 bits; a value past the slider's end stays at it.
    const double scaled = static_cast<double>(Services().GetVolumeMaximum(CActionServices::kMasterVolumeLine)) * value /
                          kSliderMaximum;
    return scaled >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(scaled);
}
