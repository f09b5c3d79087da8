// The PS/2 device port: the device port of every pointing device behind the keyboard controller's
// auxiliary channel. Its PS/2 byte port hands it the packets the packetizer cut and names it in the
// alerts it raises.
//
// Least declaration: only what the PS/2 byte port calls on it so far. Detection, configuration and
// packet forwarding fill in the rest of this class.
#pragma once

struct SRawPacket;

class ChwPS2PDPort
{
public:
    virtual ~ChwPS2PDPort() {}

    // Hands a raw packet on: to the owner device, or to the guest device when fromGuest is set.
    virtual int SendPacketDeferred(SRawPacket* packet, int fromGuest) = 0;
};
