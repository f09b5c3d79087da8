// The pointing device's enable/disable state word, its hot keys and lid keys, and the work items
// they run.
#include "PointingDevice.h"

#include "PDPort.h"
#include "PDWMSwitcher.h"
#include "PS2PDPort.h"
#include "TPDriver.h"

#include <unistd.h>

namespace
{
const uint32_t kConfigFlagKBCDisable = 0x1;
const uint32_t kConfigFlagEnableClearsAll = 0x2;
const uint32_t kKeyReleased = 0x1;
const uint32_t kScanCodeMask = 0xFFFF;
const uint32_t kModifierShift = 16;
// The key that, with Shift or Alt, dumps the driver's logs when "DumpKernel" is on.
const uint32_t kDumpKernelKey = 0x17;
// Lid actions: the lid-open key recalibrates (1) or opens the lid (3); the lid-close key closes it (2).
const uint32_t kLidOpenRecalibrates = 1;
const uint32_t kLidCloseCloses = 2;
const uint32_t kLidOpenOpens = 3;
// Hot keys are enabled per port number: a byte of the mask for each of the ports 0 to 3.
const uint32_t kHotkeyMaskPorts = 4;
// States the keyboard controller is told of besides the disabled flag.
const uint32_t kKBCStateUserPresent = 2;
const uint32_t kKBCStateUserGone = 3;

uint32_t ModifierOf(uint32_t scanCode)
{
    switch (scanCode)
    {
    case 0x1D:
    case 0xE01D:
        return eModifierCtrl;
    case 0x2A:
    case 0x36:
    case 0xE02A:
        return eModifierShift;
    case 0x38:
    case 0xE038:
        return eModifierAlt;
    default:
        return 0;
    }
}

// The bit of a device type in its port's byte of the hot-key enable mask.
uint32_t HotkeyBitOf(EDeviceType type)
{
    switch (type)
    {
    case edtTouchPad:
        return 0x01;
    case edtNublet:
        return 0x02;
    case edtOrvaneStick:
        return 0x04;
    case edtControlBar:
        return 0x08;
    case edtRGBControlBar:
        return 0x10;
    default:
        return 0;
    }
}

// The scan code of one key word with the modifier bits of another.
uint32_t WithModifiersOf(uint32_t keyWord, uint32_t modifiersWord)
{
    return (keyWord & kScanCodeMask) | (modifiersWord & ~kScanCodeMask);
}
}  // namespace

// --- Disable state ---

void CPointingDevice::DisableDevice(uint32_t bits, int on, int announce, int tellController)
{
    const uint32_t before = m_ulDisableState;
    uint32_t word = before & ~static_cast<uint32_t>(eDisableStateNotLoaded);
    if (on)
    {
        word |= bits;
        if ((bits & eDisabledByExternalDevice) && m_bIgnoreExternalDisable)
            word = eDisabledByExternalDevice;
    }
    else
        word &= ~bits;
    m_ulDisableState = word;
    EnableButtonActions(on ? 0 : 1);

    if ((bits & eDisabledByLid) || (word == before && !m_bIgnoreDisableDeviceStateOptimization))
        return;

    SetIlluminationState(m_ulIlluminationState);
    const uint32_t disabled = IsDisabled() ? 1 : 0;
    // The byte for the notification port is recorded as a controller command to its address.
    if (m_pNotificationIOPort && m_ulNotificationIoPortAddress)
        if (ChwPS2PDPort* port = dynamic_cast<ChwPS2PDPort*>(m_pPort))
            port->WriteKBCNotificationCmdToLogBuf(
                static_cast<uint8_t>(m_pNotificationIOPort->GetAddress()),
                static_cast<uint8_t>(disabled ? m_ulNotificationByteOnDisable : m_ulNotificationByteOnEnable));

    // The controller hears of a disabling first and of an enabling last.
    if (tellController && on)
        NotifyKBCDeviceStateChange(disabled);
    if (announce)
    {
        SendDeviceState();
        if (m_pPassThruDevice && m_pPassThruDevice->m_eDeviceType == edtOrvaneStick)
            usleep(1000);
        Notify(NOTIFY_DEVICE_STATE);
    }
    if (tellController && !on)
        NotifyKBCDeviceStateChange(disabled);

    // An enabled device announces its user anew with the next packet.
    if (!on && m_bUserPresent)
    {
        NotifyKBCDeviceStateChange(kKBCStateUserGone);
        m_bUserPresent = 0;
    }

    const bool knapdeck = IsNonStdLocKnapdeck() || (m_pParent && m_pParent->IsNonStdLocKnapdeck());
    if (knapdeck && ((m_eDeviceType == edtTouchPad && !on && !disabled) || (m_eDeviceType == edtNublet && on && disabled)))
        GetPDWMSwitcher().ReInitParameters();
}

// --- Work items ---

