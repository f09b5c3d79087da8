// The RMI bus ports and the RMI device port against the simulated RMI touchpad: the bus ports'
// transfers go to the simulated sensor in place of the device file's ioctl; a working driver
// object reads the driver parameters from a real hive file in the test's own root and records the
// names of the values it looks up.
#pragma once

#include "ForeignPDMonitor.h"
#include "KernelHiveFixture.h"
#include "MillisecondClock.h"
#include "OsHardwareInfo.h"
#include "PointingDevice.h"
#include "RMIPDPort.h"
#include "RMIPort.h"
#include "RegistryHive.h"
#include "SimulatedRMIBus.h"
#include "TPDriver.h"
#include "TempRoot.h"
#include "XBridge.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using Bytes = std::vector<uint8_t>;
using Function = CRMIRegisterSpace::SFunction;

// A driver object that records the value names of its registry lookups, once per lookup.
class CRecordingDriver : public CTPDriver
{
public:
    int RegQuery(int rootCode, const std::wstring& keyPath, const wchar_t* valueName, SParameterValue& value) const override
    {
        const std::string name(valueName, valueName + wcslen(valueName));
        if (m_Names.empty() || m_Names.back() != name)
            m_Names.push_back(name);
        return CTPDriver::RegQuery(rootCode, keyPath, valueName, value);
    }
    mutable std::vector<std::string> m_Names;
};

// The RMI device port with the operations that starting and interrupts supply left inert, and its
// register-map state in view.
class CTestRMIPDPort : public ChwRMIPDPort
{
public:
    using ChwRMIPDPort::ChwRMIPDPort;

    int SendOSControl(CosControlInfo*) override { return 1; }
    int PortState() override { return 0; }
    int OnConfigurePortForCommands() override { return 1; }
    int OnConfigurePortForData(int) override { return 1; }
    int OnConfigurePortForIdle(int) override { return 1; }
    int OnConfigurePortForDiag() override { return 1; }
    int OnDetectDeviceStandard(CPortDevice*) override { return 0; }
    int OnDetectDeviceWheelmouse(CPortDevice*) override { return 0; }
    int OnDetectDeviceStick(CPortDevice*) override { return 0; }
    EDeviceType OnDetectDeviceQelvaro(CPortDevice*) override { return edtUnknown; }
    int ReadDeviceInfoNublet(CPortDevice*) override { return 0; }
    int ReadDeviceInfoControlBar(CPortDevice*) override { return 0; }
    int OnDetectDevice5BtnWheelmouse(CPortDevice*) override { return 0; }
    int OnResetDevice(CPortDevice*) override { return 0; }
    int OnRecalibrateDevice(CPortDevice*) override { return 0; }
    int OnSendDeviceState(CPortDevice*) override { return 0; }

    RMIFuncDesc& Desc(int slot) { return m_FuncDesc[slot]; }
    std::vector<uint8_t> Found() const { return {m_ucFoundFunctions, m_ucFoundFunctions + m_ulFoundFunctionCount}; }

    using ChwRMIPDPort::m_bDisableDeviceViaGpio;
    using ChwRMIPDPort::m_bIgnoreQuery27;
    using ChwRMIPDPort::m_bPollInterrupts;
    using ChwRMIPDPort::m_ePortType;
    using ChwRMIPDPort::m_ucDisablePassthruDeviceMask;
    using ChwRMIPDPort::m_ucDisableTPDeviceMask;
    using ChwRMIPDPort::m_ulF34BlockSize;
    using ChwRMIPDPort::m_ulInterruptEnableMask;
    using ChwRMIPDPort::m_ulInterruptIndex;
    using ChwRMIPDPort::m_ulInterruptSources;
    using ChwRMIPDPort::m_ulKBCNotifyConfig;
    using ChwRMIPDPort::m_ulPollInterval;
    using ChwRMIPDPort::m_ulPS2FIFOSize;
    using ChwRMIPDPort::m_pRMIPort;
    using ChwRMIPDPort::m_szProductId;
    using ChwRMIPDPort::m_ulLEDEntryCount;
    using ChwRMIPDPort::m_ucLEDEntries;
    using ChwRMIPDPort::m_usLEDRegister;
    using ChwRMIPDPort::m_usLEDPatternRegister;
    using ChwRMIPacketizer::m_lMaxFingerReport;
    using ChwRMIPacketizer::m_ucGpioMask;
    using ChwRMIPacketizer::m_ucButtonPressedValue;
    using ChwRMIPacketizer::m_ulGpioCount;
    using ChwRMIPacketizer::m_ulButtonState;
    using ChwRMIPacketizer::m_KeptPackets;
};

