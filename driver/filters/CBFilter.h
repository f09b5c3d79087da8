// The control-bar filter (device types 8 and 9): a strip with two one-dimensional sensors, the
// first in the X word of an absolute packet and the second in the Y word, each with its own Z.
// Each sensor smooths its Z and position with a touch threshold, a speed-dependent position
// filter and, on a sensor that forms a closed ring, wrap-around at 4096; the filter fills the
// processed packet's position, motion and finger fields from the two, and answers the control
// bar's device-information items and its two settings.
#pragma once

#include "PDFilter.h"

#include <cstdint>

// Items of the control-bar filter.
constexpr uint32_t ITEM_CB_MODEL_WORD = 0x10000CA;
constexpr uint32_t ITEM_CB_FIRMWARE_VERSION = 0x10000CB;
constexpr uint32_t ITEM_CB_ASIC_TYPE = 0x10000CF;
constexpr uint32_t ITEM_CB_SERIAL_PREFIX = 0x10000D7;
constexpr uint32_t ITEM_CB_SERIAL_NUMBER = 0x10000D8;
constexpr uint32_t ITEM_CB_PALM_REJECT_THRESHOLD = 0x1000132;
constexpr uint32_t ITEM_CB_X_DOTS_PER_INCH = 0x10001F8;
constexpr uint32_t ITEM_CB_Y_DOTS_PER_INCH = 0x10001F9;
constexpr uint32_t ITEM_CB_MAXIMUM_Z = 0x10001FE;
constexpr uint32_t ITEM_CB_TOUCH_THRESHOLD = 0x1000200;

// One sensor of the control bar.
class CCBSensorInfo
{
public:
    // Positions of a ring sensor run from 0 to 4095.
    static constexpr int32_t kRing = 4096;
    static constexpr int32_t kHalfRing = 2048;
    static constexpr uint8_t kDefaultTouchThreshold = 17;

    CCBSensorInfo();
    virtual ~CCBSensorInfo();

    // One packet's position and Z; fast: the device runs at its high report rate.
    void ProcessPacket(uint32_t position, uint8_t z, int fast);
    // The motion since the last packet, 0 on a reversal of direction (which it records).
    uint32_t SpeedCalc(uint32_t position);
    // The smoothed position, smoothed more while Z changes.
    int32_t FilterPosCalc(int32_t position, uint8_t z, int fast);
    // A ring sensor's difference measured the short way round.
    int32_t RingDifference(int64_t difference) const;

    uint32_t m_uSmoothedZ;
    uint32_t m_uPrevSmoothedZ;
    uint32_t m_uLastZ;
    int32_t m_iPosition;
    int32_t m_iPrevPosition;
    int32_t m_iLastRawPosition;
    uint32_t m_uSpeed;
    // 0 none, 1 increasing, 2 decreasing.
    uint32_t m_uDirection;
    // Packets since the touch began; 0 while no finger touches.
    uint32_t m_uTouchCount;
    uint8_t m_byTouchThreshold;
    int32_t m_bCircular;
};

class CCBFilter : public CPDFilter
{
public:
    enum ECBParameter
    {
        eCBTouchThreshold,
        eCBReportRate,
        eCBParamCount,
    };

    CCBFilter(CFilterDriver* driver, CFilterDevice* device);
    ~CCBFilter() override;

    // Either sensor touches.
    int IsFingerDown() override;
    // 1 for an absolute packet, 0 (rejected) for every other kind.
    int ProcessPacket(SRawPacket* raw, SProcessedPacket* packet) override;
    using CPDFilter::ProcessPacket;
    // An item the control bar does not serve answers success with the value 0xE0040009.
    uint32_t GetAttributes(uint32_t item, uint32_t* value) override;
    uint32_t SetAttributes(uint32_t item, uint32_t value) override;
    uint32_t APIValidateItem(CAPI* api, uint32_t item, uint32_t& access, uint32_t requestCode) override;
    uint32_t APIGetItem(CAPI* api, uint32_t item, _EDefaultState state) override;
    uint32_t APISetItem(CAPI* api, uint32_t item) override;
    // The touch threshold and the report rate as user values, then the base; 0xE004000E when a
    // value could not be read or stored (the base is saved all the same).
    uint32_t APISaveState() override;
    uint32_t APILoadState(_EDefaultState state) override;
    // The palm level, the touch threshold and the report rate: the user value (state 0) or the
    // driver value (state 1) under the device key; 0 for other states and items.
    uint32_t GetParameter(uint32_t item, _EDefaultState state);

    const CCBSensorInfo& Sensor(int index) const { return m_Sensors[index & 1]; }

protected:
    static bool IsTableItem(uint32_t item);
    static bool IsSettableItem(uint32_t item);
    CParameter* ParameterOfItem(uint32_t item);

    CCBSensorInfo m_Sensors[2];
    CParameter m_CBParameters[eCBParamCount];
};
