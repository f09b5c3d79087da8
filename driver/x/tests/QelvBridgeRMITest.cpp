// The core's side of the seam with an RMI touchpad: the machine hive names I2C and the bus
// address, the bridge makes the master device on the simulated sensor, the status is cleared when
// the device goes on, every byte read runs the interrupt chain and a finger on the sensor lands in
// the shared packet queue.
#include "QelvBridge.h"

#include "EmulatedPS2Touchpad.h"
#include "FakeXBridge.h"
#include "KernelBusClientRun.h"
#include "KernelServer.h"
#include "PS2PDPort.h"
#include "PointingDevice.h"
#include "RMIPDPort.h"
#include "RMIPort.h"
#include "RegistryHive.h"
#include "PrivateBus.h"
#include "SimulatedRMIBus.h"
#include "TPFilter.h"
#include "TPDriver.h"
#include "TempRoot.h"
#include "XBridge.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char* const kParameters = "HKLM,System\\CurrentControlSet\\Services\\Ravlin\\Parameters,";
const uint16_t kStatus = 0x0049;
const uint16_t kF11Data = 0x0088;
const uint32_t kBitF11 = 0x02;

class QelvBridgeRMITest : public TempRootTest
{
protected:
    void SetUp() override
    {
        CFakeXBridge::ResetServer();
        CFakeXBridge::ClearPosts();
        // A two-finger sensor: F01 (manufacturer 1) and F11 on page 0, the maxima 5600 by 4000.
        // Its packets go one by one through the touchpad filter, so that each lands in the queue.
        CRMIRegisterSpace& space = m_Bus.Registers();
        space.AddFunction(0, RMIFunctionAt(0x01, 0x00, 0x40, 0x41, 0x48));
        space.AddFunction(0, RMIFunctionAt(0x11, 0x50, 0x6B, 0x70, 0x88));
        space.Set(0x0000, 1);
        space.Set(0x0051, 0x01);
        space.Set(0x0076, {0xE0, 0x15, 0xA0, 0x0F});
        CRMIPort::SetDefaultTransfer(&m_Bus);
        WriteWholeFile(Prepare("/opt/Qelvaro/HKLM_Kernel"),
                       std::string("HKR,,QelPortType,0x00010001,7\n") + kParameters + "RMIBusAddress,0x00010001,44\n" +
                           "HKLM,Software\\Qelvaro\\Ravlin\\Defaults,PacketGroupProcessing,0x00010001,0\n" +
                           kParameters + "UseMultiFingerFilter,0x00010001,0\n");
        m_iFd = open("/dev/null", O_RDWR | O_CLOEXEC);
        ASSERT_GE(m_iFd, 0);
    }
    void TearDown() override
    {
        if (m_pDevice)
            QelvBridgeDeleteMasterPointingDevice(m_pDevice);
        QelvBridgeDeleteDriver();
        CRMIPort::SetDefaultTransfer(nullptr);
        if (m_iFd >= 0)
            close(m_iFd);
        delete CRegistryHive::s_pcRegistryHive;
        CRegistryHive::s_pcRegistryHive = nullptr;
        delete CRegistryHive::s_pcPrevRegistryHive;
        CRegistryHive::s_pcPrevRegistryHive = nullptr;
    }

    // The server's switching on: the master device, then the status cleared, under the input lock.
    void SwitchOn(unsigned char withDBus = 0)
    {
        const int state = XBridgeBlockSIGIO();
        QelvBridgeCreateDriver(withDBus);
        m_pDevice = QelvBridgeCreateMasterPointingDevice(&m_iRecord, "/dev/rmi", m_iFd);
        QelvBridgeClearRMIInterruptStatus(m_pDevice);
        XBridgeUnblockSIGIO(state);
    }
    void Read(int bytes)
    {
        const int state = XBridgeBlockSIGIO();
        for (int i = 0; i < bytes; ++i)
            QelvBridgeProcessData(m_pDevice, 0x00);
        XBridgeUnblockSIGIO(state);
    }
    int StatusReads() const
    {
        int reads = 0;
        for (const CSimulatedRMIBus::STransfer& transfer : m_Bus.Transfers())
            reads += transfer.request == eRMIBusI2CRead && transfer.record.Address == kStatus;
        return reads;
    }
    CPointingDevice* Device() const { return static_cast<CPointingDevice*>(m_pDevice); }

