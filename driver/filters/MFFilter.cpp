#include "MFFilter.h"

#include "FilterDevice.h"
#include "TPFilter.h"

#include <cstring>
#include <new>

namespace
{
const uint32_t kClickForceAccess = API_ATTRIBUTE_READABLE | API_ATTRIBUTE_WRITABLE | API_ATTRIBUTE_DEVICE;
const uint32_t kReadOnlyAccess = API_ATTRIBUTE_READABLE | API_ATTRIBUTE_DEVICE;
// "KnapdeckButtonMode" bits under which a one-finger press in the right corner clicks right.
const uint32_t kCornerClickModes = 0x04 | 0x10;
const uint32_t kCornerClickRightAction = 8;
// The key of a setting read only per device.
const int32_t kPerDevice = -1;
}  // namespace

const CMFFilter::SParameterDefinition CMFFilter::s_ParameterDefinitions[eMFParamCount] = {
    {"TapWithOtherFingerPresentAction", 1, 7, 1, false},
    {"SuppressTapWithOtherFingerPresent", 1, 7, 1, false},
    {"FingerIndexSwapThreshold", 400, 7, 1, false},
    {"Allow2FTapWithRestingFinger", 0, 7, 1, true},
    {"AllowDragWith2ndFinger", 0, 7, 1, true},
    {"MultifingerTapsTimeCriteria", 2, 7, 1, false},
    {"SimultaneousTimeThreshold", 0, 7, 0, false},
    {"2FClickAction1FInLeftButtonAnd1FInRightButtonZone", 9, 7, 0, false},
    {"2FClickAction2FInLeftButtonZone", 1, 7, 0, false},
    {"2FClickAction2FInRightButtonZone", 8, 7, 0, false},
    {"2FClickAction1FInLeftButtonZone1FActiveArea", 1, 7, 0, false},
    {"2FClickAction1FInRightButtonZone1FActiveArea", 8, 7, 0, false},
    {"2FClickAction2FInActiveArea", 2, 7, 0, false},
    {"2FClickActionSimu1FInLeftButtonAnd1FInRightButtonZone", 9, 7, 0, false},
    {"3FClickAction", 4, 7, 0, false},
    {"4FClickAction", 128, 7, 0, false},
    {"1FCornerClickAction", 8, 7, 0, false},
    {"Recheck1FClickAfterButtonRelease", 0, 7, 0, true},
    {"IgnoreClickingIfTapDragInProgress", 0, 7, 0, true},
    {"TotalForceClickThreshold", 130, 7, 0, false},
    {"TotalForceClickPositiveHysteresis", 50, 7, 0, false},
    {"TotalForceClickNegativeHysteresis", 0, 7, 0, false},
    {"TotalForce2FClickThreshold", 130, 7, 0, false},
    {"TotalForce2FClickPositiveHysteresis", 50, 7, 0, false},
    {"TotalForce2FClickNegativeHysteresis", 0, 7, 0, false},
    {"UseInitialClickFingerCountForThreshold", 1, 7, 0, true},
    {"TotalForceClickDragDistThreshold", 5000, 7, 0, false},
    {"ForceFilterBoxSize", 30, 7, 0, false},
    {"ForceFilterSmoothing", 100, 7, 0, false},
    {"MultiFingerTapWithoutCheckViolated", 0, 0, 1, false},
    {"MorishenKelporButton", 0, 7, 0, false},
    {"NoBtnTouchpadBtnZoneY", 0, 7, 0, false},
    {"2FForceDiffThreshold", 50, 0, kPerDevice, false},
};

// --- Construction ---

