// Momentum and edge motion of the touchpad filter.
//
// Until momentum comes, none runs and the axes give no momentum input.
#include "TPFilter.h"

void CTPFilter::MomentumMotionStop(int /*send*/) { m_bMomentumTimerRunning = 0; }

void CTPFilter::DoMomentum() {}

int32_t CTPFilter::MomentumMotionInput(CAxisInformation& /*axis*/) { return 0; }
