// The RMI device port: the device port of an RMI touchpad reached over SMBus or I2C (or, for port
// type 8, over no bus of its own). An RMI device describes itself: each page of its register space
// ends with a page description table that lists the functions present, their four register bases
// and their interrupt sources. The port keeps one descriptor per function it knows, fills them from
// those tables, and works out per function which data registers an interrupt must read.
//
// This file declares the whole port; RMIPDPort_Map.cpp holds its construction, the function table,
// the table scan, the register access and the prepare operations; RMIPDPort_Info.cpp the
// device-information read; RMIPDPort_Run.cpp starting, the interrupt chain, polling, the PS/2
// pass-through, LEDs and device control; RMIPDPort_Api.cpp the driver items, the log dump, the
// configuration key name and the board number.
#pragma once

#include "PDPort.h"
#include "RMIPacketizer.h"

#include <cstdint>

class CRMIPort;
class ChwRMIPDPort;

// Marks in the control log.
constexpr EEvent eEventRMILoadRegisterMap = static_cast<EEvent>(193);
constexpr EEvent eEventRMIInterruptEnable = static_cast<EEvent>(194);
constexpr EEvent eEventRMIQueryRead = static_cast<EEvent>(207);
constexpr EEvent eEventRMIControlRead = static_cast<EEvent>(208);
constexpr EEvent eEventRMIStartDevice = static_cast<EEvent>(191);
constexpr EEvent eEventRMIInterruptStatus = static_cast<EEvent>(195);
constexpr EEvent eEventRMIF01Interrupt = static_cast<EEvent>(200);
constexpr EEvent eEventRMIF11Interrupt = static_cast<EEvent>(201);
constexpr EEvent eEventRMIF30Interrupt = static_cast<EEvent>(203);
constexpr EEvent eEventRMIF03Data = static_cast<EEvent>(212);
constexpr EEvent eEventRMIF12Interrupt = static_cast<EEvent>(213);
constexpr EEvent eEventRMINotifyKBC = static_cast<EEvent>(150);

// The RMI port's own driver items (the port kind, ITEM_PORT_KIND, is the base's number).
constexpr uint32_t ITEM_RMI_REVERT_TO_PS2 = 0x100016D;    // write 0: the device goes back to PS/2
constexpr uint32_t ITEM_RMI_ACCEPTED = 0x1000319;         // write: taken, nothing done
constexpr uint32_t ITEM_RMI_MASK_INTERRUPTS = 0x100031B;  // write: interrupts are ignored
constexpr uint32_t ITEM_RMI_DEVICE_CONTROL = 0x100031C;   // write: the F01 device control register
constexpr uint32_t ITEM_RMI_PRESENT = 0x100037D;          // reads 1
constexpr uint32_t ITEM_RMI_READ_BLOCK = 0x200031A;       // address << 16 | count: count bytes
constexpr uint32_t ITEM_RMI_BLOCK = 0x200031D;            // carries a block; served by the base
constexpr uint32_t ITEM_RMI_WRITE_BLOCK = 0x200037E;      // address << 16 | count, then the bytes

// The port identity of ITEM_PORT_KIND, ORed with the bus address.
constexpr uint32_t RMI_PORT_KIND_SMBUS = 0x80000;
constexpr uint32_t RMI_PORT_KIND_I2C = 0x100000;
constexpr uint32_t RMI_PORT_KIND_NO_BUS = 0x200000;

// One function the port knows: where its registers are and what one interrupt reads.
struct RMIFuncDesc
{
    static constexpr uint32_t kDataSize = 256;
    typedef int (ChwRMIPDPort::*PFN_OPERATION)(RMIFuncDesc* descriptor);

