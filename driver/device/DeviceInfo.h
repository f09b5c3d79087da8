// What the driver knows about one pointing device: its kind, identity, capability words and the
// feature flags derived from them per device kind.
#pragma once

#include <cstdint>

// Kind of device behind a port; "edt" + name is what szEDeviceType gives with its prefix flag.
enum EDeviceType : int32_t
{
    edtUnknown = -1,
    edtNone = 0,
    edtStandard = 1,
    edtTouchPad = 2,
    edtWheelmouse = 3,
    edtOrvaneStick = 4,
    edtNublet = 5,
    edt5BtnWheelmouse = 6,
    edtControlBar = 8,
    edtRGBControlBar = 9,
    edtNGIPS2Legacy = 11,
};

// Kind of channel that reaches the device.
enum EPortType : uint32_t
{
    ePortPS2 = 1,
    ePortNumbered = 2,
    ePortThird = 3,
    ePortRMISMBus = 6,
    ePortRMII2C = 7,
    ePortRMINoBus = 8,
};

// Controller chip family; larger numbers are newer families.
enum EASICType : uint32_t
{
    eASICUnknown = 0,
    eASICFamily1 = 1,
    eASICFamily2 = 2,
    eASICFamily3 = 3,
    eASICFamily4 = 4,
    eASICFamily5 = 5,
    eASICFamily6 = 6,
    eASICFamily7 = 7,
    eASICFamily8 = 8,
    eASICFamily9 = 9,
    eASICFamily10 = 10,
    eASICFamily11 = 11,
};

// Sensor type from the model identifier (bits 21 to 16), extended by capability bits.
enum ESensorType : uint32_t
{
    eSensorUnknown = 0,
    eSensorType1 = 1,
    eSensorType2 = 2,
    eSensorType3 = 3,
    eSensorType4 = 4,
    eSensorType6 = 6,
    eSensorType7 = 7,
    eSensorType62 = 62,
};

// Firmware revision comparisons: value == revision, value > revision (the device is older than
// value), value >= revision.
enum EFWRevisionOperations : uint32_t
{
    eFWEqual = 0,
    eFWOlder = 1,
    eFWOlderOrEqual = 2,
};

// Which of the port words holds what.
const int kPortWordControlBarCapabilities = 0;
const int kPortWordStickCapabilities = 1;

class CDeviceInfo
{
public:
    CDeviceInfo();
    virtual ~CDeviceInfo();

    virtual void RecalculateDeviceInfo(EPortType port);
    virtual void RecalculateDeviceInfoTouchPad(EPortType port);
    virtual void RecalculateDeviceInfoNublet(EPortType port);
    virtual void RecalculateDeviceInfoControlBar(EPortType port);
    virtual void RecalculateDeviceInfoStandard(EPortType port);

    // Resets what detection fills; the firmware revision and the port words only when full.
    void ClearDeviceInfo(int full);

    // Each stores (reported | "<word>Add" read with the configuration name) & "<word>Mask" read
    // without it; 1.
    int SetCapabilities(uint32_t reported, const char* configName);
    int SetExtraCapabilities1(uint32_t reported, const char* configName);
    int SetExtraCapabilities4(uint32_t reported, const char* configName);
    int SetExtraRMI4Capabilities(uint32_t reported, const char* configName);
    // "StrainslateCapabilities" with the reported word as its default; 1.
    int SetForceCapabilities(uint32_t reported, const char* configName);
    // Reads the per-device flags; the selector is not used. API_SUCCESS.
    uint32_t APILoadState(int defaultState, const char* configName);

    // An RGB control bar whose capability byte has bit 0 or 4, or a touchpad with capability bit 1.
    bool HasMultiFingerGestures() const;

    // False for everything while extended capabilities 1 has bit 9.
    bool FWRevisionCheck(EFWRevisionOperations operation, uint32_t value, uint32_t mask = 0xFFFFFFFF) const;

    // Dots per metre of a chip family and sensor; 1 for a known pair, else 0 with the fallback.
    static int ASICSensorToDPM(EASICType asic, ESensorType sensor, uint32_t* x, uint32_t* y);
    static const char* szEDeviceType(EDeviceType type, int prefix);
    static uint32_t GetBoardSubNumberFromHoardexID(uint32_t identifier);

    // Product-variant names appended to a touchpad's configuration key, by product index.
    static const char* const s_pszProductStrings[16];

