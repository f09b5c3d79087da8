// The touchpad filter's settings as current values: what each settings item reads and stores,
// the flag words packed and unpacked, the values that live in the device or in the palm detector,
// and the setting behind each item.
#include "TPFilter.h"

#include "PalmDetect.h"
#include "FilterDevice.h"

namespace
{
// Pack the flag members back into the words their items carry.
uint32_t Bit(uint32_t flag, uint32_t bit) { return flag ? bit : 0; }
}  // namespace

int CTPFilter::ParameterOfItem(uint32_t item)
{
    if (item == 0)
        return -1;
    for (int i = 0; i < eTPParamCount; ++i)
        if (s_ParameterDefinitions[i].item == item)
            return i;
    return -1;
}

uint32_t* CTPFilter::PlainMemberOfParameter(ETPParameter index)
{
    uint32_t CTPFilter::*member = s_ParameterDefinitions[index].member;
    return member ? &(this->*member) : nullptr;
}

uint32_t CTPFilter::GetParameter(uint32_t item, _EDefaultState state)
{
    CParameter* parameter = nullptr;
    switch (item)
    {
    case ITEM_PALM_REJECT_THRESHOLD:
        parameter = &m_pPalmDetect->GetPalmRejectThresholdParameter();
        break;
    case ITEM_PALM_REJECT_ALWAYS:
        parameter = &m_pPalmDetect->GetPalmRejectAlwaysParameter();
        break;
    case ITEM_MOTION_ROTATION_ANGLE:
        parameter = &m_Parameters[eParamMotionRotationAngle];
        break;
    case ITEM_ROTATION_ANGLE:
        // The base filter reads the rotation as a driver value per port, not per user.
        return 0;
    default:
    {
        const int index = ParameterOfItem(item);
        if (index < 0)
            return 0;
        parameter = &m_TPParameters[index];
        break;
    }
    }
    SParameterValue value;
    if (state == eCurrentState)
        return parameter->GetUserParameter(DeviceKey(), value, eDriverKeySoftware);
    if (state == eDefaultState)
        return parameter->GetDriverParameter(DeviceKey(), value, eDriverKeySoftware);
    return 0;
}

uint32_t CTPFilter::GetAttributes(uint32_t item, uint32_t* value)
{
    uint32_t ignored;
    if (!value)
        value = &ignored;
    *value = 0;

    switch (item)
    {
    case ITEM_PALM_REJECT_THRESHOLD:
        *value = m_pPalmDetect->GetPalmRejectThreshold();
        return API_SUCCESS;
    case ITEM_ROTATION_ANGLE:
        *value = m_ulRotationAngle;
        return API_SUCCESS;
    case ITEM_MOTION_ROTATION_ANGLE:
        *value = m_ulMotionRotationAngle;
        return API_SUCCESS;
    case ITEM_PALM_REJECT_ALWAYS:
        *value = m_pPalmDetect->GetPalmRejectAlways();
        return API_SUCCESS;
    case ITEM_TAP_VIOLATION:
        *value = static_cast<uint32_t>(m_pPalmDetect->IsTapViolation());
        return API_SUCCESS;
    default:
        break;
    }
    if (IsDeviceItem(item))
        return GetDeviceItemAttributes(item, value);

    const int index = ParameterOfItem(item);
    if (index < 0)
        return API_E_NOT_SUPPORTED;
    switch (index)
    {
    case eTPReportRate:
        *value = m_pDevice && m_pDevice->m_ulReportRateHigh ? 1 : 0;
        break;
    case eTPBtnSensitivity:
        *value = m_pDevice ? m_pDevice->m_ucButtonSensitivity : 0;
        break;
    case eTPIlluminationState:
        *value = m_pDevice ? m_pDevice->m_ulIlluminationState : 0;
        break;
    case eTPIlluminationTimeOnTouch:
        *value = m_pDevice ? m_pDevice->m_ucIlluminationTimeOnTouch : 0;
        break;
    case eTPGestures:
        *value = Bit(m_bGestureTapping, 0x1) | Bit(m_bGestureTapAndHoldDrag, 0x2) | Bit(m_bGestureLockingDrag, 0x4) |
                 Bit(m_bGestureBit3, 0x8) | Bit(m_bGestureBit8, 0x100) | Bit(m_bGestureBit9, 0x200);
        break;
    case eTPSecGestures:
        *value = Bit(m_bSecGestures, 0x1);
        break;
    case eTPRimdrift:
        *value = Bit(m_bRimdrift, 0x1) | Bit(m_bRimdriftWhileMoving, 0x2) | Bit(m_bRimdriftPressureSpeed, 0x4) |
                 Bit(m_bRimdriftNever, 0x8) | Bit(m_bRimdriftFollowButtons, 0x10);
        break;
    case eTPCursorMotion:
        *value = Bit(m_bCursorSpeedAlways, 0x1) | Bit(m_bDominantAxisMotion, 0x2) | Bit(m_bLockToFirstAxis, 0x4);
        break;
    case eTPTouchThreshold:
        *value = m_ucTouchThreshold;
        break;
    case eTPPointerMotionSpeed:
        *value = m_ulPointerMotionSpeed;
        break;
    default:
    {
        const uint32_t* member = PlainMemberOfParameter(static_cast<ETPParameter>(index));
        if (!member)
            return API_E_NOT_SUPPORTED;
        *value = *member;
        break;
    }
    }
    return API_SUCCESS;
}

