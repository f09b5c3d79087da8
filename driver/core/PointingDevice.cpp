// The pointing device as a whole: construction and destruction, creation with its port, starting,
// detection, the configuration key and filter chosen after each detection, and the small control
// operations that the driver, the filters and the ports call.
#include "PointingDevice.h"

#include "CBFilter.h"
#include "MFFilter.h"
#include "MillisecondClock.h"
#include "PDFilter.h"
#include "PDPort.h"
#include "PS2PDPort.h"
#include "PSFilter.h"
#include "QNFilter.h"
#include "RMIPDPort.h"
#include "RegistryHive.h"
#include "TPDriver.h"
#include "TPFilter.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace
{
const uint32_t kConfigFlagKBCDisable = 0x1;
// The press-to-select tables at creation: touch sensitivity, select speed and the third table.
const uint32_t kStartTouchSensitivity[9] = {191, 179, 167, 155, 128, 117, 106, 96, 85};
const uint32_t kStartSelectSpeed[9] = {32, 38, 44, 50, 56, 64, 70, 76, 82};
const uint32_t kStartThirdTable[9] = {11, 11, 10, 10, 9, 8, 8, 7, 7};
// What "StickSI0".."StickSI8" and "StickPTSI0".."StickPTSI8" default to.
const uint32_t kStickSIDefaults[9] = {252, 225, 201, 179, 160, 143, 128, 115, 102};
const uint32_t kStickPTSIDefaults[9] = {32, 38, 44, 50, 56, 64, 70, 76, 82};
const uint8_t kStartPSIndex = 4;

// Capability bits the device reads.
const uint32_t kCapsMultiFinger = 0x20;
const uint32_t kExtCaps1PacketGroupsLike = 0x200;
const uint32_t kExtCaps1RedetectPassThru = 0x100000;
const uint32_t kExtCaps1Illumination = 0x400000;
const uint32_t kExtCaps4Resolution = 0x20000;
const uint32_t kExtCaps4ButtonSensitivity = 0x10000;
// The product index of a touchpad: the low byte of extended capabilities 1 when below this.
const uint32_t kProductCount = 16;
// Coordinate range values from here on are not taken.
const uint32_t kRangeLimit = 8192;
// Dots-per-metre values outside 1..kMaxDPM fall back to their defaults.
const uint32_t kMaxDPM = 255000;
const uint32_t kStandardDPMNarrow = 94000;
const uint32_t kStandardDPMWide = 85000;
const uint32_t kRMIDefaultDPM = 20000;
// Board numbers are read from a PS/2 touchpad from this firmware on.
const uint32_t kBoardNumberFirmware = 0x07050000;

bool IsRMIPort(EPortType type) { return type == ePortRMISMBus || type == ePortRMII2C || type == ePortRMINoBus; }

uint32_t Major(uint32_t revision) { return revision >> 24 & 0xFF; }
uint32_t Minor(uint32_t revision) { return revision >> 16 & 0xFF; }
}  // namespace

// --- Construction and destruction ---

