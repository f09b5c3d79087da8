#include "QNFilter.h"

#include "PDWMSwitcher.h"
#include "PalmDetect.h"
#include "FilterDevice.h"

#include <cstdlib>
#include <cstring>

uint32_t CQNFilter::s_ulUnrollStep = 0;

namespace
{
struct SQNParameterDefinition
{
    const char* name;
    uint32_t defaultValue;
    uint32_t item;
    // Offered values from here on are out of range; 0: no bound.
    uint32_t bound;
};

const SQNParameterDefinition kQNParameters[CQNFilter::eQNParamCount] = {
    {"NubletSensitivityIdx", 4, ITEM_QN_SENSITIVITY_INDEX, COrvaneAlgorithms::kSensitivities},
    {"UpperPlateauFactorIdx", 3, ITEM_QN_UPPER_PLATEAU_FACTOR_INDEX, COrvaneAlgorithms::kPlateauFactors},
    {"NubletPTSTimeConstantIdx", 4, ITEM_QN_PTS_TIME_CONSTANT_INDEX, COrvaneAlgorithms::kTimeConstants},
    {"ReportRate", 1, ITEM_REPORT_RATE, 2},
    {"Gestures", 3, ITEM_GESTURES, 1024},
    {"PTSMeansSecVirt", 0, ITEM_QN_PTS_MEANS_SEC_VIRT, 2},
    {"NubletBallisticsAlgorithm", 0, ITEM_QN_BALLISTICS_ALGORITHM, 0},
};
const int32_t kQNParameterFlags = 7;
// The palm level indexes tables of eight.
const uint32_t kPalmLevelBound = CPalmDetect::kLevels;
const uint32_t kReadOnlyAccess = API_ATTRIBUTE_READABLE | API_ATTRIBUTE_DEVICE;

// The stick's own capability byte (the low byte of its extended capabilities 1): the stick wants
// the Orvane algorithms.
const uint32_t kStickOrvaneFlag = 0x4;
// The axis items answer the stick's force range.
const uint32_t kForceLow = 0xFFFFF000;
const uint32_t kForceHigh = 4095;

// Read-only device items.
constexpr uint32_t kItemModelWord = 0x10000CA;
constexpr uint32_t kItemFirmwareVersion = 0x10000CB;
constexpr uint32_t kItemKindWord = 0x10000CE;
constexpr uint32_t kItemASICType = 0x10000CF;
constexpr uint32_t kItemSensorField = 0x10000D0;
constexpr uint32_t kItemLockFlag = 0x10000D4;
constexpr uint32_t kItemSerialPrefix = 0x10000D7;
constexpr uint32_t kItemSerialNumber = 0x10000D8;
constexpr uint32_t kItemProductIndex = 0x10000D9;
constexpr uint32_t kItemScaledLowX = 0x10001F4;
constexpr uint32_t kItemScaledHighY = 0x10001F7;
constexpr uint32_t kItemMaximumZ = 0x10001FE;
constexpr uint32_t kItemDeviceWord2 = 0x1000297;
constexpr uint32_t kItemDeviceWord3 = 0x10002B2;
// The pen bit of the model word means nothing on a stick.
constexpr uint32_t kModelWordPenBit = 0x400000;

uint32_t Flag(uint32_t condition, uint32_t bit) { return condition ? bit : 0; }

int32_t Negate(int32_t value) { return static_cast<int32_t>(0u - static_cast<uint32_t>(value)); }

int64_t Magnitude(int32_t value) { return value < 0 ? -static_cast<int64_t>(value) : value; }

// Rotates a pair by a whole quarter turn; other angles leave it.
void Rotate(uint32_t angle, int32_t& x, int32_t& y)
{
    const int32_t ox = x;
    const int32_t oy = y;
    switch (angle)
    {
    case 90:
        x = Negate(oy);
        y = ox;
        break;
    case 180:
        x = Negate(ox);
        y = Negate(oy);
        break;
    case 270:
        x = oy;
        y = Negate(ox);
        break;
    default:
        break;
    }
}
}  // namespace

// --- Axis ---