uint32_t CTPFilter::SetAttributes(uint32_t item, uint32_t value)
{
    switch (item)
    {
    case ITEM_PALM_REJECT_THRESHOLD:
        m_pPalmDetect->SetPalmRejectThreshold(value);
        return API_SUCCESS;
    case ITEM_ROTATION_ANGLE:
        m_ulRotationAngle = value;
        return API_SUCCESS;
    case ITEM_MOTION_ROTATION_ANGLE:
        m_ulMotionRotationAngle = value;
        return API_SUCCESS;
    case ITEM_PALM_REJECT_ALWAYS:
        m_pPalmDetect->SetPalmRejectAlways(value);
        return API_SUCCESS;
    default:
        break;
    }
    if (IsWritableAxisItem(item))
        return SetAxisItemAttributes(item, value);

    const int index = ParameterOfItem(item);
    if (index < 0)
        return API_E_FAILED;
    switch (index)
    {
    case eTPReportRate:
        return StoreReportRate(value);
    case eTPBtnSensitivity:
        if (!m_pDevice)
            return API_E_FAILED;
        return m_pDevice->SetButtonSensitivity(static_cast<uint8_t>(value)) ? API_SUCCESS : API_E_UNKNOWN_REQUEST;
    case eTPIlluminationState:
        if (!m_pDevice)
            return API_E_FAILED;
        return m_pDevice->SetIlluminationState(value) ? API_SUCCESS : API_E_UNKNOWN_REQUEST;
    case eTPIlluminationTimeOnTouch:
        if (!m_pDevice)
            return API_E_FAILED;
        return m_pDevice->SetIlluminationTimeOnTouch(static_cast<uint8_t>(value)) ? API_SUCCESS : API_E_UNKNOWN_REQUEST;
    case eTPGestures:
        SetGesturesFlags(value);
        return API_SUCCESS;
    case eTPSecGestures:
        SetSecGesturesFlags(value);
        return API_SUCCESS;
    case eTPRimdrift:
        SetRimdriftFlags(value);
        return API_SUCCESS;
    case eTPCursorMotion:
        SetCursorMotionFlags(value);
        return API_SUCCESS;
    case eTPTouchThreshold:
        m_ucTouchThreshold = static_cast<uint8_t>(value);
        return API_SUCCESS;
    case eTPPointerMotionSpeed:
        m_ulPointerMotionSpeed = RoundPointerMotionSpeed(value);
        return API_SUCCESS;
    default:
        break;
    }

    uint32_t* member = PlainMemberOfParameter(static_cast<ETPParameter>(index));
    if (!member)
        return API_E_FAILED;
    *member = value;
    switch (index)
    {
    case eTPLeftBorderWidth:
    case eTPRightBorderWidth:
    case eTPTopBorderHeight:
    case eTPBottomBorderHeight:
    case eTPTopBorderHeightVert:
    case eTPBottomBorderHeightVert:
    case eTPTopLeftCornerWidth:
    case eTPTopLeftCornerHeight:
    case eTPTopRightCornerWidth:
    case eTPTopRightCornerHeight:
    case eTPBottomLeftCornerWidth:
    case eTPBottomLeftCornerHeight:
    case eTPBottomRightCornerWidth:
    case eTPBottomRightCornerHeight:
        // The border, exit and corner lines follow at once.
        SetDerivedMembers();
        break;
    case eTPKnapdeckButtonMode:
        // A pad whose buttons sit elsewhere shares them with a stick: the switcher arbitrates.
        if (m_pDevice)
            m_pDevice->GetPDWMSwitcher().SetEnabled(m_pDevice->IsNonStdLocKnapdeck());
        break;
    default:
        break;
    }
    return API_SUCCESS;
}
