// The PS/2 device port: the device port of every pointing device behind the keyboard controller's
// auxiliary channel (a touchpad, the maker's stick, an OEM stick, a control bar, a wheel mouse or a
// plain mouse). It is the device port of its pointing device and the packetizer of its byte
// stream, and it drives the hardware through one PS/2 byte port, which an RMI companion made for a
// PS/2 touchpad shares with the touchpad's own port.
//
// Detection finds out what sits on the channel and reads its identity into the device's
// information: reset, the identify, model, compilation-date, serial-number and identifier queries,
// the stick and wheel-mouse probes, the chip family and the gear-shift firmware settings.
//
// Operations report 1 for success and 0 for failure; nothing throws but the allocation of the byte
// port. The port takes no lock of its own: its callers hold the driver API lock.
#pragma once

#include "OsPS2Port.h"
#include "PDPort.h"
#include "PS2Packetizer.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class CPortDevice;

// Control-log event marks of the device port. The detection mark gets the byte port's selected
// auxiliary device added.
constexpr EEvent eEventDetectStandard = static_cast<EEvent>(2);
constexpr EEvent eEventDetectStick = static_cast<EEvent>(3);
constexpr EEvent eEventDetectWheelmouse = static_cast<EEvent>(4);
constexpr EEvent eEventDetect5BtnWheelmouse = static_cast<EEvent>(7);
constexpr EEvent eEventResetDevice = static_cast<EEvent>(34);
constexpr EEvent eEventSendDeviceState = static_cast<EEvent>(36);
constexpr EEvent eEventReadModelId = static_cast<EEvent>(49);
constexpr EEvent eEventReadCompilationDate = static_cast<EEvent>(50);
constexpr EEvent eEventReadCapabilities = static_cast<EEvent>(51);
constexpr EEvent eEventReadSerialNumber = static_cast<EEvent>(52);
constexpr EEvent eEventReadResolutions = static_cast<EEvent>(53);
constexpr EEvent eEventSetDefaultsRaw = static_cast<EEvent>(54);
constexpr EEvent eEventDeduceASICType = static_cast<EEvent>(55);
constexpr EEvent eEventResetDevicePolled = static_cast<EEvent>(76);
constexpr EEvent eEventDetectDevice = static_cast<EEvent>(81);           // + device, without a host
constexpr EEvent eEventDetectDeviceWithHost = static_cast<EEvent>(117);  // + device, behind a host
constexpr EEvent eEventDetectQelvaro = static_cast<EEvent>(127);
constexpr EEvent eEventIdentifyQelvaro = static_cast<EEvent>(128);
constexpr EEvent eEventReadDeviceInfoTouchPad = static_cast<EEvent>(129);
constexpr EEvent eEventReadDeviceInfoNublet = static_cast<EEvent>(130);
constexpr EEvent eEventReadDeviceInfoControlBar = static_cast<EEvent>(131);
constexpr EEvent eEventQuickSendModeBytes = static_cast<EEvent>(137);  // + port
constexpr EEvent eEventReadCoordinates = static_cast<EEvent>(141);
constexpr EEvent eEventCommitManufacturerCommands = static_cast<EEvent>(146);  // + port
constexpr EEvent eEventReadModeByte = static_cast<EEvent>(154);
constexpr EEvent eEventReadHoardexID = static_cast<EEvent>(160);
constexpr EEvent eEventEnableFWLEDControl = static_cast<EEvent>(162);
constexpr EEvent eEventSendOEMCommand = static_cast<EEvent>(163);
constexpr EEvent eEventReadTouchPadBoardNumber = static_cast<EEvent>(166);  // + port
// Marks of the channel switches (+ port), the thread, the status and the diagnostics.
constexpr EEvent eEventConfigureCommands = static_cast<EEvent>(18);  // + port
constexpr EEvent eEventConfigureData = static_cast<EEvent>(22);      // + port
constexpr EEvent eEventConfigureIdle = static_cast<EEvent>(26);      // + port
constexpr EEvent eEventConfigureDiag = static_cast<EEvent>(30);      // + port
constexpr EEvent eEventThreadDetect = static_cast<EEvent>(37);
constexpr EEvent eEventRecoverFromRelativePackets = static_cast<EEvent>(38);
constexpr EEvent eEventStartDevice = static_cast<EEvent>(39);
constexpr EEvent eEventWritePortDiagData = static_cast<EEvent>(71);
constexpr EEvent eEventReadPortDiagData = static_cast<EEvent>(72);
constexpr EEvent eEventStatusRequest = static_cast<EEvent>(73);
constexpr EEvent eEventWriteDeviceRegister = static_cast<EEvent>(74);
constexpr EEvent eEventReadDeviceRegister = static_cast<EEvent>(75);
constexpr EEvent eEventPowerDownDevice = static_cast<EEvent>(142);
constexpr EEvent eEventStandbyDevice = static_cast<EEvent>(143);
constexpr EEvent eEventRemoveDevice = static_cast<EEvent>(144);