CMFFilter::CMFFilter(CFilterDriver* driver, CFilterDevice* device)
    : CPDFilter(driver, device), m_pFingerFilters{}, m_ulNumFilters(0)
{
    for (int i = 0; i < eMFParamCount; ++i)
        m_MFParameters[i].Init(s_ParameterDefinitions[i].name, s_ParameterDefinitions[i].defaultValue,
                               s_ParameterDefinitions[i].flags);

    uint32_t count = device ? device->m_ulFingerCount : 1;
    if (count > kMaxFingerFilters)
        count = kMaxFingerFilters;
    try
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            CTPFilter* finger = new CTPFilter(driver, device);
            finger->m_bFingerFilter = 1;
            finger->m_ulFingerFilterIndex = i;
            m_pFingerFilters[i] = finger;
            m_ulNumFilters = i + 1;
        }
    }
    catch (...)
    {
        // The destructor does not run for a half-built object: free what was made here.
        for (CTPFilter*& finger : m_pFingerFilters)
        {
            delete finger;
            finger = nullptr;
        }
        throw;
    }

    std::memset(&m_LastPrimaryPacket, 0, sizeof m_LastPrimaryPacket);
    std::memset(&m_LastSecondaryPacket, 0, sizeof m_LastSecondaryPacket);
    m_uLastFingerCount = 0;
    m_bFingerDropPending = 0;
    m_bTouchInProgress = 0;
    m_bFilterIndexSwapped = 0;
    m_uMaxFingerCount = 0;
    m_uMultiFingerTapCount = 0;
    m_uDecodedButtons = 0;
    m_uKnapdeckState = eKnapdeckIdle;
    m_uMultiFingerDebounceStartTime = 0;
    m_uFingerInitDownTime = 0;
    m_uMaxFingerCountInButtonClicking = 0;
    m_uTotalForce = 0;
    m_bGroupHasButtons = 0;
    std::memset(m_ulSettings, 0, sizeof m_ulSettings);
    m_ulSettings[eMFUseInitialClickFingerCountForThreshold] = 1;
    std::memset(m_ulZoneFlags, 0, sizeof m_ulZoneFlags);
    m_bKnapdeckLeftClickWithNoFinger = 0;
    m_ulForce2FClickTo1FClickOrNoClick = 0;
    m_ulMaxValidDistanceOfTwoFingersFor2FClicking = 0;
    m_bEnable2BtnKnapdeckFingerInBtnZoneCheck = 0;
    m_ulKnapdeckButtonPacketSuppressLimit = 0;
    m_ulKnapdeckDebounceTime = 0;
}

CMFFilter::~CMFFilter()
{
    for (CTPFilter*& finger : m_pFingerFilters)
    {
        delete finger;
        finger = nullptr;
    }
}

// --- Forwarding ---

CTPFilter* CMFFilter::GetFingerFilter(uint32_t index) { return index < GetNumFilters() ? m_pFingerFilters[index] : nullptr; }

uint32_t CMFFilter::GetNumFilters() { return m_ulNumFilters; }

int CMFFilter::IsMultiFingerFilter() { return 1; }

int CMFFilter::IsFilterIndexSwapped() { return m_bFilterIndexSwapped ? 1 : 0; }

int CMFFilter::IsFingerDown()
{
    for (uint32_t i = 0; i < GetNumFilters(); ++i)
        if (m_pFingerFilters[i] && m_pFingerFilters[i]->IsFingerDown())
            return 1;
    return 0;
}

int CMFFilter::IsMomentumActive()
{
    for (uint32_t i = 0; i < GetNumFilters(); ++i)
        if (m_pFingerFilters[i] && m_pFingerFilters[i]->IsMomentumActive())
            return 1;
    return 0;
}

void CMFFilter::StopAllMomentum(int how)
{
    for (uint32_t i = 0; i < GetNumFilters(); ++i)
        if (m_pFingerFilters[i] && m_pFingerFilters[i]->IsMomentumActive())
            m_pFingerFilters[i]->MomentumMotionStop(how);
}

void CMFFilter::OnApiClose(uint32_t connection)
{
    for (uint32_t i = 0; i < GetNumFilters(); ++i)
        if (m_pFingerFilters[i])
            m_pFingerFilters[i]->OnApiClose(connection);
}

void CMFFilter::EnableButtonActions(int enable)
{
    for (uint32_t i = 0; i < GetNumFilters(); ++i)
        if (m_pFingerFilters[i])
            m_pFingerFilters[i]->EnableButtonActions(enable);
    CPDFilter::EnableButtonActions(enable);
}

uint32_t CMFFilter::GetAttributes(uint32_t item, uint32_t* value)
{
    if (CTPFilter* first = GetFingerFilter(0))
        return first->GetAttributes(item, value);
    if (value)
        *value = 0;
    return API_E_NOT_SUPPORTED;
}

