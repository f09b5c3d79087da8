// The circular-scroll detector a slider zone carries. For now it keeps what the zone hands it and
// answers that no circle runs; the detection itself comes with the circular-scroll layer.
#pragma once

#include <cstdint>

class CManagedPointingDevice;
class IQelPacket;

class CVortanDispatcher
{
public:
    // Shapes of the detector's area: a strip, a ring, free.
    static constexpr uint32_t kStrip = 0;
    static constexpr uint32_t kRing = 1;
    static constexpr uint32_t kFree = 2;
    static constexpr uint32_t kScrollingState = 3;

    explicit CVortanDispatcher(CManagedPointingDevice* device = nullptr) : m_pVortanDevice(device) {}
    virtual ~CVortanDispatcher() {}

    void SetScale(int32_t scale) { m_lScale = scale; }
    void SetRegion(int horizontal, int32_t loX, int32_t hiX, int32_t loY, int32_t hiY, int swapped, uint32_t resetX,
                   uint32_t resetY)
    {
        m_bHorizontal = horizontal, m_lRegion[0] = loX, m_lRegion[1] = hiX, m_lRegion[2] = loY, m_lRegion[3] = hiY;
        m_bSwapped = swapped, m_ulResetX = resetX, m_ulResetY = resetY;
    }
    void SetCentreAndShape(uint32_t shape, int32_t centreX, int32_t centreY, int32_t width)
    {
        m_ulShape = shape, m_lCentreX = centreX, m_lCentreY = centreY, m_lWidth = width;
    }
    void SetModalIndicator(uint32_t value) { m_ulModalIndicator = value; }
    void SetMouseMode(uint32_t mode) { m_ulMouseMode = mode; }
    void Stop(IQelPacket* packet) { (void)packet; }
    void TwoFingerNotice(IQelPacket* packet) { (void)packet; }
    int StepMode0(IQelPacket* packet, int twoFingers, int reverse, int buttonZone)
    {
        return (void)packet, (void)twoFingers, (void)reverse, (void)buttonZone, 0;
    }
    int StepMode1(IQelPacket* packet) { return (void)packet, 0; }
    int StepMode2(IQelPacket* packet) { return (void)packet, 0; }
    int StepMode4(IQelPacket* packet) { return (void)packet, 0; }
    uint32_t GetDetectorState() const { return m_ulDetectorState; }
    int32_t GetRotationSense() const { return m_lRotationSense; }
    uint32_t GetOutputCount() const { return m_ulOutputCount; }

    // The detector's callbacks, answered by the zone that carries it.
    virtual int OnVortanAcquire() { return 1; }
    virtual int OnVortanStart(IQelPacket* packet) { return (void)packet, 1; }
    virtual void OnVortanEnd(IQelPacket* packet) { (void)packet; }

    CManagedPointingDevice* m_pVortanDevice;
    int32_t m_lScale = 0;
    int32_t m_bHorizontal = 0;
    int32_t m_lRegion[4] = {};
    int32_t m_bSwapped = 0;
    uint32_t m_ulResetX = 0;
    uint32_t m_ulResetY = 0;
    uint32_t m_ulShape = kStrip;
    int32_t m_lCentreX = 0;
    int32_t m_lCentreY = 0;
    int32_t m_lWidth = 0;
    uint32_t m_ulModalIndicator = 0;
    uint32_t m_ulMouseMode = 0;
    // The smallest step in device units, and whether steps are scaled to a standard resolution.
    int32_t m_lMinimumStep = 3;
    int32_t m_bStandardResolution = 1;
    uint32_t m_ulDetectorState = 0;
    int32_t m_lRotationSense = 0;
    uint32_t m_ulOutputCount = 0;
};
