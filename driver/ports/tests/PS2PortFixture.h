// The PS/2 byte port against the emulated touchpad: a real pseudo-terminal with the device on its
// master side, a working driver object over hive files in the test's own root, and a recording
// stand-in for the device port that the byte port names in its alerts and hands its packets to.
#pragma once

#include "EmulatedPS2Touchpad.h"
#include "ForeignPDMonitor.h"
#include "KernelHiveFixture.h"
#include "OsHardwareInfo.h"
#include "OsPS2Port.h"
#include "PS2PDPort.h"
#include "Packets.h"
#include "Parameter.h"
#include "RegistryHive.h"
#include "TPDriver.h"
#include "TempRoot.h"
#include "XBridge.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

using Bytes = std::vector<uint8_t>;
using Touchpad = CEmulatedPS2Touchpad;

// The device port: records the packets and their guest flag. It is made without an owner device,
// after the driver object, so that it reads its parameters from the test's hive.
class CRecordingPDPort : public ChwPS2PDPort
{
public:
    CRecordingPDPort() : ChwPS2PDPort(nullptr, nullptr) {}
    int SendPacketDeferred(SRawPacket* packet, int fromGuest) override
    {
        m_Packets.push_back({packet, fromGuest});
        return 7;
    }
    std::vector<std::pair<SRawPacket*, int>> m_Packets;
};

// The byte port with its alerts and pauses recorded; the pauses pass at once.
class CRecordingPS2Port : public CosPS2Port
{
public:
    void SendAlert(EAlert alert, ChwPS2PDPort* port) override
    {
        m_Alerts.push_back({alert, port});
        CosPS2Port::SendAlert(alert, port);
    }
    std::vector<std::pair<EAlert, ChwPS2PDPort*>> m_Alerts;
    std::vector<uint32_t> m_Waits;

protected:
    void WaitMilliseconds(uint32_t milliseconds) override { m_Waits.push_back(milliseconds); }
};

// The entries of a log since the last call: "W F4" and "R FA" for the data port, "CR 3D" for the
// status port, "X 05" for the ioctl channel, "S62" and "E62" for opening and closing marks.
inline std::vector<std::string> LogEntries(CKbcTransactionLogger* log)
{
    std::vector<std::string> entries;
    uint32_t word;
    while (log->GetKTLControlData(word))
    {
        const uint32_t data = word & 0xFF;
        const uint32_t port = word >> 8 & 3;
        const bool second = (word >> 10 & 1) != 0;
        char text[16];
        if (port == CKbcTransactionInfo::ePortEvent)
            snprintf(text, sizeof(text), "%s%u", second ? "S" : "E", data);
        else if (port == CKbcTransactionInfo::ePortIoctl)
            snprintf(text, sizeof(text), "X %02X", data);
        else
            snprintf(text, sizeof(text), "%s%s %02X", port == CKbcTransactionInfo::ePortCommand ? "C" : "", second ? "R" : "W", data);
        entries.push_back(text);
    }
    return entries;
}

inline bool Contains(const std::vector<std::string>& entries, const std::string& entry)
{
    for (const std::string& e : entries)
        if (e == entry)
            return true;
    return false;
}

// The bytes of a set-resolution sequence carrying value, with or without the scaling pair.
inline Bytes CarryBytes(uint8_t value, bool scaling = true)
{
    Bytes bytes;
    if (scaling)
        bytes = {0xE6, 0xE6};
    for (int shift = 6; shift >= 0; shift -= 2)
        bytes.insert(bytes.end(), {0xE8, static_cast<uint8_t>(value >> shift & 3)});
    return bytes;
}

inline Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

class PS2PortTest : public TempRootTest
{
protected:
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
        m_pDriver.reset(new CTPDriver);
        m_pPDPort.reset(new CRecordingPDPort);
        m_iFd = open(m_Pad.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(m_iFd, 0);
    }

    void TearDown() override
    {
        m_pPort.reset();
        m_pPDPort.reset();
        close(m_iFd);
        porttest::ReleaseDriverAndHives(m_pDriver, m_iKernelSocket);
    }

    // A DWORD driver parameter, below "Parameters" or a subkey of it; the driver and the port read
    // it when the port is made.
    void SetParameter(const std::string& subkey, const char* name, uint32_t value)
    {
        porttest::AddParameter(m_Lines, m_MachineHive, subkey, name, value);
    }

    // A driver parameter as the driver reads it now; 0xFFFFFFFF when it is missing.
    uint32_t ReadParameter(const char* subkey, const char* name)
    {
        CParameter parameter(name, 0xFFFFFFFF);
        SParameterValue value;
        return parameter.GetDriverParameter(subkey, value, eDriverKeyParameters);
    }

    // The port, made on first use after the driver loaded the parameters set so far; started on
    // the emulated touchpad's terminal and connected to the recording device port, its state the
    // command state.
    CRecordingPS2Port& Port()
    {
        if (!m_pPort)
        {
            EXPECT_EQ(API_SUCCESS, m_pDriver->APILoadState(eCurrentState));
            m_pPort.reset(new CRecordingPS2Port);
            CosHardwareInfo info{};
            info.PortType = ePortPS2;
            info.Fd = m_iFd;
            EXPECT_EQ(1, m_pPort->StartDevice(&info));
            EXPECT_EQ(0, m_pPort->ConnectPDPort(m_pPDPort.get()));
            m_pPort->SetPS2PortState(CPS2Port::ePS2PortCommand);
        }
        return *m_pPort;
    }
    std::vector<std::string> Log() { return LogEntries(Port().GetControlLogger()); }

    Touchpad m_Pad;
    std::unique_ptr<CRecordingPDPort> m_pPDPort;
    std::unique_ptr<CTPDriver> m_pDriver;
    std::unique_ptr<CRecordingPS2Port> m_pPort;
    int m_iFd = -1;
    std::string m_MachineHive;
    std::string m_UserHive;
    std::string m_Lines;
    int m_iKernelSocket = -1;
};
