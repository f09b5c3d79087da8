#include "PointingDevice.h"

#include <cstring>

// Placeholder bodies until the device's own work is built: a device that does nothing, has no
// items and reports success for its state operations.

CPDWMSwitcher CPointingDevice::m_sPDWMSwitcher;

CPointingDevice::CPointingDevice()
    : m_pDriver(nullptr),
      m_pParent(nullptr),
      m_pPassThruDevice(nullptr),
      m_pMuxMaster(nullptr),
      m_pMuxSlaves(),
      m_pPS2Companion(nullptr),
      m_bDetecting(0),
      m_bActive(0),
      m_bSkipDetection(0),
      m_szPnPID(),
      m_szConfigKeyName()
{
}

CPointingDevice::~CPointingDevice()
{
    if (m_pParent && m_pParent->m_pPassThruDevice == this)
        m_pParent->m_pPassThruDevice = nullptr;
    if (m_pPassThruDevice && m_pPassThruDevice->m_pParent == this)
        m_pPassThruDevice->m_pParent = nullptr;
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

void CPointingDevice::SetParent(CPointingDevice* /*parent*/, int /*flag*/) {}

int CPointingDevice::AddMuxSlave(CPointingDevice* slave)
{
    for (CPointingDevice*& place : m_pMuxSlaves)
        if (!place)
        {
            place = slave;
            return 1;
        }
    return 0;
}

int CPointingDevice::IsKBCinMuxMode() { return 0; }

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

uint32_t CPointingDevice::APIDumpLogs() { return API_SUCCESS; }

void CPointingDevice::OnApiClose(uint32_t /*connection*/) {}

int CPointingDevice::SendPacket(SRawPacket* /*raw*/, uint32_t /*rawCount*/, SProcessedPacket* /*processed*/,
                                uint32_t /*processedCount*/)
{
    return 0;
}

int CPointingDevice::SendOSPacket(SProcessedPacket* /*packet*/, int /*checkSuppression*/, int /*interpolated*/,
                                  int /*relative*/)
{
    return 1;
}

int CPointingDevice::QueryKBCForDeviceState(uint32_t& /*value*/, uint8_t /*query*/) { return 0; }

int CPointingDevice::IsAbsoluteMode() { return 0; }

void CPointingDevice::SetConfigKeyName(const char* name)
{
    std::strncpy(m_szConfigKeyName, name ? name : "", kConfigKeyNameSize - 1);
    m_szConfigKeyName[kConfigKeyNameSize - 1] = '\0';
}
