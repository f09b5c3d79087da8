#include "PDFilter.h"

#include "MillisecondClock.h"
#include "PalmDetect.h"
#include "FilterDevice.h"

#include <cstring>

namespace
{
struct SParameterDefinition
{
    const char* name;
    uint32_t defaultValue;
    uint32_t item;  // 0: no item
};

const SParameterDefinition kParameterDefinitions[CPDFilter::eParamCount] = {
    {"LeftButtonAction", eButtonActionLeftClick, ITEM_LEFT_BUTTON_ACTION},
    {"MiddleButtonAction", eButtonActionMiddleClick, ITEM_MIDDLE_BUTTON_ACTION},
    {"RightButtonAction", eButtonActionRightClick, ITEM_RIGHT_BUTTON_ACTION},
    {"RightHanded", 1, ITEM_RIGHT_HANDED},
    {"UpButtonAction", eButtonActionLeftClick, ITEM_UP_BUTTON_ACTION},
    {"DownButtonAction", eButtonActionLeftClick, ITEM_DOWN_BUTTON_ACTION},
    {"Button4Action", eButtonActionButton4, ITEM_BUTTON4_ACTION},
    {"Button5Action", eButtonActionButton5, ITEM_BUTTON5_ACTION},
    {"ExButton1Action", eButtonActionLeftClick, ITEM_EXBUTTON1_ACTION},
    {"ExButton2Action", eButtonActionLeftClick, ITEM_EXBUTTON1_ACTION + 1},
    {"ExButton3Action", eButtonActionLeftClick, ITEM_EXBUTTON1_ACTION + 2},
    {"ExButton4Action", eButtonActionLeftClick, ITEM_EXBUTTON1_ACTION + 3},
    {"ExButton5Action", eButtonActionLeftClick, ITEM_EXBUTTON1_ACTION + 4},
    {"ExButton6Action", eButtonActionLeftClick, ITEM_EXBUTTON1_ACTION + 5},
    {"ExButton7Action", eButtonActionLeftClick, ITEM_EXBUTTON1_ACTION + 6},
    {"ExButton8Action", eButtonActionLeftClick, ITEM_EXBUTTON1_ACTION + 7},
    {"EnableButtonAction", 1, ITEM_ENABLE_BUTTON_ACTION},
    {"HasBothButtonFeature", 0, ITEM_HAS_BOTH_BUTTON_FEATURE},
    {"MsDebounceTimeout", 100, 0},
    {"MotionRotationAngle", 0, ITEM_MOTION_ROTATION_ANGLE},
    {"EnableKey", 0, ITEM_ENABLE_KEY},
    {"DisableKey", 0, ITEM_DISABLE_KEY},
    {"PseudoSuspendEnableKey", 0, ITEM_PSEUDO_SUSPEND_ENABLE_KEY},
    {"PseudoSuspendDisableKey", 0, ITEM_PSEUDO_SUSPEND_DISABLE_KEY},
    {"HotkeyEnableMask", 0x7070707, ITEM_HOTKEY_ENABLE_MASK},
    {"RotationAngle", 0, 0},
};

// Every parameter of the filter base is readable, writable and passed on to clients.
const int32_t kParameterFlags = 7;
// Button-action values from here on are out of range.
const uint32_t kButtonActionLimit = 128;
// Access of the read-only items.
const uint32_t kReadOnlyAccess = 5;
// Keyboard-controller queries of the disable and the enable key.
const uint8_t kQueryDisableKey = 0xE0;
const uint8_t kQueryEnableKey = 0xE4;
// Extended capabilities 4: the device classifies its contacts.
const uint32_t kExtCaps4ObjectClassification = 0x8000;
// Extended capabilities 1: extended buttons present, and their number in bits 15..12.
const uint32_t kExtCaps1ExtendedButtons = 0x100;

// Bits that disabled button actions clear.
const uint32_t kExtendedStateButtonBits = kExtendedStateExtendedButtons | eESButton4 | eESButton5;

int IsReadOnlyItem(uint32_t item)
{
    return item == ITEM_CAPABILITIES || item == ITEM_EXTENDED_BUTTON_COUNT || item == ITEM_FILTER_READ_ONLY_ZERO;
}

int ParameterIndexOfItem(uint32_t item)
{
    if (item == 0)
        return -1;
    for (int i = 0; i < CPDFilter::eParamCount; ++i)
        if (kParameterDefinitions[i].item == item)
            return i;
    return -1;
}

// The five key items: driver values, kept in the device.
bool IsKeyParameter(int index) { return index >= CPDFilter::eParamEnableKey && index <= CPDFilter::eParamHotkeyEnableMask; }

// Button actions, the enable flag and the chording flag are range-checked.
bool IsRangeCheckedParameter(int index)
{
    return index >= 0 && index <= CPDFilter::eParamHasBothButtonFeature && index != CPDFilter::eParamRightHanded;
}

// Negation that wraps instead of overflowing for the most negative value.
int32_t Negate(int32_t value) { return static_cast<int32_t>(0u - static_cast<uint32_t>(value)); }

int64_t Magnitude(int32_t value) { return value < 0 ? -static_cast<int64_t>(value) : value; }
}  // namespace

