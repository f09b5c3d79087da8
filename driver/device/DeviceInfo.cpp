#include "DeviceInfo.h"

#include "Api.h"
#include "Parameter.h"

// The only place of the product-variant names: the installation writes configuration keys
// "TouchPad" + name + port (and "Nublet" + name), so a name changed here must change there too.
const char* const CDeviceInfo::s_pszProductStrings[16] = {
    "", "", "", "", "Compact", "", "Wide", "", "Slim", "", "", "", "", "", "Glass", "Aux",
};

namespace
{
const uint32_t kExtCaps1NoFirmwareChecks = 1u << 9;

uint32_t ReadDriverParameter(const char* name, uint32_t defaultValue, const char* configName)
{
    CParameter parameter(name, defaultValue);
    SParameterValue value;
    value.type = eParamDWORD;
    value.number = defaultValue;
    return parameter.GetDriverParameter(configName, value, eDriverKeyParameters);
}

bool Bit(uint32_t word, unsigned bit) { return (word >> bit) & 1u; }
}  // namespace

CDeviceInfo::CDeviceInfo()
{
    m_lConfigKeyNumber = -1;
    m_ulConfigKeyWord = 0;
    ClearDeviceInfo(1);
}

CDeviceInfo::~CDeviceInfo() {}

void CDeviceInfo::ClearDeviceInfo(int full)
{
    m_eDeviceType = edtUnknown;
    m_ulPacketFormat = 0;
    m_ulRecalibrationMethod = 1;
    m_ulSensorGeometryClass = 1;
    m_ulCoordinateSystem = 0;
    m_ulPadStyle = 0;
    m_eASICType = eASICUnknown;
    m_ulProductIndex = 0;
    m_ulFingerCount = 1;
    m_ulPacketGroups = 0;
    m_ulBoardNumber = 0;
    m_ucBoardSubNumber = 0;
    for (double& value : m_dForceValuesA)
        value = 0.0;
    m_dForceScale = 0.0;
    m_ulForceLimits[0] = m_ulForceLimits[1] = 0;
    m_dScaleFactor = 1.0;
    m_ulSupportedInterfaces = 0;
    m_ulSupportedInterfaces2 = 0;
    for (uint32_t& value : m_ulRangeCopy)
        value = 0;
    m_ulXResolution = 0;
    m_ulYResolution = 0;
    m_ulLowReportRate = 40;
    m_ulHighReportRate = 80;
    m_ulF1 = m_ulF2 = m_ulF3 = m_ulF4 = m_ulF5 = m_ulF6 = m_ulF7 = 0;
    m_ulF8 = m_ulF9 = m_ulF10 = m_ulF11 = m_ulF12 = m_ulF13 = m_ulF14 = 0;
    if (full)
    {
        m_ulFirmwareRevision = 0;
        m_ulBuildId = 0;
    }
    m_ucModelCode = 0;
    m_ucASICCode = 0;
    m_ucGeometryCode = 0;
    m_ulPenFlag = 0;
    m_ulSensorType = 0;
    m_ulPortrait = 0;
    m_ulRotated = 0;
    m_ulNewAbsoluteFormat = 0;
    m_ulModelFlagBit5 = 0;
    m_ulModelFlagBit4 = 0;
    m_ulCapabilities = 0;
    m_ulExtCapabilities1 = 0;
    m_ulExtCapabilities4 = 0;
    m_ulSerialNumberPrefix = 0;
    m_ulSerialNumber = 0;
    static const uint32_t defaultRange[4] = {1024, 4864, 1024, 5888};
    for (int i = 0; i < 4; ++i)
    {
        m_ulReportedRange[i] = defaultRange[i];
        m_ulScaledRange[i] = defaultRange[i];
        m_ulReserved[i] = 0;
    }
    m_ulModeFields[0] = 0;
    m_ulModeFields[1] = 0xFFFFFFFF;
    m_ulModeFields[2] = 0xFFFFFFFF;
    m_ulResolutionFlags = 0;
    if (full)
        m_ulPortWords[0] = m_ulPortWords[1] = m_ulPortWords[2] = 0;
    static const uint32_t defaultSensorValues[5] = {240, 160, 0, 0, 4096};
    for (int i = 0; i < 5; ++i)
        m_ulSensorValues[i] = defaultSensorValues[i];
    m_lTwoWords[0] = -1;
    m_lTwoWords[1] = 8;
    m_ulNonStandardKnapdeck = 0;
    m_ulUntieStickButtons = 0;
}