// The PS/2 device port's own driver items.
constexpr uint32_t ITEM_PS2_PORT_KIND = 0x010000CD;
constexpr uint32_t ITEM_PS2_KBC_TYPE = 0x010000D6;
constexpr uint32_t ITEM_PS2_PORT_DIAG_DATA = 0x010000E0;
constexpr uint32_t ITEM_PS2_UNINTERPRETED_LENGTH = 0x010000E7;
constexpr uint32_t ITEM_PS2_KBC_COMMAND = 0x010000EA;
constexpr uint32_t ITEM_PS2_KBC_DATA = 0x010000EB;
constexpr uint32_t ITEM_PS2_RMI_WRITE_THEN_BACKDOOR = 0x01000370;
constexpr uint32_t ITEM_PS2_DISABLE_TP_IF_MOUSE = 0x030000D3;
constexpr uint32_t ITEM_PS2_RMI_RESTART = 0x0100016D;
constexpr uint32_t ITEM_PS2_DIAG_MODE = 0x030000E4;

// The port's thread requests.
enum EPS2PortRequest : uint32_t
{
    ePS2RequestDetect = 0,
    ePS2RequestRestart = 1,           // lift the RMI write blocks and re-detect everything
    ePS2RequestResetCompanion = 2,    // the RMI companion's reset first
    ePS2RequestRecover = 3,           // RecoverFromRelativePackets
    ePS2RequestRedetect = 4,
    ePS2RequestNone = 5,
    ePS2RequestRedetectAgain = 6,
};

// Rates of the set-sample-rate sequences that carry a byte of the device state: what the byte is.
enum EPS2SettingRate : uint8_t
{
    ePS2RateFirstSetting = 0x0A,  // also the LED byte
    ePS2RateModeByte = 0x14,
    ePS2RateSecondSetting = 0x28,
    ePS2RateThirdSetting = 0x3C,
    ePS2RateRecalibrate = 0x50,
    ePS2RateButtons = 0xC8,
};

// The device information's port word that keeps the middle byte of the capability reply of
// firmware 7.5 and newer.
const int kPortWordCapabilitiesMiddleByte = 2;

// Status-request queries of the device.
enum EPS2Query : uint8_t
{
    ePS2QueryIdentify = 0,
    ePS2QueryModes = 1,
    ePS2QueryCapabilities = 2,
    ePS2QueryModelId = 3,
    ePS2QueryCompilationDate = 4,
    ePS2QuerySerialPrefix = 6,
    ePS2QuerySerialSuffix = 7,
    ePS2QueryResolutions = 8,
    ePS2QueryExtCapabilities1 = 9,
    ePS2QueryHoardexID = 10,
    ePS2QueryExtCapabilities4 = 12,
    ePS2QueryCoordinates = 13,
    ePS2QueryLowCoordinates = 15,
};

class ChwPS2PDPort : public CPDPort, public ChwPS2Packetizer
{
public:
    // Port status: what an external mouse did to the channel.
    enum EPortStatus : uint32_t
    {
        ePortStatusNormal = 0,
        ePortStatusMousePresent = 1,      // an external mouse took the channel
        ePortStatusTouchPadDisabled = 2,  // and the touchpad is switched off for it
    };