int32_t CQNAxisInformation::Delta(int32_t value)
{
    if (m_bResetOnReversal && ((value < 0 && m_lRemainder > 0) || (value > 0 && m_lRemainder < 0)))
        m_lRemainder = 0;
    const int64_t sum = static_cast<int64_t>(value) + m_lRemainder;
    const uint32_t count = m_ulCount++;
    if ((count & m_ulDeliveryMask) == 0)
    {
        m_lRemainder = static_cast<int32_t>(sum < INT32_MIN ? INT32_MIN : sum > INT32_MAX ? INT32_MAX : sum);
        return 0;
    }
    if (sum >= 0)
    {
        m_lRemainder = static_cast<int32_t>(sum & 0xFF);
        const int64_t counts = sum >> 8;
        return static_cast<int32_t>(counts > 255 ? 255 : counts);
    }
    m_lRemainder = -static_cast<int32_t>((-sum) & 0xFF);
    const int64_t counts = -((-sum) >> 8);
    return static_cast<int32_t>(counts < -256 ? -256 : counts);
}

void CQNUnrollTimer::OnTimerTick()
{
    if (m_pFilter)
        m_pFilter->OnUnrollTimerTick();
}

// --- Construction and defaults ---

CQNFilter::CQNFilter(CFilterDriver* driver, CFilterDevice* device)
    : CPDFilter(driver, device),
      m_lUnrollCount(0),
      m_ulClickSequence(0),
      m_ulSavedButtons(0),
      m_ClickPacket(),
      m_lBallisticsKind(eBallisticsOrvane),
      m_ulSensitivityIdx(0),
      m_ulUpperPlateauFactorIdx(0),
      m_ulPTSTimeConstantIdx(0),
      m_bPressToSelect(0),
      m_bTapAndDrag(0),
      m_bForcedPress(0),
      m_bGesture20(0),
      m_bMiddleHold(0),
      m_bMiddleBlock(0),
      m_ulMiddleLatch(0),
      m_ulPressToSelectAction(eButtonActionLeftClick),
      m_ulBallisticsSetting(0),
      m_bFingerDown(0),
      m_UnrollTimer(this)
{
    for (int i = 0; i < eQNParamCount; ++i)
        m_QNParameters[i].Init(kQNParameters[i].name, kQNParameters[i].defaultValue, kQNParameterFlags);
    // Palm detection stays off on a stick until it is configured.
    CParameter& config = m_pPalmDetect->GetPalmDetectConfigParameter();
    config.Init(config.GetName(), 0, config.GetFlags());
    m_TapAndDrag.m_lCounterLimit = 14;
    SetConfigurableDefaults();
    SetNonConfigurableDefaults();
}

CQNFilter::~CQNFilter() { m_UnrollTimer.StopTimer(); }

void CQNFilter::SetConfigurableDefaults()
{
    CPDFilter::SetConfigurableDefaults();
    m_bPressToSelect = 1;
    m_bTapAndDrag = 1;
    m_bGesture20 = 1;
    m_bForcedPress = 0;
    m_bMiddleHold = 0;
    m_bMiddleBlock = 0;
    m_ulMiddleLatch = 0;
    m_ulSensitivityIdx = m_QNParameters[eQNSensitivityIdx].GetDefault();
    m_ulUpperPlateauFactorIdx = m_QNParameters[eQNUpperPlateauFactorIdx].GetDefault();
    m_ulPTSTimeConstantIdx = m_QNParameters[eQNPTSTimeConstantIdx].GetDefault();
}

void CQNFilter::SetNonConfigurableDefaults() { CPDFilter::SetNonConfigurableDefaults(); }

int CQNFilter::IsFingerDown() { return m_bFingerDown; }

void CQNFilter::SetDerivedMembers() {}

int CQNFilter::IsOrvaneStick() const
{
    return m_pDevice && m_pDevice->m_eDeviceType == edtNublet &&
           (m_pDevice->m_ulPortWords[kPortWordStickCapabilities] & kStickOrvaneFlag) != 0;
}

void CQNFilter::SetResetOnReversal(int on)
{
    m_XAxis.m_bResetOnReversal = on;
    m_YAxis.m_bResetOnReversal = on;
}

// --- Packets ---

void CQNFilter::NormalizeAbsolutePacket(SAbsolutePacket* raw)
{
    if (raw)
        Rotate(m_ulRotationAngle, raw->X, raw->Y);
}