// The entries of a bus port's log since the last call: "S193" and "E193" for opening and closing marks,
// "CW 01" for a command-port write.
inline std::vector<std::string> BusLogEntries(CKbcTransactionLogger* log)
{
    std::vector<std::string> entries;
    uint32_t word;
    while (log && log->GetKTLControlData(word))
    {
        const uint32_t data = word & 0xFF;
        const uint32_t port = word >> 8 & 3;
        const bool second = (word >> 10 & 1) != 0;
        char text[16];
        if (port == CKbcTransactionInfo::ePortEvent)
            snprintf(text, sizeof(text), "%s%u", second ? "S" : "E", data);
        else
            snprintf(text, sizeof(text), "%s%s %02X", port == CKbcTransactionInfo::ePortCommand ? "C" : "", second ? "R" : "W", data);
        entries.push_back(text);
    }
    return entries;
}

class RMIPortTestBase : public TempRootTest
{
protected:
    // The descriptor the simulated sensor's device file has.
    static constexpr int kFd = 5;

    void SetUp() override
    {
        int ends[2];
        ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, ends));
        m_iKernelSocket = ends[0];
        // The driver object's monitor listens here in place of netlink.
        CosForeignPDMonitor::SetEventSocketForTesting(ends[1]);
        m_MachineHive = Prepare("/opt/Qelvaro/HKLM_Kernel");
        m_UserHive = Prepare("/var/lib/Qelvaro/u.1/HKCU-Kernel-u.1");
        WriteWholeFile(m_MachineHive, "");
        WriteWholeFile(m_UserHive, "");
        ASSERT_EQ(1, CRegistryHive::InitHive(nullptr, eRegistryKernel, m_UserHive.c_str()));
        m_pDriver.reset(new CRecordingDriver);
    }

    void TearDown() override
    {
        SetMillisecondClockForTesting(nullptr);
        porttest::ReleaseDriverAndHives(m_pDriver, m_iKernelSocket);
    }

    // A DWORD driver parameter below "Parameters" or a subkey of it, loaded at once.
    void SetParameter(const std::string& subkey, const char* name, uint32_t value)
    {
        porttest::AddParameter(m_Lines, m_MachineHive, subkey, name, value);
        EXPECT_EQ(API_SUCCESS, m_pDriver->APILoadState(eCurrentState));
    }

    // Starts a bus port on the simulated sensor.
    template <class Port>
    Port& Attach(Port& port)
    {
        port.SetTransfer(&m_Bus);
        CosHardwareInfo info{};
        info.Fd = kFd;
        EXPECT_EQ(1, port.StartDevice(&info));
        return port;
    }

    // The first register of each read that reached the registers, in order.
    std::vector<uint16_t> ReadAddresses() const
    {
        std::vector<uint16_t> addresses;
        for (const CSimulatedRMIBus::STransfer& transfer : m_Bus.Transfers())
            if ((transfer.request == eRMIBusI2CRead || transfer.request == eRMIBusSMBBlockRead) && transfer.address >= 0)
                addresses.push_back(static_cast<uint16_t>(transfer.address));
        return addresses;
    }

    CSimulatedRMIBus m_Bus;
    std::unique_ptr<CRecordingDriver> m_pDriver;
    std::string m_MachineHive;
    std::string m_UserHive;
    std::string m_Lines;
    int m_iKernelSocket = -1;
};