    // Reset: the windows in which an unacknowledged Reset is sent again, the pause between the
    // tries, and the budget of the self-test wait with what a time-out and a stray byte cost.
    static constexpr uint32_t kResetWindow = 1350;
    static constexpr uint32_t kResetWindowBehindHost = 2400;
    static constexpr uint32_t kResetRetryPause = 50;
    static constexpr uint32_t kResetBudget = 100000;
    static constexpr uint32_t kResetTimeoutCost = 10000;
    static constexpr uint32_t kResetStrayByteCost = 1;
    static constexpr uint32_t kResetStrayBytePauseMicroseconds = 50;
    static constexpr int kResetAttempts = 3;
    // Where the RMI LED lives while it is not known.
    static constexpr uint32_t kLEDUnknownMask = 0xFFFFFFFF;
    static constexpr uint32_t kLEDUnknownRegister = 0xFFFF;

    // Builds the device port and the packetizer, reads the parameters and picks the byte port: the
    // creating device's when the owner was made by another device, a new one when the owner has no
    // pass-through host or a host that is no RMI device, none behind an RMI host (the port is then
    // not valid). Allocation failure of the byte port throws std::bad_alloc.
    ChwPS2PDPort(CPortDriver* driver, CPortDevice* device);
    // Drops this port's share of the byte port; the last user destroys it.
    ~ChwPS2PDPort() override;

    // --- Device port slots ---

    // False without a byte port.
    int IsValid() override;
    // Lifts the RMI write blocks; a port made by another device's port starts with nothing more,
    // any other starts the base and then the byte port (which takes the device file).
    int StartDevice(CosHardwareInfo* info) override;
    // 1 without reading the information.
    int SendOSControl(CosControlInfo* info) override;
    // The byte port's answers.
    int IsVirtual() override;
    int IsKBCinMuxMode() override;
    // Remembers the guest behind the pass-through port (none to forget it).
    void ConnectSlavePointingDevice(CPortDevice* device) override;
    uint32_t GetPortStatus() override;
    // The byte port's transfer blocked for the own auxiliary port; 0 without a byte port.
    int IsRMIActive() override;
    // The byte port's state as a port state (EPortState), 0 for none.
    int PortState() override;
    int OnConfigurePortForCommands() override;
    int OnConfigurePortForData(int enableReporting) override;
    int OnConfigurePortForIdle(int sendDisable) override;
    int OnConfigurePortForDiag() override;
    int OnConfigurePortDisable(int rmiActive) override;
    // The detection pass: status, the controller's step, glass pass for a guest, the identifier and
    // the reply cache around the base's type decision, then the companion and the 20-ms pause.
    int OnDetectDevice(CPortDevice* device, int redetect, int statusFlag) override;
    int OnDetectDeviceStandard(CPortDevice* device) override;
    int OnDetectDeviceWheelmouse(CPortDevice* device) override;
    int OnDetectDeviceStick(CPortDevice* device) override;
    EDeviceType OnDetectDeviceQelvaro(CPortDevice* device) override;
    int ReadDeviceInfoTouchPad(CPortDevice* device) override;
    int ReadDeviceInfoNublet(CPortDevice* device) override;
    int ReadDeviceInfoControlBar(CPortDevice* device) override;
    int OnDetectDevice5BtnWheelmouse(CPortDevice* device) override;
    // Success without traffic while RMI is active; else the polled reset.
    int OnResetDevice(CPortDevice* device) override;
    int OnRecalibrateDevice(CPortDevice* device) override;
    int OnSendDeviceState(CPortDevice* device) override;
    // Set Resolution with argument 3.
    int SetDefaultsRaw(CPortDevice* device) override;
    // The byte port's control log; none without a byte port.
    CKbcTransactionLogger* GetControlLogger() override;
    ChwPS2PDPort* AsPS2PDPort() override { return this; }

    // --- Keyboard controller ---

