#include "PS2Port.h"

const char* const g_PS2StatusRequestValueNames[PS2_CACHED_QUERIES] = {
    "IdentifyQelvaro",    "TouchPadModes",      "Capabilities",       "ModelID",
    "CompilationDate",    "Reserved5",          "SerialNumberPrefix", "SerialNumberSuffix",
    "Resolutions",        "ExtraCapabilities1", "ExtraCapabilities2", "ExtraCapabilities3",
    "ExtraCapabilities4", "Coordinates",        "ExtraCapabilities6", "ExtraCapabilities7",
};

namespace
{
// Tries of a status request and of a sample-rate sequence.
const int kSequenceTries = 3;
}

CPS2Port::CPS2Port()
    : m_iFd(-1),
      m_ulAuxPresence(1),
      m_IsrState(eIsrStateNone),
      m_ulDetectionMethod(0),
      m_ucPortState(0),
      m_ulMaxResends(3),
      m_bStatusCache(0)
{
}

CPS2Port::~CPS2Port() {}

int CPS2Port::GetFd() { return m_iFd; }
void CPS2Port::SetFd(int fd) { m_iFd = fd; }
int CPS2Port::GetByte(uint8_t&, int) { return 1; }
int CPS2Port::ConnectPDPort(ChwPS2PDPort*) { return 0; }
int CPS2Port::StartDevice(CosHardwareInfo*) { return 1; }
int CPS2Port::OSControl(CosControlInfo*) { return 1; }
void CPS2Port::EditConfigKey(char*, uint32_t) {}
int CPS2Port::IsVirtual() { return 0; }
void CPS2Port::AcquirePortMutex() {}
void CPS2Port::ReleasePortMutex() {}
uint32_t CPS2Port::APIValidateItem(CAPI*, uint32_t, uint32_t&, uint32_t) { return PS2_ITEM_NOT_SERVED; }
uint32_t CPS2Port::APIGetItem(CAPI*, uint32_t, _EDefaultState) { return PS2_ITEM_NOT_SERVED; }
uint32_t CPS2Port::APISetItem(CAPI*, uint32_t) { return PS2_ITEM_NOT_SERVED; }
uint32_t CPS2Port::APISaveState() { return API_SUCCESS; }
uint32_t CPS2Port::APILoadState(_EDefaultState) { return API_SUCCESS; }
uint32_t CPS2Port::APIDumpLogs() { return API_SUCCESS; }
void CPS2Port::OnApiClose(uint32_t) {}
int CPS2Port::EnableInterrupts() { return 1; }
int CPS2Port::DisableInterrupts() { return 1; }
int CPS2Port::EnablePorts() { return 1; }
int CPS2Port::DisablePorts() { return 1; }
void CPS2Port::EnableDpc() {}
void CPS2Port::DisableDpc() {}
void CPS2Port::DisableWrite(uint32_t, int) {}
int CPS2Port::IsWriteDisabled(uint32_t) { return 0; }
int CPS2Port::OnFlush() { return 1; }
uint32_t CPS2Port::GetAuxPresence() { return m_ulAuxPresence; }
void CPS2Port::SetAuxPresence(uint32_t presence) { m_ulAuxPresence = presence; }
CPS2Port::EIsrState CPS2Port::GetIsrState() { return m_IsrState; }
void CPS2Port::SetIsrState(EIsrState state) { m_IsrState = state; }
void CPS2Port::SetDeviceInterruptResponse() {}
void CPS2Port::RemoveDeviceInterruptResponse() {}
int CPS2Port::InterruptsEnabled() { return 0; }
uint32_t CPS2Port::GetDetectionMethod() { return m_ulDetectionMethod; }

uint32_t CPS2Port::SetDetectionMethod(uint32_t method)
{
    const uint32_t previous = m_ulDetectionMethod;
    m_ulDetectionMethod = method;
    return previous;
}

uint32_t CPS2Port::GetKBC() { return 0xFF; }
int CPS2Port::IsKBCinMuxMode() { return 0; }
uint8_t CPS2Port::GetPS2PortState() { return m_ucPortState & 0xF0; }
void CPS2Port::SetPS2PortState(uint8_t state) { m_ucPortState = static_cast<uint8_t>((state & 0xF0) | (m_ucPortState & 0x0F)); }
uint8_t CPS2Port::GetPS2PortAuxDevice() { return m_ucPortState & 0x0F; }

uint8_t CPS2Port::SetPS2PortAuxDevice(uint8_t device)
{
    const uint8_t state = m_ucPortState & 0xF0;
    m_ucPortState = static_cast<uint8_t>(state | (device & 0x0F));
    return state;
}

