// The RMI device port: the device port of an RMI touchpad reached over SMBus or I2C (or, for port
// type 8, over no bus of its own). An RMI device describes itself: each page of its register space
// ends with a page description table that lists the functions present, their four register bases
// and their interrupt sources. The port keeps one descriptor per function it knows, fills them from
// those tables, and works out per function which data registers an interrupt must read.
//
// This file declares the whole port; RMIPDPort_Map.cpp holds its construction, the function table,
// the table scan, the register access and the prepare operations. Starting, interrupts, device
// control, the device-information read and the API items come in their own files.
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

    // Clears every field and sets up the function table; then reads the bus address and creates
    // the bus port for port type 6 (SMBus) or 7 (I2C), and reads the remaining parameters. With
    // bus address 0 on any port type but 8 construction ends without a bus port and without the
    // remaining parameters.
    ChwRMIPDPort(CTPDriver* driver, CPointingDevice* device, EPortType portType);
    // Deletes the bus port, then the bases go.
    ~ChwRMIPDPort() override;

    // The bus port's transaction logger; none without a bus port.
    CKbcTransactionLogger* GetControlLogger() override;

    // The packetizer's way to the pointing device: packets go to it without processed packets.
    CPointingDevice* GetPointingDevice() override { return m_pDevice; }
    int SendPacket(SRawPacket* packets, uint32_t count) override;

    // --- Device information ---

    // Reads the query and control registers of every function found into the device
    // information, sets up a few control registers, the GPIO buttons and the LED registers, and
    // runs the prepare operations. 1 on success, 0 when a register access fails (what was stored
    // before stays stored).
    int ReadDeviceInfoTouchPad(CPointingDevice* device) override;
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
    // The register address of a function's base plus an offset, in 16 bits.
    static uint16_t RegisterAddress(const RMIFuncDesc& descriptor, uint8_t base, uint32_t offset);
    // A data length cut to the descriptor's buffer.
    static uint32_t ClampDataLength(uint64_t length);
    uint32_t ReadParameter(const char* name, uint32_t defaultValue) const;

    // The device-information read, one function at a time; each 0 at a failed register access.
    struct SSensorGeometry;
    int ReadF01Info(CPointingDevice* device);
    int ReadF03Info(uint8_t& passThroughKind, int& passThroughBit6);
    int ReadF11Info(SSensorGeometry& sensor);
    int ReadF12Info(SSensorGeometry& sensor);
    int ReadF21Info(CPointingDevice* device);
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
    CPointingDevice* m_pPassThruDevice;
};