CPointingDevice::CPointingDevice()
    : m_pDriver(nullptr),
      m_pPort(nullptr),
      m_bRMI(0),
      m_pParent(nullptr),
      m_pPassThruDevice(nullptr),
      m_pParkedPassThruDevice(nullptr),
      m_pMuxMaster(nullptr),
      m_pMuxSlaves(),
      m_pPS2Companion(nullptr),
      m_pRMICompanion(nullptr),
      m_bSharedPort(0),
      m_bPassThruFound(0),
      m_bDetecting(0),
      m_bActive(0),
      m_bSkipDetection(0),
      m_szPnPID(),
      m_szConfigKeyName(),
      m_szName(),
      m_ulModifiers(0),
      m_ulLastKey(0),
      m_ulLidCloseKey(0),
      m_ulLidOpenKey(0),
      m_ulLidCloseAction(0),
      m_ulLidOpenAction(0),
      m_bCustomizedScancode(0),
      m_ulMatchedScancode(0),
      m_hKeyboardHook(nullptr),
      m_pNotificationIOPort(nullptr),
      m_bGlobalDisable(0),
      m_bAlwaysEnableDeviceAtStart(0),
      m_bIgnoreExternalDisable(0),
      m_ulSkipDeviceDetectionMask(0),
      m_ulSkipNotifyKBCAtIdleMask(0),
      m_ulFeedPacketQueueLength(0),
      m_bUseHoardexIDAsConfigKey(0),
      m_bUseSharedMemory(1),
      m_bEnableKeyStrokeInputLog(0),
      m_ulDisableGestures(0),
      m_ulEnabledKernelGestures(127),
      m_ulDumpKernel(0),
      m_bDisabledUntilSessionEnd(0),
      m_bFirstLoadState(0),
      m_bIgnoreDisableDeviceStateOptimization(0),
      m_ulNotificationIoPortAddress(0),
      m_ulNotificationByteOnEnable(0),
      m_ulNotificationByteOnDisable(0),
      m_ulAllowFWLEDEnable(0),
      m_bEnableFWLEDControl(0),
      m_ulPutDeviceIntoSleepMode(0),
      m_ulTouchZoneEnableDisableLED(0),
      m_bLRButtonsSwapEnabled(0),
      m_bEnableACM(0),
      m_ScratchPacket(),
      m_ulConfigFlagsForKBCDisable(1),
      m_bSendButtonsOnlyEvenDisabled(0),
      m_bButtonsEnabledDisabledWithDevice(0),
      m_bUserPresent(0),
      m_ulUserLeaveTime(0),
      m_bTimeoutUserPresent(1),
      m_ulSavedOwnButtons(0),
      m_ulNewestGroupRecord(0),
      m_lFillDepth(0),
      m_ulGroupSlots(0),
      m_ulGroupSensors(0),
      m_ulGroupGathered(0),
      m_ulGroupTaken(0)
{
    for (int setting = 0; setting < eSettingCount; ++setting)
        m_Settings[setting].Init(s_Settings[setting].name, s_Settings[setting].defaultValue, s_Settings[setting].flags);

    m_ucPSTouchIndex = kStartPSIndex;
    m_ucPSSelectIndex = kStartPSIndex;
    m_ulSentFlags = 0;
    m_ulPSState = 0;
    for (int i = 0; i < 9; ++i)
    {
        m_ulPSTouchSensitivity[i] = kStartTouchSensitivity[i];
        m_ulPSSelectSpeed[i] = kStartSelectSpeed[i];
        m_ulPSThirdTable[i] = kStartThirdTable[i];
    }

    m_bGlobalDisable = ReadDriverValue("GlobalDisable", 0, false) ? 1 : 0;
    m_bAlwaysEnableDeviceAtStart = ReadDriverValue("AlwaysEnableDeviceAtStart", 0, false) ? 1 : 0;
    m_bIgnoreExternalDisable = ReadDriverValue("IgnoreDisableEnableKeyWhenDisableByExternalDevice", 0, false) ? 1 : 0;
    m_ulSkipDeviceDetectionMask = ReadDriverValue("SkipDeviceDetectionMask", 0, false);
    m_ulSkipNotifyKBCAtIdleMask = ReadDriverValue("SkipNotifyKBCOfDeviceStateAtIdleMask", 0, false);
    m_ulFeedPacketQueueLength = ReadDriverValue("FeedPacketQueueLength", 640, false);
    if (m_ulFeedPacketQueueLength < kMinFeedPacketQueueLength)
        m_ulFeedPacketQueueLength = kMinFeedPacketQueueLength;
    m_bUseHoardexIDAsConfigKey = ReadDriverValue("UseHoardexIDAsConfigKey", 0, false) ? 1 : 0;
    m_bUseSharedMemory = ReadDriverValue("UseSharedMemory", 1, false) ? 1 : 0;
    m_bEnableKeyStrokeInputLog = ReadDriverValue("EnableKeyStrokeInputLog", 0, false) ? 1 : 0;
    m_ulDisableGestures = ReadDriverValue("DisableGestures", 0, false);
    m_ulEnabledKernelGestures = ReadDriverValue("EnabledKernelGestures", 127, false);

    CParameter bufferSize("KbcTransactionBufferSize", kDefaultLoggerSize);
    SParameterValue value;
    const uint32_t entries = bufferSize.GetDriverParameter("Debug", value, eDriverKeyParameters);
    m_pSentOSPacketsLogger.reset(new CKbcTransactionLogger(entries));
    m_pControlLogger.reset(new CKbcTransactionLogger(entries));
    CParameter dumpKernel("DumpKernel", 0);
    SParameterValue dump;
    m_ulDumpKernel = dumpKernel.GetDriverParameter("Debug", dump, eDriverKeyParameters);
}

CPointingDevice::~CPointingDevice()
{
    FreeGroupBuffers();
    m_pSentOSPacketsLogger.reset();
    m_pControlLogger.reset();
    // The filter's timer must not tick into a device that is going away.
    DeleteFilter();
    if (m_hKeyboardHook && m_pDriver)
        m_pDriver->UnRegisterKeyboardHook(m_hKeyboardHook);
    m_hKeyboardHook = nullptr;

    if (CPointingDevice* parent = m_pParent)
    {
        if (parent->m_pPassThruDevice == this)
            parent->m_pPassThruDevice = nullptr;
        if (parent->m_pParkedPassThruDevice == this)
            parent->m_pParkedPassThruDevice = nullptr;
        if (parent->m_pPort)
            parent->m_pPort->ConnectSlavePointingDevice(nullptr);
    }
    for (CPointingDevice* child : {m_pPassThruDevice, m_pParkedPassThruDevice})
    {
        if (!child || child->m_pParent != this)
            continue;
        // The child shared this device's port, which goes away with it.
        if (child->m_bSharedPort)
        {
            child->m_pPort = nullptr;
            child->m_bSharedPort = 0;
        }
        child->m_pParent = nullptr;
    }
    if (m_pMuxMaster)
        for (CPointingDevice*& slave : m_pMuxMaster->m_pMuxSlaves)
            if (slave == this)
                slave = nullptr;
    for (CPointingDevice* slave : m_pMuxSlaves)
        if (slave && slave->m_pMuxMaster == this)
            slave->m_pMuxMaster = nullptr;
    if (m_pPS2Companion && m_pPS2Companion->m_pRMICompanion == this)
        m_pPS2Companion->m_pRMICompanion = nullptr;
    if (m_pRMICompanion && m_pRMICompanion->m_pPS2Companion == this)
        m_pRMICompanion->m_pPS2Companion = nullptr;

    if (!m_bSharedPort)
        delete m_pPort;
    m_pPort = nullptr;
    delete m_pNotificationIOPort;
    m_pNotificationIOPort = nullptr;
}

// --- Creation ---