    CSimulatedRMIBus m_Bus;
    int m_iFd = -1;
    int m_iRecord = 0;
    void* m_pDevice = nullptr;
};

TEST_F(QelvBridgeRMITest, AnI2CTouchpadServesItsInterruptsFromTheBytesRead)
{
    SwitchOn();
    ASSERT_NE(nullptr, m_pDevice);
    ChwRMIPDPort* port = dynamic_cast<ChwRMIPDPort*>(Device()->GetPort());
    ASSERT_NE(nullptr, port) << "port type 7 makes the RMI device port";
    EXPECT_EQ(ePortRMII2C, port->GetPortType());
    ASSERT_NE(nullptr, port->GetRMIPort());
    EXPECT_EQ(0x2C, port->GetRMIPort()->GetBusAddress());
    EXPECT_EQ(edtTouchPad, Device()->m_eDeviceType);
    EXPECT_EQ(2u, Device()->m_ulFingerCount);
    EXPECT_EQ(1, port->InterruptsEnabled()) << "the device is in data mode after its start";
    EXPECT_GE(StatusReads(), 1) << "the status was cleared";

    // Every byte read asks the device for its status.
    m_Bus.ClearTransfers();
    Read(3);
    EXPECT_EQ(3, StatusReads());

    // A finger moving on the sensor: its packets are numbered into the shared queue.
    const uint32_t before = Device()->GetNewestSequenceNumber();
    for (uint8_t step = 0; step < 8; ++step)
    {
        m_Bus.Registers().Set(kF11Data, {0x01, static_cast<uint8_t>(0x40 + step), 0x30, 0x00, 0x33, 0x40, 0, 0, 0, 0, 0});
        m_Bus.Registers().RaiseInterrupt(kBitF11);
        m_Bus.ClearTransfers();
        Read(1);
        EXPECT_EQ(1, StatusReads());
    }
    EXPECT_GT(Device()->GetNewestSequenceNumber(), before);
    const SProcessedPacket* packet = Device()->FindQPacket(0);
    ASSERT_NE(nullptr, packet);
    EXPECT_EQ(Device()->GetNewestSequenceNumber(), packet->SequenceNumber);
}