CPDFilter::CPDFilter(CFilterDriver* driver, CFilterDevice* device)
    : m_pDriver(driver),
      m_pDevice(device),
      m_ulLeftButtonAction(0),
      m_ulMiddleButtonAction(0),
      m_ulRightButtonAction(0),
      m_ulUpButtonAction(0),
      m_ulDownButtonAction(0),
      m_ulEnableButtonAction(0),
      m_ulFurtherButtonActions(),
      m_ulHasBothButtonFeature(0),
      m_ulSwapOnlyTouchPad(0),
      m_ulRightHanded(0),
      m_ulLastPhyButtonState(0),
      m_ulPendingChordBits(0),
      m_ulRotationAngle(0),
      m_ulChordEstablished(0),
      m_ulDebounceTimeout(0),
      m_ulChordStartTime(0),
      m_ulChordPacketKind(0),
      m_ulReleasePending(0),
      m_lTrundixAccumulator(0),
      m_ulMotionRotationAngle(0),
      m_pPalmDetect(nullptr),
      m_DelayedPackets(),
      m_ulInterpolationWords(),
      m_bInterpolatedPacketQueued(0),
      m_LastProcessedPacket(),
      m_MaxFingerCountPacket()
{
    for (int i = 0; i < eParamCount; ++i)
        m_Parameters[i].Init(kParameterDefinitions[i].name, kParameterDefinitions[i].defaultValue, kParameterFlags);

    if (device && (device->m_ulExtCapabilities4 & kExtCaps4ObjectClassification))
    {
        const EPortType port = device->GetPortType();
        m_pPalmDetect = new CPalmDetectWithACM2(port == ePortRMISMBus || port == ePortRMII2C || port == ePortRMINoBus);
    }
    else
        m_pPalmDetect = new CPalmDetect;
    m_pPalmDetect->Init(driver, this);
    SetConfigurableDefaults();
    SetNonConfigurableDefaults();
}

CPDFilter::~CPDFilter() { delete m_pPalmDetect; }

// --- Defaults and simple answers ---

void CPDFilter::SetConfigurableDefaults()
{
    m_ulLeftButtonAction = m_Parameters[eParamLeftButtonAction].GetDefault();
    m_ulMiddleButtonAction = m_Parameters[eParamMiddleButtonAction].GetDefault();
    m_ulRightButtonAction = m_Parameters[eParamRightButtonAction].GetDefault();
    m_ulUpButtonAction = m_Parameters[eParamUpButtonAction].GetDefault();
    m_ulDownButtonAction = m_Parameters[eParamDownButtonAction].GetDefault();
    for (int i = 0; i < 10; ++i)
        m_ulFurtherButtonActions[i] = m_Parameters[eParamButton4Action + i].GetDefault();
    m_ulRightHanded = m_Parameters[eParamRightHanded].GetDefault();
    m_ulHasBothButtonFeature = m_Parameters[eParamHasBothButtonFeature].GetDefault();
    m_ulDebounceTimeout = m_Parameters[eParamMsDebounceTimeout].GetDefault();
    m_ulMotionRotationAngle = m_Parameters[eParamMotionRotationAngle].GetDefault();
    m_pPalmDetect->SetDetectionFlags(m_pPalmDetect->GetPalmDetectConfigParameter().GetDefault());
    m_ulEnableButtonAction = 1;
    m_ulReleasePending = 0;
    m_ulRotationAngle = 0;
}

void CPDFilter::SetNonConfigurableDefaults()
{
    m_ulPendingChordBits = 0;
    m_ulChordEstablished = 0;
    m_ulChordPacketKind = ePFMappedPosition;
    m_lTrundixAccumulator = 0;
    m_ulChordStartTime = 0;
    m_ulSwapOnlyTouchPad = 0;
    m_ulLastPhyButtonState = 0;
}

uint32_t CPDFilter::GetGestureTimerCounter() { return 0; }
uint32_t CPDFilter::GetLastAbsPacketPhyButtonState() { return m_ulLastPhyButtonState; }
int CPDFilter::IsFinger(uint8_t /*z*/) { return 1; }
int CPDFilter::IsFingerDown() { return 0; }
int CPDFilter::IsMultiFingerFilter() { return 0; }
int CPDFilter::IsFilterIndexSwapped() { return 0; }
uint32_t CPDFilter::GetNumFilters() { return 1; }
int CPDFilter::IsMomentumActive() { return 0; }
void CPDFilter::StopAllMomentum(int /*how*/) {}

int CPDFilter::ProcessGroup(SRawPacket* /*raw*/, SProcessedPacket* /*packets*/, uint32_t /*count*/, int32_t* /*first*/,
                            int32_t* /*second*/, uint32_t /*sensors*/)
{
    return 0;
}