void CPointingDevice::ThreadFunction()
{
    const uint32_t config = m_ulConfigFlagsForKBCDisable;
    const uint32_t hotkeyBit = (config & kConfigFlagKBCDisable) ? eDisabledBySetting : eDisabledByHotkey;
    switch (GetWorkCode())
    {
    case eWorkRecalibrate:
        if (m_pPort)
            m_pPort->RecalibrateDevice(this);
        break;
    case eWorkUserPresent:
        NotifyKBCDeviceStateChange(kKBCStateUserPresent);
        break;
    case eWorkUserGone:
        NotifyKBCDeviceStateChange(kKBCStateUserGone);
        break;
    case eWorkHotkeyDisable:
    {
        CPDPort* port = ControllerPort();
        const int answer = port ? port->NotifyKBCOfDisableStateAfterHotkeyReceived() : 0;
        DisableDevice(hotkeyBit, 1, 1, answer);
        if (config & kConfigFlagKBCDisable)
            Notify(NOTIFY_DEVICE_DISABLE_CHANGED);
        break;
    }
    case eWorkHotkeyEnable:
    {
        int answer = 1;
        if (m_ulDisableState & eDisabledByExternalDevice)
            m_ulLastKey = 0;
        else
        {
            CPDPort* port = ControllerPort();
            answer = port ? port->NotifyKBCOfDisableStateAfterHotkeyReceived() : 0;
        }
        DisableDevice((config & kConfigFlagEnableClearsAll) ? static_cast<uint32_t>(eDisableStatesMask) : hotkeyBit, 0, 1,
                      answer);
        if (config & kConfigFlagKBCDisable)
            Notify(NOTIFY_DEVICE_DISABLE_CHANGED);
        break;
    }
    case eWorkTouchZoneDisable:
    case eWorkTouchZoneEnable:
        DisableDevice(eDisabledBySetting, GetWorkCode() == eWorkTouchZoneDisable ? 1 : 0, 1, 1);
        Notify(NOTIFY_DEVICE_DISABLE_CHANGED);
        break;
    case eWorkRecalculateDeviceInfo:
        RecalculateDeviceInfo(GetPortType());
        break;
    case eWorkCustomizedScancode:
        Notify(NOTIFY_CUSTOMIZED_SCANCODE);
        break;
    case eWorkPseudoSuspendOn:
    case eWorkPseudoSuspendOff:
    {
        m_bPseudoSuspend = GetWorkCode() == eWorkPseudoSuspendOn ? 1 : 0;
        SParameterValue value;
        value.number = static_cast<uint32_t>(m_bPseudoSuspend);
        CParameter("DeviceDisabledByPseudoSuspend", 0).SetDriverParameter(nullptr, value, eDriverKeyParameters);
        break;
    }
    case eWorkLidClosed:
    case eWorkLidOpen:
        DisableDevice(eDisabledByLid, GetWorkCode() == eWorkLidClosed ? 1 : 0, 0, 0);
        break;
    case eWorkStart:
    {
        CosHardwareInfo empty = EmptyHardwareInfo();
        m_bStarted = StartDevice(&empty) ? 1 : 0;
        break;
    }
    case eWorkDumpLogs:
        if (m_pDriver)
            m_pDriver->APIDumpLogs();
        break;
    default:
        break;
    }
}

// --- Hot keys and the lid ---

bool CPointingDevice::KeyMatches(uint32_t keyWord, uint32_t scanCode, uint32_t modifiers, bool ignoreModifiers)
{
    return (keyWord & kScanCodeMask) == scanCode && (ignoreModifiers || (keyWord >> kModifierShift) == modifiers);
}