    // "KBCNotificationCommand" with the state's data byte, when "KBCNotifyConfig" asks for the
    // state: 0 and 1 (bit 0), 2 and 3 (bit 5).
    void NotifyKBCOfDeviceStateChange(uint32_t state) override;
    // Query 0 only notifies and answers false; 0xE0 and 0xE4 read two bytes from the controller.
    int QueryKBCForDeviceState(uint32_t& value, uint8_t query) override;
    int IgnoreModifierFromHotkey() override;
    int NotifyKBCOfDisableStateAfterHotkeyReceived() override;
    // An external mouse that left makes the status normal again, with a new detection.
    void OnPollDevice(int argument) override;
    // The command byte (as a command-port write) and the data byte in the control log.
    void WriteKBCNotificationCmdToLogBuf(uint8_t command, uint8_t data);
    // The multi-key controllers' index, bits, variables and memory; the old index is read first
    // when asked for.
    int MultiKeySetIndex(uint8_t index, uint8_t* oldIndex);
    int MultiKeyWriteBit(uint8_t index, uint8_t bit, int value);
    int MultiKeyReadVariable(uint8_t index, uint8_t& value);
    int MultiKeyReadMemory(uint8_t index, uint8_t& value);
    int MultiKeyEnableInternalAux(int on);
    int MultiKeyIsExternalDevicePresent();
    // True also when the controller does not answer.
    int MultiKeyIsInternalDeviceEnabled();
    // The byte port's controller type; 0xFF without a byte port.
    uint32_t GetKBCType();
    // Feature 2: the internal device can be switched; 3: the external device can be polled.
    int AssertKBCinValidSet(uint32_t controller, uint32_t feature);
    int ShouldPollForExternalDeviceRemoval();
    // Sets the port status (EPortStatus), with a new detection when asked; answers the status now.
    virtual uint32_t SetPortStatus(uint32_t status, int argument, int redetect);

    // --- RMI over PS/2: device port slots ---

    // The escape-form read of the register's low byte: the value holds it and the two registers
    // after it as far as they came. argument1 tunnels; argument2 is the time-out of each reply byte
    // (negative: the byte port's default).
    int ReadRMIRegister(uint32_t reg, uint32_t& value, int argument1, int argument2) override;
    // The fast-form write of the register's low byte; argument tunnels.
    void WriteRMIRegister(uint32_t reg, uint32_t value, int argument) override;
    // The write block of the own auxiliary port, or of all four with allPorts.
    void SetRMIActive(int active, int allPorts) override;
    // Disable, then the mode byte that opens the back door; the channel stays in the command state.
    int FullRMIBackdoor(CPortDevice* device) override;
    // Disable, then the turbo byte; the channel returns to data.
    int TurboRMIBackdoor(CPortDevice* device) override;
    // The port's own slot after the base's: the slow-form write, then the full back door for the
    // owner device.
    virtual int WriteRMIRegisterThenBackdoor(uint32_t reg, uint32_t value, int argument);

    // --- Packetizer hooks ---

    CPortDevice* GetPointingDevice() override { return m_pDevice; }
    void SynchronizeExecution() override;
    void DeSynchronizeExecution() override;
    // Straight to SendPacketDeferred (0 without a byte port).
    int SendPacket(SRawPacket* packet, int fromGuest) override;
    void SendAlert(EAlert alert) override;
    int DataByteError(uint8_t data, uint8_t status, int32_t& parityError, int32_t& timeoutError) override;
    int PotentialHotPlug(uint8_t data, uint8_t status, uint8_t previous) override;
    // Hands a raw packet on: to the owner device, or to the guest device when fromGuest is set.
    virtual int SendPacketDeferred(SRawPacket* packet, int fromGuest);

    // --- Identification ---

    // Query 0: the device type it names (firmware revision and model code stored), or -1.
    EDeviceType IdentifyQelvaro(CPortDevice* device);
    // Query 3 into the model fields.
    int ReadModelId(CPortDevice* device);
    // Query 4: the reply, 0 when the query fails.
    uint32_t ReadCompilationDate(CPortDevice* device);
    // Queries 6 and 7 into the serial number; none for a touchpad before firmware 4.0.
    int ReadSerialNumber(CPortDevice* device);
    // Query 10, never from the reply cache, into the device's identifier; -1 on failure.
    int QelDevReadHoardexID(CPortDevice* device);
    // The identifier, when the driver caches replies or the device keys its configuration by it,
    // and the device is one of the maker's.
    int ReadHoardexID(CPortDevice* device);
    // Reset and self-test, with the retries the parameters ask for.
    int ResetDevicePolled(CPortDevice* device);
    // 0 unknown, 1 or 2: the chip family of a firmware 3.1 touchpad, from its channels.
    uint32_t DeduceASICType(CPortDevice* device);
    // A channel's 16-bit value, first byte high.
    int ReadChannel(CPortDevice* device, uint8_t channel, uint16_t& value);
    // The device registers that "ForceGearShift" asks for.
    int NukeGearShifting(CPortDevice* device);
    // A guest is reached through its host's tunnel unless glass pass is on.
    int UsePassThroughTunnel(CPortDevice* device);
    // Runs the owner's detection with the byte port's deferred processing held off.
    int Detect(int option1, int option2);

