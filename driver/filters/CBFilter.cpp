#include "CBFilter.h"

#include "PalmDetect.h"
#include "FilterDevice.h"

namespace
{
// The first packet of a touch may move the filtered position this far, at this speed.
constexpr int64_t kFirstStep = 68;
constexpr uint32_t kFirstSpeed = 32;
// Above this speed the filtered position sticks to the raw one.
constexpr uint32_t kStepSpeedLimit = 100;
// A Z change from this on smooths the position more.
constexpr uint32_t kZChangeLimit = 8;
// A raw Z of this value on either sensor reports two fingers.
constexpr uint8_t kTwoFingerZ = 56;
// Key time-out kind of the near-key-press check.
constexpr int kKeyTimeOutGesture = 2;

// Control-bar capability bits: the first and the second sensor are rings.
constexpr uint32_t kFirstSensorRing = 0x08;
constexpr uint32_t kSecondSensorRing = 0x80;

// Item answers.
constexpr uint32_t kReadOnlyAccess = 5;
constexpr uint32_t kItemWordBase = 0x200000;
constexpr uint32_t kCapabilityWordMultiFinger = 0x200017;
constexpr uint32_t kCapabilityWordPlain = 0x200007;
constexpr uint32_t kRangeMinimum = 0;
constexpr uint32_t kRangeMaximum = 4095;
constexpr uint32_t kMaximumZ = 127;
constexpr uint32_t kReportRateLimit = 2;
constexpr uint32_t kPalmLevelLimit = 8;
constexpr uint32_t kTouchThresholdLimit = 128;

bool IsRangeMinimumItem(uint32_t item)
{
    switch (item)
    {
    case 0x10001F4:
    case 0x10001F5:
    case 0x10001FA:
    case 0x10001FB:
    case 0x1000203:
    case 0x1000204:
    case 0x1000208:
    case 0x1000209:
    case 0x100020C:
    case 0x100020D:
        return true;
    default:
        return false;
    }
}

bool IsRangeMaximumItem(uint32_t item)
{
    switch (item)
    {
    case 0x10001F6:
    case 0x10001F7:
    case 0x10001FC:
    case 0x10001FD:
    case 0x1000205:
    case 0x1000206:
    case 0x100020A:
    case 0x100020B:
    case 0x100020E:
    case 0x100020F:
        return true;
    default:
        return false;
    }
}

int64_t Magnitude(int64_t value) { return value < 0 ? -value : value; }

// A ring position brought back into 0 to 4095.
int64_t OntoRing(int64_t value)
{
    const int64_t ring = CCBSensorInfo::kRing;
    return ((value % ring) + ring) % ring;
}

uint32_t DotsPerInch(uint32_t dotsPerMetre) { return static_cast<uint32_t>((uint64_t{dotsPerMetre} * 254 + 5000) / 10000); }
}  // namespace

// --- One sensor ---

CCBSensorInfo::CCBSensorInfo()
    : m_uSmoothedZ(0),
      m_uPrevSmoothedZ(0),
      m_uLastZ(0),
      m_iPosition(0),
      m_iPrevPosition(0),
      m_iLastRawPosition(0),
      m_uSpeed(0),
      m_uDirection(0),
      m_uTouchCount(0),
      m_byTouchThreshold(kDefaultTouchThreshold),
      m_bCircular(0)
{
}

CCBSensorInfo::~CCBSensorInfo() {}

int32_t CCBSensorInfo::RingDifference(int64_t difference) const
{
    if (m_bCircular && Magnitude(difference) > kHalfRing)
        difference += difference > 0 ? -kRing : kRing;
    return static_cast<int32_t>(difference);
}

uint32_t CCBSensorInfo::SpeedCalc(uint32_t position)
{
    const int64_t d = RingDifference(int64_t{static_cast<int32_t>(position)} - m_iLastRawPosition);
    if (d > 0)
    {
        const bool reversed = m_uDirection == 2;
        m_uDirection = 1;
        return reversed ? 0 : static_cast<uint32_t>(d);
    }
    if (d < 0)
    {
        const bool reversed = m_uDirection == 1;
        m_uDirection = 2;
        return reversed ? 0 : static_cast<uint32_t>(-d);
    }
    return 0;
}

int32_t CCBSensorInfo::FilterPosCalc(int32_t position, uint8_t z, int fast)
{
    const int64_t d = Magnitude(int64_t{z} - int64_t{m_uLastZ});
    const int64_t p = m_iPosition;
    const int64_t x = position;
    int64_t f;
    if (d < kZChangeLimit)
        f = fast ? (x + 7 * p + 4) / 8 : (x + 3 * p + 2) / 4;
    else
        f = fast ? (x + 15 * p + 8) / 16 : (x + 7 * p + 4) / 8;
    return static_cast<int32_t>(f);
}