bool CDeviceInfo::HasMultiFingerGestures() const
{
    switch (m_eDeviceType)
    {
    case edtRGBControlBar:
        return (m_ulPortWords[kPortWordControlBarCapabilities] & 0x11) != 0;
    case edtTouchPad:
        return Bit(m_ulCapabilities, 1);
    default:
        return false;
    }
}

void CDeviceInfo::RecalculateDeviceInfo(EPortType port)
{
    switch (m_eDeviceType)
    {
    case edtTouchPad:
        RecalculateDeviceInfoTouchPad(port);
        break;
    case edtNublet:
        RecalculateDeviceInfoNublet(port);
        break;
    case edtControlBar:
    case edtRGBControlBar:
        RecalculateDeviceInfoControlBar(port);
        break;
    default:
        RecalculateDeviceInfoStandard(port);
        break;
    }
}

void CDeviceInfo::SetPadStyleFromCapabilities()
{
    if (Bit(m_ulCapabilities, 8))
        m_ulPadStyle = 3;
    else if (m_ulSensorType == eSensorType62)
        m_ulPadStyle = 1;
    else if (m_ulModelFlagBit4)
        m_ulPadStyle = 2;
    else
        m_ulPadStyle = 0;
}

void CDeviceInfo::RecalculateDeviceInfoTouchPad(EPortType port)
{
    auto older = [this](uint32_t value, uint32_t mask = 0xFFFFFFFF) { return FWRevisionCheck(eFWOlder, value, mask); };
    auto equal = [this](uint32_t value, uint32_t mask) { return FWRevisionCheck(eFWEqual, value, mask); };
    auto atMost = [this](uint32_t value) { return FWRevisionCheck(eFWOlderOrEqual, value); };

    uint32_t interfaces;
    switch (m_ucModelCode)
    {
    case 1:
    case 2:
        interfaces = 1;
        break;
    case 3:
        interfaces = 3;
        break;
    case 4:
        interfaces = 4;
        break;
    case 6:
        interfaces = 2;
        break;
    case 8:
        interfaces = 8;
        break;
    default:
        interfaces = 0;
        break;
    }
    m_ulSupportedInterfaces = interfaces;
    m_ulSupportedInterfaces2 = interfaces;

    if (older(0x2000000))
        m_eASICType = (m_ucASICCode == 1) ? eASICFamily3 : eASICFamily2;
    else if (older(0x3010000))
        m_eASICType = eASICFamily1;
    else if (equal(0x3010000, 0xFFFF0000))
    {
        if (port != ePortPS2)
            m_eASICType = eASICFamily2;
    }
    else if (m_ucASICCode >= 1 && m_ucASICCode <= 8)
        m_eASICType = static_cast<EASICType>(m_ucASICCode + 2);
    else
        m_eASICType = eASICFamily11;

    if (m_ulXResolution == 0 || m_ulYResolution == 0)
    {
        const ESensorType sensor = static_cast<ESensorType>(m_ulSensorType);
        if (m_ulPortrait)
            ASICSensorToDPM(m_eASICType, sensor, &m_ulYResolution, &m_ulXResolution);
        else
            ASICSensorToDPM(m_eASICType, sensor, &m_ulXResolution, &m_ulYResolution);
    }

    if (equal(0x2000000, 0xFF800000))
        m_ulF6 = 1;
    m_ulF3 = 1;
    const bool atLeast2 = !older(0x2000000, 0xFFFF0000);
    if (atLeast2)
        m_ulF1 = 1;
    if (atLeast2 && older(0x3020000, 0xFFFF0000))
        m_ulF2 = 1;
    if (older(0x2000000, 0xFFFF0000))
        m_ulF4 = 1;

    if (port == ePortNumbered)
        m_ulPacketFormat = 4;
    else if (port == ePortPS2)
        m_ulPacketFormat = 1;

    // Firmware 2.0 to 3.1 knows nothing of the later features; this test reads the raw revision.
    if (m_ulFirmwareRevision >= 0x2000000 && m_ulFirmwareRevision <= 0x301FFFF)
        return;

    if (port != ePortNumbered && equal(0x3020000, 0xFFFFFF00))
        m_ulF5 = 1;
    if (port == ePortPS2 && equal(0x3050000, 0xFFFFFF00))
        m_ulF7 = 1;

    if (!older(0x3020000, 0xFFFF0000) && m_ulNewAbsoluteFormat)
    {
        if (port == ePortNumbered)
            m_ulPacketFormat = 5;
        else if (port == ePortPS2)
            m_ulPacketFormat = 2;
    }
    if (port == ePortNumbered && Bit(m_ulCapabilities, 15))
        m_ulPacketFormat = 6;

    switch (m_ucGeometryCode)
    {
    case 2:
        m_ulSensorGeometryClass = 2;
        break;
    case 3:
        m_ulSensorGeometryClass = 5;
        break;
    case 4:
        m_ulSensorGeometryClass = 6;
        break;
    default:
        break;
    }
    if (m_ulSensorType == eSensorType4)
        m_ulSensorGeometryClass = 3;

    SetPadStyleFromCapabilities();

    if (!older(0x4000200) && older(0x4050000) && m_ulPadStyle != 1 && m_ulPadStyle != 2 && m_ulPadStyle != 3 &&
        port == ePortPS2)
    {
        m_ulF8 = 1;
        m_ulF11 = 1;
    }

    if (Bit(m_ulCapabilities, 15))
    {
        m_ulF8 = 0;
        m_ulF9 = 1;
        if (Bit(m_ulCapabilities, 7))
            m_ulF13 = 1;
    }

    if (!older(0x5080000, 0xFFFF0000) && m_ulF13)
        m_ulF14 = 1;

    if (Bit(m_ulCapabilities, 3))
        m_ulF10 = 1;
    if (m_ulF8 || Bit(m_ulCapabilities, 0))
        m_ulF11 = 1;

    if (m_ulRotated)
    {
        if ((!older(0x4000000) && atMost(0x4000A00)) || (!older(0x4010000) && atMost(0x4010300)) ||
            (!older(0x4020000) && atMost(0x4020100)))
            m_ulF12 = 1;
    }
}