    // --- Capabilities, mode bytes and the device state ---

    // Queries 2, 9 and 12 into the capability words; none for a touchpad before firmware 4.0.
    int ReadCapabilities(CPortDevice* device);
    // Query 8 into the resolutions (touchpads from 4.0) or the RGB control bar's capability byte;
    // three invalid replies keep what was there.
    int ReadResolutions(CPortDevice* device);
    // Queries 13 and 15 into the reported coordinate range.
    int ReadCoordinates(CPortDevice* device);
    // Query 1: the RGB control bar's command limits, or the board number of a touchpad from 8.0.
    int ReadModeByte(CPortDevice* device) override;
    // The mode query between the switches to commands and to data with Enable.
    int ReadTouchPadBoardNumber(CPortDevice* device) override;
    uint8_t CalculateModeByte2(CPortDevice* device);
    // The mode byte (bit 31; bit 30 adds 0x20) and up to three further bytes by their selectors in
    // bits 24-29, each 1 rate 0x0A, 2 rate 0x3C, 3 rate 0xC8, between Disable and Enable.
    int QuickSendDeluxeModeBytes(CPortDevice* device, uint32_t word) override;
    // Keeps a manufacturer command (opcode in bits 24-31, argument in bits 0-7) for the next commit.
    int CacheManufacturerCommand(CPortDevice* device, uint32_t word) override;
    int CommitManufacturerCommands(CPortDevice* device) override;
    // The bytes of the test command, each acknowledged.
    int RecalibrateUsingTestCommand();
    int EnableFWLEDControl(int on, uint32_t allow = 0) override;
    int SendOEMCommand(uint8_t command);
    // The manufacturer commands waiting to be sent.
    uint32_t GetPendingManufacturerCommands() const;

    // --- Pass-through and the controller ---

    // One command byte to the device, through the tunnel when asked and glass pass is off.
    int SendAuxDeviceByte(uint8_t byte, int tunnel, int resetMark);
    // One reply byte with the byte port's default time-out.
    int ReceiveAuxDeviceByte(uint8_t& byte, int tunnel);
    // Controllers that can switch the internal touchpad off while a mouse is plugged in.
    int KBCCanDisableInternalTPIfMousePresent(uint32_t controller);
    int SetPS2GlassPassMode(int on);
    // The LED byte through the RMI back door.
    int SetLEDThruRMIBackdoor(uint32_t led);
    // The OEM stick's settings that changed.
    int SendStickRAMSettings(CPortDevice* device);

    // --- RMI over PS/2, the companion and the OEM stick ---

    // Through the full back door: the re-zero command of the touchpad's function 0x11.
    int ReZeroDevice();
    // The port name that a "PS2RMIAuxPortType" value gives the companion.
    static const char* RMIAuxPortName(uint32_t portType);
    // The OEM stick's RAM, each byte acknowledged; tunnel takes the bytes through the pass-through
    // tunnel (unless glass pass is on).
    int ReadOrvanePSRAMByte(uint8_t address, uint8_t& byte, int tunnel);
    int WriteOrvanePSRAMByte(uint8_t address, uint8_t value, int tunnel);
    int ToggleOrvanePSRAMBits(uint8_t address, uint8_t mask, int tunnel);
    // Toggles the bit only when a read shows it differs.
    int SetOrvanePSRAMBit(uint8_t address, uint8_t bit, int on, int tunnel);
    // The stick's settings, each as its RAM bytes.
    int SendPSPressToDrag(int on, int tunnel);
    int SendPSReleaseToSelectSpeed(uint8_t value, int tunnel);
    int SendPSPressToSelectSpeed(uint8_t value, int tunnel);
    int SendPSTouchSensitivity(uint8_t value, int tunnel);
    int SendPSPressToSelectActionToRightClick(int on, int tunnel);
    int SendPSPressToSelect(int on, int tunnel);
    uint32_t GetInvertZOnStick() const { return m_ulInvertZOnStick; }
    void SetInvertZOnStick(uint32_t invert) { m_ulInvertZOnStick = invert; }

