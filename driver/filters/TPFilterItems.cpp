// The touchpad filter's driver API items: the access word and value check of every item it
// serves, the reads of current and default values, the stores with what they set off, and the
// special items that have no setting (gain override, absolute mapping, momentum bounce, the
// touch-zone double-tap window and the corner toggle test).
//
// The dispatcher validates every item of a set request before it sets any, so whatever can refuse
// a value is decided here in the validation; a set that reaches APISetItem has its value.
#include "TPFilter.h"

#include "PalmDetect.h"
#include "FilterDevice.h"

namespace
{
constexpr uint32_t kAccessReadOnly = API_ATTRIBUTE_READABLE | API_ATTRIBUTE_DEVICE;
constexpr uint32_t kAccessWriteOnly = API_ATTRIBUTE_WRITABLE | API_ATTRIBUTE_DEVICE;
constexpr uint32_t kAccessReadWrite = API_ATTRIBUTE_READABLE | API_ATTRIBUTE_WRITABLE | API_ATTRIBUTE_DEVICE;

// Settings items with a check of their own.
constexpr uint32_t kItemModKeyCursorSpeed = 0x100015E;
constexpr uint32_t kItemModKeyCursorConstrainXY = 0x100015F;
constexpr uint32_t kItemBtnSensitivity = 0x1000236;
// The modifier-key words keep bits 7 to 28 clear.
constexpr uint32_t kModKeyReservedBits = 0x1FFFFF80;

// Special items.
constexpr uint32_t kItemGainOverride = 0x1000249;
constexpr uint32_t kItemXGainScale = 0x100024A;
constexpr uint32_t kItemYGainScale = 0x100024B;
constexpr uint32_t kItemAbsoluteMapping = 0x100025D;
constexpr uint32_t kItemMappingCorner1 = 0x100025E;
constexpr uint32_t kItemMappingCorner2 = 0x100025F;
constexpr uint32_t kItemMomentumBounce = 0x10002A6;
constexpr uint32_t kItemCornerToggles = 0x1000383;

// The corner action that toggles the device on and off by a touch zone.
constexpr uint32_t kCornerActionToggleDevice = 32;
// A double-tap window of 0 stands for this many milliseconds.
constexpr uint32_t kDefaultDoubleTapWindow = 500;
// Gain scales are in 1/8192; the offered values are in 1/1024 for X and 1/768 for Y.
constexpr uint32_t kGainUnit = 8192;
constexpr uint32_t kXGainDivisor = 1024;
constexpr uint32_t kYGainDivisor = 768;
// Bounce requests are the low five flag bits.
constexpr uint32_t kBounceLimit = 32;
// The mapping mode is two bits.
constexpr uint32_t kMappingModeMask = 0x3;

// The settings items whose offered values are range-checked, inclusive bounds.
struct SItemRange
{
    uint32_t item;
    uint32_t low;
    uint32_t high;
};
const SItemRange kItemRanges[] = {
    {ITEM_REPORT_RATE, 0, 1},          {0x100012C, 0, 1023}, {0x100012D, 0, 3},   {0x100012E, 0, 31},
    {0x100012F, 40, 400},             {0x1000130, 0, 7},    {0x1000131, 16, 2560}, {ITEM_PALM_REJECT_THRESHOLD, 0, 7},
    {ITEM_ROTATION_ANGLE, 0, 359},    {0x100013B, 100, 450}, {0x1000200, 0, 255}, {kItemBtnSensitivity, 0, 255},
    {0x100029C, 64, 1024},            {0x10002A5, 0, 100},
};

// Whether a settings item checks its value, and whether the value is out of range.
bool IsRangeChecked(uint32_t item)
{
    if (item == kItemModKeyCursorSpeed || item == kItemModKeyCursorConstrainXY)
        return true;
    for (const SItemRange& range : kItemRanges)
        if (range.item == item)
            return true;
    return false;
}

bool IsOutOfRange(uint32_t item, uint32_t value)
{
    if (item == kItemModKeyCursorSpeed || item == kItemModKeyCursorConstrainXY)
        return (value & kModKeyReservedBits) != 0;
    for (const SItemRange& range : kItemRanges)
        if (range.item == item)
            return value < range.low || value > range.high;
    return false;
}

bool IsDeviceHeldItem(uint32_t item)
{
    const int index = CTPFilter::ParameterOfItem(item);
    return index >= 0 && (CTPFilter::s_ParameterDefinitions[index].traits & CTPFilter::eSettingHeldByDevice);
}

// The resolution items store dots per metre, a later divisor.
bool IsResolutionItem(uint32_t item)
{
    return item == ITEM_X_DOTS_PER_INCH || item == ITEM_X_DOTS_PER_INCH + 1 || item == 0x1000247 || item == 0x1000248;
}
}  // namespace

