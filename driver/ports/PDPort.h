// The device port: what lies between one pointing device and the channel that reaches it. The base
// fixes the operations every port offers, gives each a harmless default, and does what is the same
// for every port: the detection sequence that decides the device type, the port-state switch that
// brackets every command exchange, and the port's own driver items. The PS/2 and RMI device ports
// derive from it.
//
// Operations report 1 (or another non-zero value) for success and 0 for failure; items report the
// driver API status words. The port takes no lock: its callers hold the driver API lock.
#pragma once

#include "Api.h"
#include "DeviceInfo.h"
#include "OsHardwareInfo.h"
#include "OsThread.h"
#include "TransactionLog.h"

#include <cstddef>
#include <cstdint>

class CPortDriver;
class CPortDevice;
class ChwPS2PDPort;
class ChwRMIPDPort;
struct CosControlInfo;

// The port's own driver items.
constexpr uint32_t ITEM_PORT_COMMANDS = 0xE8;         // write: the commands state
constexpr uint32_t ITEM_PORT_DATA = 0xE9;             // write: the data state with reporting on
constexpr uint32_t ITEM_PORT_KIND = 0x10000CD;        // the port type and number as one word
constexpr uint32_t ITEM_PORT_STATUS = 0x10000D1;      // GetPortStatus
// The validation answer for an item the port does not serve: the pointing device answers it.
constexpr uint32_t PORT_ITEM_NOT_SERVED = 16;

// The port kind read by ITEM_PORT_KIND.
constexpr uint32_t PORT_KIND_PS2 = 0x20000;
constexpr uint32_t PORT_KIND_NUMBERED_BASE = 0x10000;
constexpr uint32_t PORT_KIND_UNKNOWN = 0xFFFFFFFF;

// The event mark around a scan code in the control log.
constexpr EEvent eEventScanCode = static_cast<EEvent>(152);

class CPDPort : public CosThread
{
public:
    // The argument of ConfigurePort.
    enum EPortState : int32_t
    {
        ePortStateIdle = 1,
        ePortStateCommands = 2,
        ePortStateData = 3,             // the device's own reporting (re)enabled
        ePortStateDataNoReporting = 4,  // reporting left as it is
        ePortStateIdleVariant = 5,
        ePortStateDiag = 6,
        ePortStateDisableOff = 7,
        ePortStateDisableOn = 8,
    };

    // Records the driver and the device that made the port; everything else starts cleared, but
    // the redetect-pass-through flag, which starts set.
    CPDPort(CPortDriver* driver, CPortDevice* device);
    ~CPDPort() override;
    CPDPort(const CPDPort&) = delete;
    CPDPort& operator=(const CPDPort&) = delete;

    // --- Slots in their fixed order (OnThreadStart and ThreadFunction come from CosThread) ---