int CQNFilter::ProcessPacket(SRawPacket* raw, SProcessedPacket* packet)
{
    if (!raw || !packet)
        return 0;
    m_pDevice->GetPDWMSwitcher().SetNubletButtonState(raw);
    NormalizePacket(raw);
    int result;
    switch (raw->PacketType)
    {
    case ePacketExtendedWMode:
        result = ProcessExtendedWModePacket(&raw->ExtendedW, packet);
        break;
    case ePacketTrundix:
        return 0;
    case ePacketAbsolute:
        result = ProcessAbsolutePacket(&raw->Absolute, packet);
        break;
    default:
        result = CPDFilter::ProcessPacket(raw, packet);
        break;
    }
    m_pDevice->GetPDWMSwitcher().ProcessPacket(packet, edtNublet, nullptr);
    return result;
}

int CQNFilter::ProcessExtendedWModePacket(SExtendedWModePacket* raw, SProcessedPacket* packet)
{
    if (!raw || raw->SubType != eExtPacketTrundixData)
        return 0;
    return ProcessTrundixPacket(&raw->Trundix, packet);
}

int CQNFilter::ProcessTrundixPacket(STrundixPacket* raw, SProcessedPacket* packet)
{
    if (!raw || !packet)
        return 0;
    const int64_t sum = static_cast<int64_t>(m_lTrundixAccumulator) + raw->StripDelta;
    if (sum >= -3 && sum <= 3)
    {
        m_lTrundixAccumulator = static_cast<int32_t>(sum);
        return 0;
    }
    packet->WheelDelta = static_cast<int32_t>(sum / 4);
    m_lTrundixAccumulator = static_cast<int32_t>(sum % 4);
    packet->TimeStamp = raw->TimeStamp;
    ProcessPhysicalButtons(raw->Status, packet);
    SetButtonStateBits(packet);
    SetOSButtons(packet);
    return 1;
}

void CQNFilter::ProcessPhysicalButtons(uint32_t raw, SProcessedPacket* packet)
{
    CPDFilter::ProcessPhysicalButtons(raw, packet, 1);
}

void CQNFilter::SetButtonStateBits(SProcessedPacket* packet)
{
    if (!packet)
        return;
    if (!(packet->FingerState & eFSLeftDecoded))
    {
        CPDFilter::SetButtonStateBits(packet, 0);
        return;
    }
    packet->FingerState &= ~eFSLeftDecoded;
    AddActionToState(m_ulPressToSelectAction, packet, 1);
    CPDFilter::SetButtonStateBits(packet, 0);
    if (!(packet->FingerState & eFSRightDecoded))
        packet->FingerState |= eFSLeftDecoded;
}