uint32_t CMFFilter::SetAttributes(uint32_t item, uint32_t value)
{
    uint32_t status = API_E_NOT_SUPPORTED;
    for (uint32_t i = 0; i < GetNumFilters(); ++i)
    {
        if (!m_pFingerFilters[i])
            continue;
        status = m_pFingerFilters[i]->SetAttributes(item, value);
        if (status != API_SUCCESS)
            return status;
    }
    return status;
}

void CMFFilter::ClearDelayedPacketMotion(uint32_t filter, uint32_t index)
{
    if (CTPFilter* finger = GetFingerFilter(filter))
        finger->ClearDelayedPacketMotion(filter, index);
}

SProcessedPacket* CMFFilter::GetDelayedPacket(uint32_t filter, uint32_t index)
{
    CTPFilter* finger = GetFingerFilter(filter);
    return finger ? finger->GetDelayedPacket(filter, index) : nullptr;
}

void CMFFilter::SetDelayedPacket(const SProcessedPacket* packet, uint32_t index)
{
    if (!packet)
        return;
    if (CTPFilter* finger = GetFingerFilter(packet->FilterIndex))
        finger->SetDelayedPacket(packet, index);
}

int CMFFilter::GetInterpolatedPacketQueued(uint32_t filter)
{
    CTPFilter* finger = GetFingerFilter(filter);
    return finger ? finger->GetInterpolatedPacketQueued(filter) : 0;
}

void CMFFilter::SetInterpolatedPacketQueued(uint32_t filter, int queued)
{
    if (CTPFilter* finger = GetFingerFilter(filter))
        finger->SetInterpolatedPacketQueued(filter, queued);
}

SProcessedPacket* CMFFilter::GetLastProcessedPacket(uint32_t finger)
{
    CTPFilter* filter = GetFingerFilter(finger);
    return filter ? filter->GetLastProcessedPacket(finger) : nullptr;
}

SProcessedPacket* CMFFilter::GetMaxFingerCountDownProcessedPacket(uint32_t filter)
{
    CTPFilter* finger = GetFingerFilter(filter);
    return finger ? finger->GetMaxFingerCountDownProcessedPacket(filter) : nullptr;
}

int CMFFilter::CalculateInterpolatedPacket(SRawPacket* raw, SRawPacket* interpolated)
{
    if (!raw || ReportsEachFinger())
        return 0;
    int32_t index = 0;
    if (raw->PacketType == ePacketAbsolute)
        index = raw->Absolute.FingerIndex;
    else if (raw->PacketType == ePacketExtendedWMode && raw->ExtendedW.SubType == eExtPacketSecondaryFinger)
        index = raw->ExtendedW.SecondaryFinger.FingerIndex;
    if (m_bFilterIndexSwapped)
        index = index == 0 ? 1 : 0;
    // A negative index lands far above the table and finds no filter.
    CTPFilter* finger = GetFingerFilter(static_cast<uint32_t>(index));
    return finger ? finger->CalculateInterpolatedPacket(raw, interpolated) : 0;
}

// --- Palm ---

int CMFFilter::Is1Palm1Finger(EHighWDelayTimeOut kind, uint32_t fingerIndex)
{
    if (!m_pPalmDetect || !m_pPalmDetect->IsPalmDetect1Palm1FingerEnabled())
        return 0;
    if (fingerIndex == 0xFFFFFFFF)
    {
        for (uint32_t i = 0; i < GetNumFilters(); ++i)
            if (m_pFingerFilters[i] && m_pFingerFilters[i]->GetPalmDetect() &&
                m_pFingerFilters[i]->GetPalmDetect()->IsPalmOnPad(kind))
                return 1;
        return 0;
    }
    CTPFilter* finger = GetFingerFilter(fingerIndex);
    return finger && finger->GetPalmDetect() && finger->GetPalmDetect()->IsPalmOnPad(kind) ? 1 : 0;
}

