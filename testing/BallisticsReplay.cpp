#include "BallisticsReplay.h"

#include "FakeXBridge.h"
#include "FixedPoint.h"
#include "PointerBallistics.h"

namespace
{
int32_t BoundCounts(int32_t counts)
{
    if (counts > CPointerBallistics::kMaxCounts)
        return CPointerBallistics::kMaxCounts;
    if (counts < -CPointerBallistics::kMaxCounts)
        return -CPointerBallistics::kMaxCounts;
    return counts;
}
}  // namespace

SReplayedMotion ReplayBallistics(const std::vector<SWatchedPacket>& packets, int numerator, int denominator,
                                 int threshold, int verticalDpi)
{
    // The curve reads the screen's density where the driver reads the server's.
    CFakeXBridge::SetDisplayDPI(0, verticalDpi);
    // As the pointing device makes its own.
    CPointerBallistics ballistics;
    ballistics.SetInputScale(CFixedPoint(4.0 / 3.0));
    ballistics.ComputeTransferTable(CFixedPoint(1));
    SReplayedMotion motion;
    for (const SWatchedPacket& packet : packets)
    {
        if (packet.motionSuppressed || (packet.deltaX == 0 && packet.deltaY == 0))
            continue;
        CFixedPoint x(BoundCounts(packet.deltaX));
        CFixedPoint y(BoundCounts(packet.deltaY));
        ballistics.ComputeAcceleration(x, y, numerator, denominator, threshold);
        motion.x += x.GetLong();
        motion.y -= y.GetLong();
        ++motion.posts;
    }
    return motion;
}
