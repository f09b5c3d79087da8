// Physical buttons and clickable-pad button areas of the touchpad filter.
//
// Until the clickable-pad decoding comes, every pad's buttons go to the filter base as a plain
// pad's do, and no click motion is played back.
#include "TPFilter.h"

void CTPFilter::ProcessPhysicalButtons(uint32_t rawButtons, SProcessedPacket* packet)
{
    CPDFilter::ProcessPhysicalButtons(rawButtons, packet, 1);
}

void CTPFilter::SetButtonStateBits(SProcessedPacket* packet) { CPDFilter::SetButtonStateBits(packet, 0); }

int CTPFilter::ShouldPlaybackMotion() { return 0; }

void CTPFilter::PlayBackClickMotion() {}

void CTPFilter::RollBackClickMotion(SProcessedPacket* /*packet*/, uint32_t /*filterIndex*/, uint32_t /*count*/) {}