int CTPFilter::IsSettingsItem(uint32_t item)
{
    switch (item)
    {
    case ITEM_PALM_REJECT_THRESHOLD:
    case ITEM_ROTATION_ANGLE:
    case ITEM_MOTION_ROTATION_ANGLE:
    case ITEM_PALM_REJECT_ALWAYS:
        return 1;
    default:
        return ParameterOfItem(item) >= 0;
    }
}

uint32_t CTPFilter::APIValidateItem(CAPI* api, uint32_t item, uint32_t& access, uint32_t requestCode)
{
    access = API_ATTRIBUTE_DEVICE;
    const bool set = requestCode == API_REQUEST_SET;
    uint32_t value = 0;

    // Read-only items report no writable bit, so the dispatcher refuses their set before anything
    // of the request is applied.
    if (IsDeviceItem(item) || item == ITEM_TOUCH_DOWN_SEQUENCE || item == ITEM_DOUBLE_TAP_WINDOW)
    {
        const bool present = api->GetULong(&value) != 0;
        if (!present && set)
            return API_E_MISSING_VALUE;
        access = IsWritableAxisItem(item) || item == ITEM_DOUBLE_TAP_WINDOW ? kAccessReadWrite : kAccessReadOnly;
        // A resolution that would be stored as 0 dots per metre is refused.
        if (present && IsResolutionItem(item) && DotsPerInchToCountsPerMeter(value) == 0)
            access |= API_ATTRIBUTE_OUT_OF_RANGE;
        return api->PutValidate(access, 4);
    }

    if (IsSettingsItem(item))
    {
        switch (item)
        {
        case ITEM_PALM_REJECT_THRESHOLD:
            access = static_cast<uint32_t>(m_pPalmDetect->GetPalmRejectThresholdParameter().GetFlags());
            break;
        case ITEM_PALM_REJECT_ALWAYS:
            access = static_cast<uint32_t>(m_pPalmDetect->GetPalmRejectAlwaysParameter().GetFlags());
            break;
        case ITEM_ROTATION_ANGLE:
            access = static_cast<uint32_t>(m_Parameters[eParamRotationAngle].GetFlags());
            break;
        case ITEM_MOTION_ROTATION_ANGLE:
            access = static_cast<uint32_t>(m_Parameters[eParamMotionRotationAngle].GetFlags());
            break;
        default:
            access = static_cast<uint32_t>(m_TPParameters[ParameterOfItem(item)].GetFlags());
            break;
        }
        if (item == ITEM_REPORT_RATE && m_pDevice && m_pDevice->m_bReportRateLocked)
            access &= ~API_ATTRIBUTE_WRITABLE;
        const bool present = api->GetULong(&value) != 0;
        if (present && IsRangeChecked(item) && IsOutOfRange(item, value))
            access |= API_ATTRIBUTE_OUT_OF_RANGE;
        if (!present && set)
            return API_E_MISSING_VALUE;
        return api->PutValidate(access, 4);
    }

    switch (item)
    {
    case kItemGainOverride:
    case kItemXGainScale:
    case kItemYGainScale:
    case kItemMomentumBounce:
        // These need their value whatever the request.
        access = kAccessWriteOnly;
        if (!api->GetULong(&value))
            return API_E_MISSING_VALUE;
        return api->PutValidate(access, 4);
    case kItemAbsoluteMapping:
    case kItemMappingCorner1:
    case kItemMappingCorner2:
    {
        access = item == kItemAbsoluteMapping ? kAccessReadWrite : kAccessWriteOnly;
        const bool present = api->GetULong(&value) != 0;
        if (!present && set)
            return API_E_MISSING_VALUE;
        // The mapping belongs to one connection: another's change is refused before anything of
        // the request is applied. A release needs the caller to be the owner.
        if (set)
        {
            const uint32_t connection = api->GetConnection();
            const bool release = item == kItemAbsoluteMapping && value == 0;
            if (release ? m_ulAbsoluteModeOwner != connection
                        : m_ulAbsoluteModeOwner != 0 && m_ulAbsoluteModeOwner != connection)
                return API_E_HELD_BY_OTHER;
        }
        return api->PutValidate(access, 4);
    }
    case kItemCornerToggles:
        access = kAccessReadOnly;
        return api->PutValidate(access, 4);
    default:
        return CPDFilter::APIValidateItem(api, item, access, requestCode);
    }
}

