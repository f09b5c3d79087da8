// Extended-W packets of the touchpad filter: the secondary finger, finger counts and the scroll
// strip, and the exchange of primary and secondary finger on a clickable pad.
//
// Until the finger packets come, only the dispatch by sub-type is here: the secondary finger and
// finger-count packets pass on untouched, strip packets post nothing, and no packet is exchanged.
#include "TPFilter.h"

int CTPFilter::ProcessExtendedWModePacket(SExtendedWModePacket* raw, SProcessedPacket* packet)
{
    switch (raw->SubType)
    {
    case eExtPacketTrundixData:
        return ProcessTrundixPacket(&raw->Trundix, packet);
    case eExtPacketSecondaryFinger:
        return ProcessSecondaryFingerPacket(&raw->SecondaryFinger, packet);
    case eExtPacketFingerCount:
        return ProcessFingerCountPacket(&raw->FingerCount, packet);
    default:
        return 0;
    }
}

int CTPFilter::ProcessSecondaryFingerPacket(SSecondaryFingerPacket* /*raw*/, SProcessedPacket* /*packet*/) { return 1; }

int CTPFilter::ProcessFingerCountPacket(SFingerCountPacket* /*raw*/, SProcessedPacket* /*packet*/) { return 1; }

int CTPFilter::ProcessTrundixPacket(STrundixPacket* /*raw*/, SProcessedPacket* /*packet*/) { return 0; }

void CTPFilter::SwapPrimaryAndSecondaryFingerPacket(SRawPacket* /*raw*/) {}