TEST_F(QelvBridgeRMITest, ClearingTheStatusReachesOnlyAnRMIPort)
{
    // Nothing to clear without a device, or on a handle the driver does not hold.
    QelvBridgeClearRMIInterruptStatus(nullptr);
    int other = 0;
    QelvBridgeClearRMIInterruptStatus(&other);
    EXPECT_TRUE(m_Bus.Transfers().empty());

    SwitchOn();
    ASSERT_NE(nullptr, m_pDevice);
    m_Bus.Registers().RaiseInterrupt(kBitF11);
    m_Bus.ClearTransfers();
    const int state = XBridgeBlockSIGIO();
    QelvBridgeClearRMIInterruptStatus(m_pDevice);
    XBridgeUnblockSIGIO(state);
    EXPECT_EQ(1, StatusReads());
    EXPECT_EQ(0, m_Bus.Registers().Get(kStatus));
}
// A register write over the private bus is refused to an ordinary account and done for root.
TEST_F(QelvBridgeRMITest, OnlyAPrivilegedClientWritesRegistersOverTheBus)
{
    CFakeXBridge::SetDisplayNumber(0);
    // Clients of an ordinary account reach the bus socket below the test's root.
    for (const char* folder : {"", "/var", "/var/run", "/var/run/dbus"})
    {
        Prepare("/var/run/dbus/x");
        chmod((Root() + folder).c_str(), 0755);
    }
    CPrivateBus bus;
    std::string error;
    ASSERT_TRUE(bus.Start(&error)) << error;
    SwitchOn(1);
    ASSERT_NE(nullptr, m_pDevice);
    ASSERT_NE(nullptr, CXDBusServer::s_pInstance);
    ASSERT_TRUE(CXDBusServer::s_pInstance->IsServing());

    // Each client's connection is handle 1: the one before left the bus and took its own along.
    auto write = [&](uint32_t handle, uint8_t value, bool asNobody) {
        char command[128];
        // The default device selected, then item 0x10002E5 with register 0x0140 and the value.
        std::snprintf(command, sizeof command, "ioctl:%u:0x%x:0x%x,0x%x,0x0,0x%x,0x%x:0", handle, API_REQUEST_SET,
                      ITEM_SELECT_DEVICE, ITEM_RMI_REGISTER, CTPDriver::kDefaultDeviceHandle, 0x0140u << 16 | value);
        const std::string text =
            RunKernelBusClient(KERNEL_BUS_CLIENT, bus.Address(), "com.qelvaro.XDriver.Display0", {"create:1", command}, asNobody)
                .text;
        EXPECT_TRUE(ServeWakeupsUntil(
            [] { return CXDBusServer::s_pInstance->GetServer()->CountOpenConnections() == 0; }));
        std::stringstream stream(text);
        std::string line;
        std::vector<std::string> lines;
        while (std::getline(stream, line))
            if (line.rfind("pid ", 0) != 0)
                lines.push_back(line);
        return lines;
    };
    std::vector<std::string> lines = write(1, 0x5A, true);
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("ok 0x1 true", lines[0]);
    EXPECT_EQ("ok - 0xe0040003", lines[1]);
    EXPECT_EQ(0, m_Bus.Registers().Get(0x0140));
    EXPECT_FALSE(CFakeXBridge::ErrorLog().empty());

    lines = write(1, 0x5A, false);
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("ok 0x1 true", lines[0]);
    EXPECT_EQ("ok - 0x20040000", lines[1]);
    EXPECT_EQ(0x5A, m_Bus.Registers().Get(0x0140));
}
}  // namespace

// A PS/2 touchpad whose RMI side the driver drives over I2C: the emulated pad on its pty, the
// sensor's registers on the simulated bus.
namespace
{
using Touchpad = CEmulatedPS2Touchpad;

struct SFilterMembers : CTPFilter
{
    static constexpr auto Moisture = &SFilterMembers::m_bMoistureSuppression;
};

class QelvBridgeRMIOverPS2Test : public QelvBridgeRMITest
{
protected:
    // The sensor of the I2C fixture, here behind a PS/2 touchpad of firmware 8.1 that offers the
    // RMI back door (extended capabilities 4 bit 14), whose chip is of family 3 (model identifier
    // bits 13-15 hold 1). The master device is on the pad, not on a bus of its own.
    void SetUp() override
    {
        QelvBridgeRMITest::SetUp();
        m_Pad.SetQueryReply(0, Touchpad::IdentifyReply(0x47, 8, 1, 1));
        m_Pad.SetQueryReply(3, 0x012080);
        m_Pad.SetQueryReply(4, 0x00E000);
        m_Pad.SetQueryReply(2, 0xC00000);
        m_Pad.SetQueryReply(8, 0x55805E);
        m_Pad.SetQueryReply(9, 0x000000);
        m_Pad.SetQueryReply(10, 0x123456);
        m_Pad.SetQueryReply(12, 0x004000);
        WriteWholeFile(Prepare("/opt/Qelvaro/HKLM_Kernel"),
                       std::string(kParameters) + "PS2RMIAuxPortType,0x00010001,7\n" + kParameters +
                           "RMIBusAddress,0x00010001,44\n");
        close(m_iFd);
        m_iFd = -1;
    }

    // The master device on the pad; its first detection makes the RMI companion, the next hands
    // the touchpad over to it.
    void SwitchOn()
    {
        const int state = XBridgeBlockSIGIO();
        QelvBridgeCreateDriver(0);
        XBridgeUnblockSIGIO(state);
        m_iFd = open(m_Pad.SlavePath().c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY);
        ASSERT_GE(m_iFd, 0);
        m_pDevice = QelvBridgeCreateMasterPointingDevice(&m_iRecord, m_Pad.SlavePath().c_str(), m_iFd);
        ASSERT_NE(nullptr, m_pDevice);
        ASSERT_EQ(1, QelvBridgeRedetectDevice(m_pDevice));
    }
    CPointingDevice* Master() const { return static_cast<CPointingDevice*>(m_pDevice); }
    CTPDriver* Driver() const { return dynamic_cast<CTPDriver*>(CosDriver::GetInstance()); }