    uint32_t FunctionNumber;
    int32_t Present;  // 1 once found in a page description table
    uint8_t Page;
    uint32_t SourceCount;
    uint32_t FirstInterrupt;  // index of its first interrupt bit
    uint32_t InterruptMask;   // its bits in the interrupt status, only with a process operation
    uint8_t DataBase;
    uint8_t ControlBase;
    uint8_t CommandBase;
    uint8_t QueryBase;
    // What one interrupt reads, set by the prepare operation; the length never exceeds the buffer.
    uint16_t DataAddress;
    uint32_t DataLength;
    uint8_t Data[kDataSize];
    int32_t Pending;  // 1 when the data was read and waits for processing
    PFN_OPERATION Prepare;
    PFN_OPERATION Process;
};

class ChwRMIPDPort : public CPDPort, public ChwRMIPacketizer
{
public:
    // The descriptors in their fixed order, which is also the order of every scan, read and
    // processing pass.
    enum EFunctionSlot
    {
        eSlotF01 = 0,  // device control
        eSlotF03,      // PS/2 pass-through FIFO
        eSlotF30,      // GPIO and LEDs
        eSlotF21,      // force sensors
        eSlotF11,      // 2-D sensor
        eSlotF12,      // 2-D sensor, register-descriptor form
        eSlotF34,      // flash
        eSlotF55,      // sensor tuning
        kFunctions,
    };
    static constexpr uint32_t kMaxFoundFunctions = 8;
    // A page description table entry: query, command, control and data base, the interrupt
    // source count (low 3 bits) and the function number. The top entry of page p lies at
    // p * 256 + 0xE9, the others below it.
    static constexpr uint32_t kPageDescriptionTop = 0xE9;
    static constexpr uint32_t kPageDescriptionEntry = 6;
    static constexpr uint32_t kLastPage = 255;
    // The extended-data flag of the 2-D sensor in extended capabilities 4.
    static constexpr uint32_t kF11ExtendedData = 0x8000;
    static constexpr uint32_t kMaxLEDEntries = 8;
    // The status word that asks OnInterrupt to read the interrupt status from the device.
    static constexpr uint32_t kReadInterruptStatus = 0xFFFFFFFF;
    // The PS/2 byte ring of the pass-through FIFO.
    static constexpr uint32_t kPS2RingSize = 256;
    // Work codes of the port thread.
    enum EPortWork : uint32_t
    {
        ePortWorkPoll = 0,
        ePortWorkButtonResend = 1,
    };
    // The delay of the button resend, and the flags of both delayed runs.
    static constexpr uint32_t kButtonResendDelay = 12500;
    static constexpr uint32_t kDelayedRunFlags = 6;
    // The longest block the register items move in one request: the bus record's data.
    static constexpr uint32_t kMaxItemBlock = 256;

    // Clears every field and sets up the function table; then reads the bus address and creates
    // the bus port for port type 6 (SMBus) or 7 (I2C), and reads the remaining parameters. With
    // bus address 0 on any port type but 8 construction ends without a bus port and without the
    // remaining parameters.
    ChwRMIPDPort(CPortDriver* driver, CPortDevice* device, EPortType portType);
    // Deletes the bus port, then the bases go.
    ~ChwRMIPDPort() override;

    // The bus port's transaction logger; none without a bus port.
    CKbcTransactionLogger* GetControlLogger() override;
    ChwRMIPDPort* AsRMIPDPort() override { return this; }

    // The packetizer's way to the pointing device: packets go to it without processed packets.
    CPortDevice* GetPointingDevice() override { return m_pDevice; }
    int SendPacket(SRawPacket* packets, uint32_t count) override;
    // The bus port's (which does nothing).
    virtual void OnSurpriseRemoval();

    // --- The port slots of this port ---

