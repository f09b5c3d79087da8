// The RMI bus ports: byte, word and block access to the 8-bit registers of an RMI touchpad in its
// 16-bit address space (the high byte is the register page), over SMBus or I2C.
//
// CRMIPort is the register-access port: reads and writes of every width on top of two abstract
// operations, Read and Write, plus the interrupt bookkeeping of the RMI device port. CRMISMBPort
// adds what SMBus needs: SMBus addresses only 8-bit command codes, so the port keeps a table of
// eight mappings from register address and byte count to command code, writes a mapping into the
// device before using it, and cuts transfers into pieces of at most 32 bytes. CosSMBPort and
// CosI2CPort carry out the transfers on the device file that the X server opened.
//
// Each bus transfer is one call with a request number and the 264-byte transfer record. The call
// goes through a CRMIBusTransfer: by default the ioctl on the device file; tests put a simulated
// sensor in its place.
//
// Operations report 1 for success and 0 for failure. The ports take no lock: the RMI device port
// calls them under the driver API lock.
#pragma once

#include "TransactionLog.h"

#include <cstddef>
#include <cstdint>

class CPDPort;
class CPortDevice;
struct CosControlInfo;
struct CosHardwareInfo;
struct RMIFuncDesc;

// Marks in the port's transaction log.
constexpr EEvent eEventRMISwitchMode = static_cast<EEvent>(192);
constexpr EEvent eEventRMICommandCode = static_cast<EEvent>(199);

// The argument of every bus transfer; zeroed before each call.
struct SRMIBusRecord
{
    static constexpr uint32_t kDataSize = 256;

    uint16_t Address;  // I2C register address
    uint8_t Command;   // SMBus command code
    uint8_t Reserved;
    uint32_t Count;    // byte count; left 0 in an SMBus block read
    uint8_t Data[kDataSize];
};
static_assert(sizeof(SRMIBusRecord) == 264, "the transfer record is 264 bytes");
static_assert(offsetof(SRMIBusRecord, Command) == 2 && offsetof(SRMIBusRecord, Count) == 4 &&
                  offsetof(SRMIBusRecord, Data) == 8,
              "the transfer record's fields sit at their fixed offsets");

// Request numbers of the device file: group 's', numbers 1 to 4, the size field 4.
enum ERMIBusRequest : uint32_t
{
    eRMIBusI2CWrite = 0x40047301,
    eRMIBusI2CRead = 0x80047302,
    eRMIBusSMBBlockWrite = 0x40047303,
    eRMIBusSMBBlockRead = 0x80047304,
};

// One bus transfer on a device file.
class CRMIBusTransfer
{
public:
    virtual ~CRMIBusTransfer() {}
    // 0 on success, any other value on failure, as the device file's ioctl answers.
    virtual int Transfer(int fd, uint32_t request, SRMIBusRecord* record) = 0;
};

// The transfer the ports use unless told otherwise: ioctl on the descriptor.
class CosRMIBusIoctl : public CRMIBusTransfer
{
public:
    int Transfer(int fd, uint32_t request, SRMIBusRecord* record) override;
    static CosRMIBusIoctl& Instance();
};

// What ReadFuncData calls once the function's data block has been read.
typedef void (*PFN_RMI_FUNC_DATA_CALLBACK)(void* context, RMIFuncDesc* descriptor);

class CRMIPort
{
public:
    // The buffer size of the transaction logger comes from "KbcTransactionBufferSize" below "Debug".
    CRMIPort(uint8_t busAddress, CPDPort* owner);
    virtual ~CRMIPort();
    CRMIPort(const CRMIPort&) = delete;
    CRMIPort& operator=(const CRMIPort&) = delete;

    // --- Slots in their fixed order ---

    virtual int IsValid() = 0;
    virtual int GetTargetGUID();
    virtual int OSControl(CosControlInfo* info);
    virtual int StartDevice(CosHardwareInfo* info);
    virtual void IdleDevice(CPortDevice* device, int argument);
    virtual void ProcessAttention(uint16_t value);
    virtual int QueryRemoveDevice();
    virtual void OnSurpriseRemoval();
    virtual int SwitchMode();
    virtual int ReadByte(uint16_t address, uint8_t& value);
    virtual int WriteByte(uint16_t address, uint8_t value);
    // Little-endian; the out value is left alone when the read fails.
    virtual int ReadWord(uint16_t address, uint16_t& value);
    // The low byte, then the high byte.
    virtual int WriteWord(uint16_t address, uint16_t value);
    virtual int ReadBlock(uint16_t address, uint8_t* buffer, uint32_t count);
    virtual int WriteBlock(uint16_t address, const uint8_t* data, uint32_t count);
    virtual int StartProcessingInterrupt();
    virtual void FinishProcessingInterrupt();
    virtual int IsProcessingInterrupt();
    virtual int OnPrepareFunc(RMIFuncDesc* descriptor);
    // Reads the function's data block into its buffer, stores the outcome (1 or 0) in its pending
    // flag, then calls callback(context, descriptor) before returning 1: a chain of reads built on
    // it is a chain of nested calls.
    virtual int ReadFuncData(void* context, RMIFuncDesc* descriptor, PFN_RMI_FUNC_DATA_CALLBACK callback);
    virtual int Read(uint16_t address, uint8_t* buffer, uint32_t count) = 0;
    virtual int Write(uint16_t address, const uint8_t* data, uint32_t count) = 0;

    // --- Not virtual ---