void CPointingDevice::ProcessHotkeys(uint32_t scanCode, uint32_t flags)
{
    const bool released = (flags & kKeyReleased) != 0;
    if (const uint32_t modifier = ModifierOf(scanCode))
    {
        if (released)
            m_ulModifiers &= ~modifier;
        else
            m_ulModifiers |= modifier;
        return;
    }
    if (released)
    {
        m_ulLastKey = 0;
        return;
    }

    const bool ignoreModifiers = m_pPort && m_pPort->IgnoreModifierFromHotkey();
    // A held key repeats its press: it acts once.
    if (scanCode == m_ulLastKey)
        return;
    m_ulLastKey = scanCode;
    auto matches = [&](uint32_t keyWord) { return KeyMatches(keyWord, scanCode, m_ulModifiers, ignoreModifiers); };

    const uint32_t enter = m_ulPseudoSuspendEnableKey;
    const uint32_t leave = m_ulPseudoSuspendDisableKey;
    if (enter && leave && enter != leave)
    {
        if (matches(enter))
            RunWorkItem(eWorkPseudoSuspendOn);
        else if (matches(WithModifiersOf(leave, enter)))
            RunWorkItem(eWorkPseudoSuspendOff);
    }
    else if (const uint32_t toggle = enter ? enter : leave)
    {
        if (matches(toggle))
            RunWorkItem(m_bPseudoSuspend ? eWorkPseudoSuspendOff : eWorkPseudoSuspendOn);
    }

    if (IsHotkeyEnabledForDevice() && !m_bPseudoSuspend)
    {
        const uint32_t disableKey = m_ulDisableKey;
        const uint32_t enableKey = m_ulEnableKey;
        if (disableKey && enableKey && disableKey != enableKey)
        {
            if (matches(disableKey))
                RunWorkItem(eWorkHotkeyDisable);
            else if (matches(WithModifiersOf(enableKey, disableKey)))
                RunWorkItem(eWorkHotkeyEnable);
        }
        else if (const uint32_t toggle = disableKey ? disableKey : enableKey)
        {
            if (matches(toggle))
            {
                const uint32_t disabledBits = (m_ulConfigFlagsForKBCDisable & kConfigFlagKBCDisable)
                                                  ? eDisabledBySetting | eDisabledByExternalDevice
                                                  : eDisabledByHotkey | eDisabledByExternalDevice;
                RunWorkItem((m_ulDisableState & disabledBits) ? eWorkHotkeyEnable : eWorkHotkeyDisable);
            }
        }
        DoLidOpenCloseAction((m_ulDisableState & eDisabledByLid) ? 1 : 0);
        if (m_bCustomizedScancode && SearchMatchedScancode())
            RunWorkItem(eWorkCustomizedScancode);
    }

    if (m_ulDumpKernel && scanCode == kDumpKernelKey && (m_ulModifiers & (eModifierShift | eModifierAlt)))
        RunWorkItem(eWorkDumpLogs);
}

int CPointingDevice::IsHotkeyEnabledForDevice()
{
    if (m_bIgnoreExternalDisable && (m_ulDisableState & eDisabledByExternalDevice))
        return 0;
    if (m_eDeviceType > edtRGBControlBar)
        return 0;
    const uint32_t port = GetPortNum();
    if (port >= kHotkeyMaskPorts)
        return 0;
    const uint32_t byte = m_ulHotkeyEnableMask >> (8 * port) & 0xFF;
    return (byte & HotkeyBitOf(m_eDeviceType)) ? 1 : 0;
}

int CPointingDevice::SearchMatchedScancode()
{
    if (m_ulModifiers)
        return 0;
    // 16-bit codes, low byte first; an odd byte at the end is no code.
    const uint8_t* data = m_CustomizedScancodes.GetData();
    const uint32_t count = m_CustomizedScancodes.GetSize() / 2;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t code = static_cast<uint32_t>(data[2 * i]) | static_cast<uint32_t>(data[2 * i + 1]) << 8;
        if (code == m_ulLastKey)
        {
            m_ulMatchedScancode = code;
            return 1;
        }
    }
    return 0;
}

void CPointingDevice::DoLidOpenCloseAction(int lidClosed)
{
    if (lidClosed)
    {
        if (!KeyMatches(m_ulLidOpenKey, m_ulLastKey, m_ulModifiers, false))
            return;
        if (m_ulLidOpenAction == kLidOpenOpens)
            RunWorkItem(eWorkLidOpen);
        else if (m_ulLidOpenAction == kLidOpenRecalibrates)
            RunWorkItem(eWorkRecalibrate);
    }
    else if (KeyMatches(m_ulLidCloseKey, m_ulLastKey, m_ulModifiers, false) && m_ulLidCloseAction == kLidCloseCloses)
        RunWorkItem(eWorkLidClosed);
}

int CPointingDevice::KeyboardHookCallback(uint32_t scanCode, uint32_t flags, uint32_t /*unused*/, void* data)
{
    CPointingDevice* device = static_cast<CPointingDevice*>(data);
    if (!device)
        return 1;
    const bool logged = !(flags & kKeyReleased) && device->m_bEnableKeyStrokeInputLog;
    if (logged && device->m_pPort)
        device->m_pPort->WriteScanCodeToLogBuf(scanCode);
    device->ProcessHotkeys(scanCode, flags);
    // Each link is read again after the call before it: a work item may have changed it.
    if (CPointingDevice* child = device->m_pPassThruDevice)
        child->ProcessHotkeys(scanCode, flags);
    if (CPointingDevice* companion = device->m_pRMICompanion)
    {
        companion->ProcessHotkeys(scanCode, flags);
        if (CPointingDevice* child = companion->m_pPassThruDevice)
            child->ProcessHotkeys(scanCode, flags);
    }
    for (int i = 0; i < kMuxSlaves; ++i)
    {
        CPointingDevice* slave = device->m_pMuxSlaves[i];
        if (!slave)
            continue;
        if (logged && slave->m_pPort)
            slave->m_pPort->WriteScanCodeToLogBuf(scanCode);
        slave->ProcessHotkeys(scanCode, flags);
        if (CPointingDevice* child = slave->m_pPassThruDevice)
            child->ProcessHotkeys(scanCode, flags);
    }
    return 1;
}