int CPointingDevice::Initialize(CTPDriver* driver, CosHardwareInfo* info, CPointingDevice* other, int passThrough)
{
    m_pDriver = driver;
    if (passThrough)
    {
        m_pParent = other;
        if (other)
            other->m_pPassThruDevice = this;
    }
    else
        m_pMuxMaster = other;

    if (!CosPointingDevice::Initialize(info, other ? 0 : 1))
        return 0;

    if (info)
    {
        if (m_pParent)
        {
            m_pPort = m_pParent->m_pPort;
            m_bSharedPort = m_pPort ? 1 : 0;
            if (m_pPort)
                m_pPort->ConnectSlavePointingDevice(this);
        }
        else
        {
            m_pPort = CreatePort(info->PortType);
            if ((info->PortType == ePortPS2 || info->PortType == ePortRMINoBus) && driver)
                m_hKeyboardHook = driver->RegisterKeyboardHook(KeyboardHookCallback, this);
        }
    }
    else if (m_pParent)
    {
        // Behind an RMI device the pass-through device talks PS/2 on a port of its own.
        if (m_pParent->m_bRMI)
        {
            m_pPort = CreatePort(ePortPS2);
            if (m_pPort)
            {
                _SosPortInfo portInfo{};
                portInfo.PortType = ePortPS2;
                std::strcpy(portInfo.PortName, "PS2");
                m_pPort->SetPortInfo(&portInfo);
            }
        }
        else
        {
            m_pPort = m_pParent->m_pPort;
            m_bSharedPort = m_pPort ? 1 : 0;
        }
        if (m_pParent->m_pPort)
            m_pParent->m_pPort->ConnectSlavePointingDevice(this);
    }
    else if (m_pMuxMaster)
        m_pPort = CreatePort(ePortPS2);

    if (!m_pPort)
        return 0;
    if (!m_pPort->IsValid())
    {
        // A shared port stays with the parent that owns it.
        if (!m_bSharedPort)
            delete m_pPort;
        m_pPort = nullptr;
        m_bSharedPort = 0;
        return 0;
    }
    CosControlInfo control{CosControlInfo::eControlInitialized, GetXDevice(), driver ? driver->GetDeviceHandle(this) : -1};
    const int sent = SendOSControl(&control);
    if (sent && !other && info && info->StartFlags[0])
        return 1;
    return StartDevice(info);
}

CPDPort* CPointingDevice::CreatePort(EPortType type)
{
    if (type == ePortPS2)
        return NewPort(type);
    if (IsRMIPort(type))
    {
        m_bRMI = 1;
        return NewPort(type);
    }
    return nullptr;
}

CPDPort* CPointingDevice::NewPort(EPortType type)
{
    if (type == ePortPS2)
        return new ChwPS2PDPort(m_pDriver, this);
    if (IsRMIPort(type))
        return new ChwRMIPDPort(m_pDriver, this, type);
    return nullptr;
}

CosIOPort* CPointingDevice::CreateIOPort() { return new CosIOPort(0); }

CPointingDevice* CPointingDevice::GetMuxSlave(int index) const
{
    return index >= 0 && index < kMuxSlaves ? m_pMuxSlaves[index] : nullptr;
}

// --- Starting and detection ---

int CPointingDevice::StartDevice(CosHardwareInfo* info)
{
    m_ulDisableState &= ~static_cast<uint32_t>(eDisabledByLid);
    m_bStarted = 1;
    // Port information that names no port type (that of an empty record) changes nothing.
    if (info && info->PortInfo.PortType)
        SetPortInfo(&info->PortInfo);
    if (!m_pPort || !m_pPort->StartDevice(info))
        return 0;
    if (info && info->StartFlags[1])
        return 1;
    if (m_pParent)
        return 1;
    if (Detect(0, 0, nullptr))
        return 1;
    return info && info->StartFlags[2] ? 1 : 0;
}

int CPointingDevice::RequestStartDevice() { return ScheduleThread(0, eThreadFlagsNone, eWorkStart); }