    // Filled by the ports during identification and by the recalculations; read everywhere.
    EDeviceType m_eDeviceType = edtUnknown;
    uint32_t m_ulPacketFormat = 0;
    uint32_t m_ulRecalibrationMethod = 1;
    uint32_t m_ulSensorGeometryClass = 1;
    uint32_t m_ulCoordinateSystem = 0;
    uint32_t m_ulPadStyle = 0;
    EASICType m_eASICType = eASICUnknown;
    uint32_t m_ulProductIndex = 0;
    uint32_t m_ulFingerCount = 1;
    uint32_t m_ulPacketGroups = 0;
    uint32_t m_ulBoardNumber = 0;
    uint8_t m_ucBoardSubNumber = 0;
    double m_dForceValuesA[4] = {};
    double m_dForceScale = 0.0;
    uint32_t m_ulForceLimits[2] = {};
    double m_dScaleFactor = 1.0;
    uint32_t m_ulSupportedInterfaces = 0;   // driver item 0x10000DC
    uint32_t m_ulSupportedInterfaces2 = 0;  // driver item 0x10000DE
    // Wide high, wide low, narrow high, narrow low reported values, written by the pointing device.
    uint32_t m_ulRangeCopy[4] = {};
    uint32_t m_ulXResolution = 0;  // dots per metre
    uint32_t m_ulYResolution = 0;
    uint32_t m_ulLowReportRate = 40;
    uint32_t m_ulHighReportRate = 80;
    // Feature flags in their fixed order.
    uint32_t m_ulF1 = 0;
    uint32_t m_ulF2 = 0;  // the PS/2 port sends the second and third setting bytes
    uint32_t m_ulF3 = 0;
    uint32_t m_ulF4 = 0;  // the PS/2 port sends only the mode byte
    uint32_t m_ulF5 = 0;
    uint32_t m_ulF6 = 0;
    uint32_t m_ulF7 = 0;
    uint32_t m_ulF8 = 0;  // W mode (with F9)
    uint32_t m_ulF9 = 0;
    uint32_t m_ulF10 = 0;
    uint32_t m_ulF11 = 0;
    uint32_t m_ulF12 = 0;
    uint32_t m_ulF13 = 0;  // pass-through present
    uint32_t m_ulF14 = 0;  // pass-through rate
    uint32_t m_ulFirmwareRevision = 0;  // major 31-24, minor 23-16, build 15-0
    // The 24-bit firmware build an RMI device reports; cleared with the firmware revision.
    uint32_t m_ulBuildId = 0;
    uint8_t m_ucModelCode = 0;
    uint8_t m_ucASICCode = 0;
    uint8_t m_ucGeometryCode = 0;
    uint32_t m_ulPenFlag = 0;
    uint32_t m_ulSensorType = 0;
    uint32_t m_ulPortrait = 0;
    uint32_t m_ulRotated = 0;
    uint32_t m_ulNewAbsoluteFormat = 0;
    uint32_t m_ulModelFlagBit5 = 0;
    uint32_t m_ulModelFlagBit4 = 0;
    uint32_t m_ulCapabilities = 0;
    uint32_t m_ulExtCapabilities1 = 0;
    uint32_t m_ulExtCapabilities4 = 0;
    // Kept by a clear: the ports fill them once.
    uint32_t m_ulForceCapabilities = 0;  // low four bits: number of force sensors
    uint32_t m_ulForceValuesB[4] = {};
    uint32_t m_ulForceValuesC[4] = {};
    uint32_t m_ulRMI4Capabilities = 0;
    uint32_t m_ulSerialNumberPrefix = 0;
    uint32_t m_ulSerialNumber = 0;
    // Set only by the constructor and the ports.
    int32_t m_lConfigKeyNumber = -1;
    uint32_t m_ulConfigKeyWord = 0;
    // Low and high narrow, then low and high wide coordinate.
    uint32_t m_ulReportedRange[4] = {1024, 4864, 1024, 5888};
    uint32_t m_ulScaledRange[4] = {1024, 4864, 1024, 5888};
    uint32_t m_ulReserved[4] = {};
    uint32_t m_ulModeFields[3] = {0, 0xFFFFFFFF, 0xFFFFFFFF};
    uint32_t m_ulResolutionFlags = 0;
    // Cleared only by a full clear. The first holds the RGB control bar's capability byte, the second
    // the stick's low byte of extended capabilities 1.
    uint32_t m_ulPortWords[3] = {};
    uint32_t m_ulSensorValues[5] = {240, 160, 0, 0, 4096};  // driver items 0x1000328 to 0x100032C
    int32_t m_lTwoWords[2] = {-1, 8};
    uint32_t m_ulNonStandardKnapdeck = 0;  // driver item 0x1000362
    uint32_t m_ulUntieStickButtons = 0;    // driver item 0x1000366
    // The sensor reports Z at twice the touchpad filter's scale.
    uint32_t m_ulHalfZ = 0;

private:
    void SetPadStyleFromCapabilities();
    uint32_t StoreCapability(uint32_t reported, const char* configName, const char* addName, const char* maskName) const;
};