uint32_t CTPFilter::APIGetItem(CAPI* api, uint32_t item, _EDefaultState state)
{
    // The validation pass took a value when there was one; so does this pass, to stay in step.
    uint32_t ignored;
    if (IsSettingsItem(item))
    {
        api->GetULong(&ignored);
        uint32_t value = 0;
        if (state == eDefaultState)
            value = GetParameter(item, eDefaultState);
        else
            GetAttributes(item, &value);
        return api->PutULong(value);
    }
    if (IsDeviceItem(item))
    {
        api->GetULong(&ignored);
        uint32_t value = 0;
        const uint32_t status = GetAttributes(item, &value);
        if (status != API_SUCCESS)
            return status;
        return api->PutULong(value);
    }
    switch (item)
    {
    case ITEM_TAP_VIOLATION:
        return api->PutULong(state == eCurrentState ? static_cast<uint32_t>(m_pPalmDetect->IsTapViolation()) : 0);
    case kItemAbsoluteMapping:
        api->GetULong(&ignored);
        return api->PutULong(m_ulAbsoluteMode);
    case ITEM_TOUCH_DOWN_SEQUENCE:
        api->GetULong(&ignored);
        return api->PutULong(m_ulTouchDownSeq);
    case kItemCornerToggles:
    {
        bool toggles = false;
        for (int corner = 0; corner < 4; ++corner)
            toggles = toggles || CornerAction(corner) == kCornerActionToggleDevice;
        return api->PutULong(toggles ? 1 : 0);
    }
    default:
        return CPDFilter::APIGetItem(api, item, state);
    }
}

uint32_t CTPFilter::APISetItem(CAPI* api, uint32_t item)
{
    uint32_t value = 0;
    if (IsSettingsItem(item) || IsWritableAxisItem(item))
    {
        uint32_t old = 0;
        GetAttributes(item, &old);
        if (!api->GetULong(&value))
            return API_E_MISSING_VALUE;
        const uint32_t status = SetAttributes(item, value);
        // A changed device-held value goes to the hardware with the rest of the device's state.
        if (status == API_SUCCESS && IsDeviceHeldItem(item) && value != old && m_pDevice)
            m_pDevice->SendDeviceState();
        return status;
    }

    switch (item)
    {
    case kItemGainOverride:
        if (!api->GetULong(&value))
            return API_E_MISSING_VALUE;
        m_bGainOverride = value != 0 ? 1 : 0;
        return API_SUCCESS;
    case kItemXGainScale:
    case kItemYGainScale:
    {
        // The value is taken even while the override is off, so the items after it in the
        // request get their own values.
        const bool present = api->GetULong(&value) != 0;
        if (m_bGainOverride && present)
        {
            if (item == kItemXGainScale)
                m_ulXGainScale = value * kGainUnit / kXGainDivisor;
            else
                m_ulYGainScale = value * kGainUnit / kYGainDivisor;
        }
        return API_SUCCESS;
    }
    case kItemAbsoluteMapping:
    {
        if (!api->GetULong(&value))
            return API_E_MISSING_VALUE;
        const uint32_t connection = api->GetConnection();
        if (value != 0)
        {
            if (m_ulAbsoluteModeOwner != 0 && m_ulAbsoluteModeOwner != connection)
                return API_E_HELD_BY_OTHER;
            if (m_ulMappingX1 < m_ulMappingX2 && m_ulMappingY1 < m_ulMappingY2)
            {
                m_ulAbsoluteModeOwner = connection;
                m_ulAbsoluteMode = value & kMappingModeMask;
                return API_SUCCESS;
            }
            // An empty rectangle gives the mapping up.
            m_ulAbsoluteMode = 0;
            m_ulAbsoluteModeOwner = 0;
            return API_E_OUT_OF_RANGE;
        }
        if (m_ulAbsoluteModeOwner != connection)
            return API_E_HELD_BY_OTHER;
        m_ulAbsoluteMode = 0;
        m_ulAbsoluteModeOwner = 0;
        return API_SUCCESS;
    }
    case kItemMappingCorner1:
    case kItemMappingCorner2:
        if (!api->GetULong(&value))
            return API_E_MISSING_VALUE;
        if (m_ulAbsoluteModeOwner != 0 && m_ulAbsoluteModeOwner != api->GetConnection())
            return API_E_HELD_BY_OTHER;
        if (item == kItemMappingCorner1)
        {
            m_ulMappingX1 = value >> 16;
            m_ulMappingY1 = value & 0xFFFF;
        }
        else
        {
            m_ulMappingX2 = value >> 16;
            m_ulMappingY2 = value & 0xFFFF;
        }
        return API_SUCCESS;
    case kItemMomentumBounce:
    {
        // The value is taken even without momentum, so the items after it get their own values.
        const bool present = api->GetULong(&value) != 0;
        if (!IsMomentumActive())
            return API_SUCCESS;
        if (!present)
            return API_E_MISSING_VALUE;
        if (value >= kBounceLimit)
            return API_E_OUT_OF_RANGE;
        return MomentumApplyBounce(static_cast<TP_MomentumBounceFlags>(value)) ? API_SUCCESS : API_E_OUT_OF_RANGE;
    }
    case ITEM_DOUBLE_TAP_WINDOW:
        if (!api->GetULong(&value))
            return API_E_MISSING_VALUE;
        m_ulDoubleTapWindow = value != 0 ? value : kDefaultDoubleTapWindow;
        return API_SUCCESS;
    default:
        return CPDFilter::APISetItem(api, item);
    }
}
