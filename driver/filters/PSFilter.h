// The filter of the OEM pointing stick (device type 4): a relative device with press-to-select,
// which the stick's own hardware decides with a touch and a select index that the driver keeps in
// the device state and sends to the device. Besides the filter base's work it rotates the stick's
// motion, runs the palm detector's motion and tap checks on each packet, records the stick's
// activity in the driver for the touchpad's stick-button handling, and reports every packet to
// the working-device switcher.
//
// Palm detection is off on this device until configured ("PalmDetectConfig" 0).
#pragma once

#include "PDFilter.h"

#include <cstdint>

// Items of the stick filter (the palm level, the motion rotation angle and the tap verdict are
// served under the same numbers as elsewhere).
constexpr uint32_t ITEM_PS_PALM_REJECT_THRESHOLD = 0x1000132;
constexpr uint32_t ITEM_PS_TOUCH_THRESHOLD = 0x1000200;
constexpr uint32_t ITEM_PS_PTS_THRESHOLD = 0x1000321;
constexpr uint32_t ITEM_PS_PTS_MEANS_SEC_VIRT = 0x1000322;
constexpr uint32_t ITEM_PS_TAP_VIOLATION = 0x100013C;

class CPSFilter : public CPDFilter
{
public:
    // The stick's own parameters, in their fixed order.
    enum EPSParameter
    {
        ePSGestures,
        ePSPTSThreshold,
        ePSTouchThreshold,
        ePSPTSMeansSecVirt,
        ePSGesturesValid,
        ePSParamCount,
    };

    // Bits of the "Gestures" value.
    enum EGestureBits : uint32_t
    {
        eGesturePressToSelect = 0x1,
        eGesturePressToDrag = 0x2,
        eGestureFlag10 = 0x10,
        eGestureFlag20 = 0x20,
        eGestureMiddleHold = 0x40,
        eGestureMiddleBlock = 0x80,
    };

    CPSFilter(CFilterDriver* driver, CFilterDevice* device);
    ~CPSFilter() override;

    // The base's defaults, then the 0x10, middle-hold and middle-block flags off and the 0x20 flag on.
    void SetConfigurableDefaults() override;
    void SetNonConfigurableDefaults() override;

    // The switcher's stick buttons, rotation, the packet by its kind (relative packets here, with
    // the stick record when the driver asks for it), and the switcher's verdict; a disabled stick
    // leaves the stick working while the switcher is on.
    int ProcessPacket(SRawPacket* raw, SProcessedPacket* packet) override;
    // Palm checks, the middle-button hold and block, then the base's relative packet.
    int ProcessPacket(SRelativePacket* raw, SProcessedPacket* packet) override;
    using CPDFilter::ProcessPacket;

    // 0xE0040001 without a device or for an item that is not the stick's.
    uint32_t GetAttributes(uint32_t item, uint32_t* value) override;
    uint32_t SetAttributes(uint32_t item, uint32_t value) override;
    uint32_t APIValidateItem(CAPI* api, uint32_t item, uint32_t& access, uint32_t requestCode) override;
    uint32_t APIGetItem(CAPI* api, uint32_t item, _EDefaultState state) override;
    uint32_t APISetItem(CAPI* api, uint32_t item) override;
    // The four stick values and the palm level as user values, then the base; 0xE004000E after any
    // failure (every write is tried; a value that cannot be read is not written).
    uint32_t APISaveState() override;
    // The base, the stick tables once the device is there, the valid gestures, then the stick
    // values and the palm level.
    uint32_t APILoadState(_EDefaultState state) override;
    // Quarter turns of the stick's motion by the driver's "RotationAngle".
    void NormalizeRelativePacket(SRelativePacket* raw) override;

    // The setting of one of the stick's six items: the user value (state 0) or the driver value
    // (state 1) under the device key; 0 for other states and items.
    uint32_t GetParameter(uint32_t item, _EDefaultState state);
    // The stick's activity for the touchpad: a button, motion, or neither (only on a type-4 device).
    void RecordStickState(SRawPacket* raw);

    uint32_t GetValidGesturesMask() const { return m_ulValidGesturesMask; }
    int AreStickTablesLoaded() const { return m_bStickTablesLoaded; }

protected:
    // The stick's items that carry a value: the five settings and the rotation.
    static bool IsValueItem(uint32_t item);
    CParameter* ParameterOfItem(uint32_t item);

    CParameter m_PSParameters[ePSParamCount];
    int32_t m_bGestureFlag10;
    int32_t m_bGestureFlag20;
    int32_t m_bMiddleButtonHold;
    int32_t m_bMiddleButtonBlock;
    // The raw packet really had its middle button down (while the hold flag forces it).
    int32_t m_bRawMiddleLatch;
    int32_t m_bStickTablesLoaded;
    uint32_t m_ulValidGesturesMask;
};