int CQNFilter::ProcessAbsolutePacket(SAbsolutePacket* raw, SProcessedPacket* packet)
{
    if (!raw || !packet)
        return 0;
    const uint32_t status = raw->Status;
    m_ulLastPhyButtonState = status & eRawButtonMask;
    // While motion is taken back, nothing new goes out.
    if (m_lUnrollCount != 0)
        return 0;

    m_pPalmDetect->UpdateFromAbsolutePacket(raw);
    packet->FingerState = 0;
    packet->OSButtons = 0;
    packet->ExtendedState = 0;
    packet->TimeStamp = raw->TimeStamp;
    packet->RawX = static_cast<uint32_t>(raw->X);
    packet->X = raw->X;
    packet->RawY = static_cast<uint32_t>(raw->Y);
    packet->Y = raw->Y;
    packet->RawZ = raw->Z;
    packet->Z = raw->Z;
    packet->RawW = 0;

    if (m_lBallisticsKind == eBallisticsOrvane)
        m_Orvane.ApplyOrvaneBallistics(packet, m_ulSensitivityIdx, m_ulUpperPlateauFactorIdx, m_pDevice);
    else
        m_Ballistics.Apply(packet, m_ulBallisticsSetting, m_ulSensitivityIdx);
    SetUnrollRequest(packet, 0);

    if (m_lBallisticsKind == eBallisticsOrvane)
    {
        if (m_bPressToSelect)
            m_Orvane.HandleOrvane(packet, m_ulPTSTimeConstantIdx, m_bTapAndDrag, m_bForcedPress,
                                  m_pPalmDetect->IsTapNearWithPalmDown());
    }
    else
    {
        if (m_bPressToSelect)
            m_TapAndDrag.Handle(packet, m_ulPTSTimeConstantIdx, m_bTapAndDrag, m_pPalmDetect->IsTapNearWithPalmDown());
        m_Ballistics.WinXPAccelFix(packet);
    }

    packet->DeltaX = m_XAxis.Delta(packet->DeltaX);
    packet->DeltaY = m_YAxis.Delta(packet->DeltaY);

    m_pPalmDetect->UpdateFromProcessedPacket(packet, status);
    if (m_pPalmDetect->IsStrokeNearWithPalmDown())
    {
        packet->ExtendedState |= eESMotionSuppressed;
        packet->SuppressFlags |= eSFMotion;
    }
    const int64_t motion = Magnitude(packet->DeltaX) + Magnitude(packet->DeltaY);
    if (motion != 0)
        packet->FingerState |= motion > 2 ? eFSMotion | eFSLargeMotion : eFSMotion;
    if (raw->X != 0 || raw->Y != 0 || static_cast<int8_t>(raw->Z) > 0)
    {
        packet->FingerState |= eFSFingerDown;
        m_bFingerDown = 1;
    }
    else
        m_bFingerDown = 0;
    if (status & eRawRepeatedPacket)
        packet->ExtendedState |= eESRepeatedPacket;
    if (m_bMiddleHold)
    {
        m_ulMiddleLatch = packet->FingerState & eFSLeftAction;
        packet->FingerState |= eFSLeftAction;
    }

    ProcessPhysicalButtons(status, packet);
    SetButtonStateBits(packet);
    SetOSButtons(packet);

    if (m_bMiddleHold && !m_ulMiddleLatch)
        packet->FingerState &= ~eFSMiddlePosted;
    if (m_bMiddleBlock)
        packet->OSButtons &= ~eOSButton2;
    if (m_pPalmDetect->IsTapViolation())
        packet->OSButtons &= ~(eOSButton1 | eOSButton2 | eOSButton3);

    const uint32_t request = GetUnrollRequest(packet);
    if (request == 0)
    {
        Rotate(m_ulMotionRotationAngle, packet->DeltaX, packet->DeltaY);
        return 1;
    }

    // The click waits until the motion that led into it has been taken back: the packet goes to
    // the X server now with the buttons it had before, and the timer does the rest.
    m_ulSavedButtons = packet->FingerState;
    const SProcessedPacket* previous = packet->SequenceNumber > 1 ? QueuedPacket(packet->SequenceNumber - 1) : nullptr;
    packet->OSButtons = previous ? previous->OSButtons : 0;
    packet->PacketFlags = kUnrollPacketFlags;
    if (m_pDevice)
        m_pDevice->SendOSPacket(packet, 1, 0, 0);
    m_lUnrollCount = static_cast<int32_t>(request);
    m_ulClickSequence = packet->SequenceNumber;
    m_ClickPacket = *packet;
    s_ulUnrollStep = 0;
    m_UnrollTimer.StartOneShotTimer(kUnrollInterval);
    return 0;
}

SProcessedPacket* CQNFilter::QueuedPacket(uint32_t sequence)
{
    if (sequence == 0)
        return nullptr;
    if (m_lUnrollCount != 0 && sequence == m_ulClickSequence)
        return &m_ClickPacket;
    return m_pDevice ? m_pDevice->FindQPacket(sequence) : nullptr;
}

SProcessedPacket* CQNFilter::UnrollPacket(uint32_t step)
{
    return step < m_ulClickSequence ? QueuedPacket(m_ulClickSequence - step) : nullptr;
}