    uint8_t GetBusAddress() const { return m_ucBusAddress; }
    CKbcTransactionLogger* GetTransactionLogger() const { return m_pLogger; }
    CPDPort* GetOwner() const { return m_pOwner; }
    // What carries the transfers of the concrete buses; null puts the default back.
    void SetTransfer(CRMIBusTransfer* transfer);
    // What bus ports made from now on use: the device file's ioctl, unless a test puts a
    // simulated sensor in its place (null puts the ioctl back).
    static void SetDefaultTransfer(CRMIBusTransfer* transfer);
    CRMIBusTransfer* GetTransfer() const { return m_pTransfer; }

protected:
    // One block as one record on the bus: data, when given, goes out in it; buffer, when given,
    // gets count bytes of the answer. 0 when the block does not fit a record or the transfer fails.
    int TransferBlock(int fd, uint32_t request, SRMIBusRecord& record, const uint8_t* data, uint8_t* buffer, uint32_t count);

    uint8_t m_ucBusAddress;
    CKbcTransactionLogger* m_pLogger;
    CPDPort* m_pOwner;
    int32_t m_bProcessingInterrupt;
    CRMIBusTransfer* m_pTransfer;
};

// Register access over SMBus through the device's table of eight command-code mappings.
class CRMISMBPort : public CRMIPort
{
public:
    enum ESmbTransactionType : uint32_t
    {
        eSmbRead = 0,
        eSmbWrite = 1,
    };
    // One mapping of the table.
    struct SMapping
    {
        uint16_t Address;
        uint8_t Count;
        uint8_t Reserved;
        uint32_t Pin;  // non-zero: never chosen for a new mapping
    };
    static constexpr int kMappings = 8;
    // The most bytes of one mapped transfer.
    static constexpr uint32_t kMaxPiece = 32;
    // Command codes: 0 to 7 move data through their mapping, 0x80 to 0x87 write the mappings.
    static constexpr uint8_t kMappingCommand = 0x80;
    // The byte register that answers 1 once the device is in RMI mode.
    static constexpr uint8_t kModeRegister = 0xFD;
    static constexpr int kModeTries = 5;

    CRMISMBPort(uint8_t busAddress, CPDPort* owner);

    int SwitchMode() override;
    // Pieces of at most 32 bytes at rising addresses; the first failing piece ends the transfer
    // with 0, the pieces before it stay transferred. A count of 0 moves nothing and succeeds.
    int Read(uint16_t address, uint8_t* buffer, uint32_t count) override;
    int Write(uint16_t address, const uint8_t* data, uint32_t count) override;
    virtual int ReadSMBByte(uint8_t command, uint8_t& value) = 0;
    virtual int WriteSMBByte(uint8_t command, uint8_t value) = 0;
    virtual int ReadSMBBlock(uint8_t command, uint8_t* buffer, uint32_t count) = 0;
    virtual int WriteSMBBlock(uint8_t command, const uint8_t* data, uint32_t count) = 0;

    // One mapped transfer of at most 32 bytes. A failed transfer is tried once more after the
    // whole table was emptied and the address mapped afresh.
    int SMBRead(uint16_t address, uint8_t* buffer, uint32_t count);
    int SMBWrite(uint16_t address, const uint8_t* data, uint32_t count);
    // The command code of the address (and, for a read, the count): a mapping already in the table,
    // or a new one written into the device in the next free slot. reset empties the table first.
    int GetSMBCommandCode(uint8_t& code, ESmbTransactionType type, uint16_t address, uint32_t count, int pin, int reset);
    void ResetSMBMappingTable();

    const SMapping& GetMapping(int slot) const { return m_Mappings[slot & (kMappings - 1)]; }
    uint32_t GetNextSlot() const { return m_ulNextSlot; }

private:
    int MappedTransfer(ESmbTransactionType type, uint16_t address, uint8_t* buffer, const uint8_t* data, uint32_t count);

    SMapping m_Mappings[kMappings];
    uint32_t m_ulNextSlot;
};

// SMBus block transfers with ioctl calls on the device file.
class CosSMBPort : public CRMISMBPort
{
public:
    CosSMBPort(uint8_t busAddress, CPDPort* owner);

    // 1 when the descriptor is not negative.
    int IsValid() override;
    // Takes the descriptor of the hardware information; a null argument keeps the old one.
    int StartDevice(CosHardwareInfo* info) override;
    // Byte transfers are not carried on this bus: 0, nothing touched.
    int ReadSMBByte(uint8_t command, uint8_t& value) override;
    int WriteSMBByte(uint8_t command, uint8_t value) override;
    // Counts above the record's 256 data bytes are refused before any transfer.
    int ReadSMBBlock(uint8_t command, uint8_t* buffer, uint32_t count) override;
    int WriteSMBBlock(uint8_t command, const uint8_t* data, uint32_t count) override;

    int GetDescriptor() const { return m_iFd; }

private:
    int m_iFd;
};

// I2C register transfers with ioctl calls on the device file; the device takes the 16-bit register
// address directly.
class CosI2CPort : public CRMIPort
{
public:
    CosI2CPort(uint8_t busAddress, CPDPort* owner);

    int IsValid() override;
    int StartDevice(CosHardwareInfo* info) override;
    // Counts above the record's 256 data bytes are refused before any transfer. A failed read
    // leaves the buffer untouched.
    int Read(uint16_t address, uint8_t* buffer, uint32_t count) override;
    int Write(uint16_t address, const uint8_t* data, uint32_t count) override;

    int GetDescriptor() const { return m_iFd; }

private:
    int m_iFd;
};