uint32_t CPDFilter::GetAttributes(uint32_t /*attribute*/, uint32_t* /*value*/) { return API_SUCCESS; }
uint32_t CPDFilter::SetAttributes(uint32_t /*attribute*/, uint32_t /*value*/) { return API_SUCCESS; }
void CPDFilter::OnApiClose(uint32_t /*connection*/) {}
uint32_t CPDFilter::APIStart(CAPI* /*api*/) { return API_SUCCESS; }
uint32_t CPDFilter::APIEnd(CAPI* /*api*/) { return API_SUCCESS; }

int CPDFilter::AreButtonActionsEnabled() { return m_ulEnableButtonAction != 0; }
void CPDFilter::EnableButtonActions(int enable) { m_ulEnableButtonAction = static_cast<uint32_t>(enable); }

int CPDFilter::SaveEnableButtonActionState()
{
    SParameterValue value;
    value.number = m_ulEnableButtonAction;
    return m_Parameters[eParamEnableButtonAction].SetUserParameter(DeviceKey(), value);
}

void CPDFilter::NormalizeRelativePacket(SRelativePacket* /*raw*/) {}
void CPDFilter::NormalizeAbsolutePacket(SAbsolutePacket* /*raw*/) {}
void CPDFilter::NormalizeSecondaryFingerPacket(SSecondaryFingerPacket* /*raw*/) {}
int CPDFilter::CalculateInterpolatedPacket(SRawPacket* /*raw*/, SRawPacket* /*interpolated*/) { return 0; }

void CPDFilter::NormalizePacket(SRawPacket* raw)
{
    if (!raw)
        return;
    switch (raw->PacketType)
    {
    case ePacketRelative:
        NormalizeRelativePacket(&raw->Relative);
        break;
    case ePacketAbsolute:
        NormalizeAbsolutePacket(&raw->Absolute);
        break;
    case ePacketExtendedWMode:
        if (raw->ExtendedW.SubType == eExtPacketSecondaryFinger)
            NormalizeSecondaryFingerPacket(&raw->ExtendedW.SecondaryFinger);
        break;
    default:
        break;
    }
}

void CPDFilter::DisableACMFilters() { m_pPalmDetect->DisableACMFilters(); }

// --- Delayed, interpolated and kept packets ---

void CPDFilter::ClearDelayedPacketMotion(uint32_t /*filter*/, uint32_t index)
{
    if (index > 1)
        return;
    SProcessedPacket& packet = m_DelayedPackets[index];
    packet.DeltaX = 0;
    packet.DeltaY = 0;
    packet.ExtendedState |= eESMotionSuppressed;
    packet.SuppressFlags |= eSFMotion;
}

SProcessedPacket* CPDFilter::GetDelayedPacket(uint32_t /*filter*/, uint32_t index)
{
    return index <= 1 ? &m_DelayedPackets[index] : nullptr;
}

void CPDFilter::SetDelayedPacket(const SProcessedPacket* packet, uint32_t index)
{
    if (packet && index <= 1)
        std::memcpy(&m_DelayedPackets[index], packet, sizeof(SProcessedPacket));
}

int CPDFilter::GetInterpolatedPacketQueued(uint32_t /*filter*/) { return m_bInterpolatedPacketQueued; }
void CPDFilter::SetInterpolatedPacketQueued(uint32_t /*filter*/, int queued) { m_bInterpolatedPacketQueued = queued; }
SProcessedPacket* CPDFilter::GetLastProcessedPacket(uint32_t /*finger*/) { return &m_LastProcessedPacket; }

void CPDFilter::SetMaxFingerCountDownProcessedPacket(const SProcessedPacket* packet)
{
    if (packet)
        std::memcpy(&m_MaxFingerCountPacket, packet, sizeof(SProcessedPacket));
}

SProcessedPacket* CPDFilter::GetMaxFingerCountDownProcessedPacket(uint32_t /*filter*/) { return &m_MaxFingerCountPacket; }
uint32_t CPDFilter::GetTotalForce() { return 0; }
uint32_t CPDFilter::GetDecodedButtons() { return 0; }
void CPDFilter::SetDecodedButtons(uint32_t /*buttons*/) {}
uint32_t CPDFilter::GetKnapdeckState() { return 0; }
void CPDFilter::SetKnapdeckState(uint32_t /*state*/) {}
uint32_t CPDFilter::GetMultiFingerDebounceStartTime() { return 0; }
void CPDFilter::SetMultiFingerDebounceStartTime(uint32_t /*time*/) {}
uint32_t CPDFilter::GetFingerInitDownTime() { return 0; }
void CPDFilter::SetFingerInitDownTime(uint32_t /*time*/) {}
uint32_t CPDFilter::GetMaxFingerCountInButtonClicking() { return 0; }
void CPDFilter::SetMaxFingerCountInButtonClicking(uint32_t /*count*/) {}
uint32_t CPDFilter::GetLastButtonChangeSeqNo() { return 0; }
uint32_t CPDFilter::GetLastButtonChangeGrpNo() { return 0; }
uint32_t CPDFilter::GetLastButtonUpToDownSeqNo() { return 0; }
void CPDFilter::SetLastButtonChangeSeqNo(uint32_t /*sequence*/) {}
void CPDFilter::SetLastButtonChangeGrpNo(uint32_t /*group*/) {}
void CPDFilter::SetLastButtonUpToDownSeqNo(uint32_t /*sequence*/) {}

