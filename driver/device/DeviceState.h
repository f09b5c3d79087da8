// The state the driver sends to the device: mode bits, report rate, illumination, button
// sensitivity and the press-to-select settings, with a record of what has been sent.
#pragma once

#include <cstdint>

class CDeviceState
{
public:
    // Press-to-select state bits; the sent flags use the same bits.
    enum EPSStateBit : uint32_t
    {
        ePSRightClick = 0x1,
        ePSPressToSelect = 0x2,
        ePSPressToDrag = 0x4,
        ePSGestureFlag = 0x8,
    };

    // Sent-flag bits of the press-to-select touch sensitivity and select speed.
    enum
    {
        eSentTouchSensitivity = 0x10,
        eSentSelectSpeed = 0x20,
    };

    // Largest press-to-select touch and select index.
    static const uint8_t kMaxPSIndex = 8;

    // Reads the two illumination powers, then clears.
    CDeviceState();

    void ClearDeviceState();
    void SetDefaultTouchPadState(int sleep);
    void SetDefaultNubletState(int sleep);
    void SetDefaultControlBarState(int sleep);

    // Changes one state bit; a change also marks it as not yet sent.
    void SetPSState(EPSStateBit bit, int on);
    // 0 for an index above 8 (nothing changes); a new index marks it as not yet sent; else 1.
    int SetPSTouchIndex(uint8_t index);
    int SetPSSelectIndex(uint8_t index);

    // Indexed by the touch and select index; kept by a clear, filled by the pointing device.
    uint32_t m_ulPSTouchSensitivity[9] = {};
    uint32_t m_ulPSSelectSpeed[9] = {};
    uint32_t m_ulPSThirdTable[9] = {};
    uint8_t m_ucModeBits01 = 0;  // device-state byte bits 1:0
    uint8_t m_ucModeBits23 = 0;  // bits 3:2
    uint8_t m_ucModeBits46 = 0;  // bits 6:4
    uint32_t m_ulModeBit7 = 0;   // bit 7 when non-zero
    uint32_t m_ulModeByteBit1 = 0;
    uint32_t m_ulModeByteBit2 = 0;
    uint32_t m_ulReportRateHigh = 0;  // mode byte bit 6
    uint32_t m_ulAbsoluteMode = 0;    // mode byte bit 7
    int32_t m_lSleep = 0;             // mode byte bit 3
    uint8_t m_ucSensitivity[4] = {};  // sent as two bytes, second nibble high
    uint8_t m_ucButtonSensitivity = 0;
    uint32_t m_ulIlluminationState = 0;
    uint8_t m_ucIlluminationTimeOnTouch = 0;
    uint32_t m_ulDisabledIlluminationPower = 72;
    uint32_t m_ulEnabledIlluminationPower = 136;
    uint32_t m_ulControlBarWord = 0;
    uint8_t m_ucPSTouchIndex = 0;
    uint8_t m_ucPSSelectIndex = 0;
    uint32_t m_ulSentFlags = 0;
    uint32_t m_ulPSState = 0;

private:
    void SetDefaults(int sleep);
};