void CDeviceInfo::RecalculateDeviceInfoNublet(EPortType)
{
    m_ulSupportedInterfaces = 1;
    m_ulSupportedInterfaces2 = 1;
    m_eASICType = eASICFamily4;
    m_ulF3 = 1;
    m_ulF1 = 1;
    m_ulF2 = 0;
    m_ulPacketFormat = 2;
    SetPadStyleFromCapabilities();
    if (Bit(m_ulCapabilities, 3))
        m_ulF10 = 1;
}

void CDeviceInfo::RecalculateDeviceInfoControlBar(EPortType)
{
    m_ulSupportedInterfaces = 1;
    m_ulSupportedInterfaces2 = 1;
    if (m_ucASICCode >= 4 && m_ucASICCode <= 7)
        m_eASICType = static_cast<EASICType>(m_ucASICCode + 2);
    else
        m_eASICType = eASICFamily11;
    m_ulF3 = 1;
    m_ulF1 = 1;
    m_ulF2 = 0;
    m_ulPacketFormat = 3;
    m_ulPadStyle = 0;
}

void CDeviceInfo::RecalculateDeviceInfoStandard(EPortType port)
{
    uint32_t interfaces;
    switch (port)
    {
    case ePortPS2:
        interfaces = 1;
        break;
    case ePortNumbered:
        interfaces = 2;
        break;
    case ePortThird:
        interfaces = 8;
        break;
    default:
        interfaces = 0;
        break;
    }
    m_ulSupportedInterfaces = interfaces;
    m_ulSupportedInterfaces2 = interfaces;
}

uint32_t CDeviceInfo::StoreCapability(uint32_t reported, const char* configName, const char* addName,
                                      const char* maskName) const
{
    const uint32_t add = ReadDriverParameter(addName, 0, configName);
    const uint32_t mask = ReadDriverParameter(maskName, 0xFFFFFFFF, nullptr);
    return (reported | add) & mask;
}

int CDeviceInfo::SetCapabilities(uint32_t reported, const char* configName)
{
    m_ulCapabilities = StoreCapability(reported, configName, "CapabilitiesAdd", "CapabilitiesMask");
    return 1;
}