uint32_t CMFFilter::GetPalmVioFingerCount(SProcessedPacket* packet)
{
    uint32_t count = packet && (packet->SuppressFlags & eSFPalmViolation) ? 1 : 0;
    for (uint32_t i = 0; i < GetNumFilters(); ++i)
    {
        if (packet && i == packet->FilterIndex)
            continue;
        SProcessedPacket* last = m_pFingerFilters[i] ? m_pFingerFilters[i]->GetLastProcessedPacket(i) : nullptr;
        if (last && (last->SuppressFlags & eSFPalmViolation))
            ++count;
    }
    return count;
}

// --- Items ---

int CMFFilter::IsKnapdeckDevice() const
{
    if (!m_pDevice)
        return 0;
    const uint32_t knapdeck = m_pDevice->m_ulExtCapabilities4 & CTPFilter::kExtCaps4ClickPadMask;
    return knapdeck == 0x100000 || knapdeck == 0x100;
}

uint32_t CMFFilter::APIValidateItem(CAPI* api, uint32_t item, uint32_t& access, uint32_t requestCode)
{
    if (item == ITEM_CLICK_FORCE_THRESHOLD)
    {
        access = kClickForceAccess;
        uint32_t value;
        if (!api->GetULong(&value) && requestCode == API_REQUEST_SET)
            return API_E_MISSING_VALUE;
        return api->PutValidate(access, 4);
    }
    if (item == ITEM_RIGHT_CORNER_CLICK)
    {
        access = kReadOnlyAccess;
        return api->PutValidate(access, 4);
    }
    if (CTPFilter* first = GetFingerFilter(0))
        return first->APIValidateItem(api, item, access, requestCode);
    return CPDFilter::APIValidateItem(api, item, access, requestCode);
}

uint32_t CMFFilter::APIGetItem(CAPI* api, uint32_t item, _EDefaultState state)
{
    if (item == ITEM_CLICK_FORCE_THRESHOLD || item == ITEM_RIGHT_CORNER_CLICK)
    {
        // The validation pass took a value when there was one; so does this pass.
        uint32_t ignored;
        api->GetULong(&ignored);
    }
    if (item == ITEM_CLICK_FORCE_THRESHOLD)
    {
        if (state == eDefaultState)
        {
            SParameterValue value;
            return api->PutULong(
                m_MFParameters[eMFTotalForceClickThreshold].GetDriverParameter(DeviceKey(), value, eDriverKeySoftware));
        }
        return api->PutULong(m_ulSettings[eMFTotalForceClickThreshold]);
    }
    if (item == ITEM_RIGHT_CORNER_CLICK)
    {
        CTPFilter* first = GetFingerFilter(0);
        const bool on = first && IsKnapdeckDevice() && (first->m_ulKnapdeckButtonMode & kCornerClickModes) &&
                        m_ulSettings[eMF1FCornerClickAction] == kCornerClickRightAction && m_ulZoneFlags[1] != 0;
        return api->PutULong(on ? 1 : 0);
    }
    if (CTPFilter* first = GetFingerFilter(0))
        return first->APIGetItem(api, item, state);
    return CPDFilter::APIGetItem(api, item, state);
}

uint32_t CMFFilter::APISetItem(CAPI* api, uint32_t item)
{
    if (item == ITEM_CLICK_FORCE_THRESHOLD)
    {
        uint32_t value;
        if (!api->GetULong(&value))
            return API_E_MISSING_VALUE;
        m_ulSettings[eMFTotalForceClickThreshold] = value;
        m_ulSettings[eMFTotalForce2FClickThreshold] = value;
        return API_SUCCESS;
    }
    uint32_t result = API_SUCCESS;
    for (uint32_t i = 0; i < GetNumFilters(); ++i)
    {
        if (!m_pFingerFilters[i])
            continue;
        // Each finger filter reads the same values from a request of its own.
        CAPI copy = *api;
        const uint32_t status = m_pFingerFilters[i]->APISetItem(&copy, item);
        if (status != API_SUCCESS && result == API_SUCCESS)
            result = status;
    }
    if (result != API_SUCCESS)
        return result;
    // The base holds copies of its own items only: the touchpad items the finger filters just took
    // are not its, and its "not supported" must not turn their set into a failure.
    const uint32_t base = CPDFilter::APISetItem(api, item);
    return base == API_E_NOT_SUPPORTED ? API_SUCCESS : base;
}

