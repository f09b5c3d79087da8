#include "RMIRegisterSpace.h"

#include <algorithm>

namespace
{
const uint8_t kDeviceControl = 0x01;
const uint8_t kSensorF12 = 0x12;
const uint32_t kF12PresenceSize = 4;
const uint32_t kF12Presence = 5;
}

CRMIRegisterSpace::CRMIRegisterSpace() : m_registers(kSize, 0) { Clear(); }

void CRMIRegisterSpace::Clear()
{
    std::fill(m_registers.begin(), m_registers.end(), 0);
    std::fill(std::begin(m_functionCounts), std::end(m_functionCounts), 0);
    m_sources = 0;
    m_statusAddress = -1;
    m_placed.clear();
    m_f12Present.clear();
    m_packetRegisters.clear();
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

void CRMIRegisterSpace::ReadBlock(uint16_t address, uint8_t* buffer, uint32_t count)
{
    auto packet = m_packetRegisters.find(address);
    if (packet != m_packetRegisters.end())
    {
        for (uint32_t i = 0; i < count; ++i)
            buffer[i] = i < packet->second.size() ? packet->second[i] : 0;
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        buffer[i] = Read(static_cast<uint16_t>(address + i));
}

void CRMIRegisterSpace::WriteBlock(uint16_t address, const uint8_t* data, uint32_t count)
{
    auto packet = m_packetRegisters.find(address);
    if (packet != m_packetRegisters.end())
    {
        if (packet->second.size() < count)
            packet->second.resize(count);
        std::copy(data, data + count, packet->second.begin());
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        Write(static_cast<uint16_t>(address + i), data[i]);
}

void CRMIRegisterSpace::SetPacketRegister(uint16_t address, const std::vector<uint8_t>& bytes)
{
    m_packetRegisters[address] = bytes;
}

std::vector<uint8_t> CRMIRegisterSpace::PacketRegister(uint16_t address) const
{
    auto packet = m_packetRegisters.find(address);
    return packet == m_packetRegisters.end() ? std::vector<uint8_t>() : packet->second;
}

bool CRMIRegisterSpace::AddFunction(uint8_t page, const SFunction& function)
{
    if (m_functionCounts[page] >= kEntriesPerPage)
        return false;
    SetPageDescription(page, m_functionCounts[page]++, function);
    m_sources += function.sources & 0x07;
    m_placed.push_back({page, function});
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

const CRMIRegisterSpace::SFunction* CRMIRegisterSpace::FindFunction(uint8_t number, uint8_t& page) const
{
    for (const SPlaced& placed : m_placed)
        if (placed.function.number == number)
        {
            page = placed.page;
            return &placed.function;
        }
    return nullptr;
}

int CRMIRegisterSpace::FunctionAddress(uint8_t number, EBlock block, uint32_t offset) const
{
    uint8_t page = 0;
    const SFunction* function = FindFunction(number, page);
    if (!function)
        return -1;
    const uint8_t bases[] = {function->queryBase, function->commandBase, function->controlBase, function->dataBase};
    return page << 8 | static_cast<uint8_t>(bases[block] + offset);
}

bool CRMIRegisterSpace::SetBlock(uint8_t number, EBlock block, const std::vector<uint8_t>& bytes, uint32_t offset)
{
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        const int address = FunctionAddress(number, block, static_cast<uint32_t>(offset + i));
        if (address < 0)
            return false;
        Set(static_cast<uint16_t>(address), bytes[i]);
    }
    return true;
}

std::vector<uint8_t> CRMIRegisterSpace::GetBlock(uint8_t number, EBlock block, uint32_t count, uint32_t offset) const
{
    std::vector<uint8_t> bytes;
    for (uint32_t i = 0; i < count; ++i)
    {
        const int address = FunctionAddress(number, block, offset + i);
        if (address < 0)
            return {};
        bytes.push_back(Get(static_cast<uint16_t>(address)));
    }
    return bytes;
}

bool CRMIRegisterSpace::SetF12ControlPresence(const std::vector<int>& registers, uint8_t firstByte, uint8_t size)
{
    std::vector<uint8_t> presence(size, 0);
    if (size > 0)
        presence[0] = firstByte;
    const uint32_t start = firstByte ? 1 : 3;
    for (int reg : registers)
    {
        const uint32_t byte = start + static_cast<uint32_t>(reg) / 8;
        if (reg < 0 || byte >= size)
            return false;
        presence[byte] = static_cast<uint8_t>(presence[byte] | 1 << (reg & 7));
    }
    if (!SetBlock(kSensorF12, eQuery, {size}, kF12PresenceSize) || !SetBlock(kSensorF12, eQuery, presence, kF12Presence))
        return false;
    m_f12Present = registers;
    return true;
}

int CRMIRegisterSpace::F12ControlAddress(int reg) const
{
    uint32_t below = 0;
    bool present = false;
    for (int other : m_f12Present)
    {
        if (other < reg)
            ++below;
        present = present || other == reg;
    }
    return present ? FunctionAddress(kSensorF12, eControl, below) : -1;
}

bool CRMIRegisterSpace::SetF12Control(int reg, const std::vector<uint8_t>& bytes)
{
    const int address = F12ControlAddress(reg);
    if (address < 0)
        return false;
    SetPacketRegister(static_cast<uint16_t>(address), bytes);
    return true;
}