    // --- Configuration, status and packets ---

    void PowerDownDevice() override;
    void StandbyDevice() override;
    void RemoveDevice() override;
    // Leaves command mode, resets and sends the device state by type, then idles the channel and
    // makes the device's type unknown; the idle switch's result.
    int IdleDevice(CPortDevice* device, int sendDisable, int started = 0) override;
    // Runs the thread request in the work code (EPS2PortRequest); the code returns to 0.
    void ThreadFunction() override;
    // Packetizer alerts as thread requests: alert 0 asks for a delayed detection, 1 to 4 and 6 for
    // their own request at once, 5 for nothing.
    void SendAlertDeferred(EAlert alert);
    // The byte port's tick; the packetizer's tick.
    void OnTimerTick() override;
    void OnTimerTickSynchronized();
    // What an absolute device that sends relative packets leads to; true when the status set is the
    // one asked for.
    int RecoverFromRelativePackets();
    // Repeats the other side's last absolute packet when own and guest packets alternate; true when
    // a repeat was due.
    int HandlePacketInterleaving(SRawPacket* packet, int fromGuest);
    // The no-finger packets a pending gesture timer of the filter needs after an LED change.
    int SendDribblePacketsWorkaroundDualModeTPIssue(CPortDevice* device, int enable);

    // --- Items, state and diagnostics ---

    uint32_t APILoadState(_EDefaultState state) override;
    uint32_t APISaveState() override;
    uint32_t APIValidateItem(CAPI* api, uint32_t item, uint32_t& attributes, uint32_t requestCode) override;
    uint32_t APIGetItem(CAPI* api, uint32_t item, _EDefaultState state, int argument1 = 0, int argument2 = 0) override;
    uint32_t APISetItem(CAPI* api, uint32_t item, int argument = 0) override;
    // 0x20040000 when the byte port wrote its logs, else 0xE0040001.
    uint32_t APIDumpLogs() override;
    void OnApiClose(uint32_t connection) override;
    // The byte port's edit, then "PS2", then "_" and the port digit when multiplexed.
    int EditConfigKey(char* key, uint32_t size) override;
    // A guest's host port name, else the creating device's, else the own.
    const char* GetPortName() override;
    EPortType GetPortType() override { return ePortPS2; }
    uint32_t GetPortNum() override { return m_ulAuxPort; }
    // Each runs in diagnostic mode and returns to data mode when it came from there.
    int ReadDeviceRegister(uint32_t reg, uint32_t& value, int argument1, int argument2) override;
    void WriteDeviceRegister(uint32_t reg, uint32_t value, int argument) override;
    // The reply reordered: bits 0-11 to 16-27, 12-15 to 8-11, 16-23 to 0-7.
    int StatusRequest(uint32_t query, uint32_t& reply, int tunnel) override;
    int ReadPortDiagData(uint32_t& value, int argument1, int argument2) override;
    // 0x80000001 diagnostic mode, 0x80000002 data mode with Enable, others to the byte port.
    void WritePortDiagData(uint32_t value, int argument) override;
    // False for a null buffer with a non-zero count.
    int DiagTransaction(uint32_t sendCount, uint8_t* send, uint32_t replyCount, uint8_t* reply, int argument1,
                        int argument2) override;

    // "DisableTouchPadIfMousePresent": applied, requested and whether the user may change it.
    uint32_t GetDisableTPIfMousePresent() const { return m_ulDisableTPIfMousePresent; }
    uint32_t GetDisableTPIfMousePresentRequested() const { return m_ulDisableTPIfMousePresentRequested; }
    int GetDisableTPIfMousePresentChangeable() const { return m_bDisableTPIfMousePresentChangeable; }
    uint32_t GetInterleaveMode() const { return m_ulInterleaveMode; }
    uint32_t GetDisableUponSuspend() const { return m_ulDisableUponSuspend; }
    int IsStarted() const { return m_bStarted; }

    // --- What the port keeps ---

