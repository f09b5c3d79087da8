// The running RMI device port against the simulated sensor: the port with all its own operations,
// its pauses and controller bytes recorded, on a touchpad whose functions sit on two pages with
// F11 on interrupt bit 2; and, as the partner, a PS/2 touchpad on the emulated device's terminal.
#pragma once

#include "EmulatedPS2Touchpad.h"
#include "PS2PDPort.h"
#include "RMIDeviceFixture.h"

#include <fcntl.h>

namespace rmitest
{
// The port as the driver makes it; what it would wait and send to the controller is recorded.
class CRunRMIPDPort : public ChwRMIPDPort
{
public:
    using ChwRMIPDPort::ChwRMIPDPort;

    void PutControllerByteToPS2Port(uint8_t port, uint8_t value) override { m_Controller.push_back({port, value}); }
    // The prepare step of the device-information read, for the functions found.
    void Prepare()
    {
        for (RMIFuncDesc& descriptor : m_FuncDesc)
            if (descriptor.Present && descriptor.Prepare)
                (this->*descriptor.Prepare)(&descriptor);
    }

    RMIFuncDesc& Desc(int slot) { return m_FuncDesc[slot]; }
    using ChwRMIPacketizer::m_bButtonsHeld;
    using ChwRMIPacketizer::m_ucGpioMask;
    using ChwRMIPacketizer::m_ulGpioCount;
    using ChwRMIPDPort::m_bPollInterrupts;
    using ChwRMIPDPort::m_iFIFOMode;
    using ChwRMIPDPort::m_szProductId;
    using ChwRMIPDPort::m_ucLEDEntries;
    using ChwRMIPDPort::m_ucPS2Ring;
    using ChwRMIPDPort::m_ulInterruptEnableMask;
    using ChwRMIPDPort::m_ulInterruptIndex;
    using ChwRMIPDPort::m_ulInterruptSources;
    using ChwRMIPDPort::m_ulKBCNotifyConfig;
    using ChwRMIPDPort::m_ulLEDEntryCount;
    using ChwRMIPDPort::m_ulPendingInterrupts;
    using ChwRMIPDPort::m_ulPS2FIFOSize;
    using ChwRMIPDPort::m_usLEDPatternRegister;
    using ChwRMIPDPort::m_usLEDRegister;

    std::vector<uint32_t> m_Waits;
    std::vector<std::pair<uint8_t, uint8_t>> m_Controller;

protected:
    void WaitMilliseconds(uint32_t milliseconds) override { m_Waits.push_back(milliseconds); }
};

// The PS/2 touchpad the RMI device was made for; its port is the test's.
class CPartnerDevice : public CPointingDevice
{
public:
    CPartnerDevice() { m_eDeviceType = edtTouchPad; }
    ~CPartnerDevice() override
    {
        m_pPort = nullptr;
        m_pPassThruDevice = nullptr;
    }
    EPortType GetPortType() override { return m_ePort; }
    void SetPort(CPDPort* port)
    {
        m_pPort = port;
        m_bSharedPort = 1;
    }
    void SetChild(CPointingDevice* child) { m_pPassThruDevice = child; }
    EPortType m_ePort = ePortPS2;
};

class RMIRunTest : public RMIDeviceTest
{
protected:
    // Interrupt bits: F01 0, a function of no interest 1, F11 2 on page 0; F30 3 and F03 4 on page 1.
    static constexpr uint32_t kBitF01 = 0x01;
    static constexpr uint32_t kBitF11 = 0x04;
    static constexpr uint32_t kBitF30 = 0x08;
    static constexpr uint32_t kBitF03 = 0x10;
    static constexpr uint16_t kStatus = 0x0049;    // F01 data base + 1
    static constexpr uint16_t kF01Control = 0x0041;  // device control; the enable registers follow
    static constexpr uint16_t kF01Command = 0x0040;
    static constexpr uint16_t kF11Data = 0x0088;
    static constexpr uint16_t kF30Data = 0x0178;
    static constexpr uint16_t kF03Data = 0x0110;

    void SetUp() override
    {
        RMIDeviceTest::SetUp();
        LayOut();
        m_Device.m_ulFingerCount = 2;
    }
    void TearDown() override
    {
        m_pRun.reset();
        m_pPartnerPort.reset();
        if (m_iPadFd >= 0)
            close(m_iPadFd);
        RMIDeviceTest::TearDown();
    }