int CPointingDevice::Detect(int option1, int option2, uint32_t* notificationBits)
{
    if (m_eDeviceType == edtNGIPS2Legacy && m_pPort && m_pPort->IsRMIActive())
        m_pPort->SetRMIActive(0, 0);

    if (m_bDetecting)
        return 0;
    m_bDetecting = 1;
    if (m_pPort && m_pPort->IsVirtual())
        m_bDetecting = 0;
    const uint32_t start = GetMillisecondTimeStamp();
    const int wasActive = m_bActive;

    if (!m_pParent || (m_pPort && m_pPort->GetRedetectPassThru()))
    {
        ParkPassThruSlaveDevice();
        ClearDeviceInfo(GetPortType() == ePortRMINoBus ? 0 : 1);
        ClearDeviceState();
    }
    m_ulSentFlags = 0;
    m_FeedList.DisableFeeds();

    const int skipped = m_bSkipDetection;
    int found = 1;
    if (!skipped)
    {
        found = m_pPort ? m_pPort->DetectDevice(this, option1, option2) : 0;
        if (found)
        {
            const uint32_t length = m_ulFeedPacketQueueLength;
            const uint32_t capacity = m_ulPacketGroups ? length * m_ulFingerCount : length;
            const int handle = m_pDriver ? m_pDriver->GetDeviceHandle(this) : -1;
            m_PacketQueue.Initialize(capacity, handle, m_bUseSharedMemory, 0, eQueuePackets);
            if (m_eDeviceType == edtTouchPad && (m_ulDelayedPacketTypes & DELAYED_PACKET_INTERPOLATED))
                m_InterpolatedQueue.Initialize(capacity, handle, m_bUseSharedMemory, 0, eQueueInterpolatedPackets);
            m_CursorSuppress.Initialize(handle, m_bUseSharedMemory, 0, 1);
            RecalculateDeviceInfo(GetPortType());
            if (m_bPacketGroupMode)
                m_GroupQueue.Initialize(length, handle, m_bUseSharedMemory, 0, eQueueGroups);
            switch (m_eDeviceType)
            {
            case edtTouchPad:
            case edtNublet:
            case edtControlBar:
            case edtRGBControlBar:
                SetDeviceState(1);
                if (!m_ulModelFlagBit5)
                    m_ucModeBits46 = 2;
                break;
            default:
                break;
            }
            APILoadState(eCurrentState, 1);
        }
        else
        {
            CosControlInfo control{CosControlInfo::eControlNotDetected, GetXDevice(),
                                   m_pDriver ? m_pDriver->GetDeviceHandle(this) : -1};
            SendOSControl(&control);
        }
    }

    if (!skipped && found && m_ulF13)
    {
        if (CPointingDevice* child = m_pParkedPassThruDevice)
        {
            UnparkPassThruSlaveDevice();
            if (m_bPassThruFound || (m_ulExtCapabilities1 & kExtCaps1RedetectPassThru))
            {
                const bool stick = child->m_eDeviceType == edtOrvaneStick || child->m_eDeviceType == edtNublet;
                if (m_pPort && !m_pPort->GetRedetectPassThru() && stick)
                {
                    // The stick keeps what it was; it only takes part again.
                    child->m_bActive = 1;
                    child->APILoadState(eCurrentState, 0);
                }
                else
                    m_bPassThruFound = child->Detect(option1, option2, nullptr) ? 1 : 0;
            }
        }
        else if (!m_pPassThruDevice)
        {
            // A new pass-through device starts without detection: it is detected here.
            UnparkPassThruSlaveDevice();
            m_bPassThruFound = m_pPassThruDevice && m_pPassThruDevice->Detect(option1, option2, nullptr) ? 1 : 0;
        }
    }

    ClearPacketQueues(m_bPacketGroupMode);
    m_bDetecting = 0;
    m_bActive = skipped ? 0 : found;

    if (!m_pParent && (found || wasActive))
    {
        if (m_pPort && m_pPort->SendDeviceRemovalMsgDuringDetect())
        {
            if (notificationBits)
                *notificationBits |= NOTIFY_DEVICE_REMOVED;
            else
                Notify(NOTIFY_DEVICE_REMOVED);
        }
        if (found)
        {
            if (notificationBits)
                *notificationBits |= NOTIFY_DEVICE_ARRIVED;
            else
                Notify(NOTIFY_DEVICE_ARRIVED);
        }
    }

    if (m_pDriver)
    {
        SParameterValue elapsed;
        elapsed.number = GetMillisecondTimeStamp() - start;
        m_pDriver->SetDriverParameter(nullptr, "DetectTimeMS", elapsed, eDriverKeyParameters);
        m_pDriver->SetDevicePresentFlag(this);
        // A port cached a value in the machine hive meanwhile: that is the file to write.
        if (m_pDriver->GetRegistryChangedFlag() && CRegistryHive::s_pcRegistryHive)
            CRegistryHive::s_pcRegistryHive->StoreToDisk(CRegistryHive::eSaveHiveHKLM);
    }
    return found;
}

// --- Configuration key, ranges and filter ---

void CPointingDevice::RecalculateDeviceInfo(EPortType port)
{
    m_ulSavedOwnButtons = 0;
    m_ulCoordinateSystem = ReadDriverValue("CoordinateSystem", 0, true);
    m_bTimeoutUserPresent = ReadDriverValue("TimeoutUserPresent", 1, true) ? 1 : 0;
    m_lOutOfBezelOffset = static_cast<int32_t>(ReadDriverValue("OutOfBezelOffset", 0xFFFFFFFF, true));
    if (m_lOutOfBezelOffset != -1)
        m_ulRecalibrationMethod = 5;
    m_ulOutOfBezelZThreshold = ReadDriverValue("OutOfBezelZThreshold", 8, true);
    m_ulConfigFlagsForKBCDisable = ReadDriverValue("ConfigFlagsForKBCDisable", 1, true);

    BuildConfigKeyAndName();
    ReadRangesAndScaling();

    CDeviceInfo::RecalculateDeviceInfo(port);
    if (m_bRMI)
        m_eASICType = eASICFamily11;

    CreateFilter();
}

