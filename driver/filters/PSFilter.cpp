#include "PSFilter.h"

#include "MillisecondClock.h"
#include "PalmDetect.h"
#include "FilterDevice.h"

namespace
{
struct SPSParameterDefinition
{
    const char* name;
    uint32_t defaultValue;
    int32_t flags;
};

const SPSParameterDefinition kPSParameters[CPSFilter::ePSParamCount] = {
    {"Gestures", 1, 7},
    {"PTSThreshold", 4, 7},
    {"TouchThreshold", 4, 7},
    {"PTSMeansSecVirt", 0, 7},
    {"GesturesValid", 0xFFFFFFFF, 0},
};

// Offered values from these on are out of range.
constexpr uint32_t kGesturesLimit = 1024;
constexpr uint32_t kPalmLevelLimit = 8;
constexpr uint32_t kIndexLimit = CDeviceState::kMaxPSIndex + 1;
constexpr uint32_t kPTSMeansSecVirtLimit = 2;

// Raw status bits the stick filter acts on.
constexpr uint32_t kRawStickButtons = eRawLeftButton | eRawMiddleButton | eRawRightButton;

// Negation that wraps instead of overflowing for the most negative value.
int32_t Negate(int32_t value) { return static_cast<int32_t>(0u - static_cast<uint32_t>(value)); }

uint32_t Bit(bool on, uint32_t bit) { return on ? bit : 0; }
}  // namespace

CPSFilter::CPSFilter(CFilterDriver* driver, CFilterDevice* device)
    : CPDFilter(driver, device),
      m_bGestureFlag10(0),
      m_bGestureFlag20(0),
      m_bMiddleButtonHold(0),
      m_bMiddleButtonBlock(0),
      m_bRawMiddleLatch(0),
      m_bStickTablesLoaded(0),
      m_ulValidGesturesMask(0xFFFFFFFF)
{
    for (int i = 0; i < ePSParamCount; ++i)
        m_PSParameters[i].Init(kPSParameters[i].name, kPSParameters[i].defaultValue, kPSParameters[i].flags);
    // A stick rests under the typing hands: palm detection stays off until it is configured.
    CParameter& config = m_pPalmDetect->GetPalmDetectConfigParameter();
    config.Init(config.GetName(), 0, config.GetFlags());
    SetConfigurableDefaults();
    SetNonConfigurableDefaults();
}

CPSFilter::~CPSFilter() {}

void CPSFilter::SetConfigurableDefaults()
{
    CPDFilter::SetConfigurableDefaults();
    m_bGestureFlag10 = 0;
    m_bMiddleButtonHold = 0;
    m_bMiddleButtonBlock = 0;
    m_bGestureFlag20 = 1;
}

void CPSFilter::SetNonConfigurableDefaults() { CPDFilter::SetNonConfigurableDefaults(); }

// --- Packets ---

int CPSFilter::ProcessPacket(SRawPacket* raw, SProcessedPacket* packet)
{
    if (!raw || !packet)
        return 0;
    CPDWMSwitcher& switcher = m_pDevice->GetPDWMSwitcher();
    switcher.SetNubletButtonState(raw);
    NormalizePacket(raw);
    int result;
    if (raw->PacketType == ePacketRelative)
    {
        result = ProcessPacket(&raw->Relative, packet);
        if (m_pDriver && m_pDriver->GetProhibitPacketMillisecond() != 0)
            RecordStickState(raw);
    }
    else
        result = CPDFilter::ProcessPacket(raw, packet);
    // A disabled stick hands the pointer back to nobody: the pad stays aside.
    if (m_pDevice && m_pDevice->IsDisabled() && switcher.IsEnabled())
        switcher.SetWorkingState(eWorkingStick);
    switcher.ProcessPacket(packet, edtOrvaneStick, nullptr);
    return result;
}