// --- Packets ---

int CPDFilter::ProcessPacket(SRawPacket* raw, SProcessedPacket* packet)
{
    if (!raw || !packet)
        return 0;
    switch (raw->PacketType)
    {
    case ePacketRelative:
        return ProcessPacket(&raw->Relative, packet);
    case ePacketUninterpreted:
        return ProcessPacket(&raw->Uninterpreted, packet);
    default:
        return 0;
    }
}

int CPDFilter::ProcessPacket(SUninterpretedPacket* raw, SProcessedPacket* packet)
{
    if (!raw || !packet)
        return 0;
    packet->TimeStamp = raw->TimeStamp;
    packet->RawX = raw->NewerWord;
    packet->RawY = raw->OlderWord;
    return 1;
}

int CPDFilter::ProcessPacket(SRelativePacket* raw, SProcessedPacket* packet)
{
    if (!raw || !packet)
        return 0;
    packet->FingerState = 0;
    packet->X = packet->Y = packet->Z = 0;
    packet->MotionZ = 0;
    packet->RawX = packet->RawY = packet->RawZ = packet->RawW = 0;
    packet->OSButtons = 0;
    packet->TimeStamp = raw->TimeStamp;
    packet->WheelDelta = raw->Wheel;
    const int32_t dx = raw->DeltaX;
    const int32_t dy = raw->DeltaY;
    packet->MotionX = dx;
    packet->MotionY = dy;
    switch (m_ulMotionRotationAngle)
    {
    case 90:
        packet->DeltaX = Negate(dy);
        packet->DeltaY = dx;
        break;
    case 180:
        packet->DeltaX = Negate(dx);
        packet->DeltaY = Negate(dy);
        break;
    case 270:
        packet->DeltaX = dy;
        packet->DeltaY = Negate(dx);
        break;
    default:
        packet->DeltaX = dx;
        packet->DeltaY = dy;
        break;
    }
    const int64_t motion = Magnitude(packet->DeltaX) + Magnitude(packet->DeltaY);
    if (motion != 0)
        packet->FingerState = motion < 3 ? eFSMotion : eFSMotion | eFSLargeMotion;
    ProcessPhysicalButtons(raw->Status, packet, 1);
    SetButtonStateBits(packet, 0);
    SetOSButtons(packet);
    return 1;
}

// --- Buttons and chords ---

void CPDFilter::ProcessPhysicalButtons(uint32_t raw, SProcessedPacket* packet, int chord)
{
    if (!packet)
        return;
    if (!AreButtonActionsEnabled())
    {
        packet->FingerState &= ~kProcessedButtonMask;
        packet->ExtendedState &= ~kExtendedStateButtonBits;
        return;
    }
    if (chord && m_ulHasBothButtonFeature)
        ProcessChordedButtons(raw, packet, eRawLeftButton, eFSLeftButton, eRawRightButton, eFSRightButton, eFSMiddleButton);
    else
    {
        if (raw & eRawLeftButton)
            packet->FingerState |= eFSLeftButton;
        if (raw & eRawRightButton)
            packet->FingerState |= eFSRightButton;
    }
    if (raw & eRawMiddleButton)
        packet->FingerState |= eFSMiddleButton;
    if (raw & eRawButton4)
        packet->ExtendedState |= eESButton4;
    if (raw & eRawButton5)
        packet->ExtendedState |= eESButton5;
    if (m_pDevice && m_pDevice->m_bUpDownButtons)
        ProcessChordedButtons(raw, packet, eRawUpButton, eFSUpButton, eRawDownButton, eFSDownButton, eFSMiddleButton);
    packet->ExtendedState |= (raw >> 16) & kExtendedStateExtendedButtons;
}

