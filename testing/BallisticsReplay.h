// The pointer motion that the driver posts for the packets a client received: each packet's
// DeltaX and DeltaY through the driver's own pointer ballistics, with the server's acceleration
// values and vertical dots per inch, and Y negated as the server takes it. Packets whose motion the
// driver suppressed are not posted.
#pragma once

#include "PacketWatcher.h"

#include <vector>

struct SReplayedMotion
{
    int x = 0;
    int y = 0;
    int posts = 0;
};

SReplayedMotion ReplayBallistics(const std::vector<SWatchedPacket>& packets, int numerator, int denominator,
                                 int threshold, int verticalDpi);