void CQNFilter::OnUnrollTimerTick()
{
    if (!m_pDevice || m_lUnrollCount == 0)
        return;
    m_pDevice->SynchronizePortExecution();
    if (m_lUnrollCount < 0)
    {
        // Everything is taken back: the click.
        SProcessedPacket click = m_ClickPacket;
        click.OSButtons = 0;
        click.FingerState = m_ulSavedButtons;
        SetOSButtons(&click);
        click.DeltaX = 0;
        click.DeltaY = 0;
        click.PacketFlags = kUnrollPacketFlags;
        m_pDevice->SendOSPacket(&click, 1, 0, 0);
        m_lUnrollCount = 0;
        s_ulUnrollStep = 0;
    }
    else
    {
        // The queued packets go out again with their motion negated; the queue keeps them as they
        // were, for the clients that read it.
        if (const SProcessedPacket* queued = UnrollPacket(s_ulUnrollStep))
        {
            SProcessedPacket back = *queued;
            back.DeltaX = Negate(back.DeltaX);
            back.DeltaY = Negate(back.DeltaY);
            back.PacketFlags = kUnrollPacketFlags;
            m_pDevice->SendOSPacket(&back, 1, 0, 0);
        }
        for (;;)
        {
            --m_lUnrollCount;
            ++s_ulUnrollStep;
            const SProcessedPacket* next = m_lUnrollCount > 0 ? UnrollPacket(s_ulUnrollStep) : nullptr;
            if (!next)
            {
                // Done, or nothing before the first packet.
                m_lUnrollCount = -1;
                break;
            }
            if (next->DeltaX != 0 || next->DeltaY != 0)
                break;
        }
        m_UnrollTimer.StartOneShotTimer(kUnrollInterval);
    }
    m_pDevice->DeSynchronizePortExecution();
}

// --- Settings and items ---

int CQNFilter::IsSettingsItem(uint32_t item)
{
    if (item == ITEM_QN_PALM_LEVEL || item == ITEM_MOTION_ROTATION_ANGLE)
        return 1;
    for (const SQNParameterDefinition& definition : kQNParameters)
        if (definition.item == item)
            return 1;
    return 0;
}

int CQNFilter::IsReadOnlyDeviceItem(uint32_t item)
{
    switch (item)
    {
    case kItemModelWord:
    case kItemFirmwareVersion:
    case kItemKindWord:
    case kItemASICType:
    case kItemSensorField:
    case kItemLockFlag:
    case ITEM_CAPABILITIES:
    case kItemSerialPrefix:
    case kItemSerialNumber:
    case kItemProductIndex:
    case kItemMaximumZ:
    case kItemDeviceWord2:
    case kItemDeviceWord3:
        return 1;
    default:
        return item >= kItemScaledLowX && item <= kItemScaledHighY;
    }
}

CParameter* CQNFilter::ParameterOfItem(uint32_t item)
{
    if (item == ITEM_QN_PALM_LEVEL)
        return &m_pPalmDetect->GetPalmRejectThresholdParameter();
    if (item == ITEM_MOTION_ROTATION_ANGLE)
        return &m_Parameters[eParamMotionRotationAngle];
    for (int i = 0; i < eQNParamCount; ++i)
        if (kQNParameters[i].item == item)
            return &m_QNParameters[i];
    return nullptr;
}

uint32_t CQNFilter::GesturesWord() const
{
    return Flag(m_bPressToSelect, eGesturePressToSelect) | Flag(m_bTapAndDrag, eGestureTapAndDrag) |
           Flag(m_bForcedPress, eGestureForcedPress) | Flag(m_bGesture20, eGesture20) |
           Flag(m_bMiddleHold, eGestureMiddleHold) | Flag(m_bMiddleBlock, eGestureMiddleBlock);
}

uint32_t CQNFilter::GetParameter(uint32_t item, _EDefaultState state)
{
    CParameter* parameter = ParameterOfItem(item);
    if (!parameter)
        return 0;
    SParameterValue value;
    if (state == eCurrentState)
        return parameter->GetUserParameter(DeviceKey(), value, eDriverKeySoftware);
    if (state == eDefaultState)
        return parameter->GetDriverParameter(DeviceKey(), value, eDriverKeySoftware);
    return 0;
}