int CPDFilter::ProcessChordedButtons(uint32_t raw, SProcessedPacket* packet, uint32_t bitA, uint32_t outA, uint32_t bitB,
                                     uint32_t outB, uint32_t outBoth)
{
    if (!packet)
        return static_cast<int>(m_ulChordEstablished);
    if (raw & (bitA | bitB))
    {
        if (m_ulChordEstablished)
        {
            packet->FingerState |= outBoth;
            m_ulPendingChordBits = 0;
            return 1;
        }
        if (m_ulChordStartTime == 0)
            m_ulChordStartTime = packet->TimeStamp;
        else if (packet->TimeStamp - m_ulChordStartTime > kChordWindow)
        {
            // Held alone too long for a chord: the buttons pass as they are.
            m_ulPendingChordBits = 0;
            if (raw & bitA)
                packet->FingerState |= outA;
            if (raw & bitB)
                packet->FingerState |= outB;
            return 0;
        }
        if (m_ulDebounceTimeout != 0)
        {
            m_ulChordPacketKind = m_pDevice && m_pDevice->IsAbsoluteMode() ? ePFMappedPosition : ePFSynthetic;
            StartOneShotTimer(m_ulDebounceTimeout);
        }
        if ((raw & bitA) && (raw & bitB))
        {
            // Both in one packet: the chord's button goes down with this packet.
            m_ulChordEstablished = 1;
            m_ulPendingChordBits = outBoth;
            packet->FingerState |= outBoth;
            return 1;
        }
        m_ulPendingChordBits |= (raw & bitA) ? outA : outB;
        return 0;
    }
    if (m_ulChordStartTime != 0)
    {
        // Released: the held bits go out once with this packet; a relative device gets its
        // release packet half a debounce time later.
        packet->FingerState |= m_ulPendingChordBits;
        m_ulChordEstablished = 0;
        m_ulChordStartTime = 0;
        m_ulPendingChordBits = 0;
        if (m_ulChordPacketKind == ePFSynthetic)
            m_ulReleasePending = 1;
        StartOneShotTimer(m_ulDebounceTimeout / 2);
    }
    return static_cast<int>(m_ulChordEstablished);
}

void CPDFilter::OnTimerTick()
{
    // The port's SynchronizeExecution and DeSynchronizeExecution would enclose this; they are
    // empty in every port.
    if (!m_pDevice)
        return;
    if (m_ulPendingChordBits)
    {
        SProcessedPacket packet = {};
        packet.PacketFlags = m_ulChordPacketKind;
        packet.TimeStamp = GetMillisecondTimeStamp();
        packet.FingerState = m_ulPendingChordBits;
        packet.X = packet.Y = kChordPacketPosition;
        const EDeviceType type = DeviceType();
        if (type == edtTouchPad || type == edtNublet)
            SetOSButtons(&packet);
        else
        {
            SetButtonStateBits(&packet, 0);
            SetOSButtons(&packet);
            m_pDevice->SendOSPacket(&packet, 1, 0, 0);
        }
        m_pDevice->SendPacket(nullptr, 0, &packet, 1);
    }
    if (m_ulReleasePending)
    {
        m_ulReleasePending = 0;
        SProcessedPacket packet = {};
        packet.PacketFlags = ePFSynthetic;
        packet.TimeStamp = GetMillisecondTimeStamp();
        packet.X = packet.Y = kChordPacketPosition;
        SRawPacket raw;
        std::memset(&raw, 0, sizeof(raw));
        raw.PacketType = ePacketRelative;
        SetOSButtons(&packet);
        m_pDevice->SendPacket(&raw, 1, &packet, 1);
    }
}

void CPDFilter::AddActionToState(uint32_t action, SProcessedPacket* packet, int fromDecoding)
{
    if (!packet)
        return;
    switch (action)
    {
    case eButtonActionLeftClick:
        packet->FingerState |= fromDecoding ? eFSLeftDecoded : eFSLeftAction;
        break;
    case eButtonActionRightClick:
        packet->FingerState |= fromDecoding ? eFSRightDecoded : eFSRightAction;
        break;
    case eButtonActionMiddleClick:
        packet->FingerState |= fromDecoding ? eFSMiddleDecoded : eFSMiddleAction;
        break;
    case eButtonActionButton4:
        packet->ExtendedState |= eESButton4Action;
        break;
    case eButtonActionButton5:
        packet->ExtendedState |= eESButton5Action;
        break;
    default:
        break;
    }
}

void CPDFilter::SetButtonStateBits(SProcessedPacket* packet, int skipMainButtons)
{
    if (!packet)
        return;
    if (AreButtonActionsEnabled() && ClearButtonWithSkippedMask(packet))
    {
        if (!skipMainButtons)
        {
            if (packet->FingerState & eFSLeftButton)
                AddActionToState(m_ulLeftButtonAction, packet, 0);
            if (packet->FingerState & eFSMiddleButton)
                AddActionToState(m_ulMiddleButtonAction, packet, 0);
            if (packet->FingerState & eFSRightButton)
                AddActionToState(m_ulRightButtonAction, packet, 0);
        }
        if (packet->ExtendedState & eESButton4)
            AddActionToState(m_ulFurtherButtonActions[0], packet, 0);
        if (packet->ExtendedState & eESButton5)
            AddActionToState(m_ulFurtherButtonActions[1], packet, 0);
        if (packet->FingerState & eFSUpButton)
            AddActionToState(m_ulUpButtonAction, packet, 0);
        if (packet->FingerState & eFSDownButton)
            AddActionToState(m_ulDownButtonAction, packet, 0);
        for (int i = 0; i < 8; ++i)
            if (packet->ExtendedState & (eESExtendedButton1 << i))
                AddActionToState(m_ulFurtherButtonActions[2 + i], packet, 0);
    }
    else
    {
        packet->FingerState &= ~kProcessedButtonMask;
        packet->ExtendedState &= ~kExtendedStateButtonBits;
    }
    if (packet->FingerState & (eFSLeftDecoded | eFSLeftAction))
        packet->FingerState |= eFSLeftPosted;
    if (packet->FingerState & (eFSRightDecoded | eFSRightAction))
        packet->FingerState |= eFSRightPosted;
    if (packet->FingerState & (eFSMiddleDecoded | eFSMiddleAction))
        packet->FingerState |= eFSMiddlePosted;
    if (packet->ExtendedState & eESButton4Action)
        packet->ExtendedState |= eESButton4Posted;
    if (packet->ExtendedState & eESButton5Action)
        packet->ExtendedState |= eESButton5Posted;
}

