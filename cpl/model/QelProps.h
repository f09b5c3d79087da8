// The control panel's settings model: its table of pointing devices, which hand it their packets.
#pragma once

#include <cstdint>

class IQelPacket;

class CQelProps
{
public:
    CQelProps() = default;
    virtual ~CQelProps() = default;
    CQelProps(const CQelProps&) = delete;
    CQelProps& operator=(const CQelProps&) = delete;

    // A packet of the device entry in slot, on the device API's feed thread. Virtual so that the
    // device entries' tests can stand in for the model.
    virtual void OnDevicePacket(uint32_t slot, IQelPacket* packet);
};
