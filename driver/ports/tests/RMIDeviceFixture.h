// An RMI touchpad behind the RMI device port, for the device-information read and the packetizer:
// the simulated sensor lays its functions out over four pages, the port's packets go to a real
// pointing device, whose filter records every raw packet it is handed, and the driver's
// millisecond clock is injected.
#pragma once

#include "PDFilter.h"
#include "RMIPortFixture.h"

#include <algorithm>
#include <cstring>

namespace rmitest
{
inline uint32_t g_Now = 5000;
inline uint32_t TestClock() { return g_Now; }

// The function numbers.
enum : uint8_t
{
    kF01 = 0x01,
    kF03 = 0x03,
    kF11 = 0x11,
    kF12 = 0x12,
    kF21 = 0x21,
    kF30 = 0x30,
    kF34 = 0x34,
    kF55 = 0x55,
};

// Where each function's registers lie: blocks that never overlap, the functions spread over pages
// 0 to 3 the way sensors spread them.
struct SLayout
{
    uint8_t page;
    Function function;
};
inline Function At(uint8_t number, uint8_t query, uint8_t command, uint8_t control, uint8_t data, uint8_t sources)
{
    Function function;
    function.number = number;
    function.queryBase = query;
    function.commandBase = command;
    function.controlBase = control;
    function.dataBase = data;
    function.sources = sources;
    return function;
}
inline SLayout Layout(uint8_t number)
{
    switch (number)
    {
    case kF01:
        return {0, At(kF01, 0x00, 0x40, 0x41, 0x48, 1)};
    case kF11:
        return {0, At(kF11, 0x50, 0x6B, 0x70, 0x88, 1)};
    case kF12:
        return {1, At(kF12, 0x00, 0x30, 0x40, 0x70, 1)};
    case kF55:
        return {1, At(kF55, 0xA0, 0xA4, 0xA8, 0xB0, 0)};
    case kF03:
        return {2, At(kF03, 0x00, 0x04, 0x08, 0x10, 1)};
    case kF21:
        return {2, At(kF21, 0x20, 0x24, 0x28, 0x50, 1)};
    case kF30:
        return {2, At(kF30, 0x60, 0x62, 0x68, 0x78, 1)};
    default:
        return {3, At(kF34, 0x80, 0x88, 0x8A, 0x90, 1)};
    }
}

// Every raw packet the device's filter is handed.
class CRecordingFilter : public CPDFilter
{
public:
    CRecordingFilter(CTPDriver* driver, CPointingDevice* device) : CPDFilter(driver, device) {}

    using CPDFilter::ProcessPacket;
    int ProcessPacket(SRawPacket* raw, SProcessedPacket* packet) override
    {
        if (raw)
            m_Seen.push_back(*raw);
        // Nothing goes on to the X server.
        packet->FingerIndex = -1;
        return 1;
    }

    std::vector<SRawPacket> m_Seen;
};

// A touchpad whose port type the test chooses; every call of its packet entry is counted.
class CRMITestDevice : public CPointingDevice
{
public:
    CRMITestDevice()
    {
        m_pFilter = new CRecordingFilter(nullptr, this);
        m_eDeviceType = edtTouchPad;
        m_ulDisableState = 0;
    }

    EPortType GetPortType() override { return m_ePort; }
    // Counted; the real detection runs unless the test holds it back.
    int Detect(int option1, int option2, uint32_t* notificationBits) override
    {
        ++m_iDetects;
        return m_bRealDetect ? CPointingDevice::Detect(option1, option2, notificationBits) : 0;
    }
    void SetLEDControl(uint32_t control) { m_ulTouchZoneEnableDisableLED = control; }
    // Counted, with the answer the test chooses.
    int RevertDeviceToPS2Mode() override
    {
        ++m_iReverts;
        return m_iRevertAnswer;
    }
    int SendPacket(SRawPacket* raw, uint32_t rawCount, SProcessedPacket* processed, uint32_t processedCount) override
    {
        ++m_iSendCalls;
        m_Counts.push_back(rawCount);
        const int result = CPointingDevice::SendPacket(raw, rawCount, processed, processedCount);
        m_Results.push_back(result);
        return result;
    }

    std::vector<SRawPacket>& Seen() { return static_cast<CRecordingFilter*>(m_pFilter)->m_Seen; }
    void Forget()
    {
        Seen().clear();
        m_Counts.clear();
        m_Results.clear();
        m_iSendCalls = 0;
    }

    EPortType m_ePort = ePortRMII2C;
    int m_iDetects = 0;
    bool m_bRealDetect = true;
    int m_iReverts = 0;
    int m_iRevertAnswer = 1;
    int m_iSendCalls = 0;
    std::vector<uint32_t> m_Counts;
    std::vector<int> m_Results;
};

class RMIDeviceTest : public RMIPortTestBase
{
protected:
    void SetUp() override
    {
        RMIPortTestBase::SetUp();
        g_Now = 5000;
        SetMillisecondClockForTesting(TestClock);
    }
    void TearDown() override
    {
        m_pPort.reset();
        RMIPortTestBase::TearDown();
    }

    // Lays the functions out on the simulated sensor. A page between two that hold functions
    // lists a function of no interest, so that the scan goes on past it.
    void Place(std::initializer_list<uint8_t> numbers)
    {
        m_Bus.Registers().Clear();
        int lastPage = 0;
        for (uint8_t number : numbers)
        {
            const SLayout layout = Layout(number);
            ASSERT_TRUE(m_Bus.Registers().AddFunction(layout.page, layout.function));
            lastPage = std::max<int>(lastPage, layout.page);
        }
        for (int page = 0; page < lastPage; ++page)
        {
            if (m_Bus.Registers().FunctionCount(static_cast<uint8_t>(page)) == 0)
            {
                ASSERT_TRUE(m_Bus.Registers().AddFunction(static_cast<uint8_t>(page), At(0x1A, 0, 0, 0, 0, 0)));
            }
        }
    }
    // A port of the type on the simulated sensor, its map loaded; the device reports that type
    // too.
    CTestRMIPDPort& MakePort(EPortType type = ePortRMII2C)
    {
        m_pPort.reset();
        if (m_Lines.find("RMIBusAddress") == std::string::npos)
            SetParameter("", "RMIBusAddress", 0x2C);
        m_Device.m_ePort = type;
        m_pPort.reset(new CTestRMIPDPort(m_pDriver.get(), &m_Device, type));
        if (CRMIPort* bus = m_pPort->GetRMIPort())
            Attach(*bus);
        EXPECT_EQ(1, m_pPort->LoadRMIRegisterMap(0));
        return *m_pPort;
    }

    CRMIRegisterSpace& Registers() { return m_Bus.Registers(); }
    // The address of a register of a function's block.
    uint16_t Address(uint8_t number, CRMIRegisterSpace::EBlock block, uint32_t offset = 0)
    {
        const int address = Registers().FunctionAddress(number, block, offset);
        EXPECT_GE(address, 0);
        return static_cast<uint16_t>(address);
    }

    CRMITestDevice m_Device;
    std::unique_ptr<CTestRMIPDPort> m_pPort;
};
}  // namespace rmitest