int CDeviceInfo::SetExtraCapabilities1(uint32_t reported, const char* configName)
{
    uint32_t stored = StoreCapability(reported, configName, "ExtraCapabilities1Add", "ExtraCapabilities1Mask");
    // More than eight extended buttons is not a count the device can mean.
    if (((stored >> 12) & 0xF) > 8)
        stored &= ~0xF000u;
    m_ulExtCapabilities1 = stored;
    m_ulSensorType |= (reported & 0xC00) >> 4;
    return 1;
}

int CDeviceInfo::SetExtraCapabilities4(uint32_t reported, const char* configName)
{
    m_ulExtCapabilities4 = StoreCapability(reported, configName, "ExtraCapabilities4Add", "ExtraCapabilities4Mask");
    return 1;
}

int CDeviceInfo::SetExtraRMI4Capabilities(uint32_t reported, const char* configName)
{
    m_ulRMI4Capabilities =
        StoreCapability(reported, configName, "ExtraRMI4CapabilitiesAdd", "ExtraRMI4CapabilitiesMask");
    return 1;
}

int CDeviceInfo::SetForceCapabilities(uint32_t reported, const char* configName)
{
    m_ulForceCapabilities = ReadDriverParameter("StrainslateCapabilities", reported, configName);
    return 1;
}

uint32_t CDeviceInfo::APILoadState(int, const char* configName)
{
    m_ulNonStandardKnapdeck = ReadDriverParameter("NonStandardKnapdeck", 0, configName) ? 1 : 0;
    m_ulUntieStickButtons = ReadDriverParameter("UntieStickButtonsWithTPButtons", 0, configName) ? 1 : 0;
    return API_SUCCESS;
}

bool CDeviceInfo::FWRevisionCheck(EFWRevisionOperations operation, uint32_t value, uint32_t mask) const
{
    if (m_ulExtCapabilities1 & kExtCaps1NoFirmwareChecks)
        return false;
    const uint32_t masked = m_ulFirmwareRevision & mask;
    switch (operation)
    {
    case eFWEqual:
        return value == masked;
    case eFWOlder:
        return value > masked;
    case eFWOlderOrEqual:
        return value >= masked;
    default:
        return false;
    }
}

int CDeviceInfo::ASICSensorToDPM(EASICType asic, ESensorType sensor, uint32_t* x, uint32_t* y)
{
    uint32_t dpmX = 86195;
    uint32_t dpmY = 95167;
    int known = 0;
    if (asic == eASICFamily1)
    {
        dpmX = 90780;
        dpmY = 89199;
        if (sensor == eSensorType1)
            known = 1;
        else if (sensor == eSensorType2)
        {
            // As the resolution table has always had it.
            dpmX = 100787;
            dpmY = 12472;
            known = 1;
        }
    }
    else if (asic >= eASICFamily2 && asic <= eASICFamily9)
    {
        known = 1;
        switch (sensor)
        {
        case eSensorType1:
            break;
        case eSensorType2:
            dpmX = 91756;
            dpmY = 124272;
            break;
        case eSensorType3:
            dpmX = 57143;
            dpmY = 57919;
            break;
        case eSensorType6:
            dpmX = 82581;
            dpmY = 92754;
            break;
        case eSensorType7:
            dpmX = 85906;
            dpmY = 95880;
            break;
        default:
            known = 0;
            break;
        }
    }
    if (x)
        *x = dpmX;
    if (y)
        *y = dpmY;
    return known;
}

const char* CDeviceInfo::szEDeviceType(EDeviceType type, int prefix)
{
    struct Name
    {
        EDeviceType type;
        const char* prefixed;
    };
    static const Name names[] = {
        {edtNone, "edtNone"},
        {edtStandard, "edtStandard"},
        {edtTouchPad, "edtTouchPad"},
        {edtWheelmouse, "edtWheelmouse"},
        {edtOrvaneStick, "edtOrvaneStick"},
        {edtNublet, "edtNublet"},
        {edt5BtnWheelmouse, "edt5BtnWheelmouse"},
        {edtControlBar, "edtControlBar"},
        {edtRGBControlBar, "edtRGBControlBar"},
        {edtNGIPS2Legacy, "edtNGIPS2Legacy"},
        {edtUnknown, "edtUnknown"},
    };
    for (const Name& name : names)
        if (name.type == type)
            return prefix ? name.prefixed : name.prefixed + 3;
    return "Invalid";
}

uint32_t CDeviceInfo::GetBoardSubNumberFromHoardexID(uint32_t) { return 0; }
