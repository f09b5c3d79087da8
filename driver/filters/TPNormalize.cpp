// Coordinate normalisation of the touchpad filter: the origin of older sensors, rotation, the Y
// linearisation of one sensor type, clipping, scaling and mirroring, and the radial angle of the
// filtered position.
#include "TPFilter.h"

#include "FixedPoint.h"
#include "FilterDevice.h"

namespace
{
// The older sensors report X and Y in a band starting this low, and the newer ones Y in this band.
const int32_t kOldBandLow = 512;
const int32_t kOldBandHigh = 1023;
const int32_t kNewBandLow = 4353;
const int32_t kNewBandHigh = 4863;
const int32_t kBeliefLimit = 32766;
// The older band's origin lies this far from the newer one's.
const int32_t kOldOriginX = 256;
const int32_t kOldOriginY = 512;
// The sensor type whose Y needs linearising.
const uint32_t kLinearisedSensorType = 26;
// Scaling factors are in 1/8192 units.
const int32_t kScaleUnit = 8192;

bool InOldBand(int32_t value) { return value >= kOldBandLow && value <= kOldBandHigh; }

// Signed 64-bit division of the int64 record, truncating.
int64 Divide(const int64& value, int32_t divisor) { return value / MakeInt64(divisor); }

int32_t Scale(int32_t value, const CAxisInformation& axis, bool lowOnly)
{
    if (value == 0 || lowOnly)
        return static_cast<int32_t>(axis.ScaledLow);
    // In 64 bits: factor times offset overflows 32 bits on large pads; truncated toward zero.
    const int64_t offset = static_cast<int64_t>(value) - static_cast<int64_t>(axis.ReportedLow);
    const int64_t scaled = (static_cast<int64_t>(axis.ScaleFactor) * offset + 4096) / kScaleUnit;
    return static_cast<int32_t>(static_cast<int64_t>(axis.ScaledLow) + scaled);
}
}  // namespace

uint32_t CTPFilter::DeviceSubType() const
{
    if (!m_pDevice)
        return 0;
    const uint32_t subType = m_pDevice->m_ulExtCapabilities1 & 0xFF;
    return subType > 15 ? 0 : subType;
}

bool CTPFilter::UpdateASICBelief(SAbsolutePacket* raw)
{
    const int32_t before = m_lASICBelief;
    if ((InOldBand(raw->X) || InOldBand(raw->Y)) && m_lASICBelief <= kBeliefLimit)
        ++m_lASICBelief;
    if (raw->Y >= kNewBandLow && raw->Y <= kNewBandHigh && m_lASICBelief >= -kBeliefLimit)
        --m_lASICBelief;
    return (m_lASICBelief > 0) != (before > 0);
}

void CTPFilter::ModernizeAbsPacket(SAbsolutePacket* raw)
{
    bool changed = false;
    if (m_pDevice && m_pDevice->m_eASICType == eASICUnknown)
        changed = UpdateASICBelief(raw);
    if (m_lASICBelief > 0)
    {
        raw->X = static_cast<int32_t>(static_cast<uint32_t>(raw->X) + kOldOriginX);
        raw->Y = static_cast<int32_t>(static_cast<uint32_t>(raw->Y) + kOldOriginY);
    }
    // The origin moved: no motion comes of it.
    if (changed)
    {
        m_XAxis.ForcePosition(static_cast<uint32_t>(raw->X), 1);
        m_YAxis.ForcePosition(static_cast<uint32_t>(raw->Y), 1);
    }
}

void CTPFilter::NormalizeAbsolutePacket(SAbsolutePacket* raw)
{
    if (!raw)
        return;
    if ((m_pDevice && m_pDevice->m_eASICType == eASICUnknown) || m_lASICBelief > 0)
        ModernizeAbsPacket(raw);
    const int32_t x = raw->X;
    const int32_t y = raw->Y;
    NormalizePacketData(raw->X, raw->Y, raw->Z);
    if (m_pDevice && m_pDevice->m_ulScaleCoordinates && m_pDevice->m_eDeviceType == edtTouchPad)
    {
        m_ulDeviceSubType = DeviceSubType();
        // This sub-type carries data in the two low bits.
        if (m_ulDeviceSubType == 4)
        {
            raw->X = (raw->X & ~3) | (x & 3);
            raw->Y = (raw->Y & ~3) | (y & 3);
        }
    }
}

void CTPFilter::NormalizeSecondaryFingerPacket(SSecondaryFingerPacket* raw)
{
    if (raw)
        NormalizePacketData(raw->X, raw->Y, raw->Z);
}