    virtual int IsValid();
    // Copies the record whole; a null record changes nothing.
    virtual void SetPortInfo(_SosPortInfo* info);
    // Marks the port active; 1.
    virtual int StartDevice(CosHardwareInfo* info);
    virtual int SendOSControl(CosControlInfo* info) = 0;
    virtual int GetTargetGUID();
    virtual int IsVirtual();
    virtual void SynchronizeExecution();
    virtual void DeSynchronizeExecution();
    virtual void ConnectSlavePointingDevice(CPortDevice* device);
    // The device's started flag comes third; ports that do not need it may leave it out.
    virtual int IdleDevice(CPortDevice* device, int argument, int started = 0);
    // Marks the port inactive.
    virtual void PowerDownDevice();
    virtual void StandbyDevice();
    virtual void RemoveDevice();
    virtual void ReconnectDevice(CosHardwareInfo* info);
    virtual void OnPollDevice(int argument);
    virtual int QueryRemoveDevice();
    virtual void OnSupriseRemoval();
    virtual uint32_t GetPortStatus();
    virtual void WritePortDiagData(uint32_t value, int argument);
    virtual int ReadPortDiagData(uint32_t& value, int argument1, int argument2);
    // The diagnostics state for a non-zero on, else the data state with reporting on; whether the
    // switch succeeded.
    virtual int SetDiagMode(int on, int argument);
    virtual int DiagTransaction(uint32_t sendCount, uint8_t* send, uint32_t replyCount, uint8_t* reply, int argument1,
                                int argument2);
    virtual int StatusRequest(uint32_t query, uint32_t& reply, int tunnel);
    virtual void WriteDeviceRegister(uint32_t reg, uint32_t value, int argument);
    virtual int ReadDeviceRegister(uint32_t reg, uint32_t& value, int argument1, int argument2);
    virtual void WriteRMIRegister(uint32_t reg, uint32_t value, int argument);
    virtual int ReadRMIRegister(uint32_t reg, uint32_t& value, int argument1, int argument2);
    virtual int BulkTransaction(uint32_t sendCount, uint8_t* send, uint32_t replyCount, uint8_t* reply);
    // The port items; any other item answers PORT_ITEM_NOT_SERVED to a validation and
    // API_E_NOT_SUPPORTED to a read or a write. The trailing words are the concrete ports' own.
    virtual uint32_t APIValidateItem(CAPI* api, uint32_t item, uint32_t& attributes, uint32_t requestCode);
    virtual uint32_t APIGetItem(CAPI* api, uint32_t item, _EDefaultState state, int argument1 = 0, int argument2 = 0);
    virtual uint32_t APISetItem(CAPI* api, uint32_t item, int argument = 0);
    virtual uint32_t APISaveState();
    virtual uint32_t APILoadState(_EDefaultState state);
    virtual uint32_t APIDumpLogs();
    virtual void OnApiClose(uint32_t connection);
    // Appends the port name to the NUL-terminated key text in a buffer of size bytes, cut to what
    // fits. 1 when the whole name went in; 0 when it was cut, the buffer was already full or held
    // no terminator (then nothing is written).
    virtual int EditConfigKey(char* key, uint32_t size);
    // The state the port is in, an EPortState value, or 0 when none.
    virtual int PortState() = 0;
    // The name of the port information, always NUL-terminated.
    virtual const char* GetPortName();
    virtual EPortType GetPortType();
    virtual uint32_t GetPortNum();
    virtual int SendDeviceRemovalMsgDuringDetect();
    virtual int IsKBCinMuxMode();
    virtual void SetRMIActive(int active, int argument);
    virtual int IsRMIActive();
    virtual int QueryKBCForDeviceState(uint32_t& value, uint8_t query);
    virtual void NotifyKBCOfDeviceStateChange(uint32_t state);
    virtual int IgnoreModifierFromHotkey();
    virtual int NotifyKBCOfDisableStateAfterHotkeyReceived();
    virtual int QuickSendDeluxeModeBytes(CPortDevice* device, uint32_t value);
    virtual int CacheManufacturerCommand(CPortDevice* device, uint32_t value);
    virtual int CommitManufacturerCommands(CPortDevice* device);
    virtual int FullRMIBackdoor(CPortDevice* device);
    virtual int TurboRMIBackdoor(CPortDevice* device);
    // allow: the device's "AllowFWLEDEnable" value.
    virtual int EnableFWLEDControl(int on, uint32_t allow = 0);
    virtual int ReadModeByte(CPortDevice* device);
    virtual int ReadTouchPadBoardNumber(CPortDevice* device);
    virtual int CheckDeviceDisabledByGpio(int& disabled, int argument);
    // The port-state switches that ConfigurePort calls.
    virtual int OnConfigurePortForCommands() = 0;
    virtual int OnConfigurePortForData(int enableReporting) = 0;
    virtual int OnConfigurePortForIdle(int sendDisable) = 0;
    virtual int OnConfigurePortForDiag() = 0;
    virtual int OnConfigurePortDisable(int rmiActive);
    // Decides the device type (stored in the device's information); non-zero when found.
    virtual int OnDetectDevice(CPortDevice* device, int option1, int option2);
    virtual int OnDetectDeviceStandard(CPortDevice* device) = 0;
    virtual int OnDetectDeviceWheelmouse(CPortDevice* device) = 0;
    virtual int OnDetectDeviceStick(CPortDevice* device) = 0;
    // The maker's device kind (edtTouchPad, edtNublet, edtControlBar, edtRGBControlBar), or any
    // other value for none.
    virtual EDeviceType OnDetectDeviceQelvaro(CPortDevice* device) = 0;
    virtual int ReadDeviceInfoTouchPad(CPortDevice* device) = 0;
    virtual int ReadDeviceInfoNublet(CPortDevice* device) = 0;
    virtual int ReadDeviceInfoControlBar(CPortDevice* device) = 0;
    virtual int OnDetectDevice5BtnWheelmouse(CPortDevice* device) = 0;
    virtual int OnDeviceReset();
    virtual int OnResetDevice(CPortDevice* device) = 0;
    virtual int OnRecalibrateDevice(CPortDevice* device) = 0;
    virtual int OnSendDeviceState(CPortDevice* device) = 0;
    virtual int SetDefaultsRaw(CPortDevice* device);
    // The port's control log; none in the base.
    virtual CKbcTransactionLogger* GetControlLogger();
    // The port as its own kind, or none: every byte and packet needs it, and a cross-cast there costs
    // more than the rest of the byte's work.
    virtual ChwPS2PDPort* AsPS2PDPort() { return nullptr; }
    virtual ChwRMIPDPort* AsRMIPDPort() { return nullptr; }

    // --- The same for every port ---

    // Calls the switch of the state: 1 when it returned non-zero; 0 for a value outside 1 to 8.
    int ConfigurePort(EPortState state);
    // Detection in the commands state, with the retries; the non-zero result of OnDetectDevice, or
    // 0 when skipped or not found. The port is left in a data state.
    int DetectDevice(CPortDevice* device, int option1, int option2);
    int DeviceReset();
    // Each brackets the device operation between the commands state and the data state.
    int ResetDevice(CPortDevice* device);
    int RecalibrateDevice(CPortDevice* device);
    int SendDeviceState(CPortDevice* device);
    // Standard, wheel mouse or five-button wheel mouse.
    EDeviceType CheckForWheelMice(CPortDevice* device);
    // The owning device's configuration key name; empty without a device.
    const char* GetConfigKey();
    // The low byte and then the second byte of the scan code into the control log.
    void WriteScanCodeToLogBuf(uint32_t scanCode);

    const _SosPortInfo& GetPortInfo() const { return m_PortInfo; }
    int GetRedetectPassThru() const { return m_bRedetectPassThru; }
    void SetRedetectPassThru(int redetect) { m_bRedetectPassThru = redetect ? 1 : 0; }
    uint32_t GetDetectionRetries() const { return m_ulDetectionRetries; }
    void SetDetectionRetries(uint32_t retries) { m_ulDetectionRetries = retries; }

protected:
    int32_t m_bRedetectPassThru;
    uint32_t m_ulDetectionRetries;
    CPortDriver* m_pDriver;
    CPortDevice* m_pDevice;
    _SosPortInfo m_PortInfo;
    uint64_t m_ullReserved;

private:
    uint32_t PortKind();
    // The port name of m_PortInfo with a terminator, even when the name fills its 32 bytes.
    char m_szPortName[_SosPortInfo::kNameSize + 1];
};