void CPointingDevice::BuildConfigKeyAndName()
{
    char key[kConfigKeyNameSize] = {};
    // Room for a key and what one step adds; the key keeps what fits.
    char next[kConfigKeyNameSize + 32] = {};
    auto take = [&] {
        std::memcpy(key, next, sizeof key - 1);
        key[sizeof key - 1] = '\0';
    };
    const char* portName = GetPortName();
    const uint32_t major = Major(m_ulFirmwareRevision);
    const uint32_t minor = Minor(m_ulFirmwareRevision);
    const bool numbered = m_lConfigKeyNumber != -1;
    const uint32_t number = static_cast<uint32_t>(m_lConfigKeyNumber);

    switch (m_eDeviceType)
    {
    case edtTouchPad:
    {
        const uint32_t low = m_ulExtCapabilities1 & 0xFF;
        m_ulProductIndex = low < kProductCount ? low : 0;
        std::snprintf(key, sizeof key, "%s", "TouchPad");
        if (numbered)
        {
            std::snprintf(next, sizeof next, "%s%c%u%c", key, '$', number, '$');
            take();
        }
        if (IsKnapdeck())
        {
            std::snprintf(next, sizeof next, "%s%c%s%c", key, '^', "Knapdeck", '^');
            take();
        }
        std::snprintf(next, sizeof next, "%s%s", key, s_pszProductStrings[m_ulProductIndex]);
        take();
        std::snprintf(m_szName, sizeof m_szName, "Qelvaro TouchPad V%u.%u on %s Port", major, minor, portName);
        break;
    }
    case edtNublet:
    {
        const char* product = s_pszProductStrings[m_ulProductIndex < kProductCount ? m_ulProductIndex : 0];
        if (numbered)
            std::snprintf(key, sizeof key, "Nublet%s$%u$", product, number);
        else
            std::snprintf(key, sizeof key, "Nublet%s", product);
        std::snprintf(m_szName, sizeof m_szName, "Qelvaro Nublet V%u.%u on %s Port", major, minor, portName);
        break;
    }
    case edtControlBar:
    case edtRGBControlBar:
    {
        const uint32_t board = GetBoardNumber();
        if (numbered)
            std::snprintf(key, sizeof key, "ControlBar%u$%u$", board, number);
        else
            std::snprintf(key, sizeof key, "ControlBar%u", board);
        std::snprintf(m_szName, sizeof m_szName, "Qelvaro ControlBar V%u.%u on %s Port", major, minor, portName);
        break;
    }
    case edtStandard:
        std::snprintf(key, sizeof key, "Standard");
        std::snprintf(m_szName, sizeof m_szName, "Standard Pointing Device on %s Port", portName);
        break;
    case edtWheelmouse:
        std::snprintf(key, sizeof key, "Standard");
        std::snprintf(m_szName, sizeof m_szName, "Wheel mouse Pointing Device on %s Port", portName);
        break;
    case edt5BtnWheelmouse:
        std::snprintf(key, sizeof key, "Standard");
        std::snprintf(m_szName, sizeof m_szName, "5 Button Wheel mouse Pointing Device on %s Port", portName);
        break;
    case edtOrvaneStick:
        std::snprintf(key, sizeof key, "Stick");
        std::snprintf(m_szName, sizeof m_szName, "Pointing Stick Device on %s Port", portName);
        break;
    case edtNGIPS2Legacy:
        std::snprintf(key, sizeof key, "NGIPS2Legacy");
        std::snprintf(m_szName, sizeof m_szName, "PS2 Legacy Pointing Device on %s Port", portName);
        break;
    default:
        std::snprintf(key, sizeof key, "Unknown");
        std::snprintf(m_szName, sizeof m_szName, "Unknown Pointing Device on %s Port", portName);
        break;
    }
    if (m_pPort)
        m_pPort->EditConfigKey(key, kConfigKeyNameSize);
    SetConfigKeyName(key);
    if (m_eDeviceType == edtTouchPad)
        SetForceCapabilities(m_ulForceCapabilities, m_szConfigKeyName);
}

void CPointingDevice::ReadRangesAndScaling()
{
    static const char* const kReportedNames[4] = {"LoNarrowReported", "HiNarrowReported", "LoWideReported", "HiWideReported"};
    static const char* const kScaledNames[4] = {"LoNarrowScaled", "HiNarrowScaled", "LoWideScaled", "HiWideScaled"};
    static const uint32_t kProduct4Reported[4] = {600, 5440, 928, 6100};
    static const uint32_t kProduct4Scaled[4] = {700, 5000, 930, 6049};
    static const uint32_t kScaled[4] = {1024, 4864, 1024, 5888};

    const bool touchpad = m_eDeviceType == edtTouchPad;
    const bool product4 = touchpad && m_ulProductIndex == 4;
    for (int i = 0; i < 4; ++i)
    {
        if (product4)
            m_ulReportedRange[i] = kProduct4Reported[i];
        const uint32_t value = ReadDriverValue(kReportedNames[i], m_ulReportedRange[i], true);
        if (value < kRangeLimit)
            m_ulReportedRange[i] = value;
    }
    for (int i = 0; i < 4; ++i)
    {
        m_ulScaledRange[i] = product4 ? kProduct4Scaled[i] : kScaled[i];
        const uint32_t value = ReadDriverValue(kScaledNames[i], m_ulScaledRange[i], true);
        if (value < kRangeLimit)
            m_ulScaledRange[i] = value;
    }
    m_ulClipCoordinates = ReadDriverValue("ClipCoordinates", m_ulClipCoordinates, true);

    const bool resolution = (m_ulExtCapabilities4 & kExtCaps4Resolution) != 0;
    if (std::memcmp(m_ulScaledRange, m_ulReportedRange, sizeof m_ulScaledRange) == 0)
        m_ulScaleCoordinates = 0;
    else
    {
        uint32_t scale = 0;
        if (touchpad && (m_ulProductIndex == 4 || m_ulProductIndex == 14))
            scale = 1;
        else if (resolution && (m_bRMI || m_ulReportedRange[1] < 2224 || m_ulReportedRange[3] < 2736))
            scale = 1;
        m_ulScaleCoordinates = ReadDriverValue("ScaleCoordinates", scale, true);
    }

    const bool portrait = m_ulPortrait != 0;
    uint32_t narrowDefault = m_bRMI ? kRMIDefaultDPM : kStandardDPMNarrow;
    uint32_t wideDefault = m_bRMI ? kRMIDefaultDPM : kStandardDPMWide;
    if (resolution)
    {
        narrowDefault = portrait ? m_ulXResolution : m_ulYResolution;
        wideDefault = portrait ? m_ulYResolution : m_ulXResolution;
    }
    m_ulDPMNarrow = ReadDriverValue("DPMNarrow", narrowDefault, true);
    m_ulDPMWide = ReadDriverValue("DPMWide", wideDefault, true);
    m_ulScaleDPM = ReadDriverValue("ScaleDPM", resolution ? 1 : 0, true);
    if (m_ulScaleDPM)
    {
        if (m_ulDPMNarrow < 1 || m_ulDPMNarrow > kMaxDPM)
            m_ulDPMNarrow = narrowDefault;
        if (m_ulDPMWide < 1 || m_ulDPMWide > kMaxDPM)
            m_ulDPMWide = wideDefault;
        if (m_ulDPMNarrow == kStandardDPMNarrow && m_ulDPMWide == kStandardDPMWide)
            m_ulScaleDPM = 0;
        else
        {
            m_ulXResolution = portrait ? m_ulDPMNarrow : m_ulDPMWide;
            m_ulYResolution = portrait ? m_ulDPMWide : m_ulDPMNarrow;
            m_ulScaleToTheSameXYDPM = ReadDriverValue("ScaleToTheSameXYDPM", m_ulScaleToTheSameXYDPM, true);
        }
    }

    // Wide high, wide low, narrow high, narrow low.
    const uint32_t* wide = portrait ? &m_ulReportedRange[0] : &m_ulReportedRange[2];
    const uint32_t* narrow = portrait ? &m_ulReportedRange[2] : &m_ulReportedRange[0];
    m_ulRangeCopy[0] = wide[1];
    m_ulRangeCopy[1] = wide[0];
    m_ulRangeCopy[2] = narrow[1];
    m_ulRangeCopy[3] = narrow[0];
    m_ulLowReportRate = ReadDriverValue("LowReportRate", m_ulLowReportRate, true);
    m_ulHighReportRate = ReadDriverValue("HighReportRate", m_ulHighReportRate, true);
}

