// Motion suppression and pointer motion of the touchpad filter.
//
// Until pointer motion comes, a packet keeps the motion it carries and nothing is suppressed.
#include "TPFilter.h"

void CTPFilter::ProcessConstrainMotion() {}

void CTPFilter::CalculatePointerMotion(SProcessedPacket* /*packet*/) {}

void CTPFilter::ApplyAntiJitterAlgorithm(SProcessedPacket* /*packet*/) {}

void CTPFilter::SuppressMotionOnCurrentPacket(SProcessedPacket* /*packet*/) {}

void CTPFilter::SetOrthDistance(int32_t /*dx*/, int32_t /*dy*/, int /*flag*/) {}