int CPSFilter::ProcessPacket(SRelativePacket* raw, SProcessedPacket* packet)
{
    if (!raw || !packet)
        return 0;
    m_pPalmDetect->UpdateFromRelativePacket(raw);
    packet->DeltaX = raw->DeltaX;
    packet->DeltaY = raw->DeltaY;
    m_pPalmDetect->UpdateFromProcessedPacket(packet, raw->Status);
    // A hand typing over the stick moves nothing.
    if (m_pPalmDetect->IsMotionViolation())
    {
        raw->DeltaX = 0;
        raw->DeltaY = 0;
    }
    if (m_pPalmDetect->IsTapViolation())
        raw->Status &= ~static_cast<uint32_t>(eRawLeftButton);
    if (m_bMiddleButtonHold)
    {
        m_bRawMiddleLatch = (raw->Status & eRawMiddleButton) ? 1 : 0;
        raw->Status |= eRawMiddleButton;
    }
    const int result = CPDFilter::ProcessPacket(raw, packet);
    if (m_bMiddleButtonHold && !m_bRawMiddleLatch)
        packet->FingerState &= ~static_cast<uint32_t>(eFSMiddlePosted);
    if (m_bMiddleButtonBlock)
        packet->OSButtons &= ~static_cast<uint32_t>(eOSButton2);
    return result;
}

void CPSFilter::RecordStickState(SRawPacket* raw)
{
    if (!raw || !m_pDriver || DeviceType() != edtOrvaneStick)
        return;
    const uint32_t* status = raw->Status();
    if (status && (*status & kRawStickButtons))
    {
        m_pDriver->m_bStickButtonDown = 1;
        return;
    }
    const bool moved = raw->PacketType == ePacketRelative && (raw->Relative.DeltaX != 0 || raw->Relative.DeltaY != 0);
    if (moved)
    {
        m_pDriver->m_bStickActive = 1;
        m_pDriver->m_ulStickLastButtonTime = GetMillisecondTimeStamp();
        m_pDriver->m_bStickButtonDown = 0;
    }
    else
    {
        m_pDriver->m_bStickActive = 0;
        m_pDriver->m_bStickButtonDown = 0;
        m_pDriver->m_ulStickLastButtonTime = GetMillisecondTimeStamp();
    }
}

void CPSFilter::NormalizeRelativePacket(SRelativePacket* raw)
{
    if (!raw)
        return;
    const int32_t dx = raw->DeltaX;
    const int32_t dy = raw->DeltaY;
    switch (m_ulRotationAngle)
    {
    case 90:
        raw->DeltaX = Negate(dy);
        raw->DeltaY = dx;
        break;
    case 180:
        raw->DeltaX = Negate(dx);
        raw->DeltaY = Negate(dy);
        break;
    case 270:
        raw->DeltaX = dy;
        raw->DeltaY = Negate(dx);
        break;
    default:
        break;
    }
}

// --- Items ---

bool CPSFilter::IsValueItem(uint32_t item)
{
    switch (item)
    {
    case ITEM_GESTURES:
    case ITEM_PS_PALM_REJECT_THRESHOLD:
    case ITEM_MOTION_ROTATION_ANGLE:
    case ITEM_PS_TOUCH_THRESHOLD:
    case ITEM_PS_PTS_THRESHOLD:
    case ITEM_PS_PTS_MEANS_SEC_VIRT:
        return true;
    default:
        return false;
    }
}

CParameter* CPSFilter::ParameterOfItem(uint32_t item)
{
    switch (item)
    {
    case ITEM_GESTURES:
        return &m_PSParameters[ePSGestures];
    case ITEM_PS_TOUCH_THRESHOLD:
        return &m_PSParameters[ePSTouchThreshold];
    case ITEM_PS_PTS_THRESHOLD:
        return &m_PSParameters[ePSPTSThreshold];
    case ITEM_PS_PTS_MEANS_SEC_VIRT:
        return &m_PSParameters[ePSPTSMeansSecVirt];
    case ITEM_PS_PALM_REJECT_THRESHOLD:
        return &m_pPalmDetect->GetPalmRejectThresholdParameter();
    case ITEM_MOTION_ROTATION_ANGLE:
        return &m_Parameters[eParamMotionRotationAngle];
    default:
        return nullptr;
    }
}