uint32_t CQNFilter::GetDeviceItem(uint32_t item, uint32_t* value)
{
    *value = 0;
    if (item >= kItemScaledLowX && item <= kItemScaledHighY)
    {
        *value = item < kItemScaledLowX + 2 ? kForceLow : kForceHigh;
        return API_SUCCESS;
    }
    CFilterDevice* d = m_pDevice;
    if (item == kItemKindWord)
    {
        // Only a stick behind a PS/2 port has a kind.
        if (!d || d->GetPortType() != ePortPS2)
            return API_E_FAILED;
        *value = 257 + (d->m_ulPortrait ? 4 : 0);
        return API_SUCCESS;
    }
    if (!d)
    {
        if (item == kItemMaximumZ)
            *value = 255;
        return API_SUCCESS;
    }
    switch (item)
    {
    case kItemModelWord:
        *value = ((d->m_ulSensorType & 0x3F) | Flag(d->m_ulPortrait, 1u << 6) | Flag(d->m_ulRotated, 1u << 7) |
                  (d->m_ulFirmwareRevision & 0xF) << 9 | (d->m_ucASICCode & 0x7u) << 13 |
                  (d->m_ucGeometryCode & 0xFu) << 16 | Flag(d->m_ulModelFlagBit4, 1u << 20) |
                  Flag(d->m_ulModelFlagBit5, 1u << 21) | Flag(d->m_ulNewAbsoluteFormat, 1u << 23) |
                  (d->m_ucModelCode & 0xFu) << 24) &
                 ~kModelWordPenBit;
        break;
    case kItemFirmwareVersion:
        *value = d->m_ulFirmwareRevision;
        break;
    case kItemASICType:
        *value = d->m_eASICType;
        break;
    case kItemSensorField:
        *value = d->m_ulSensorType & 0x3F;
        break;
    case kItemLockFlag:
        *value = d->m_ulModelFlagBit4 ? 1 : 0;
        break;
    case ITEM_CAPABILITIES:
        *value = 3 | Flag(d->m_ulCapabilities & 0x400, 0x4) | Flag(d->m_bUpDownButtons, 0x1000000) |
                 Flag(d->m_ulExtCapabilities1 & 0x100, 0x1000) | Flag(IsOrvaneStick(), 0x10000000);
        break;
    case kItemSerialPrefix:
        *value = d->m_ulSerialNumberPrefix & 0xFFF;
        break;
    case kItemSerialNumber:
        *value = d->m_ulSerialNumber & 0xFFFFFF;
        break;
    case kItemMaximumZ:
        *value = d->m_ulHalfZ == 0 ? 255 : 127;
        break;
    case kItemDeviceWord2:
        *value = d->m_ulReserved[2];
        break;
    case kItemDeviceWord3:
        *value = d->m_ulReserved[3];
        break;
    default:
        // The product index is a touchpad's.
        break;
    }
    return API_SUCCESS;
}

uint32_t CQNFilter::GetAttributes(uint32_t attribute, uint32_t* value)
{
    uint32_t ignored;
    if (!value)
        value = &ignored;
    *value = 0;
    if (IsReadOnlyDeviceItem(attribute))
        return GetDeviceItem(attribute, value);
    switch (attribute)
    {
    case ITEM_REPORT_RATE:
        *value = m_pDevice && m_pDevice->m_ulReportRateHigh ? 1 : 0;
        return API_SUCCESS;
    case ITEM_GESTURES:
        *value = GesturesWord();
        return API_SUCCESS;
    case ITEM_QN_PALM_LEVEL:
        *value = m_pPalmDetect->GetPalmRejectThreshold();
        return API_SUCCESS;
    case ITEM_MOTION_ROTATION_ANGLE:
        *value = m_ulMotionRotationAngle;
        return API_SUCCESS;
    case ITEM_QN_SENSITIVITY_INDEX:
        *value = m_ulSensitivityIdx;
        return API_SUCCESS;
    case ITEM_QN_PTS_TIME_CONSTANT_INDEX:
        *value = m_ulPTSTimeConstantIdx;
        return API_SUCCESS;
    case ITEM_QN_PTS_MEANS_SEC_VIRT:
        *value = m_ulPressToSelectAction == eButtonActionRightClick ? 1 : 0;
        return API_SUCCESS;
    case ITEM_QN_BALLISTICS_ALGORITHM:
        *value = m_ulBallisticsSetting;
        return API_SUCCESS;
    case ITEM_QN_UPPER_PLATEAU_FACTOR_INDEX:
        *value = m_ulUpperPlateauFactorIdx;
        return API_SUCCESS;
    case ITEM_QN_TAP_VIOLATION:
        *value = static_cast<uint32_t>(m_pPalmDetect->IsTapViolation());
        return API_SUCCESS;
    default:
        return CPDFilter::GetAttributes(attribute, value);
    }
}