void CPointingDevice::CreateFilter()
{
    DeleteFilter();
    bool groups = false;
    CPDFilter* filter = nullptr;
    switch (m_eDeviceType)
    {
    case edtStandard:
    case edtWheelmouse:
    case edt5BtnWheelmouse:
        filter = new CPDFilter(m_pDriver, this);
        break;
    case edtTouchPad:
    {
        const uint32_t multiFingerDefault = (m_ulPacketGroups || (m_ulExtCapabilities1 & kExtCaps1PacketGroupsLike)) ? 1 : 0;
        m_ulUseMultiFingerFilter = ReadDriverValue("UseMultiFingerFilter", multiFingerDefault, true);
        if ((m_ulCapabilities & kCapsMultiFinger) && m_ulUseMultiFingerFilter)
        {
            // Inside the X server nothing may throw: without memory the device has no filter.
            try
            {
                filter = new CMFFilter(m_pDriver, this);
            }
            catch (const std::bad_alloc&)
            {
                filter = nullptr;
            }
            groups = filter && m_ulPacketGroups != 0;
        }
        else
            filter = new CTPFilter(m_pDriver, this);
        break;
    }
    case edtOrvaneStick:
        filter = new CPSFilter(m_pDriver, this);
        break;
    case edtNublet:
        filter = new CQNFilter(m_pDriver, this);
        break;
    case edtControlBar:
    case edtRGBControlBar:
        filter = new CCBFilter(m_pDriver, this);
        break;
    default:
        break;
    }
    m_pFilter = filter;

    m_bPacketGroupMode = groups && ReadUserValue("PacketGroupProcessing", 1) ? 1 : 0;
    if (m_bPacketGroupMode)
        MakeGroupBuffers(m_ulFingerCount + 1, m_ulForceCapabilities & 0xF);
    else
        FreeGroupBuffers();

    if (filter)
        GetPDWMSwitcher().SetFilter(filter);
}

void CPointingDevice::DeleteFilter()
{
    if (!m_pFilter)
        return;
    // The switcher must not keep a filter that is gone.
    if (GetPDWMSwitcher().GetFilter() == m_pFilter)
        GetPDWMSwitcher().SetFilter(nullptr);
    delete m_pFilter;
    m_pFilter = nullptr;
}

int CPointingDevice::RequestDeviceInfoRecalculation()
{
    return ScheduleThread(0, eThreadFlagsNone, eWorkRecalculateDeviceInfo);
}

// --- Forwarding to the port ---

EPortType CPointingDevice::GetPortType() { return m_pPort ? m_pPort->GetPortType() : m_ePortType; }

uint32_t CPointingDevice::GetPortNum() { return m_pPort ? m_pPort->GetPortNum() : 0; }

const char* CPointingDevice::GetPortName() { return m_pPort ? m_pPort->GetPortName() : ""; }

uint32_t CPointingDevice::GetSkipDeviceDetectionMask() { return m_ulSkipDeviceDetectionMask; }

int CPointingDevice::ResetDevice() { return m_pPort ? m_pPort->ResetDevice(this) : 0; }