void CCBSensorInfo::ProcessPacket(uint32_t position, uint8_t z, int fast)
{
    m_iPrevPosition = m_iPosition;
    m_uPrevSmoothedZ = m_uSmoothedZ;
    const uint64_t oldZ = m_uSmoothedZ;
    m_uSmoothedZ = static_cast<uint32_t>(fast ? (z + 7 * oldZ + 4) / 8 : (z + 3 * oldZ + 2) / 4);

    // A touch needs the threshold plus 6 to start and holds down to the threshold plus 1.
    const uint32_t needed = m_uTouchCount ? m_byTouchThreshold + 1u : m_byTouchThreshold + 6u;
    int64_t raw = static_cast<int32_t>(position);
    if (z < needed)
    {
        m_uTouchCount = 0;
        m_uLastZ = z;
        m_iLastRawPosition = static_cast<int32_t>(raw);
        return;
    }

    int64_t step;
    if (m_uTouchCount == 0)
    {
        m_uSmoothedZ = z;
        m_iPosition = static_cast<int32_t>(raw);
        m_uSpeed = kFirstSpeed;
        m_uDirection = 0;
        step = kFirstStep;
    }
    else
    {
        const uint64_t s = SpeedCalc(position);
        const uint64_t speed = m_uSpeed;
        m_uSpeed = static_cast<uint32_t>(fast ? (s + 7 * speed + 4) / 8 : (s + 3 * speed + 2) / 4);
        step = m_uSpeed <= kStepSpeedLimit ? kStepSpeedLimit - m_uSpeed : 0;
    }

    // Across the ring's seam the raw position is taken on the filtered position's side.
    if (m_bCircular && Magnitude(raw - m_iPosition) > kHalfRing)
        raw += raw < kHalfRing ? kRing : -kRing;
    int64_t filtered = FilterPosCalc(static_cast<int32_t>(raw), z, fast);
    if (filtered < raw - step)
        filtered = raw - step;
    else if (filtered > raw + step)
        filtered = raw + step;
    if (m_bCircular)
    {
        raw = OntoRing(raw);
        filtered = OntoRing(filtered);
    }
    m_iPosition = static_cast<int32_t>(filtered);
    ++m_uTouchCount;
    m_uLastZ = z;
    m_iLastRawPosition = static_cast<int32_t>(raw);
}

// --- The filter ---

CCBFilter::CCBFilter(CFilterDriver* driver, CFilterDevice* device) : CPDFilter(driver, device)
{
    m_CBParameters[eCBTouchThreshold].Init("TouchThreshold", CCBSensorInfo::kDefaultTouchThreshold, 7);
    m_CBParameters[eCBReportRate].Init("ReportRate", 1, 7);
    if (device && device->m_eDeviceType == edtRGBControlBar)
    {
        const uint32_t capabilities = device->m_ulPortWords[kPortWordControlBarCapabilities];
        m_Sensors[0].m_bCircular = (capabilities & kFirstSensorRing) ? 1 : 0;
        m_Sensors[1].m_bCircular = (capabilities & kSecondSensorRing) ? 1 : 0;
    }
}

CCBFilter::~CCBFilter() {}

int CCBFilter::IsFingerDown() { return m_Sensors[0].m_uTouchCount != 0 || m_Sensors[1].m_uTouchCount != 0; }

int CCBFilter::ProcessPacket(SRawPacket* raw, SProcessedPacket* packet)
{
    if (!raw || !packet || raw->PacketType != ePacketAbsolute)
        return 0;
    const SAbsolutePacket& a = raw->Absolute;
    const int fast = m_pDevice && m_pDevice->m_ulReportRateHigh ? 1 : 0;
    m_Sensors[0].ProcessPacket(static_cast<uint32_t>(a.X), a.Z, fast);
    m_Sensors[1].ProcessPacket(static_cast<uint32_t>(a.Y), a.ControlBarValue, fast);

    packet->TimeStamp = a.TimeStamp;
    packet->RawX = static_cast<uint32_t>(a.X);
    packet->RawY = static_cast<uint32_t>(a.Y);
    packet->RawZ = a.Z;
    packet->RawW = a.ControlBarValue;

    const CCBSensorInfo& first = m_Sensors[0];
    if (first.m_uTouchCount)
    {
        // A touch of the first sensor marks a finger down, one of the second sensor a touch.
        packet->FingerState |= eFSFingerDown;
        packet->X = static_cast<uint32_t>(first.m_iPosition);
        packet->Z = first.m_uSmoothedZ;
        packet->MotionX = first.RingDifference(int64_t{first.m_iPosition} - first.m_iPrevPosition);
        packet->MotionZ = static_cast<int32_t>(first.m_uSmoothedZ - first.m_uPrevSmoothedZ);
    }
    const CCBSensorInfo& second = m_Sensors[1];
    if (second.m_uTouchCount)
    {
        packet->FingerState |= eFSTouching;
        packet->Y = static_cast<uint32_t>(second.m_iPosition);
        packet->Z2 = second.m_uSmoothedZ;
        packet->MotionY = second.RingDifference(int64_t{second.m_iPosition} - second.m_iPrevPosition);
        packet->MotionZ2 = static_cast<int32_t>(second.m_uSmoothedZ - second.m_uPrevSmoothedZ);
    }

    if (a.Z == kTwoFingerZ || a.ControlBarValue == kTwoFingerZ)
        packet->ExtraFingerState = 2;
    else
        packet->ExtraFingerState = (packet->FingerState & (eFSFingerDown | eFSTouching)) ? 1 : 0;

    if (m_pPalmDetect->IsNearAKeypressViolation(packet->TimeStamp, kKeyTimeOutGesture))
        packet->ExtendedState |= eESNearKeyPress;
    ProcessPhysicalButtons(a.Status, packet, 1);
    return 1;
}