bool CPDFilter::ClearButtonWithSkippedMask(SProcessedPacket* packet)
{
    if (!packet)
        return false;
    const uint32_t mask = m_pDevice ? m_pDevice->m_ulButtonSkipMask : 0;
    if (mask == 0)
        return true;
    packet->FingerState &= ~(mask & kProcessedButtonMask);
    packet->ExtendedState &= ~((mask >> 8) & kExtendedStateButtonBits);
    return (packet->FingerState & kProcessedButtonMask) != 0 ||
           (packet->ExtendedState & kExtendedStateButtonBits) != 0;
}

void CPDFilter::SetOSButtons(SProcessedPacket* packet)
{
    if (!packet)
        return;
    const EDeviceType type = DeviceType();
    const bool swapped = m_pDriver && m_pDriver->GetClientModeWord() != 0 &&
                         (type == edtTouchPad || (m_ulSwapOnlyTouchPad == 0 && type != edtNone));
    if (packet->FingerState & eFSLeftPosted)
        packet->OSButtons |= swapped ? eOSButton3 : eOSButton1;
    if (packet->FingerState & eFSRightPosted)
        packet->OSButtons |= swapped ? eOSButton1 : eOSButton3;
    if (packet->FingerState & eFSMiddlePosted)
        packet->OSButtons |= eOSButton2;
    if (packet->ExtendedState & eESButton4Posted)
        packet->OSButtons |= eOSButton6;
    if (packet->ExtendedState & eESButton5Posted)
        packet->OSButtons |= eOSButton7;
}

// --- Items ---

uint32_t CPDFilter::ValidateButtonAction(CAPI* api, uint32_t /*item*/, uint32_t& access, uint32_t flags, uint32_t requestCode)
{
    access = flags;
    uint32_t value;
    if (api->GetULong(&value))
    {
        if (value >= kButtonActionLimit)
            access |= API_ATTRIBUTE_OUT_OF_RANGE;
    }
    else if (requestCode == API_REQUEST_SET)
        return API_E_MISSING_VALUE;
    return API_SUCCESS;
}

uint32_t CPDFilter::APIValidateItem(CAPI* api, uint32_t item, uint32_t& access, uint32_t requestCode)
{
    access = API_ATTRIBUTE_DEVICE;
    if (IsReadOnlyItem(item))
    {
        access = kReadOnlyAccess;
        return api->PutValidate(access, 4);
    }
    const int index = ParameterIndexOfItem(item);
    if (index < 0)
        return m_pPalmDetect->APIValidateItem(api, item, access, requestCode);
    const uint32_t flags = static_cast<uint32_t>(m_Parameters[index].GetFlags());
    if (IsRangeCheckedParameter(index))
    {
        const uint32_t status = ValidateButtonAction(api, item, access, flags, requestCode);
        if (status != API_SUCCESS)
            return status;
    }
    else
    {
        access = flags;
        uint32_t value;
        if (!api->GetULong(&value) && requestCode == API_REQUEST_SET)
            return API_E_MISSING_VALUE;
    }
    return api->PutValidate(access, 4);
}

uint32_t CPDFilter::APIGetItem(CAPI* api, uint32_t item, _EDefaultState state)
{
    const uint32_t extended = m_pDevice ? m_pDevice->m_ulExtCapabilities1 : 0;
    switch (item)
    {
    case ITEM_CAPABILITIES:
        return api->PutULong((extended & kExtCaps1ExtendedButtons) ? 0x1000 : 0);
    case ITEM_EXTENDED_BUTTON_COUNT:
        return api->PutULong((extended >> 12) & 0xF);
    case ITEM_FILTER_READ_ONLY_ZERO:
        return api->PutULong(0);
    default:
        break;
    }
    if (ParameterIndexOfItem(item) < 0)
        return m_pPalmDetect->APIGetItem(api, item, state);
    // The validation pass took a value when there was one; so does this pass, to stay in step.
    uint32_t ignored;
    api->GetULong(&ignored);
    if (state == eDefaultState)
        return api->PutULong(GetParameter(item, eDefaultState));
    if (uint32_t* field = DeviceFieldOfItem(item))
        return api->PutULong(*field);
    if (uint32_t* member = MemberOfItem(item))
        return api->PutULong(*member);
    // A key item on a filter without a device.
    return api->PutULong(0);
}