void CTPFilter::NormalizePacketData(int32_t& x, int32_t& y, uint8_t& z)
{
    CFilterDevice* device = m_pDevice;
    if (device && device->m_ulHalfZ)
        z = static_cast<uint8_t>(z / 2);

    // Coordinates wrap as the device's words do: a wild packet must not overflow.
    const uint32_t xSum = m_XAxis.DeviceHigh + m_XAxis.DeviceLow;
    const uint32_t ySum = m_YAxis.DeviceHigh + m_YAxis.DeviceLow;
    const uint32_t x0 = static_cast<uint32_t>(x);
    const uint32_t y0 = static_cast<uint32_t>(y);
    switch (m_ulRotationAngle)
    {
    case 180:
        x = static_cast<int32_t>(xSum - x0);
        y = static_cast<int32_t>(ySum - y0);
        break;
    case 270:
        x = static_cast<int32_t>(y0);
        y = static_cast<int32_t>(ySum - x0);
        break;
    case 90:
        x = static_cast<int32_t>(xSum - y0);
        y = static_cast<int32_t>(x0);
        break;
    default:
        break;
    }

    if (y != 0 && device && device->m_ulSensorType == kLinearisedSensorType && m_ulTW3Transform)
    {
        const int64 y64 = MakeInt64(y);
        int64 t = Divide(Divide(m_TW3CoefficientA * y64 * y64 * y64, 1000000000), 1000);
        t += Divide(m_TW3CoefficientB * y64 * y64, 100000000);
        t += Divide(m_TW3CoefficientC * y64, 10000);
        t += m_TW3CoefficientD;
        const int32_t linear = static_cast<int32_t>(Divide(t, 10).lo);
        y = linear < 0 ? 0 : linear;
    }

    const bool noUpperXClip = device && (device->m_ulExtCapabilities1 & kExtCaps1NoUpperXClip);
    if (device && device->m_ulClipCoordinates)
    {
        if (static_cast<uint32_t>(x) < m_XAxis.ReportedLow)
            x = static_cast<int32_t>(m_XAxis.ReportedLow);
        if (!noUpperXClip && static_cast<uint32_t>(x) > m_XAxis.ReportedHigh)
            x = static_cast<int32_t>(m_XAxis.ReportedHigh);
        if (static_cast<uint32_t>(y) > m_YAxis.ReportedHigh)
            y = static_cast<int32_t>(m_YAxis.ReportedHigh);
        if (static_cast<uint32_t>(y) < m_YAxis.ReportedLow)
            y = static_cast<int32_t>(m_YAxis.ReportedLow);
    }

    if (device && device->m_ulScaleCoordinates)
    {
        if (m_XAxis.ScaleFactor != 0)
            x = Scale(x, m_XAxis, noUpperXClip);
        if (m_YAxis.ScaleFactor != 0)
            y = Scale(y, m_YAxis, noUpperXClip);
    }

    if (m_ulInvertX)
        x = static_cast<int32_t>(m_XAxis.ScaledHigh + m_XAxis.ScaledLow - static_cast<uint32_t>(x));
    if (m_ulInvertY)
        y = static_cast<int32_t>(m_YAxis.ScaledHigh + m_YAxis.ScaledLow - static_cast<uint32_t>(y));
}

uint32_t CTPFilter::GetRadialAngle() const
{
    if (!m_bRadialKnown)
        return 0;
    const int32_t angle = iArcTan2(m_lRadialX, m_lRadialY);
    const int32_t radial = 4320 - angle;
    return static_cast<uint32_t>(radial < 0 ? 15840 - angle : radial);
}

void CTPFilter::CalcRadialCoords()
{
    const int32_t dx = static_cast<int32_t>(m_XAxis.FilteredPosition - m_XAxis.Center);
    const int32_t dyRaw = static_cast<int32_t>(m_YAxis.FilteredPosition - m_YAxis.Center);
    const int32_t dy = static_cast<int32_t>((static_cast<int64_t>(dyRaw) * m_ulAspectRatio) >> 8);
    m_lRadialX = dx;
    m_lRadialY = dy;
    m_bRadialKnown = true;
    const bool orthogonal = m_pDevice && m_pDevice->m_lTwoWords[0] == 1 &&
                            (m_pDevice->m_lTwoWords[1] == 2 || m_pDevice->m_lTwoWords[1] == 3);
    SetOrthDistance(orthogonal ? 1 : 0, dx, dy);
}
