#include "PalmDetect.h"

int32_t CPalmDetect::s_bEnableSysKeyComboFilter = 0;
int32_t CPalmDetect::s_bSystemCtrlKeyDown = 0;
int32_t CPalmDetect::s_bAllowTapAfterTyping = 0;

namespace
{
// Answer of an item that the detector does not know to the validation pass.
const uint32_t kItemNotKnown = 0x10;
}  // namespace

CPalmDetect::CPalmDetect()
    : m_pDriver(nullptr),
      m_pFilter(nullptr),
      m_PalmDetectConfig("PalmDetectConfig", kDefaultPalmDetectConfig, 7),
      m_PalmRT("PalmRT", kDefaultPalmRejectThreshold, 7),
      m_PalmRejectAlways("PalmRejectAlways", 0, 7),
      m_ulDetectionFlags(0),
      m_ulPalmRejectLevel(kDefaultPalmRejectThreshold),
      m_bPalmRejectAlways(0)
{
}

CPalmDetect::~CPalmDetect() {}

void CPalmDetect::Init(CTPDriver* driver, CPDFilter* filter)
{
    m_pDriver = driver;
    m_pFilter = filter;
}

void CPalmDetect::OnAPILoadState(const char* /*key*/, _EDefaultState /*state*/) {}

uint32_t CPalmDetect::OnAPISaveState(const char* /*key*/) { return API_SUCCESS; }

uint32_t CPalmDetect::OnAPIValidateItem(CAPI* /*api*/, uint32_t /*item*/, uint32_t& /*access*/, uint32_t /*requestCode*/)
{
    return kItemNotKnown;
}

uint32_t CPalmDetect::OnAPIGetItem(CAPI* /*api*/, uint32_t /*item*/, _EDefaultState /*state*/)
{
    return API_E_NOT_SUPPORTED;
}

uint32_t CPalmDetect::OnAPISetItem(CAPI* /*api*/, uint32_t /*item*/) { return API_E_NOT_SUPPORTED; }

void CPalmDetect::APILoadState(const char* key, _EDefaultState state)
{
    SParameterValue value;
    if (state == eCurrentState)
        m_ulDetectionFlags = m_PalmDetectConfig.GetUserParameter(key, value, eDriverKeySoftware);
    else if (state == eDefaultState)
        m_ulDetectionFlags = m_PalmDetectConfig.GetDriverParameter(key, value, eDriverKeySoftware);
    else
        m_ulDetectionFlags = 0;
    OnAPILoadState(key, state);
}

uint32_t CPalmDetect::APISaveState(const char* key)
{
    SParameterValue value;
    value.number = m_ulDetectionFlags;
    const bool written = m_PalmDetectConfig.SetUserParameter(key, value) != 0;
    const bool saved = OnAPISaveState(key) == API_SUCCESS;
    return written && saved ? API_SUCCESS : API_E_SAVE_FAILED;
}

uint32_t CPalmDetect::APIValidateItem(CAPI* api, uint32_t item, uint32_t& access, uint32_t requestCode)
{
    return OnAPIValidateItem(api, item, access, requestCode);
}

uint32_t CPalmDetect::APIGetItem(CAPI* api, uint32_t item, _EDefaultState state) { return OnAPIGetItem(api, item, state); }

uint32_t CPalmDetect::APISetItem(CAPI* api, uint32_t item) { return OnAPISetItem(api, item); }

void CPalmDetect::DisableACMFilters() { s_bEnableSysKeyComboFilter = 0; }

int CPalmDetect::IsTapViolation() { return 0; }

int CPalmDetect::IsHighWDelayViolation(int /*kind*/) { return 0; }

int CPalmDetect::IsEdgeTapViolation() { return 0; }

int CPalmDetect::IsNearAKeypressViolation(uint32_t /*time*/, int /*kind*/) { return 0; }

uint32_t CPalmDetect::GetPalmRejectThreshold() { return m_ulPalmRejectLevel; }

uint32_t CPalmDetect::SetPalmRejectThreshold(uint32_t value)
{
    // The level indexes tables of eight.
    m_ulPalmRejectLevel = value < kMaxPalmRejectLevel ? value : kMaxPalmRejectLevel;
    return m_ulPalmRejectLevel;
}

uint32_t CPalmDetect::GetPalmRejectAlways() { return m_bPalmRejectAlways; }

CPalmDetectWithACM2::CPalmDetectWithACM2(int rmi) : m_bRMI(rmi ? 1 : 0) {}

CPalmDetectWithACM2::~CPalmDetectWithACM2() {}
