// The plug-in zone: multi-finger flicks, corner taps, presses and double taps reach the plug-ins.
// For now a zone without a region as the device's settings load builds it; the gestures and the
// custom zones come with the plug-in zone layer.
#pragma once

#include "Zone.h"

class CPluginZone : public CZone
{
public:
    using CZone::CZone;
};
