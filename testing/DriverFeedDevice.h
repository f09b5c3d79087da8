// What the hosted driver and the in-process one share: the kernel hive in the test's root, the
// touchpad in slot 0 and the packets sent through it.
#pragma once

#include <cstdint>

class CPacketPathDriver;
class CPacketPathDevice;

// Hive files in the test's root, with the kernel hive loaded from them.
void InitKernelHive();
// The driver's touchpad in its first free slot, reporting fingers fingers, present and with its
// queues; null when it could not be made.
CPacketPathDevice* CreateFeedTouchPad(CPacketPathDriver& driver, uint32_t fingers);
// count absolute packets of finger through the device, with X running from x.
void SendAbsolutePackets(CPacketPathDevice* device, uint32_t count, int32_t finger, int32_t x);
