// Momentum and edge motion of the touchpad filter.
//
// Until momentum and edge motion come, none runs, the axes give no momentum input and no
// scrolling packet starts a new touch.
#include "TPFilter.h"

void CTPFilter::MomentumMotionStop(int /*send*/) { m_bMomentumTimerRunning = 0; }

void CTPFilter::DoMomentum() {}

int32_t CTPFilter::MomentumMotionInput(CAxisInformation& /*axis*/) { return 0; }

int CTPFilter::IsScrollPacketTransition(SProcessedPacket* /*packet*/) { return 0; }

void CTPFilter::ApplyEdgeMotion(SProcessedPacket* /*packet*/) {}

// No momentum runs yet, so there is nothing to bounce.
int CTPFilter::MomentumApplyBounce(TP_MomentumBounceFlags /*flags*/) { return 0; }