uint32_t CPDFilter::APISetItem(CAPI* api, uint32_t item)
{
    if (IsReadOnlyItem(item))
        return API_E_NOT_WRITABLE;
    if (ParameterIndexOfItem(item) < 0)
        return m_pPalmDetect->APISetItem(api, item);
    uint32_t value;
    if (!api->GetULong(&value))
        return API_E_MISSING_VALUE;
    if (uint32_t* field = DeviceFieldOfItem(item))
        *field = value;
    else if (uint32_t* member = MemberOfItem(item))
        *member = value;
    return API_SUCCESS;
}

uint32_t CPDFilter::GetParameter(uint32_t item, _EDefaultState state)
{
    if (item == ITEM_PALM_DETECT_CONFIG)
        return ReadParameterAtState(m_pPalmDetect->GetPalmDetectConfigParameter(), state);
    const int index = ParameterIndexOfItem(item);
    if (index < 0)
        return 0;
    if (IsKeyParameter(index))
    {
        SParameterValue value;
        return m_Parameters[index].GetDriverParameter(DeviceKey(), value, eDriverKeyParameters);
    }
    return ReadParameterAtState(m_Parameters[index], state);
}

uint32_t CPDFilter::ReadParameterAtState(CParameter& parameter, _EDefaultState state)
{
    SParameterValue value;
    if (state == eCurrentState)
        return parameter.GetUserParameter(DeviceKey(), value, eDriverKeySoftware);
    if (state == eDefaultState)
        return parameter.GetDriverParameter(DeviceKey(), value, eDriverKeySoftware);
    return 0;
}

uint32_t CPDFilter::StoreReportRate(uint32_t value)
{
    if (!m_pDevice)
        return API_E_FAILED;
    if (!m_pDevice->m_bCanSwitchReportRate)
        return API_E_UNKNOWN_REQUEST;
    m_pDevice->SetReportRateHigh(value == 1 ? 1 : 0, 0);
    return API_SUCCESS;
}

// --- State ---

uint32_t CPDFilter::APILoadState(_EDefaultState state)
{
    const char* key = DeviceKey();
    m_pPalmDetect->APILoadState(key, state);

    static const uint32_t kLoadedItems[] = {
        ITEM_LEFT_BUTTON_ACTION, ITEM_MIDDLE_BUTTON_ACTION, ITEM_RIGHT_BUTTON_ACTION, ITEM_RIGHT_HANDED,
        ITEM_UP_BUTTON_ACTION,   ITEM_DOWN_BUTTON_ACTION,   ITEM_BUTTON4_ACTION,     ITEM_BUTTON5_ACTION,
        ITEM_HAS_BOTH_BUTTON_FEATURE,
    };
    for (uint32_t item : kLoadedItems)
        *MemberOfItem(item) = GetParameter(item, state);
    for (uint32_t i = 0; i < 8; ++i)
        *MemberOfItem(ITEM_EXBUTTON1_ACTION + i) = GetParameter(ITEM_EXBUTTON1_ACTION + i, state);
    // Whole quarter turns only; a negative value keeps its sign.
    const int32_t angle = static_cast<int32_t>(GetParameter(ITEM_MOTION_ROTATION_ANGLE, state));
    m_ulMotionRotationAngle = static_cast<uint32_t>(angle % 360 / 90 * 90);
    m_ulEnableButtonAction = GetParameter(ITEM_ENABLE_BUTTON_ACTION, state);

    if (m_pDevice)
    {
        if (!m_pDevice->m_bKBCKeysQueried)
        {
            // The keyboard controller may keep the hot keys; asked once per device.
            m_pDevice->m_bKBCKeysQueried = 1;
            uint32_t answer = 0;
            SParameterValue value;
            if (m_pDevice->QueryKBCForDeviceState(answer, kQueryDisableKey))
            {
                value.number = answer;
                m_Parameters[eParamDisableKey].SetDriverParameter(key, value, eDriverKeyParameters);
            }
            answer = 0;
            if (m_pDevice->QueryKBCForDeviceState(answer, kQueryEnableKey))
            {
                value.number = answer;
                m_Parameters[eParamEnableKey].SetDriverParameter(key, value, eDriverKeyParameters);
            }
        }
        for (int index = eParamEnableKey; index <= eParamHotkeyEnableMask; ++index)
        {
            const uint32_t item = kParameterDefinitions[index].item;
            *DeviceFieldOfItem(item) = GetParameter(item, state);
        }
    }
    m_ulSwapOnlyTouchPad = ReadDriverValue("PreSwapTouchPadButtonsOnly", 0, nullptr);
    CalculateRotationAngle();
    return API_SUCCESS;
}