    CosPS2Port* GetPS2Port() const { return m_pPS2Port.get(); }
    // The byte port with its shared ownership.
    const std::shared_ptr<CosPS2Port>& GetSharedPS2Port() const { return m_pPS2Port; }
    uint32_t GetAuxPortNumber() const { return m_ulAuxPort; }
    CPortDevice* GetGuest() const { return m_pGuest; }
    CPortDevice* GetRMICompanion() const { return m_pRMICompanion; }
    int GetEnableAfterConfigure() const { return m_bEnableAfterConfigure; }
    int Get20msFlag() const { return m_b20ms; }
    int GetGlassPass() const { return m_bGlassPass; }
    int GetRMIStartFailed() const { return m_bRMIStartFailed; }
    // Set, the port leaves RMI alone: the back door is hidden from the capabilities and no
    // companion is started.
    void SetRMIStartFailed(int failed) { m_bRMIStartFailed = failed ? 1 : 0; }
    int GetGearShiftFirmware() const { return m_bGearShiftFirmware; }
    int GetRMIBackdoor() const { return m_bRMIBackdoor; }
    int GetDribblePending() const { return m_bDribblePending; }
    // The RMI LED: the mask and the two registers (page << 8 | register), unknown until found.
    uint32_t GetLEDMask() const { return m_ulLEDMask; }
    uint32_t GetLEDRegister(int index) const { return m_ulLEDRegister[index]; }

    // The parameters read by the constructor.
    uint32_t GetForceThreeButtonOnError() const { return m_ulForceThreeButtonOnError; }
    uint32_t GetPollForDeviceRemoval() const { return m_ulPollForDeviceRemoval; }
    uint32_t GetRedetectPassThruOnResume() const { return m_ulRedetectPassThruOnResume; }
    uint32_t GetRMIRevertToPS2WhenIdleDevice() const { return m_ulRMIRevertToPS2WhenIdleDevice; }
    uint32_t GetRetryTimeoutsDuringDetection() const { return m_ulRetryTimeoutsDuringDetection; }
    uint32_t GetRetryTimeoutsDuringReset() const { return m_ulRetryTimeoutsDuringReset; }
    uint32_t GetSendAuxResetWrapMode() const { return m_ulSendAuxResetWrapMode; }
    uint32_t GetForceGearShift() const { return m_ulForceGearShift; }
    uint32_t GetKBCNotifyConfig() const { return m_ulKBCNotifyConfig; }
    uint32_t GetSendDribblePacketsEnable() const { return m_ulSendDribblePacketsEnable; }
    uint32_t GetSendModeBytesWithGlassPass() const { return m_ulSendModeBytesWithGlassPass; }
    uint32_t GetKBCNotificationCommand() const { return m_ulKBCNotificationCommand; }

protected:
    // A port on the byte port given (none: not valid), for a byte port of the caller's kind.
    ChwPS2PDPort(CPortDriver* driver, CPortDevice* device, std::shared_ptr<CosPS2Port> ps2Port);

    // Pauses of the reset; tests pass them at once.
    virtual void WaitMilliseconds(uint32_t milliseconds);
    virtual void WaitMicroseconds(uint32_t microseconds);

    // A setting byte with its rate, tunnelled as the device needs, with the scaling prefix on the
    // first attempt.
    int SendSetting(CPortDevice* device, uint8_t rate, uint8_t value);
    // The command bracket of the quick mode bytes and manufacturer commands: the port mutex, the
    // command state on the own auxiliary device and the device-interrupt response; the end flushes
    // the packetizer and sends Enable when asked, then returns to data.
    void BeginCommandRun();
    int EndCommandRun(int enable);
    // Forgets where the RMI LED lives.
    void ForgetLEDRegisters();
    // The RMI companion of a touchpad that can also be driven over its bus: made once, then
    // started on every detection.
    void HandleRMICompanion(CPortDevice* device);
    // One register byte through the escape, not tunnelled; a register write with its result.
    int ReadRMIByte(uint32_t reg, uint8_t& value);
    int WriteRMIByte(uint32_t reg, uint32_t value, int tunnel = 0);
    // Finds the LED registers of function 0x30 from page 0 on; page follows the selected page.
    int FindLEDRegisters(uint32_t& page);