    // Work code 0 runs the interrupt chain as a poll, code 1 the packetizer's button resend.
    void ThreadFunction() override;
    // 1 when a bus port exists.
    int IsValid() override;
    // Gives the bus port the device file, tells a PS/2 partner that RMI takes over, switches the
    // bus mode for a partner that needs it, loads the map with interrupts off and clears the
    // status. 0 on any failure, after which the PS/2 partner takes over again.
    int StartDevice(CosHardwareInfo* info) override;
    int SendOSControl(CosControlInfo* info) override;
    int GetTargetGUID() override;
    void ConnectSlavePointingDevice(CPortDevice* device) override;
    // Leaves the enable registers but ignores interrupts from now on; 0 without a bus port.
    int IdleDevice(CPortDevice* device, int argument, int started = 0) override;
    void ReconnectDevice(CosHardwareInfo* info) override;
    int QueryRemoveDevice() override;
    uint32_t APIValidateItem(CAPI* api, uint32_t item, uint32_t& attributes, uint32_t requestCode) override;
    uint32_t APIGetItem(CAPI* api, uint32_t item, _EDefaultState state, int argument1 = 0, int argument2 = 0) override;
    uint32_t APISetItem(CAPI* api, uint32_t item, int argument = 0) override;
    // Nothing is stored or loaded.
    uint32_t APISaveState() override;
    uint32_t APILoadState(_EDefaultState state) override;
    // The control log to "/tmp/NGIControl.KTL" and the packet log to "/tmp/NGIPacket.KTL";
    // 0xE0040001 when either cannot be written.
    uint32_t APIDumpLogs() override;
    // The port name, then the bus address as "%2x" when it fits.
    int EditConfigKey(char* key, uint32_t size) override;
    int PortState() override;
    EPortType GetPortType() override;
    // An SMBus device made for a PS/2 touchpad takes the touchpad's port number.
    uint32_t GetPortNum() override;
    void NotifyKBCOfDeviceStateChange(uint32_t state) override;
    // Bits 3 and 4 of "KBCNotifyConfig".
    int IgnoreModifierFromHotkey() override;
    int NotifyKBCOfDisableStateAfterHotkeyReceived() override;
    int FullRMIBackdoor(CPortDevice* device) override;
    int TurboRMIBackdoor(CPortDevice* device) override;
    // The digits of the F01 product identifier, and the number after its dash.
    int ReadTouchPadBoardNumber(CPortDevice* device) override;
    // 0 unless "RMIDisableDeviceViaGpio"; else 1, disabled when F30's data meets the touchpad's
    // mask (or, for the pass-through device, its own mask).
    int CheckDeviceDisabledByGpio(int& disabled, int passThrough) override;
    // The zero enable mask, and interrupts ignored.
    int OnConfigurePortForCommands() override;
    // The enable mask, and interrupts served; nothing to do while polling or without reporting.
    int OnConfigurePortForData(int enableReporting) override;
    int OnConfigurePortForIdle(int sendDisable) override;
    int OnConfigurePortForDiag() override;
    // Whether the F01 query base register answers.
    int OnDetectDeviceStandard(CPortDevice* device) override;
    int OnDetectDeviceWheelmouse(CPortDevice* device) override;
    int OnDetectDeviceStick(CPortDevice* device) override;
    // A touchpad for manufacturer byte 1, else edtUnknown.
    EDeviceType OnDetectDeviceQelvaro(CPortDevice* device) override;
    int ReadDeviceInfoNublet(CPortDevice* device) override;
    int ReadDeviceInfoControlBar(CPortDevice* device) override;
    int OnDetectDevice5BtnWheelmouse(CPortDevice* device) override;
    // The packetizer starts over; a PS/2 partner takes over again.
    int OnDeviceReset() override;
    // Writes 1 to the F01 command register.
    int OnResetDevice(CPortDevice* device) override;
    int OnRecalibrateDevice(CPortDevice* device) override;
    // The LED of F30 by the device's illumination flags.
    int OnSendDeviceState(CPortDevice* device) override;

    // --- Interrupts ---

