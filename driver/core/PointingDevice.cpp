#include "PointingDevice.h"

#include "PDFilter.h"

#include <cstring>

// Placeholder bodies until the device's own states, control and items are built: a device that
// does nothing, has no items and reports success for its state operations.

CPDWMSwitcher CPointingDevice::m_sPDWMSwitcher;

CPointingDevice::CPointingDevice()
    : m_pDriver(nullptr),
      m_pPort(nullptr),
      m_bRMI(0),
      m_pFilter(nullptr),
      m_pParent(nullptr),
      m_pPassThruDevice(nullptr),
      m_pParkedPassThruDevice(nullptr),
      m_pMuxMaster(nullptr),
      m_pMuxSlaves(),
      m_pPS2Companion(nullptr),
      m_bDetecting(0),
      m_bActive(0),
      m_bSkipDetection(0),
      m_szPnPID(),
      m_szConfigKeyName(),
      m_ulDisableState(eDisableStateNotLoaded),
      m_bPseudoSuspend(0),
      m_ulConfigFlagsForKBCDisable(1),
      m_bSendButtonsOnlyEvenDisabled(0),
      m_bButtonsEnabledDisabledWithDevice(0),
      m_ulDelayedPacketTypes(0),
      m_bPacketGroupMode(0),
      m_bUserPresent(0),
      m_ulUserLeaveTime(0),
      m_bTimeoutUserPresent(1),
      m_ulSavedOwnButtons(0),
      m_ulNewestSequence(0),
      m_ulNewestGroup(0),
      m_ulNewestGroupRecord(0),
      m_lFillDepth(0),
      m_bInterpolatedQueueUsed(0),
      m_ulGroupSlots(0),
      m_ulGroupSensors(0),
      m_ulGroupGathered(0),
      m_ulGroupTaken(0),
      m_pSentOSPacketsLogger(new CKbcTransactionLogger(kDefaultLoggerSize)),
      m_pControlLogger(new CKbcTransactionLogger(kDefaultLoggerSize))
{
}

CPointingDevice::~CPointingDevice()
{
    // The filter's timer must not tick into a device that is going away.
    delete m_pFilter;
    m_pFilter = nullptr;
    if (m_pParent && m_pParent->m_pPassThruDevice == this)
        m_pParent->m_pPassThruDevice = nullptr;
    if (m_pParent && m_pParent->m_pParkedPassThruDevice == this)
        m_pParent->m_pParkedPassThruDevice = nullptr;
    for (CPointingDevice* child : {m_pPassThruDevice, m_pParkedPassThruDevice})
        if (child && child->m_pParent == this)
            child->m_pParent = nullptr;
    if (m_pMuxMaster)
        for (CPointingDevice*& slave : m_pMuxMaster->m_pMuxSlaves)
            if (slave == this)
                slave = nullptr;
    for (CPointingDevice* slave : m_pMuxSlaves)
        if (slave && slave->m_pMuxMaster == this)
            slave->m_pMuxMaster = nullptr;
}

int CPointingDevice::Initialize(CTPDriver* driver, CosHardwareInfo* /*info*/, CPointingDevice* other, int passThrough)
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
    return 1;
}

uint32_t CPointingDevice::GetSkipDeviceDetectionMask() { return 0; }

EPortType CPointingDevice::GetPortType() { return ePortPS2; }

uint32_t CPointingDevice::GetPortNum() { return 0; }

CPointingDevice* CPointingDevice::GetMuxSlave(int index) const
{
    return index >= 0 && index < kMuxSlaves ? m_pMuxSlaves[index] : nullptr;
}

int CPointingDevice::Detect(int /*option1*/, int /*option2*/, uint32_t* /*notificationBits*/) { return 0; }

int CPointingDevice::ResetDevice() { return 0; }

void CPointingDevice::IdleDevice(int /*argument*/) {}

void CPointingDevice::OnPollDevice(int /*argument*/) {}

void CPointingDevice::DoLidOpenCloseAction(int /*lidClosed*/) {}

uint32_t CPointingDevice::APIValidateItem(CAPI* api, uint32_t /*item*/, uint32_t& flags, uint32_t /*requestCode*/)
{
    // Unknown to the device, its filter and its port: neither readable nor writable.
    flags = 0x10;
    return api->PutValidate(flags, 4);
}

uint32_t CPointingDevice::APIGetItem(CAPI* /*api*/, uint32_t /*item*/, _EDefaultState /*state*/) { return API_E_NOT_SUPPORTED; }

uint32_t CPointingDevice::APISetItem(CAPI* /*api*/, uint32_t /*item*/) { return API_E_NOT_SUPPORTED; }

uint32_t CPointingDevice::APIStart(CAPI* /*api*/) { return API_SUCCESS; }

uint32_t CPointingDevice::APIEnd(CAPI* /*api*/) { return API_SUCCESS; }

uint32_t CPointingDevice::APILoadState(_EDefaultState /*state*/, int /*atStart*/) { return API_SUCCESS; }

uint32_t CPointingDevice::APISaveState() { return API_SUCCESS; }

void CPointingDevice::OnApiClose(uint32_t /*connection*/) {}

int CPointingDevice::QueryKBCForDeviceState(uint32_t& /*value*/, uint8_t /*query*/) { return 0; }

int CPointingDevice::IsAbsoluteMode() { return 0; }

void CPointingDevice::SetConfigKeyName(const char* name)
{
    std::strncpy(m_szConfigKeyName, name ? name : "", kConfigKeyNameSize - 1);
    m_szConfigKeyName[kConfigKeyNameSize - 1] = '\0';
}