// --- Items ---

bool CCBFilter::IsSettableItem(uint32_t item)
{
    return item == ITEM_REPORT_RATE || item == ITEM_CB_PALM_REJECT_THRESHOLD || item == ITEM_CB_TOUCH_THRESHOLD;
}

bool CCBFilter::IsTableItem(uint32_t item)
{
    switch (item)
    {
    case ITEM_CB_MODEL_WORD:
    case ITEM_CB_FIRMWARE_VERSION:
    case ITEM_CB_ASIC_TYPE:
    case ITEM_CAPABILITIES:
    case ITEM_CB_SERIAL_PREFIX:
    case ITEM_CB_SERIAL_NUMBER:
    case ITEM_CB_X_DOTS_PER_INCH:
    case ITEM_CB_Y_DOTS_PER_INCH:
    case ITEM_CB_MAXIMUM_Z:
        return true;
    default:
        return IsSettableItem(item) || IsRangeMinimumItem(item) || IsRangeMaximumItem(item);
    }
}

CParameter* CCBFilter::ParameterOfItem(uint32_t item)
{
    switch (item)
    {
    case ITEM_CB_TOUCH_THRESHOLD:
        return &m_CBParameters[eCBTouchThreshold];
    case ITEM_REPORT_RATE:
        return &m_CBParameters[eCBReportRate];
    case ITEM_CB_PALM_REJECT_THRESHOLD:
        return &m_pPalmDetect->GetPalmRejectThresholdParameter();
    default:
        return nullptr;
    }
}

uint32_t CCBFilter::GetAttributes(uint32_t item, uint32_t* value)
{
    if (!value)
        return API_E_FAILED;
    const CFilterDevice* d = m_pDevice;
    if (IsRangeMinimumItem(item))
    {
        *value = kRangeMinimum;
        return API_SUCCESS;
    }
    if (IsRangeMaximumItem(item))
    {
        *value = kRangeMaximum;
        return API_SUCCESS;
    }
    switch (item)
    {
    case ITEM_CB_MODEL_WORD:
        *value = kItemWordBase;
        if (d)
            *value |= (d->m_ucASICCode & 0x7u) << 13 | (d->m_ulFirmwareRevision & 0xFu) << 9;
        break;
    case ITEM_CB_FIRMWARE_VERSION:
        *value = d ? d->m_ulFirmwareRevision : 0;
        break;
    case ITEM_CB_ASIC_TYPE:
        *value = d ? static_cast<uint32_t>(d->m_eASICType) : 0;
        break;
    case ITEM_REPORT_RATE:
        *value = d && d->m_ulReportRateHigh ? 1 : 0;
        break;
    case ITEM_CAPABILITIES:
        // A ring bar with multi-finger bits, or a touchpad with capability bit 1.
        *value = d && d->HasMultiFingerGestures() ? kCapabilityWordMultiFinger : kCapabilityWordPlain;
        break;
    case ITEM_CB_SERIAL_PREFIX:
        *value = d ? d->m_ulSerialNumberPrefix : 0;
        break;
    case ITEM_CB_SERIAL_NUMBER:
        *value = d ? d->m_ulSerialNumber : 0;
        break;
    case ITEM_CB_PALM_REJECT_THRESHOLD:
        *value = m_pPalmDetect->GetPalmRejectThreshold();
        break;
    case ITEM_CB_X_DOTS_PER_INCH:
        *value = d ? DotsPerInch(d->m_ulXResolution) : 0;
        break;
    case ITEM_CB_Y_DOTS_PER_INCH:
        *value = d ? DotsPerInch(d->m_ulYResolution) : 0;
        break;
    case ITEM_CB_MAXIMUM_Z:
        *value = kMaximumZ;
        break;
    case ITEM_CB_TOUCH_THRESHOLD:
        *value = m_Sensors[0].m_byTouchThreshold;
        break;
    default:
        // Not the control bar's: the answer says so in the value.
        *value = API_E_NOT_SUPPORTED;
        break;
    }
    return API_SUCCESS;
}