    // 0 while interrupts are not served. Otherwise reads the status (kReadInterruptStatus) or takes
    // the given one, reads the data of every function whose bit is pending, each read nested in
    // the callback of the one before, and processes them in table order; 1.
    int OnInterrupt(uint32_t status);
    // The callback of the bus port's ReadFuncData: goes on with the chain.
    static void ReadFuncDataCB(void* port, RMIFuncDesc* descriptor);
    // Runs the process operation of every function whose data waits, in table order.
    void ProcessFuncData();
    // The interrupt status registers as one word; 0 when the read fails.
    int ReadRMIInterruptStatus(uint32_t& status);
    // Reads the status and drops it: the device clears it on read.
    int ClearInterruptStatus();

    // --- The PS/2 pass-through FIFO ---

    // Writes the byte to F03 and takes the next ring byte as its acknowledgement; two tries.
    int WritePS2Byte(uint8_t byte);
    // The byte at the ring's read position; never waits; 1.
    int ReadPS2Byte(uint8_t& byte, uint32_t waitTime);
    // Reads F03's data block once and drops it.
    int ClearPS2FIFO();
    // A byte for the keyboard controller; no controller is reached from this port.
    virtual void PutControllerByteToPS2Port(uint8_t port, uint8_t value);
    // A data notification of the bus: an interrupt when it names this device's bus address.
    void OnDataNotification(void* context, uint8_t address, uint16_t value);

    int InterruptsEnabled() const { return m_bInterruptsEnabled; }

    // --- Device information ---

    // Reads the query and control registers of every function found into the device
    // information, sets up a few control registers, the GPIO buttons and the LED registers, and
    // runs the prepare operations. 1 on success, 0 when a register access fails (what was stored
    // before stays stored).
    int ReadDeviceInfoTouchPad(CPortDevice* device) override;
    // Writes the interrupt enable registers of F01, a byte per eight interrupt sources. 0 at the
    // first failed write.
    int WriteRMIInterruptEnableMask(uint32_t mask);

    // --- Register map ---

    // Zeroes the eight descriptors and fills in the function numbers and operations; a non-zero
    // argument leaves F01 without a process operation.
    void InitRMIRegisterMap(int noF01Handler);
    // The page description table scan from page 0 upwards; with pageZeroOnly only page 0. 1 on
    // success, 0 when a register read fails (what was filled before stays filled).
    int LoadRMIRegisterMap(int pageZeroOnly);
    // The descriptor with that function number in table order, or null.
    RMIFuncDesc* FindRMIFuncDesc(uint32_t functionNumber);

    // --- Register access through the bus port; each fails without one ---

    using CPDPort::ReadRMIRegister;
    using CPDPort::WriteRMIRegister;
    int ReadRMIRegister(uint16_t address, uint8_t& value);
    int WriteRMIRegister(uint16_t address, uint8_t value);
    int ReadRMIRegisters(uint16_t address, uint16_t& value);
    int WriteRMIRegisters(uint16_t address, uint16_t value);
    int ReadRMIRegisters(uint16_t address, uint8_t* buffer, uint32_t count);
    int WriteRMIRegisters(uint16_t address, const uint8_t* data, uint32_t count);

    // --- Prepare operations: the data address and length of one interrupt, then the bus port's
    // OnPrepareFunc ---

    int PrepareF01(RMIFuncDesc* descriptor);
    int PrepareF03(RMIFuncDesc* descriptor);
    int PrepareF11(RMIFuncDesc* descriptor);
    int PrepareF12(RMIFuncDesc* descriptor);
    int PrepareF21(RMIFuncDesc* descriptor);
    int PrepareF30(RMIFuncDesc* descriptor);
    int PrepareF34(RMIFuncDesc* descriptor);

    // --- Process operations, run for each function whose data an interrupt read ---

    int ProcessF01Interrupt(RMIFuncDesc* descriptor);
    int ProcessF03Interrupt(RMIFuncDesc* descriptor);
    int ProcessF30Interrupt(RMIFuncDesc* descriptor);
    int ProcessF21Interrupt(RMIFuncDesc* descriptor);
    int ProcessF11Interrupt(RMIFuncDesc* descriptor);
    int ProcessF12Interrupt(RMIFuncDesc* descriptor);
    int ProcessF34Interrupt(RMIFuncDesc* descriptor);