    // A set request of one item of a device on a connection of the driver's own.
    uint32_t Set(CPointingDevice* device, uint32_t item, uint32_t value)
    {
        const uint32_t input[] = {ITEM_SELECT_DEVICE, item, 0, static_cast<uint32_t>(Driver()->GetDeviceHandle(device)),
                                  value};
        QelvBridgeLockAPI();
        const uint32_t status = Driver()->OnApiRequest(1, API_REQUEST_SET, input, sizeof input, nullptr, 0);
        QelvBridgeUnlockAPI();
        return status;
    }

    Touchpad m_Pad;
};
}  // namespace

TEST_F(QelvBridgeRMIOverPS2Test, RevertingTheRMIDeviceHandsTheTouchpadBackToItsPS2Side)
{
    SwitchOn();
    CPointingDevice* rmi = Master()->GetRMICompanion();
    ASSERT_NE(nullptr, rmi);
    ChwPS2PDPort* ps2Port = dynamic_cast<ChwPS2PDPort*>(Master()->GetPort());
    ASSERT_NE(nullptr, ps2Port);
    ASSERT_NE(nullptr, dynamic_cast<ChwRMIPDPort*>(rmi->GetPort()));
    // The RMI device drives the touchpad; its PS/2 side is held quiet.
    EXPECT_EQ(edtNGIPS2Legacy, Master()->m_eDeviceType);
    EXPECT_EQ(edtTouchPad, rmi->m_eDeviceType);
    EXPECT_EQ(1, ps2Port->IsRMIActive());
    EXPECT_EQ(0, Master()->IsRevertedToPS2());
    EXPECT_EQ(0, rmi->IsRevertedToPS2());
    // Only an RMI device can go back; a value other than 0 is refused.
    EXPECT_EQ(0, Master()->RevertDeviceToPS2Mode());
    EXPECT_EQ(API_E_OUT_OF_RANGE, Set(rmi, ITEM_RMI_REVERT_TO_PS2, 1));
    EXPECT_EQ(0, ps2Port->GetRMIStartFailed());

    EXPECT_EQ(API_SUCCESS, Set(rmi, ITEM_RMI_REVERT_TO_PS2, 0));
    EXPECT_EQ(1, ps2Port->GetRMIStartFailed());
    EXPECT_EQ(0, ps2Port->IsRMIActive()) << "the restart lifted the write block";
    EXPECT_EQ(1, Master()->IsRevertedToPS2());
    EXPECT_EQ(1, rmi->IsRevertedToPS2());

    // Detected again, the pad is a PS/2 touchpad once more, and its moisture flag (chip family 3,
    // "SuppressMoisture" 2) stays off while it is switched back.
    ASSERT_EQ(1, QelvBridgeRedetectDevice(m_pDevice));
    EXPECT_EQ(edtTouchPad, Master()->m_eDeviceType);
    ASSERT_EQ(eASICFamily3, Master()->m_eASICType);
    CTPFilter* filter = dynamic_cast<CTPFilter*>(Master()->GetFilter());
    ASSERT_NE(nullptr, filter);
    EXPECT_EQ(0, filter->*SFilterMembers::Moisture);
    // The PS/2 side's own item lets RMI be used again: the next load of the settings sees it.
    EXPECT_EQ(API_SUCCESS, Set(Master(), ITEM_PS2_RMI_RESTART, 1));
    EXPECT_EQ(0, Master()->IsRevertedToPS2());
    QelvBridgeLockAPI();
    EXPECT_EQ(API_SUCCESS, Driver()->OnApiRequest(1, 0x80002010, nullptr, 0, nullptr, 0));
    QelvBridgeUnlockAPI();
    EXPECT_EQ(1, filter->*SFilterMembers::Moisture);
}