    // A status request keyed by the device's identifier and tunnelled as the device needs.
    int Query(CPortDevice* device, uint8_t query, uint32_t& reply);
    // Each byte acknowledged in turn; stops at the first that is not.
    int SendBytes(CPortDevice* device, const uint8_t* bytes, size_t count, int tunnel);
    // The reply-cache mode of the byte port.
    int IsReplyCacheMode() const;
    void SetReplyCacheMode(int on);
    // The self-test after an acknowledged Reset: 1 done, 0 this attempt failed, -1 the device
    // refused the reset.
    int AwaitSelfTest(int tunnel);
    // The controller's share of detection: the internal device on, or off for an external mouse.
    void PrepareControllerForDetection();
    // A wheel-mouse probe that found none: with an external device on a controller that can, the
    // device is reset once more with the internal one switched off. True when that happened.
    int SwitchInternalDeviceForExternalMouse(CPortDevice* device);
    // The notification's high nibble: the auxiliary port, plus 4 behind a host.
    uint8_t KBCNotificationPort() const;
    // The notification command and its data byte; the data byte only when the command was taken.
    int SendKBCNotification(uint8_t data);
    int ReadControllerByte(uint8_t& byte);
    // Index, command, one byte read, index restored.
    int MultiKeyRead(uint8_t command, uint8_t index, uint8_t& value);
    // The host the device is reached through; none for a device of its own.
    static CPortDevice* Host(CPortDevice* device);

    std::shared_ptr<CosPS2Port> m_pPS2Port;
    uint32_t m_ulAuxPort;
    CPortDevice* m_pGuest;
    CPortDevice* m_pRMICompanion;
    // Set after construction; cleared when a reset cannot even be sent: the data switch then sends
    // no Enable.
    int32_t m_bEnableAfterConfigure;
    // Touchpads with capability bit 7 want a 20 ms pause after each switch to commands.
    int32_t m_b20ms;
    int32_t m_bRMIStartFailed;
    int32_t m_bGlassPass;
    int32_t m_bGearShiftFirmware;
    // The port status: at most one is set.
    int32_t m_bMousePresent;
    int32_t m_bTouchPadDisabled;
    int32_t m_bStarted;
    // The owner was made by another device, whose byte port this port shares.
    int32_t m_bCreatedByDevice;
    // RMI over PS/2: the back door the capability reply offers, and where the LED lives.
    int32_t m_bRMIBackdoor;
    uint32_t m_ulLEDMask;
    uint32_t m_ulLEDRegister[2];
    // An LED byte went to the device: the data switch may send dribble packets.
    int32_t m_bDribblePending;
    // The manufacturer commands waiting for a commit: kManufacturerSlots words, one kept free.
    static constexpr uint32_t kManufacturerSlots = 17;
    std::unique_ptr<uint32_t[]> m_pManufacturerRing;
    uint32_t m_ulManufacturerWrite;
    uint32_t m_ulManufacturerRead;

    uint32_t m_ulForceThreeButtonOnError;
    uint32_t m_ulPollForDeviceRemoval;
    uint32_t m_ulRedetectPassThruOnResume;
    uint32_t m_ulRMIRevertToPS2WhenIdleDevice;
    uint32_t m_ulRetryTimeoutsDuringDetection;
    uint32_t m_ulRetryTimeoutsDuringReset;
    uint32_t m_ulSendAuxResetWrapMode;
    uint32_t m_ulForceGearShift;
    uint32_t m_ulKBCNotifyConfig;
    uint32_t m_ulSendDribblePacketsEnable;
    uint32_t m_ulSendModeBytesWithGlassPass;
    uint32_t m_ulKBCNotificationCommand;
    uint32_t m_ulInvertZOnStick;


    // Read by the state load.
    uint32_t m_ulDisableUponSuspend = 0;
    uint32_t m_ulInterleaveMode = 0;
    uint32_t m_ulDisableTPIfMousePresent = 0;
    uint32_t m_ulDisableTPIfMousePresentRequested = 0;
    // The user may change the setting until a load says otherwise.
    int32_t m_bDisableTPIfMousePresentChangeable = 1;
    // The interleaving repair: who sent last (0 none, 1 own, 2 guest), when, and each side's last
    // packet.
    uint32_t m_ulLastSender = 0;
    uint32_t m_ulLastPacketTime = 0;
    SRawPacket m_SavedPacket[2] = {};
};