uint32_t CCBFilter::SetAttributes(uint32_t item, uint32_t value)
{
    switch (item)
    {
    case ITEM_CB_PALM_REJECT_THRESHOLD:
        m_pPalmDetect->SetPalmRejectThreshold(value);
        return API_SUCCESS;
    case ITEM_CB_TOUCH_THRESHOLD:
        m_Sensors[0].m_byTouchThreshold = static_cast<uint8_t>(value & 0xFF);
        m_Sensors[1].m_byTouchThreshold = static_cast<uint8_t>(value & 0xFF);
        return API_SUCCESS;
    case ITEM_REPORT_RATE:
        return StoreReportRate(value);
    default:
        return API_E_FAILED;
    }
}

uint32_t CCBFilter::GetParameter(uint32_t item, _EDefaultState state)
{
    CParameter* parameter = ParameterOfItem(item);
    return parameter ? ReadParameterAtState(*parameter, state) : 0;
}

uint32_t CCBFilter::APIValidateItem(CAPI* api, uint32_t item, uint32_t& access, uint32_t requestCode)
{
    if (!IsTableItem(item))
        return CPDFilter::APIValidateItem(api, item, access, requestCode);
    if (!IsSettableItem(item))
    {
        access = kReadOnlyAccess;
        return api->PutValidate(access, 4);
    }
    access = static_cast<uint32_t>(ParameterOfItem(item)->GetFlags());
    const uint32_t limit = item == ITEM_REPORT_RATE             ? kReportRateLimit
                           : item == ITEM_CB_PALM_REJECT_THRESHOLD ? kPalmLevelLimit
                                                                   : kTouchThresholdLimit;
    uint32_t value;
    if (api->GetULong(&value))
    {
        if (value >= limit)
            access |= API_ATTRIBUTE_OUT_OF_RANGE;
    }
    else if (requestCode == API_REQUEST_SET)
        return API_E_MISSING_VALUE;
    return api->PutValidate(access, 4);
}

uint32_t CCBFilter::APIGetItem(CAPI* api, uint32_t item, _EDefaultState state)
{
    if (!IsTableItem(item))
        return CPDFilter::APIGetItem(api, item, state);
    if (IsSettableItem(item))
    {
        // The validation pass took a value when there was one; so does this pass, to stay in step.
        uint32_t ignored;
        api->GetULong(&ignored);
    }
    if (state == eDefaultState && (item == ITEM_CB_PALM_REJECT_THRESHOLD || item == ITEM_CB_TOUCH_THRESHOLD))
        return api->PutULong(GetParameter(item, eDefaultState));
    uint32_t value = 0;
    const uint32_t status = GetAttributes(item, &value);
    if (status != API_SUCCESS)
        return status;
    return api->PutULong(value);
}

uint32_t CCBFilter::APISetItem(CAPI* api, uint32_t item)
{
    if (!IsSettableItem(item))
        return IsTableItem(item) ? API_E_NOT_WRITABLE : CPDFilter::APISetItem(api, item);
    uint32_t current = 0;
    GetAttributes(item, &current);
    uint32_t value;
    if (!api->GetULong(&value))
        return API_E_MISSING_VALUE;
    const uint32_t status = SetAttributes(item, value);
    if (status == API_SUCCESS && item == ITEM_REPORT_RATE && value != current)
        m_pDevice->SendDeviceState();
    return status;
}

uint32_t CCBFilter::APILoadState(_EDefaultState state)
{
    SetAttributes(ITEM_CB_TOUCH_THRESHOLD, GetParameter(ITEM_CB_TOUCH_THRESHOLD, state));
    SetAttributes(ITEM_REPORT_RATE, GetParameter(ITEM_REPORT_RATE, state));
    return CPDFilter::APILoadState(state);
}

uint32_t CCBFilter::APISaveState()
{
    const char* key = DeviceKey();
    bool saved = true;
    for (uint32_t item : {ITEM_CB_TOUCH_THRESHOLD, ITEM_REPORT_RATE})
    {
        SParameterValue value;
        if (GetAttributes(item, &value.number) != API_SUCCESS || !ParameterOfItem(item)->SetUserParameter(key, value))
            saved = false;
    }
    if (CPDFilter::APISaveState() != API_SUCCESS)
        saved = false;
    return saved ? API_SUCCESS : API_E_SAVE_FAILED;
}