uint32_t CPDFilter::APISaveState()
{
    const char* key = DeviceKey();
    bool saved = true;
    SParameterValue value;

    // User values in their fixed order; the chording flag is kept as well, as it is loaded.
    static const int kUserValues[] = {
        eParamLeftButtonAction,    eParamMiddleButtonAction,  eParamRightButtonAction,   eParamRightHanded,
        eParamUpButtonAction,      eParamDownButtonAction,    eParamButton4Action,       eParamButton5Action,
        eParamExButton1Action,     eParamExButton1Action + 1, eParamExButton1Action + 2, eParamExButton1Action + 3,
        eParamExButton1Action + 4, eParamExButton1Action + 5, eParamExButton1Action + 6, eParamExButton8Action,
        eParamMotionRotationAngle, eParamEnableButtonAction,  eParamHasBothButtonFeature,
    };
    for (int parameter : kUserValues)
    {
        value.number = *MemberOfItem(kParameterDefinitions[parameter].item);
        if (!m_Parameters[parameter].SetUserParameter(key, value))
            saved = false;
    }
    for (int index = eParamEnableKey; index <= eParamHotkeyEnableMask; ++index)
    {
        const uint32_t* field = DeviceFieldOfItem(kParameterDefinitions[index].item);
        value.number = field ? *field : 0;
        if (!m_Parameters[index].SetDriverParameter(key, value, eDriverKeyParameters))
            saved = false;
    }
    if (m_pPalmDetect->APISaveState(key) != API_SUCCESS)
        saved = false;
    return saved ? API_SUCCESS : API_E_SAVE_FAILED;
}

void CPDFilter::CalculateRotationAngle()
{
    if (!m_pDevice)
        return;
    const uint32_t port = m_pDevice->GetPortNum();
    SParameterValue value;
    const uint32_t word = m_Parameters[eParamRotationAngle].GetDriverParameter(nullptr, value, eDriverKeyParameters);
    const uint32_t shifted = word >> ((8 * port) % 32);
    const uint32_t quarters = m_pDevice->GetParent() ? (shifted >> 4) & 3 : shifted & 3;
    m_ulRotationAngle = quarters * 90;
}

// --- Helpers ---

const char* CPDFilter::DeviceKey() const
{
    if (!m_pDevice || m_pDevice->GetConfigKeyName()[0] == '\0')
        return nullptr;
    return m_pDevice->GetConfigKeyName();
}

EDeviceType CPDFilter::DeviceType() const { return m_pDevice ? m_pDevice->m_eDeviceType : edtNone; }

uint32_t* CPDFilter::MemberOfItem(uint32_t item)
{
    switch (item)
    {
    case ITEM_LEFT_BUTTON_ACTION:
        return &m_ulLeftButtonAction;
    case ITEM_MIDDLE_BUTTON_ACTION:
        return &m_ulMiddleButtonAction;
    case ITEM_RIGHT_BUTTON_ACTION:
        return &m_ulRightButtonAction;
    case ITEM_RIGHT_HANDED:
        return &m_ulRightHanded;
    case ITEM_UP_BUTTON_ACTION:
        return &m_ulUpButtonAction;
    case ITEM_DOWN_BUTTON_ACTION:
        return &m_ulDownButtonAction;
    case ITEM_BUTTON4_ACTION:
        return &m_ulFurtherButtonActions[0];
    case ITEM_BUTTON5_ACTION:
        return &m_ulFurtherButtonActions[1];
    case ITEM_ENABLE_BUTTON_ACTION:
        return &m_ulEnableButtonAction;
    case ITEM_HAS_BOTH_BUTTON_FEATURE:
        return &m_ulHasBothButtonFeature;
    case ITEM_MOTION_ROTATION_ANGLE:
        return &m_ulMotionRotationAngle;
    default:
        if (item >= ITEM_EXBUTTON1_ACTION && item < ITEM_EXBUTTON1_ACTION + 8)
            return &m_ulFurtherButtonActions[2 + (item - ITEM_EXBUTTON1_ACTION)];
        return nullptr;
    }
}

uint32_t* CPDFilter::DeviceFieldOfItem(uint32_t item)
{
    if (!m_pDevice)
        return nullptr;
    switch (item)
    {
    case ITEM_ENABLE_KEY:
        return &m_pDevice->m_ulEnableKey;
    case ITEM_DISABLE_KEY:
        return &m_pDevice->m_ulDisableKey;
    case ITEM_PSEUDO_SUSPEND_ENABLE_KEY:
        return &m_pDevice->m_ulPseudoSuspendEnableKey;
    case ITEM_PSEUDO_SUSPEND_DISABLE_KEY:
        return &m_pDevice->m_ulPseudoSuspendDisableKey;
    case ITEM_HOTKEY_ENABLE_MASK:
        return &m_pDevice->m_ulHotkeyEnableMask;
    default:
        return nullptr;
    }
}

uint32_t CPDFilter::ReadDriverValue(const char* name, uint32_t defaultValue, const char* key) const
{
    if (!m_pDriver)
        return defaultValue;
    SParameterValue value;
    value.number = defaultValue;
    return m_pDriver->GetDriverParameter(key, name, value, eDriverKeyParameters);
}