uint32_t CQNFilter::SetAttributes(uint32_t attribute, uint32_t value)
{
    // The algorithms index their tables with these: a value beyond a table is refused.
    auto setIndex = [value](uint32_t& index, uint32_t rows) {
        if (value >= rows)
            return API_E_OUT_OF_RANGE;
        index = value;
        return API_SUCCESS;
    };
    switch (attribute)
    {
    case ITEM_REPORT_RATE:
        return StoreReportRate(value);
    case ITEM_GESTURES:
        m_bPressToSelect = (value & eGesturePressToSelect) ? 1 : 0;
        m_bTapAndDrag = (value & eGestureTapAndDrag) ? 1 : 0;
        m_bForcedPress = (value & eGestureForcedPress) ? 1 : 0;
        m_bGesture20 = (value & eGesture20) ? 1 : 0;
        m_bMiddleHold = (value & eGestureMiddleHold) ? 1 : 0;
        m_bMiddleBlock = (value & eGestureMiddleBlock) ? 1 : 0;
        return API_SUCCESS;
    case ITEM_QN_PALM_LEVEL:
        m_pPalmDetect->SetPalmRejectThreshold(value);
        return API_SUCCESS;
    case ITEM_MOTION_ROTATION_ANGLE:
        m_ulMotionRotationAngle = value;
        return API_SUCCESS;
    case ITEM_QN_SENSITIVITY_INDEX:
        return setIndex(m_ulSensitivityIdx, COrvaneAlgorithms::kSensitivities);
    case ITEM_QN_PTS_TIME_CONSTANT_INDEX:
        return setIndex(m_ulPTSTimeConstantIdx, COrvaneAlgorithms::kTimeConstants);
    case ITEM_QN_UPPER_PLATEAU_FACTOR_INDEX:
        return setIndex(m_ulUpperPlateauFactorIdx, COrvaneAlgorithms::kPlateauFactors);
    case ITEM_QN_PTS_MEANS_SEC_VIRT:
        m_ulPressToSelectAction = value == 1 ? eButtonActionRightClick : eButtonActionLeftClick;
        return API_SUCCESS;
    case ITEM_QN_BALLISTICS_ALGORITHM:
        SetResetOnReversal(0);
        if (value == 0)
            m_lBallisticsKind = IsOrvaneStick() ? eBallisticsOrvane : eBallisticsCQN;
        else if (value == kOrvaneSetting)
            m_lBallisticsKind = eBallisticsOrvane;
        else
            m_lBallisticsKind = eBallisticsCQNFixedGain;
        m_ulBallisticsSetting = value;
        if (m_lBallisticsKind == eBallisticsOrvane)
            SetResetOnReversal(1);
        return API_SUCCESS;
    default:
        return CPDFilter::SetAttributes(attribute, value);
    }
}

uint32_t CQNFilter::APIValidateItem(CAPI* api, uint32_t item, uint32_t& access, uint32_t requestCode)
{
    access = API_ATTRIBUTE_DEVICE;
    if (IsReadOnlyDeviceItem(item))
    {
        access = kReadOnlyAccess;
        return api->PutValidate(access, 4);
    }
    if (!IsSettingsItem(item))
        return CPDFilter::APIValidateItem(api, item, access, requestCode);

    uint32_t bound = 0;
    if (item == ITEM_QN_BALLISTICS_ALGORITHM)
        access = kQNParameterFlags;
    else
    {
        access = static_cast<uint32_t>(ParameterOfItem(item)->GetFlags());
        if (item == ITEM_QN_PALM_LEVEL)
            bound = kPalmLevelBound;
        for (const SQNParameterDefinition& definition : kQNParameters)
            if (definition.item == item)
                bound = definition.bound;
    }
    uint32_t value;
    if (!api->GetULong(&value))
    {
        if (requestCode == API_REQUEST_SET)
            return API_E_MISSING_VALUE;
    }
    else if (bound != 0 && value >= bound)
        access |= API_ATTRIBUTE_OUT_OF_RANGE;
    return api->PutValidate(access, 4);
}

