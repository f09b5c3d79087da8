// A simulated RMI touchpad on SMBus or I2C, in the place of the device file's ioctl: it answers the
// transfer records of the bus ports from a register space as the sensor would.
//
// - I2C write and read carry the 16-bit register address and up to 256 bytes.
// - SMBus block transfers carry at most 32 bytes. A block write of 4 bytes {address low, address
//   high, count, flag} to command 0x80 + slot maps the slot; a block read of command slot (0 to 7)
//   answers the mapped count of bytes from the mapped address, and a block write of command slot
//   writes its bytes there. An unmapped slot, or any other command, fails.
// - A negative descriptor fails, as the device file would; so does an unknown request.
// - Every transfer is logged with the record as it arrived and its result; failures can be
//   injected per request and command.
#pragma once

#include "RMIPort.h"
#include "RMIRegisterSpace.h"

#include <cstdint>
#include <vector>

class CSimulatedRMIBus : public CRMIBusTransfer
{
public:
    static constexpr uint32_t kSMBusBlockMax = 32;
    static constexpr int kMappings = 8;
    static constexpr uint8_t kMappingCommand = 0x80;

    struct STransfer
    {
        int fd = -1;
        uint32_t request = 0;
        SRMIBusRecord record{};     // as the port handed it over
        std::vector<uint8_t> data;  // the bytes written, or the bytes a read answered
        int address = -1;           // the first register reached; -1 for a mapping or a failure
        int result = 0;
    };
    struct SMapping
    {
        bool mapped = false;
        uint16_t address = 0;
        uint8_t count = 0;
        uint8_t flag = 0;
    };

    CRMIRegisterSpace& Registers() { return m_registers; }

    int Transfer(int fd, uint32_t request, SRMIBusRecord* record) override;

    const std::vector<STransfer>& Transfers() const { return m_transfers; }
    void ClearTransfers() { m_transfers.clear(); }
    // Transfers seen, logged or not.
    uint64_t TransferCount() const { return m_count; }
    // Off: transfers are only counted (for benchmarks).
    void SetLogging(bool on) { m_logging = on; }

    const SMapping& Mapping(int slot) const { return m_mappings[slot & (kMappings - 1)]; }
    // The device loses its SMBus mappings, as after a reset.
    void ForgetMappings();

    // The next `times` transfers of the request fail without touching the registers; with a
    // target other than -1 only those with that SMBus command code or I2C register address.
    void InjectFailure(uint32_t request, int times = 1, int target = -1);
    void ClearFailures() { m_failures.clear(); }

private:
    struct SFailure
    {
        uint32_t request;
        int target;
        int times;
    };

    int Answer(uint32_t request, SRMIBusRecord& record, STransfer& transfer);
    bool TakeFailure(uint32_t request, const SRMIBusRecord& record);
    void ReadRegisters(uint16_t address, uint32_t count, SRMIBusRecord& record, STransfer& transfer);
    void WriteRegisters(uint16_t address, uint32_t count, const SRMIBusRecord& record, STransfer& transfer);

    CRMIRegisterSpace m_registers;
    SMapping m_mappings[kMappings];
    std::vector<SFailure> m_failures;
    std::vector<STransfer> m_transfers;
    uint64_t m_count = 0;
    bool m_logging = true;
};