    void LayOut(uint8_t extraSources = 1)
    {
        CRMIRegisterSpace& space = Registers();
        space.Clear();
        ASSERT_TRUE(space.AddFunction(0, At(kF01, 0x00, 0x40, 0x41, 0x48, 1)));
        ASSERT_TRUE(space.AddFunction(0, At(0x1A, 0x10, 0x14, 0x18, 0x20, extraSources)));
        ASSERT_TRUE(space.AddFunction(0, At(kF11, 0x50, 0x6B, 0x70, 0x88, 1)));
        ASSERT_TRUE(space.AddFunction(1, At(kF30, 0x60, 0x62, 0x68, 0x78, 1)));
        ASSERT_TRUE(space.AddFunction(1, At(kF03, 0x00, 0x04, 0x08, 0x10, 1)));
        space.Set(0x0000, 1);  // the manufacturer byte
    }

    // The port of the type, its bus on the simulated sensor but not started.
    CRunRMIPDPort& NewPort(EPortType type = ePortRMII2C)
    {
        m_pRun.reset();
        if (m_Lines.find("RMIBusAddress") == std::string::npos)
            SetParameter("", "RMIBusAddress", 0x2C);
        m_Device.m_ePort = type;
        m_pRun.reset(new CRunRMIPDPort(m_pDriver.get(), &m_Device, type));
        if (CRMIPort* bus = m_pRun->GetRMIPort())
            bus->SetTransfer(&m_Bus);
        return *m_pRun;
    }
    CosHardwareInfo Info(int fd = kFd)
    {
        CosHardwareInfo info{};
        info.PortType = m_Device.m_ePort;
        info.Fd = fd;
        return info;
    }
    // A started port, prepared and serving interrupts.
    CRunRMIPDPort& Running(EPortType type = ePortRMII2C)
    {
        CRunRMIPDPort& port = NewPort(type);
        CosHardwareInfo info = Info();
        EXPECT_EQ(1, port.StartDevice(&info));
        port.Prepare();
        EXPECT_EQ(1, port.OnConfigurePortForData(1));
        EXPECT_EQ(1, port.InterruptsEnabled());
        m_Bus.ClearTransfers();
        m_Device.Forget();
        BusLogEntries(port.GetControlLogger());
        return port;
    }

    // The PS/2 partner on the emulated touchpad, linked to the test's device.
    CPartnerDevice& Partner()
    {
        if (!m_pPartnerPort)
        {
            m_iPadFd = open(m_Pad.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            EXPECT_GE(m_iPadFd, 0);
            m_pPartnerPort.reset(new ChwPS2PDPort(m_pDriver.get(), &m_Partner));
            m_Partner.SetPort(m_pPartnerPort.get());
            CosHardwareInfo info{};
            info.PortType = ePortPS2;
            info.Fd = m_iPadFd;
            EXPECT_EQ(1, m_pPartnerPort->StartDevice(&info));
            CPointingDevice::LinkCompanions(&m_Partner, &m_Device);
        }
        return m_Partner;
    }

    // Reads of the bus since the last clear, as "address:count".
    std::vector<std::string> Reads() const
    {
        std::vector<std::string> reads;
        for (const CSimulatedRMIBus::STransfer& transfer : m_Bus.Transfers())
            if (transfer.request == eRMIBusI2CRead)
                reads.push_back(Hex(transfer.record.Address) + ":" + std::to_string(transfer.record.Count));
        return reads;
    }
    // Writes of the bus since the last clear, as "address=bytes".
    std::vector<std::string> Writes() const
    {
        std::vector<std::string> writes;
        for (const CSimulatedRMIBus::STransfer& transfer : m_Bus.Transfers())
        {
            if (transfer.request != eRMIBusI2CWrite)
                continue;
            std::string text = Hex(transfer.record.Address) + "=";
            for (uint32_t i = 0; i < transfer.record.Count; ++i)
                text += (i ? " " : "") + Hex(transfer.record.Data[i]);
            writes.push_back(text);
        }
        return writes;
    }
    static std::string Hex(uint32_t value)
    {
        char text[16];
        std::snprintf(text, sizeof(text), "%X", value);
        return text;
    }
    static bool Has(const std::vector<std::string>& entries, const std::string& entry)
    {
        return std::find(entries.begin(), entries.end(), entry) != entries.end();
    }

    // Two fingers' block, finger 0 present at X 0x123, Y 0x456.
    Bytes FingerBlock() const { return {0x01, 0x12, 0x45, 0x63, 0x22, 0x30, 0, 0, 0, 0, 0}; }

    CEmulatedPS2Touchpad m_Pad;
    int m_iPadFd = -1;
    CPartnerDevice m_Partner;
    std::unique_ptr<ChwPS2PDPort> m_pPartnerPort;
    std::unique_ptr<CRunRMIPDPort> m_pRun;
};
}  // namespace rmitest