uint32_t CQNFilter::APIGetItem(CAPI* api, uint32_t item, _EDefaultState state)
{
    uint32_t value = 0;
    if (IsSettingsItem(item))
    {
        // The validation pass took a value when there was one; so does this pass, to stay in step.
        uint32_t ignored;
        api->GetULong(&ignored);
        if (state == eDefaultState)
            value = GetParameter(item, eDefaultState);
        else
            GetAttributes(item, &value);
        return api->PutULong(value);
    }
    if (IsReadOnlyDeviceItem(item))
    {
        const uint32_t status = GetAttributes(item, &value);
        if (status != API_SUCCESS)
            return status;
        return api->PutULong(value);
    }
    if (item == ITEM_QN_TAP_VIOLATION)
        return api->PutULong(state == eCurrentState ? static_cast<uint32_t>(m_pPalmDetect->IsTapViolation()) : 0);
    return CPDFilter::APIGetItem(api, item, state);
}

uint32_t CQNFilter::APISetItem(CAPI* api, uint32_t item)
{
    if (IsReadOnlyDeviceItem(item))
        return API_E_NOT_WRITABLE;
    if (!IsSettingsItem(item))
        return CPDFilter::APISetItem(api, item);
    uint32_t old = 0;
    GetAttributes(item, &old);
    uint32_t value;
    if (!api->GetULong(&value))
        return API_E_MISSING_VALUE;
    const uint32_t status = SetAttributes(item, value);
    // A changed rate goes to the hardware with the rest of the device's state.
    if (item == ITEM_REPORT_RATE && status == API_SUCCESS && value != old && m_pDevice)
        m_pDevice->SendDeviceState();
    return status;
}

uint32_t CQNFilter::APILoadState(_EDefaultState state)
{
    const uint32_t result = CPDFilter::APILoadState(state);
    static const uint32_t kLoadedItems[] = {
        ITEM_REPORT_RATE,       ITEM_GESTURES,          ITEM_QN_SENSITIVITY_INDEX,
        ITEM_QN_PTS_TIME_CONSTANT_INDEX, ITEM_QN_PTS_MEANS_SEC_VIRT, ITEM_QN_UPPER_PLATEAU_FACTOR_INDEX,
        ITEM_QN_BALLISTICS_ALGORITHM,
    };
    for (uint32_t item : kLoadedItems)
        SetAttributes(item, GetParameter(item, state));
    // From the settings every non-zero value asks for the fixed gain.
    if (m_ulBallisticsSetting != 0)
        m_lBallisticsKind = eBallisticsCQNFixedGain;
    else if (IsOrvaneStick())
    {
        m_lBallisticsKind = eBallisticsOrvane;
        m_pDevice->ReadStickIndexValueFromReg();
        SetResetOnReversal(1);
    }
    else
        m_lBallisticsKind = eBallisticsCQN;
    SetAttributes(ITEM_QN_PALM_LEVEL, GetParameter(ITEM_QN_PALM_LEVEL, state));
    SetDerivedMembers();
    return result;
}

uint32_t CQNFilter::APISaveState()
{
    const char* key = DeviceKey();
    static const uint32_t kSavedItems[] = {
        ITEM_REPORT_RATE,       ITEM_GESTURES,          ITEM_QN_PALM_LEVEL,
        ITEM_QN_SENSITIVITY_INDEX, ITEM_QN_PTS_TIME_CONSTANT_INDEX, ITEM_QN_UPPER_PLATEAU_FACTOR_INDEX,
        ITEM_QN_PTS_MEANS_SEC_VIRT, ITEM_QN_BALLISTICS_ALGORITHM,
    };
    bool saved = true;
    for (uint32_t item : kSavedItems)
    {
        SParameterValue value;
        GetAttributes(item, &value.number);
        if (!ParameterOfItem(item)->SetUserParameter(key, value))
            saved = false;
    }
    if (CPDFilter::APISaveState() != API_SUCCESS)
        saved = false;
    return saved ? API_SUCCESS : API_E_SAVE_FAILED;
}