void CPointingDevice::IdleDevice(int argument)
{
    m_bActive = 0;
    const uint32_t port = GetPortNum();
    const bool skipNotify = port < 32 && (m_ulSkipNotifyKBCAtIdleMask >> port & 1);
    if (!skipNotify && (m_ulConfigFlagsForKBCDisable & kConfigFlagKBCDisable) && (m_ulDisableState & eDisabledBySetting) &&
        !m_pParent)
        NotifyKBCDeviceStateChange(0);
    m_ulDisableState = eDisableStateNotLoaded;
    if (IsKBCinMuxMode())
        for (CPointingDevice* slave : m_pMuxSlaves)
            if (slave)
                slave->IdleDevice(argument);
    if (m_pPassThruDevice)
        m_pPassThruDevice->IdleDevice(argument);
    if (GetPortType() == ePortPS2 && m_pRMICompanion)
        m_pRMICompanion->IdleDevice(argument);
    if (m_bStarted && m_pPort)
        m_pPort->IdleDevice(this, argument, m_bStarted);
}

void CPointingDevice::PowerDownDevice()
{
    if (m_pPort)
        m_pPort->PowerDownDevice();
    m_bStarted = 0;
}

void CPointingDevice::StandbyDevice()
{
    if (m_pPort)
        m_pPort->StandbyDevice();
}

void CPointingDevice::RemoveDevice()
{
    m_eDeviceType = edtUnknown;
    if (m_pPort)
        m_pPort->RemoveDevice();
}

void CPointingDevice::ReconnectDevice(CosHardwareInfo* info)
{
    if (m_pPort)
        m_pPort->ReconnectDevice(info);
}

int CPointingDevice::QueryRemoveDevice() { return m_pPort ? m_pPort->QueryRemoveDevice() : 0; }

void CPointingDevice::OnSurpriseRemoval()
{
    if (m_pPort)
        m_pPort->OnSupriseRemoval();
}

void CPointingDevice::SetPortInfo(_SosPortInfo* info)
{
    if (m_pPort)
        m_pPort->SetPortInfo(info);
}

int CPointingDevice::SendOSControl(CosControlInfo* info) { return m_pPort ? m_pPort->SendOSControl(info) : 0; }

void CPointingDevice::OnPollDevice(int argument)
{
    if (m_pPort)
        m_pPort->OnPollDevice(argument);
}

void CPointingDevice::CommitSuicide()
{
    if (GetPortType() == ePortPS2 || !m_pDriver)
        return;
    // This device is gone afterwards.
    m_pDriver->DeletePointingDevices(this);
}

int CPointingDevice::RevertDeviceToPS2Mode()
{
    CPointingDevice* ps2 = m_bRMI ? m_pPS2Companion : nullptr;
    ChwPS2PDPort* port = ps2 && ps2->m_ePortType == ePortPS2 ? dynamic_cast<ChwPS2PDPort*>(ps2->m_pPort) : nullptr;
    if (!port)
        return 0;
    // The PS/2 side leaves RMI alone from now on (its back door hidden) and starts over: the
    // restart lifts the write blocks and has the touchpad detected again.
    port->SetRMIStartFailed(1);
    port->SendAlertDeferred(eAlertRevertToPS2);
    return 1;
}

int CPointingDevice::IsRevertedToPS2()
{
    CPointingDevice* ps2 = m_bRMI ? m_pPS2Companion : this;
    const ChwPS2PDPort* port = ps2 ? dynamic_cast<const ChwPS2PDPort*>(ps2->m_pPort) : nullptr;
    return port && port->GetRMIStartFailed() ? 1 : 0;
}

int CPointingDevice::SendDeviceState()
{
    if (m_eDeviceType == edtNone || m_eDeviceType == edtUnknown || !m_pPort)
        return 0;
    return m_pPort->SendDeviceState(this);
}

int CPointingDevice::RequestRecalibration() { return ScheduleThread(0, eThreadFlagsNone, eWorkRecalibrate); }

int CPointingDevice::ToggleEnableDisableDeviceByTouchZone()
{
    if (m_ulDisableState & eDisabledByLid)
        return 1;
    return ScheduleThread(0, eThreadFlagsNone,
                          (m_ulDisableState & eDisabledBySetting) ? eWorkTouchZoneEnable : eWorkTouchZoneDisable);
}

void CPointingDevice::SetDeviceState(int send)
{
    const int sleep = static_cast<int>(m_ulPutDeviceIntoSleepMode);
    switch (m_eDeviceType)
    {
    case edtTouchPad:
    case edtNGIPS2Legacy:
        SetDefaultTouchPadState(sleep);
        break;
    case edtControlBar:
    case edtRGBControlBar:
        SetDefaultControlBarState(sleep);
        break;
    case edtNublet:
        SetDefaultNubletState(sleep);
        break;
    default:
        break;
    }
    if (send)
    {
        m_lSleep = 0;
        if (m_ulF3)
            m_ulAbsoluteMode = 1;
    }
}

int CPointingDevice::SetReportRateHigh(uint32_t value, int sendNow)
{
    m_ulReportRateHigh = value;
    return sendNow ? SendDeviceState() : 1;
}

int CPointingDevice::SetIlluminationState(uint32_t state)
{
    if (!(m_ulExtCapabilities1 & kExtCaps1Illumination))
        return 0;
    m_ulIlluminationState = state;
    return 1;
}

int CPointingDevice::SetIlluminationTimeOnTouch(uint8_t time)
{
    if (!(m_ulExtCapabilities1 & kExtCaps1Illumination))
        return 0;
    m_ucIlluminationTimeOnTouch = time;
    return 1;
}

int CPointingDevice::SetButtonSensitivity(uint8_t value)
{
    if (!(m_ulExtCapabilities4 & kExtCaps4ButtonSensitivity))
        return 0;
    m_ucButtonSensitivity = value;
    return 1;
}