uint32_t CPSFilter::GetAttributes(uint32_t item, uint32_t* value)
{
    if (!m_pDevice || !value)
        return API_E_FAILED;
    const CDeviceState& state = *m_pDevice;
    switch (item)
    {
    case ITEM_GESTURES:
        *value = Bit(state.m_ulPSState & CDeviceState::ePSPressToSelect, eGesturePressToSelect) |
                 Bit(state.m_ulPSState & CDeviceState::ePSPressToDrag, eGesturePressToDrag) |
                 Bit(m_bGestureFlag10, eGestureFlag10) | Bit(m_bGestureFlag20, eGestureFlag20) |
                 Bit(m_bMiddleButtonHold, eGestureMiddleHold) | Bit(m_bMiddleButtonBlock, eGestureMiddleBlock);
        return API_SUCCESS;
    case ITEM_PS_PALM_REJECT_THRESHOLD:
        *value = m_pPalmDetect->GetPalmRejectThreshold();
        return API_SUCCESS;
    case ITEM_MOTION_ROTATION_ANGLE:
        *value = m_ulMotionRotationAngle;
        return API_SUCCESS;
    case ITEM_PS_TOUCH_THRESHOLD:
        *value = state.m_ucPSTouchIndex;
        return API_SUCCESS;
    case ITEM_PS_PTS_THRESHOLD:
        *value = state.m_ucPSSelectIndex;
        return API_SUCCESS;
    case ITEM_PS_PTS_MEANS_SEC_VIRT:
        *value = (state.m_ulPSState & CDeviceState::ePSRightClick) ? 1 : 0;
        return API_SUCCESS;
    default:
        return API_E_FAILED;
    }
}

uint32_t CPSFilter::SetAttributes(uint32_t item, uint32_t value)
{
    if (!m_pDevice)
        return API_E_FAILED;
    CDeviceState& state = *m_pDevice;
    switch (item)
    {
    case ITEM_GESTURES:
    {
        const uint32_t v = value & m_ulValidGesturesMask;
        m_bGestureFlag10 = (v & eGestureFlag10) ? 1 : 0;
        m_bGestureFlag20 = (v & eGestureFlag20) ? 1 : 0;
        m_bMiddleButtonHold = (v & eGestureMiddleHold) ? 1 : 0;
        m_bMiddleButtonBlock = (v & eGestureMiddleBlock) ? 1 : 0;
        state.SetPSState(CDeviceState::ePSPressToSelect, (v & eGesturePressToSelect) ? 1 : 0);
        state.SetPSState(CDeviceState::ePSPressToDrag, (v & eGesturePressToDrag) ? 1 : 0);
        state.SetPSState(CDeviceState::ePSGestureFlag, m_bGestureFlag10);
        return API_SUCCESS;
    }
    case ITEM_PS_PALM_REJECT_THRESHOLD:
        m_pPalmDetect->SetPalmRejectThreshold(value);
        return API_SUCCESS;
    case ITEM_MOTION_ROTATION_ANGLE:
        m_ulMotionRotationAngle = value;
        return API_SUCCESS;
    // An index above 8 is ignored whole, not cut to its low byte.
    case ITEM_PS_TOUCH_THRESHOLD:
        if (value < kIndexLimit)
            state.SetPSTouchIndex(static_cast<uint8_t>(value));
        return API_SUCCESS;
    case ITEM_PS_PTS_THRESHOLD:
        if (value < kIndexLimit)
            state.SetPSSelectIndex(static_cast<uint8_t>(value));
        return API_SUCCESS;
    case ITEM_PS_PTS_MEANS_SEC_VIRT:
        state.SetPSState(CDeviceState::ePSRightClick, value != 0 ? 1 : 0);
        return API_SUCCESS;
    default:
        return API_E_FAILED;
    }
}

uint32_t CPSFilter::GetParameter(uint32_t item, _EDefaultState state)
{
    CParameter* parameter = ParameterOfItem(item);
    return parameter ? ReadParameterAtState(*parameter, state) : 0;
}

