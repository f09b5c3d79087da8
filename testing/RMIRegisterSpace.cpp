#include "RMIRegisterSpace.h"

#include <algorithm>

namespace
{
const uint8_t kDeviceControl = 0x01;
}

CRMIRegisterSpace::CRMIRegisterSpace() : m_registers(kSize, 0) { Clear(); }

void CRMIRegisterSpace::Clear()
{
    std::fill(m_registers.begin(), m_registers.end(), 0);
    std::fill(std::begin(m_functionCounts), std::end(m_functionCounts), 0);
    m_sources = 0;
    m_statusAddress = -1;
}

uint8_t CRMIRegisterSpace::Get(uint16_t address) const { return m_registers[address]; }

void CRMIRegisterSpace::Set(uint16_t address, uint8_t value) { m_registers[address] = value; }

void CRMIRegisterSpace::Set(uint16_t address, const std::vector<uint8_t>& values)
{
    for (uint8_t value : values)
        m_registers[address++] = value;
}

uint8_t CRMIRegisterSpace::Read(uint16_t address)
{
    const uint8_t value = m_registers[address];
    if (IsStatusRegister(address))
        m_registers[address] = 0;
    return value;
}

bool CRMIRegisterSpace::AddFunction(uint8_t page, const SFunction& function)
{
    if (m_functionCounts[page] >= kEntriesPerPage)
        return false;
    SetPageDescription(page, m_functionCounts[page]++, function);
    m_sources += function.sources & 0x07;
    if (function.number == kDeviceControl)
        m_statusAddress = static_cast<uint16_t>(page << 8 | static_cast<uint8_t>(function.dataBase + 1));
    return true;
}

void CRMIRegisterSpace::SetPageDescription(uint8_t page, int index, const SFunction& function)
{
    if (index < 0 || index >= kEntriesPerPage)
        return;
    const uint16_t entry = static_cast<uint16_t>(page << 8 | (kPageDescriptionTop - index * kPageDescriptionEntry));
    Set(entry, {function.queryBase, function.commandBase, function.controlBase, function.dataBase, function.sources,
                function.number});
}

void CRMIRegisterSpace::RaiseInterrupt(uint32_t bits)
{
    if (m_statusAddress < 0)
        return;
    for (uint32_t i = 0; i < InterruptStatusBytes() && i < 4; ++i)
    {
        const uint16_t address = static_cast<uint16_t>(m_statusAddress + i);
        m_registers[address] = static_cast<uint8_t>(m_registers[address] | bits >> (8 * i));
    }
}

bool CRMIRegisterSpace::IsStatusRegister(uint16_t address) const
{
    if (m_statusAddress < 0)
        return false;
    const uint16_t offset = static_cast<uint16_t>(address - m_statusAddress);
    return offset < InterruptStatusBytes();
}
