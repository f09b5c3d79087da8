// The register space of a simulated RMI touchpad: 64 KiB of 8-bit registers addressed by page << 8
// | register, with a page description table at the top of each page and the interrupt status
// registers that the device clears when they are read.
//
// The emulated PS/2 touchpad keeps its registers behind the 0xE7 escape here, and the simulated bus
// answers the SMBus and I2C transfers from here. Not thread-safe: its owner locks around it.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

class CRMIRegisterSpace
{
public:
    static constexpr uint32_t kSize = 0x10000;
    // The top page description entry of a page lies here; the others follow downwards.
    static constexpr uint8_t kPageDescriptionTop = 0xE9;
    static constexpr uint8_t kPageDescriptionEntry = 6;
    // Entries that fit in one page, from the top one down to offset 5.
    static constexpr int kEntriesPerPage = kPageDescriptionTop / kPageDescriptionEntry + 1;

    // One function as a page description entry lists it.
    struct SFunction
    {
        uint8_t number = 0;
        uint8_t queryBase = 0;
        uint8_t commandBase = 0;
        uint8_t controlBase = 0;
        uint8_t dataBase = 0;
        uint8_t sources = 0;  // the source byte as written; the driver reads its low 3 bits
    };

    // The four register blocks of a function.
    enum EBlock
    {
        eQuery,
        eCommand,
        eControl,
        eData,
    };

    CRMIRegisterSpace();

    // Every register 0, no functions, no interrupt status.
    void Clear();

    // Plain access, without side effects.
    uint8_t Get(uint16_t address) const;
    void Set(uint16_t address, uint8_t value);
    void Set(uint16_t address, const std::vector<uint8_t>& values);

    // The device's side of a transfer: a read of an interrupt status register clears it.
    uint8_t Read(uint16_t address);
    void Write(uint16_t address, uint8_t value) { Set(address, value); }
    // A transfer of count bytes from the address on: byte by byte, or the bytes of the packet
    // register at the address (0 past its end; a write replaces its first bytes).
    void ReadBlock(uint16_t address, uint8_t* buffer, uint32_t count);
    void WriteBlock(uint16_t address, const uint8_t* data, uint32_t count);

    // A packet register: several bytes behind one address, read and written as a whole, as the
    // register-descriptor functions lay out their registers.
    void SetPacketRegister(uint16_t address, const std::vector<uint8_t>& bytes);
    // Its bytes; empty when the address holds none.
    std::vector<uint8_t> PacketRegister(uint16_t address) const;

    // Writes the next page description entry of the page. Device control (0x01) also places the
    // interrupt status registers at its data base + 1. False when the page's table is full.
    bool AddFunction(uint8_t page, const SFunction& function);
    // Writes the entry at the index-th place from the top of the page, whatever it holds; an index
    // outside the page writes nothing.
    void SetPageDescription(uint8_t page, int index, const SFunction& function);
    int FunctionCount(uint8_t page) const { return m_functionCounts[page]; }
    // The interrupt sources of every function added, a bit each.
    uint32_t InterruptSources() const { return m_sources; }

    // --- A function's registers, by the first entry that lists it ---

    // The address of a register of the block (page << 8 | base + offset, the offset added within
    // the page), -1 when no function of that number was added.
    int FunctionAddress(uint8_t number, EBlock block, uint32_t offset = 0) const;
    // Writes the bytes into the block from the offset on; false when the function is absent.
    bool SetBlock(uint8_t number, EBlock block, const std::vector<uint8_t>& bytes, uint32_t offset = 0);
    // The count bytes of the block from the offset on; empty when the function is absent.
    std::vector<uint8_t> GetBlock(uint8_t number, EBlock block, uint32_t count, uint32_t offset = 0) const;

    // F12 describes which of its control registers exist in a presence register behind its query
    // base: byte 4 holds its size, the bits start at byte 1 of it (or at byte 3 when byte 0 is 0).
    // Lists the registers present, with the presence register's first byte and size; false
    // without F12 or when the registers do not fit the size.
    bool SetF12ControlPresence(const std::vector<int>& registers, uint8_t firstByte = 1, uint8_t size = 5);
    // The address the device gives a present F12 control register: the control base plus the
    // number of present registers below it. -1 when it is absent.
    int F12ControlAddress(int reg) const;
    // Makes a present F12 control register a packet register of these bytes; false when absent.
    bool SetF12Control(int reg, const std::vector<uint8_t>& bytes);

    // ORs the bits into the interrupt status registers (bit i in byte i / 8).
    void RaiseInterrupt(uint32_t bits);
    // The first status register, -1 until device control is added.
    int InterruptStatusAddress() const { return m_statusAddress; }
    uint32_t InterruptStatusBytes() const { return (m_sources + 7) / 8; }

private:
    bool IsStatusRegister(uint16_t address) const;
    const SFunction* FindFunction(uint8_t number, uint8_t& page) const;

    struct SPlaced
    {
        uint8_t page;
        SFunction function;
    };
    std::vector<SPlaced> m_placed;
    std::vector<int> m_f12Present;
    std::map<uint16_t, std::vector<uint8_t>> m_packetRegisters;

    std::vector<uint8_t> m_registers;
    int m_functionCounts[256];
    uint32_t m_sources = 0;
    int m_statusAddress = -1;
};

// A function at these register block bases with one interrupt source.
inline CRMIRegisterSpace::SFunction RMIFunctionAt(uint8_t number, uint8_t query, uint8_t command, uint8_t control,
                                                  uint8_t data)
{
    CRMIRegisterSpace::SFunction function;
    function.number = number;
    function.queryBase = query;
    function.commandBase = command;
    function.controlBase = control;
    function.dataBase = data;
    function.sources = 1;
    return function;
}
