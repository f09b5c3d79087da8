// The pinch zone: two fingers moving apart or together zoom, through the engine's zoom key. Its
// recognition comes with the zones layer; the engine tells it from other zones by its class.
#pragma once

#include "Zone.h"

class CPinchZone : public CZone
{
public:
    using CZone::CZone;
};