uint32_t CPSFilter::APIValidateItem(CAPI* api, uint32_t item, uint32_t& access, uint32_t requestCode)
{
    if (!IsValueItem(item))
        return CPDFilter::APIValidateItem(api, item, access, requestCode);
    access = static_cast<uint32_t>(ParameterOfItem(item)->GetFlags());
    uint32_t limit = 0;
    switch (item)
    {
    case ITEM_GESTURES:
        limit = kGesturesLimit;
        break;
    case ITEM_PS_PALM_REJECT_THRESHOLD:
        limit = kPalmLevelLimit;
        break;
    case ITEM_PS_TOUCH_THRESHOLD:
    case ITEM_PS_PTS_THRESHOLD:
        limit = kIndexLimit;
        break;
    case ITEM_PS_PTS_MEANS_SEC_VIRT:
        limit = kPTSMeansSecVirtLimit;
        break;
    default:
        // The rotation takes any value.
        break;
    }
    uint32_t value;
    if (api->GetULong(&value))
    {
        if (limit != 0 && value >= limit)
            access |= API_ATTRIBUTE_OUT_OF_RANGE;
    }
    else if (requestCode == API_REQUEST_SET)
        return API_E_MISSING_VALUE;
    return api->PutValidate(access, 4);
}

uint32_t CPSFilter::APIGetItem(CAPI* api, uint32_t item, _EDefaultState state)
{
    if (item == ITEM_PS_TAP_VIOLATION)
        return api->PutULong(state == eCurrentState ? static_cast<uint32_t>(m_pPalmDetect->IsTapViolation()) : 0);
    if (!IsValueItem(item))
        return CPDFilter::APIGetItem(api, item, state);
    // The validation pass took a value when there was one; so does this pass, to stay in step.
    uint32_t ignored;
    api->GetULong(&ignored);
    if (state == eDefaultState)
        return api->PutULong(GetParameter(item, eDefaultState));
    uint32_t value = 0;
    const uint32_t status = GetAttributes(item, &value);
    if (status != API_SUCCESS)
        return status;
    return api->PutULong(value);
}

uint32_t CPSFilter::APISetItem(CAPI* api, uint32_t item)
{
    if (!IsValueItem(item))
        return CPDFilter::APISetItem(api, item);
    uint32_t value;
    if (!api->GetULong(&value))
        return API_E_MISSING_VALUE;
    if (item == ITEM_PS_PALM_REJECT_THRESHOLD || item == ITEM_MOTION_ROTATION_ANGLE)
        return SetAttributes(item, value);
    uint32_t before = 0;
    GetAttributes(item, &before);
    if (SetAttributes(item, value) != API_SUCCESS)
        return API_E_FAILED;
    uint32_t after = 0;
    GetAttributes(item, &after);
    // The stick decides press-to-select itself: a change goes to the hardware.
    if (after != before)
        m_pDevice->SendDeviceState();
    return API_SUCCESS;
}

uint32_t CPSFilter::APILoadState(_EDefaultState state)
{
    const uint32_t status = CPDFilter::APILoadState(state);
    if (!m_bStickTablesLoaded && m_pDevice && m_pDevice->IsPresent())
    {
        m_pDevice->ReadStickIndexValueFromReg();
        m_bStickTablesLoaded = 1;
    }
    SParameterValue value;
    m_ulValidGesturesMask = m_PSParameters[ePSGesturesValid].GetDriverParameter(nullptr, value, eDriverKeyParameters);
    static const uint32_t kLoadedItems[] = {
        ITEM_GESTURES,           ITEM_PS_TOUCH_THRESHOLD,       ITEM_PS_PTS_THRESHOLD,
        ITEM_PS_PTS_MEANS_SEC_VIRT, ITEM_PS_PALM_REJECT_THRESHOLD,
    };
    for (uint32_t item : kLoadedItems)
        SetAttributes(item, GetParameter(item, state));
    return status;
}

uint32_t CPSFilter::APISaveState()
{
    const char* key = DeviceKey();
    bool saved = true;
    static const uint32_t kSavedItems[] = {
        ITEM_GESTURES,           ITEM_PS_TOUCH_THRESHOLD,       ITEM_PS_PTS_THRESHOLD,
        ITEM_PS_PTS_MEANS_SEC_VIRT, ITEM_PS_PALM_REJECT_THRESHOLD,
    };
    for (uint32_t item : kSavedItems)
    {
        SParameterValue value;
        if (GetAttributes(item, &value.number) != API_SUCCESS)
        {
            saved = false;
            continue;
        }
        if (!ParameterOfItem(item)->SetUserParameter(key, value))
            saved = false;
    }
    if (CPDFilter::APISaveState() != API_SUCCESS)
        saved = false;
    return saved ? API_SUCCESS : API_E_SAVE_FAILED;
}
