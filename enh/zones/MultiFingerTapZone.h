// The multi-finger tap zone: two-finger corner taps reach the plug-ins. For now a zone without a
// region as the zone factory builds it; the taps come with the multi-finger tap layer.
#pragma once

#include "Zone.h"

class CMultiFingerTapZone : public CZone
{
public:
    using CZone::CZone;
};
