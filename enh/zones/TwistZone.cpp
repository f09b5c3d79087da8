// The twist zone's angle measurements, shared with the two-finger decision.
#include "TwistZone.h"

#include "ManagedPointingDevice.h"
#include "QelPacket.h"

#include <cmath>
#include <cstdlib>

namespace
{
double Resolution(const CManagedPointingDevice* device, int property)
{
    const int32_t value = device ? device->GetProperty(property) : 0;
    return value == 0 ? 1.0 : static_cast<double>(value);
}
}  // namespace

int32_t CTwistZone::GetFingerAngle(IQelPacket* a, IQelPacket* b) const
{
    const CManagedPointingDevice* device = GetDevice();
    const double xUnits = Resolution(device, CManagedPointingDevice::kUnitsPerInchXProperty);
    const double yUnits = Resolution(device, CManagedPointingDevice::kUnitsPerInchYProperty);
    const double dx = (static_cast<double>(CManagedPointingDevice::GetPacketValue(a, QEL_PACKET_RAW_X)) -
                       CManagedPointingDevice::GetPacketValue(b, QEL_PACKET_RAW_X)) / xUnits;
    const double dy = (static_cast<double>(CManagedPointingDevice::GetPacketValue(a, QEL_PACKET_RAW_Y)) -
                       CManagedPointingDevice::GetPacketValue(b, QEL_PACKET_RAW_Y)) / yUnits;
    if (device && device->HasImagingSensor())
    {
        const int32_t t = static_cast<int32_t>(std::atan2(dy, dx) * 180.0 / M_PI);
        return t < 0 ? t + 180 : t;
    }
    return static_cast<int32_t>(std::atan2(std::fabs(dy), std::fabs(dx)) * 180.0 / M_PI);
}

int32_t CTwistZone::GetAngleDelta(int32_t a, int32_t b) const
{
    int32_t d = a - b;
    if (GetDevice() && GetDevice()->HasImagingSensor() && std::abs(d) > 90)
        d = d > 0 ? d - 180 : d + 180;
    return d;
}
