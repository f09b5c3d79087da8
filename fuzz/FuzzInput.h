// Takes a fuzzer's bytes apart into the pieces a target needs: numbers, byte runs and texts of
// bounded length. Past the end every number is 0 and every run empty, so any input is usable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CFuzzInput
{
public:
    CFuzzInput(const uint8_t* data, size_t size) : m_pData(data), m_Size(size) {}

    bool Empty() const { return m_Offset >= m_Size; }
    size_t Left() const { return m_Offset < m_Size ? m_Size - m_Offset : 0; }

    uint8_t Byte() { return Empty() ? 0 : m_pData[m_Offset++]; }
    uint16_t Word16() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
    uint32_t Word() { return static_cast<uint32_t>(Word16()) | static_cast<uint32_t>(Word16()) << 16; }
    uint64_t Word64() { return static_cast<uint64_t>(Word()) | static_cast<uint64_t>(Word()) << 32; }
    // A number from 0 to limit.
    uint32_t Below(uint32_t limit) { return limit == 0 ? 0 : Word() % (limit + 1); }
    bool Flag() { return (Byte() & 1) != 0; }

    // Up to count bytes.
    std::vector<uint8_t> Bytes(size_t count)
    {
        const size_t taken = count < Left() ? count : Left();
        std::vector<uint8_t> bytes(m_pData + m_Offset, m_pData + m_Offset + taken);
        m_Offset += taken;
        return bytes;
    }
    // A run whose length (up to maxLength) comes first.
    std::vector<uint8_t> Run(size_t maxLength) { return Bytes(Word16() % (maxLength + 1)); }
    std::string Text(size_t maxLength)
    {
        const std::vector<uint8_t> bytes = Run(maxLength);
        return std::string(bytes.begin(), bytes.end());
    }
    std::vector<uint8_t> Rest() { return Bytes(Left()); }
    std::string RestText()
    {
        const std::vector<uint8_t> bytes = Rest();
        return std::string(bytes.begin(), bytes.end());
    }

private:
    const uint8_t* m_pData;
    size_t m_Size;
    size_t m_Offset = 0;
};