// --- State ---

uint32_t CMFFilter::APILoadState(_EDefaultState state)
{
    uint32_t result = CPDFilter::APILoadState(state);
    const char* key = DeviceKey();

    for (int i = 0; i < eMFParamCount; ++i)
    {
        const SParameterDefinition& definition = s_ParameterDefinitions[i];
        if (definition.key == kPerDevice)
            continue;
        SParameterValue value;
        const uint32_t read = definition.key == 1
                                  ? m_MFParameters[i].GetDriverParameter(nullptr, value, eDriverKeyParameters)
                                  : m_MFParameters[i].GetDriverParameter(key, value, eDriverKeySoftware);
        m_ulSettings[i] = definition.boolean ? (read ? 1 : 0) : read;
    }

    for (uint32_t i = 0; i < GetNumFilters(); ++i)
    {
        if (!m_pFingerFilters[i])
            continue;
        const uint32_t status = m_pFingerFilters[i]->APILoadState(state);
        if (status != API_SUCCESS && result == API_SUCCESS)
            result = status;
    }

    if (CTPFilter* first = GetFingerFilter(0))
    {
        static const uint32_t kZoneFlagItems[6] = {
            ITEM_LEFT_BUTTON_ZONE_FLAGS,       ITEM_RIGHT_BUTTON_ZONE_FLAGS,       ITEM_MIDDLE_BUTTON_ZONE_FLAGS,
            ITEM_SLAVE_LEFT_BUTTON_ZONE_FLAGS, ITEM_SLAVE_RIGHT_BUTTON_ZONE_FLAGS, ITEM_SLAVE_MIDDLE_BUTTON_ZONE_FLAGS,
        };
        for (int i = 0; i < 6; ++i)
        {
            uint32_t value = 0;
            first->GetAttributes(kZoneFlagItems[i], &value);
            m_ulZoneFlags[i] = value;
        }
        m_bKnapdeckLeftClickWithNoFinger = first->m_bKnapdeckLeftClickWithNoFinger;
        m_ulForce2FClickTo1FClickOrNoClick = first->m_ulForce2FClickTo1FClickOrNoClick;
        m_ulMaxValidDistanceOfTwoFingersFor2FClicking = first->m_ulMaxValidDistanceOfTwoFingersFor2FClicking;
        m_bEnable2BtnKnapdeckFingerInBtnZoneCheck = first->m_bEnable2BtnKnapdeckFingerInBtnZoneCheck;
        m_ulKnapdeckButtonPacketSuppressLimit = first->m_ulKnapdeckButtonPacketSuppressLimit;
        m_ulKnapdeckDebounceTime = first->m_ulKnapdeckDebounceTime;
    }

    SParameterValue value;
    CParameter& threshold = m_MFParameters[eMFTotalForceClickThreshold];
    CParameter& difference = m_MFParameters[eMF2FForceDiffThreshold];
    uint32_t force = 0;
    uint32_t diff = 0;
    if (state == eCurrentState)
    {
        force = threshold.GetUserParameter(key, value, eDriverKeySoftware);
        diff = difference.GetUserParameter(key, value, eDriverKeySoftware);
    }
    else if (state == eDefaultState)
    {
        force = threshold.GetDriverParameter(key, value, eDriverKeySoftware);
        diff = difference.GetDriverParameter(key, value, eDriverKeySoftware);
    }
    m_ulSettings[eMFTotalForceClickThreshold] = force;
    m_ulSettings[eMFTotalForce2FClickThreshold] = force;
    m_ulSettings[eMF2FForceDiffThreshold] = diff;
    return result;
}

uint32_t CMFFilter::APISaveState()
{
    SParameterValue value;
    value.number = m_ulSettings[eMFTotalForceClickThreshold];
    m_MFParameters[eMFTotalForceClickThreshold].SetUserParameter(DeviceKey(), value);
    // Every finger filter holds the same settings.
    if (CTPFilter* first = GetFingerFilter(0))
        return first->APISaveState();
    return CPDFilter::APISaveState();
}