uint32_t CPointingDevice::EnableFWLEDControl(int on)
{
    if (!m_ulAllowFWLEDEnable)
        return API_E_UNKNOWN_REQUEST;
    if (!m_pPort || !m_pPort->EnableFWLEDControl(on, m_ulAllowFWLEDEnable))
        return API_E_OPERATION_FAILED;
    return API_SUCCESS;
}

CPDPort* CPointingDevice::ControllerPort()
{
    if (GetPortType() == ePortRMISMBus && m_pPS2Companion && m_pPS2Companion->m_pPort)
        return m_pPS2Companion->m_pPort;
    return m_pPort;
}

void CPointingDevice::NotifyKBCDeviceStateChange(uint32_t state)
{
    if (CPDPort* port = ControllerPort())
        port->NotifyKBCOfDeviceStateChange(state);
}

void CPointingDevice::Notify(uint32_t code)
{
    if (m_pDriver)
        m_pDriver->Notify(code);
}

uint32_t CPointingDevice::GetBoardNumber()
{
    if (m_ulBoardNumber != 0)
        return m_ulBoardNumber;
    if ((m_eDeviceType == edtTouchPad || m_eDeviceType == edtControlBar) && m_pPort)
    {
        if (GetPortType() != ePortPS2 || !FWRevisionCheck(eFWOlder, kBoardNumberFirmware))
            m_pPort->ReadTouchPadBoardNumber(this);
    }
    return m_ulBoardNumber;
}

uint8_t CPointingDevice::GetBoardSubNumber()
{
    GetBoardNumber();
    return m_ucBoardSubNumber;
}

uint32_t CPointingDevice::ReadStickIndexValueFromReg()
{
    uint32_t last = 0;
    char name[16];
    for (int i = 0; i < 9; ++i)
    {
        std::snprintf(name, sizeof name, "StickSI%d", i);
        last = m_ulPSTouchSensitivity[i] = ReadDriverValue(name, kStickSIDefaults[i], true);
    }
    for (int i = 0; i < 9; ++i)
    {
        std::snprintf(name, sizeof name, "StickPTSI%d", i);
        last = m_ulPSSelectSpeed[i] = ReadDriverValue(name, kStickPTSIDefaults[i], true);
    }
    return last;
}

void CPointingDevice::RegisterDeviceKeyboardHook(CPortDriver* driver)
{
    if (!driver)
        return;
    if (m_hKeyboardHook)
        driver->UnRegisterKeyboardHook(m_hKeyboardHook);
    m_hKeyboardHook = driver->RegisterKeyboardHook(&KeyboardHookCallback, this);
}

void CPointingDevice::LinkCompanions(CPointingDevice* ps2Device, CPointingDevice* rmiDevice)
{
    // A device linked anew leaves its former companion without a link back to it: that one would
    // otherwise reach the device after it is gone.
    if (ps2Device && ps2Device->m_pRMICompanion && ps2Device->m_pRMICompanion != rmiDevice &&
        ps2Device->m_pRMICompanion->m_pPS2Companion == ps2Device)
        ps2Device->m_pRMICompanion->m_pPS2Companion = nullptr;
    if (rmiDevice && rmiDevice->m_pPS2Companion && rmiDevice->m_pPS2Companion != ps2Device &&
        rmiDevice->m_pPS2Companion->m_pRMICompanion == rmiDevice)
        rmiDevice->m_pPS2Companion->m_pRMICompanion = nullptr;
    if (ps2Device)
        ps2Device->m_pRMICompanion = rmiDevice;
    if (rmiDevice)
        rmiDevice->m_pPS2Companion = ps2Device;
}

int CPointingDevice::QueryKBCForDeviceState(uint32_t& value, uint8_t query)
{
    return m_pPort ? m_pPort->QueryKBCForDeviceState(value, query) : 0;
}

int CPointingDevice::IsAbsoluteMode() { return m_ulAbsoluteMode != 0 ? 1 : 0; }

void CPointingDevice::SetConfigKeyName(const char* name)
{
    std::strncpy(m_szConfigKeyName, name ? name : "", kConfigKeyNameSize - 1);
    m_szConfigKeyName[kConfigKeyNameSize - 1] = '\0';
}

uint32_t CPointingDevice::ReadDriverValue(const char* name, uint32_t defaultValue, bool key) const
{
    CParameter parameter(name, defaultValue);
    SParameterValue value;
    value.number = defaultValue;
    const char* configName = key && m_szConfigKeyName[0] ? m_szConfigKeyName : nullptr;
    return parameter.GetDriverParameter(configName, value, eDriverKeyParameters);
}

uint32_t CPointingDevice::ReadUserValue(const char* name, uint32_t defaultValue) const
{
    CParameter parameter(name, defaultValue);
    SParameterValue value;
    value.number = defaultValue;
    return parameter.GetUserParameter(m_szConfigKeyName[0] ? m_szConfigKeyName : nullptr, value, eDriverKeySoftware);
}

// --- Clients ---

void CPointingDevice::OnApiClose(uint32_t connection)
{
    if (m_pPort)
        m_pPort->OnApiClose(connection);
    if (m_pFilter)
        m_pFilter->OnApiClose(connection);
    // The block names the holder by its process.
    const uint32_t process = m_pDriver ? m_pDriver->GetConnectionPid(connection) : 0;
    if (process != 0 && m_CursorSuppress.GetSuppressingConnection() == process)
        m_CursorSuppress.SetSuppressingConnection(0);
    m_FeedList.DeleteFeed(connection);
}