int CPS2Port::GetBytePolled(uint8_t&, int) { return 1; }
int CPS2Port::PutControllerBytePolled(uint32_t, uint8_t, int) { return 1; }
int CPS2Port::PutDeviceBytePolled(uint8_t, int) { return 1; }
int CPS2Port::PutPassThruDeviceByte(uint8_t) { return 1; }
int CPS2Port::GetPassThruDeviceByte(uint8_t&) { return 1; }

int CPS2Port::SampleRateSequence(uint8_t sequence, uint8_t value, int passThrough, int scaling)
{
    CEventLogger scope(GetControlLogger(), eEventSampleRateSequence);
    const uint32_t resends = GetMaxResends();
    SetMaxResends(1);
    int done = 0;
    for (int attempt = 0; attempt < kSequenceTries && !done; ++attempt)
        done = SetResolutionSequence(value, passThrough, attempt == 0 ? scaling : 1, 0) &&
               PutAuxDeviceByte(PS2_CMD_SET_SAMPLE_RATE, passThrough, 0, 0, 1) &&
               PutAuxDeviceByte(sequence, passThrough, 0, 0, 1);
    SetMaxResends(resends);
    return done;
}

int CPS2Port::StatusRequestSequence(uint8_t query, uint32_t& result, uint32_t cacheKey, int passThrough)
{
    CEventLogger scope(GetControlLogger(), eEventStatusRequestSequence);
    if (GetStatusRequestRegistryValue(cacheKey, query, result))
        return 1;
    for (int attempt = 0; attempt < kSequenceTries; ++attempt)
    {
        if (!SetResolutionSequence(query, passThrough, 1, 0) || !PutAuxDeviceByte(PS2_CMD_STATUS_REQUEST, passThrough, 0, 0, 1))
            continue;
        // Once the request is acknowledged, a missing reply byte is not asked for again.
        uint8_t reply[3];
        for (uint8_t& byte : reply)
            if (!GetAuxDeviceByte(byte, passThrough, -1, 0, 0))
                return 0;
        result = static_cast<uint32_t>(reply[0]) << 16 | static_cast<uint32_t>(reply[1]) << 8 | reply[2];
        SetStatusRequestRegistryValue(cacheKey, query, result);
        return 1;
    }
    return 0;
}

int CPS2Port::SetResolutionSequence(uint8_t value, int passThrough, int scaling, int)
{
    CEventLogger scope(GetControlLogger(), eEventSetResolutionSequence);
    if (scaling && (!PutAuxDeviceByte(PS2_CMD_SET_SCALING_11, passThrough, 0, 0, 1) ||
                    !PutAuxDeviceByte(PS2_CMD_SET_SCALING_11, passThrough, 0, 0, 1)))
        return 0;
    for (int shift = 6; shift >= 0; shift -= 2)
        if (!PutAuxDeviceByte(PS2_CMD_SET_RESOLUTION, passThrough, 0, 0, 1) ||
            !PutAuxDeviceByte(static_cast<uint8_t>(value >> shift & 3), passThrough, 0, 0, 1))
            return 0;
    return 1;
}

int CPS2Port::ManufacturerCommandSequence(uint8_t, uint8_t) { return 1; }
int CPS2Port::WriteTPRegister(uint32_t, uint32_t, int) { return 1; }
int CPS2Port::ReadTPRegister(uint32_t, uint32_t&, int, int) { return 1; }
int CPS2Port::WriteTPRMIRegister(uint32_t, uint32_t, int, int) { return 1; }
int CPS2Port::ReadTPRMIRegister(uint32_t, uint32_t&, int, int, int) { return 1; }
void CPS2Port::WritePortDiagData(uint32_t, int) {}
int CPS2Port::ReadPortDiagData(uint32_t&, int, int) { return 1; }
int CPS2Port::DiagTransaction(uint32_t, uint8_t*, uint32_t, uint8_t*, int, int) { return 1; }
int CPS2Port::RedetectAllDevices(int) { return 1; }
int CPS2Port::DetectKeyboardController() { return 1; }
void CPS2Port::SendDeactivationSeq() {}
void CPS2Port::SetCosPS2BusyDetecting(int) {}
int CPS2Port::GetCosPS2BusyDetecting() { return 0; }
int CPS2Port::GetSkipGettingDataFlag() { return 0; }
void CPS2Port::SetSkipGettingDataFlag(int) {}
uint32_t CPS2Port::GetMaxResends() { return m_ulMaxResends; }
void CPS2Port::SetMaxResends(uint32_t resends) { m_ulMaxResends = resends; }
void CPS2Port::SynchronizeWithDpc() {}
void CPS2Port::DeSynchronizeWithDpc() {}
int CPS2Port::GetStatusRequestRegistryValue(uint32_t, uint8_t, uint32_t&) { return 0; }
void CPS2Port::SetStatusRequestRegistryValue(uint32_t, uint8_t, uint32_t) {}
void CPS2Port::SendAlert(EAlert, ChwPS2PDPort*) {}
void CPS2Port::OnTimerTick() {}
