// The register space of a simulated RMI touchpad: 64 KiB of 8-bit registers addressed by page << 8
// | register, with a page description table at the top of each page and the interrupt status
// registers that the device clears when they are read.
//
// The emulated PS/2 touchpad keeps its registers behind the 0xE7 escape here, and the simulated bus
// answers the SMBus and I2C transfers from here. Not thread-safe: its owner locks around it.
#pragma once

#include <cstdint>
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

    // Writes the next page description entry of the page. Device control (0x01) also places the
    // interrupt status registers at its data base + 1. False when the page's table is full.
    bool AddFunction(uint8_t page, const SFunction& function);
    // Writes the entry at the index-th place from the top of the page, whatever it holds; an index
    // outside the page writes nothing.
    void SetPageDescription(uint8_t page, int index, const SFunction& function);
    int FunctionCount(uint8_t page) const { return m_functionCounts[page]; }
    // The interrupt sources of every function added, a bit each.
    uint32_t InterruptSources() const { return m_sources; }

    // ORs the bits into the interrupt status registers (bit i in byte i / 8).
    void RaiseInterrupt(uint32_t bits);
    // The first status register, -1 until device control is added.
    int InterruptStatusAddress() const { return m_statusAddress; }
    uint32_t InterruptStatusBytes() const { return (m_sources + 7) / 8; }

private:
    bool IsStatusRegister(uint16_t address) const;

    std::vector<uint8_t> m_registers;
    int m_functionCounts[256];
    uint32_t m_sources = 0;
    int m_statusAddress = -1;
};