    // The bus port, none for port type 8 or without a bus address. The X side hands it the device
    // file's new descriptor through its StartDevice when the server reopened the file.
    CRMIPort* GetRMIPort() const { return m_pRMIPort; }

protected:
    // Pauses of the start; tests pass them at once.
    virtual void WaitMilliseconds(uint32_t milliseconds);
    // The partner device and, when it is a PS/2 device with a port, that port.
    CPortDevice* Partner() const;
    CPDPort* PS2PartnerPort() const;
    // The next step of the interrupt chain: the next pending function's read, or the processing.
    void ContinueInterruptChain();
    // Ends the chain without processing anything.
    void DropInterrupt();
    uint16_t F01Address(uint8_t base, uint32_t offset) const;

    // The register address of a function's base plus an offset, in 16 bits.
    static uint16_t RegisterAddress(const RMIFuncDesc& descriptor, uint8_t base, uint32_t offset);
    // A data length cut to the descriptor's buffer.
    static uint32_t ClampDataLength(uint64_t length);
    uint32_t ReadParameter(const char* name, uint32_t defaultValue) const;

    // The device-information read, one function at a time; each 0 at a failed register access.
    struct SSensorGeometry;
    int ReadF01Info(CPortDevice* device);
    int ReadF03Info(uint8_t& passThroughKind, int& passThroughBit6);
    int ReadF11Info(SSensorGeometry& sensor);
    int ReadF12Info(SSensorGeometry& sensor);
    int ReadF21Info(CPortDevice* device);
    int ReadF30Buttons(int hasLEDs, int hasGPIO, uint32_t lines);
    // Reads a function's query or control block and logs it with the function number first.
    int ReadFunctionBlock(const RMIFuncDesc& descriptor, int control, uint32_t offset, uint8_t* buffer, uint32_t count);
    void LogFunctionBlock(EEvent event, const RMIFuncDesc& descriptor, const uint8_t* bytes, uint32_t count);

    EPortType m_ePortType;
    CRMIPort* m_pRMIPort;
    RMIFuncDesc m_FuncDesc[kFunctions];
    int32_t m_bPollInterrupts;
    uint32_t m_ulPollInterval;
    uint8_t m_ucFoundFunctions[kMaxFoundFunctions];
    uint32_t m_ulFoundFunctionCount;
    uint32_t m_ulInterruptIndex;      // the next interrupt bit to assign
    uint32_t m_ulInterruptSources;    // total interrupt source count
    uint32_t m_ulInterruptEnableMask;  // the masks of the functions that have a process operation
    char m_szProductId[11];  // F01 query bytes 11 to 20
    uint32_t m_ulF34BlockSize;
    int32_t m_bDisableDeviceViaGpio;
    uint8_t m_ucDisableTPDeviceMask;
    uint8_t m_ucDisablePassthruDeviceMask;
    uint32_t m_ulKBCNotifyConfig;
    int32_t m_bIgnoreQuery27;
    // Interrupt chain, LEDs and the PS/2 pass-through.
    uint32_t m_ulPendingInterrupts;
    int32_t m_bInterruptsEnabled;
    uint32_t m_ulLEDEntryCount;
    uint8_t m_ucLEDEntries[8];
    uint16_t m_usLEDRegister;
    uint16_t m_usLEDPatternRegister;
    uint8_t m_ucPS2Ring[256];
    uint32_t m_ulPS2ReadPosition;
    uint32_t m_ulPS2WritePosition;
    uint32_t m_ulPS2FIFOSize;  // the "RMIPS2FIFOSize" parameter
    int32_t m_iFIFOMode;
    CPortDevice* m_pPassThruDevice;
    // The slots whose data the current chain has read in its scan: each is read once at most, so
    // that a device holding its status bits cannot nest reads without end.
    uint32_t m_ulChainReads;
};
