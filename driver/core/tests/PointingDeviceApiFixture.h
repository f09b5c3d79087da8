// The pointing device's API items against the real thing: a working driver object over hive files
// in the test's own root, and a real pointing device on its real PS/2 device port, which detects
// the emulated touchpad on a pseudo-terminal. The device opens a few of its members to the test
// and records the raw packets the injection items send. The millisecond clock is the test's.
#pragma once

#include "EmulatedPS2Touchpad.h"
#include "FakeXBridge.h"
#include "ForeignPDMonitor.h"
#include "MillisecondClock.h"
#include "PS2PDPort.h"
#include "PointingDevice.h"
#include "RegistryHive.h"
#include "TPDriver.h"
#include "TempRoot.h"
#include "XBridge.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

// The real device with some of its state open to the test.
class CApiTestDevice : public CPointingDevice
{
public:
    CApiTestDevice() { SetXDevice(&m_XDevice); }

    void SetDisableWord(uint32_t word) { m_ulDisableState = word; }
    void SetGlobalDisable(int on) { m_bGlobalDisable = on; }
    void SetAlwaysEnableAtStart(int on) { m_bAlwaysEnableDeviceAtStart = on; }
    void SetFWLEDControl(int on) { m_bEnableFWLEDControl = on; }
    void SetPacketGroupMode(int on) { m_bPacketGroupMode = on; }
    void LinkChild(CPointingDevice* child) { m_pPassThruDevice = child; }
    int DisabledUntilSessionEnd() const { return m_bDisabledUntilSessionEnd; }
    int EnableACM() const { return m_bEnableACM; }
    uint32_t AllowFWLEDEnable() const { return m_ulAllowFWLEDEnable; }
    uint32_t DisableGestures() const { return m_ulDisableGestures; }
    uint32_t UserLeaveTime() const { return m_ulUserLeaveTime; }
    int IgnoreOptimization() const { return m_bIgnoreDisableDeviceStateOptimization; }
    uint32_t LidCloseKey() const { return m_ulLidCloseKey; }
    uint32_t NotificationAddress() const
    {
        return m_pNotificationIOPort ? m_pNotificationIOPort->GetAddress() : 0;
    }
    CFeedList& Feeds() { return m_FeedList; }
    CProcessedPacketQueue& Queue() { return m_PacketQueue; }
    CProcessedGroupQueue& Groups() { return m_GroupQueue; }
    CCursorSuppress& Suppression() { return m_CursorSuppress; }
    void SetNewest(uint32_t sequence, uint32_t group)
    {
        m_PacketQueue.SetNewestSequence(sequence);
        m_PacketQueue.SetNewestGroup(group);
    }

    // A port type other than the port's own, for the port-kind item; 0 keeps the port's.
    EPortType GetPortType() override
    {
        return m_ulPortTypeOverride ? static_cast<EPortType>(m_ulPortTypeOverride) : CPointingDevice::GetPortType();
    }
    uint32_t m_ulPortTypeOverride = 0;

    // The raw packets sent by the injection items (copies), and what the packet path answered.
    int SendPacket(SRawPacket* raw, uint32_t rawCount, SProcessedPacket* processed, uint32_t processedCount) override
    {
        for (uint32_t i = 0; raw && i < rawCount; ++i)
            m_SentRaw.push_back(raw[i]);
        return CPointingDevice::SendPacket(raw, rawCount, processed, processedCount);
    }
    std::vector<SRawPacket> m_SentRaw;

private:
    int m_XDevice = 0;
};

class CApiTestDriver : public CTPDriver
{
protected:
    CPointingDevice* NewPointingDevice() override { return new CApiTestDevice; }
};

// The millisecond clock of these tests.
inline uint32_t& ApiTestNow()
{
    static uint32_t now = 5000;
    return now;
}
inline uint32_t ApiTestClock() { return ApiTestNow(); }

class PointingDeviceApiTest : public TempRootTest
{
protected:
    static const uint32_t kConnection = 1;
    static const uint32_t kOtherConnection = 2;
    const std::string kSoftware = "Software\\Qelvaro\\Ravlin";
    const std::string kParameters = "System\\CurrentControlSet\\Services\\Ravlin\\Parameters";

    void SetUp() override
    {
        CFakeXBridge::ClearRegistrations();
        CFakeXBridge::ResetServer();
        CFakeXBridge::ClearPosts();
        int ends[2];
        ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, ends));
        m_iKernelSocket = ends[0];
        // The driver object's monitor listens here in place of netlink.
        CosForeignPDMonitor::SetEventSocketForTesting(ends[1]);
        m_MachineHive = Prepare("/opt/Qelvaro/HKLM_Kernel");
        m_UserHive = Prepare("/var/lib/Qelvaro/u.1/HKCU-Kernel-u.1");
        Prepare("/tmp/RavlinPointingMemMap.0");
        WriteWholeFile(m_MachineHive, "");
        WriteWholeFile(m_UserHive, "");
        ASSERT_EQ(1, CRegistryHive::InitHive(nullptr, eRegistryKernel, m_UserHive.c_str()));
        SetMillisecondClockForTesting(ApiTestClock);
        // A silent device fails a read soon.
        AddMachineDWORD(kParameters, "DefaultPollingTimeout", 50);
        m_pDriver.reset(new CApiTestDriver);
        TouchPad();
        m_iFd = open(m_Pad.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(m_iFd, 0);
        // Both connections are alive processes, so a suppression they hold stays held.
        m_pDriver->SetConnectionPid(kConnection, static_cast<uint32_t>(getpid()));
        m_pDriver->SetConnectionPid(kOtherConnection, static_cast<uint32_t>(getppid()));
    }

    void TearDown() override
    {
        const int inputState = XBridgeBlockSIGIO();
        m_pDriver.reset();
        XBridgeUnblockSIGIO(inputState);
        close(m_iFd);
        CosForeignPDMonitor::SetEventSocketForTesting(-1);
        delete CRegistryHive::s_pcPrevRegistryHive;
        delete CRegistryHive::s_pcRegistryHive;
        CRegistryHive::s_pcPrevRegistryHive = nullptr;
        CRegistryHive::s_pcRegistryHive = nullptr;
        SetMillisecondClockForTesting(nullptr);
        close(m_iKernelSocket);
    }

    // The emulated device as the maker's touchpad of firmware 8.1 with the given capabilities.
    void TouchPad(uint32_t capabilities = 0, uint32_t extCapabilities1 = 0)
    {
        m_Pad.SetQueryReply(ePS2QueryIdentify, CEmulatedPS2Touchpad::IdentifyReply(0x47, 8, 1, 1));
        m_Pad.SetQueryReply(ePS2QueryModelId, 0x010000);
        m_Pad.SetQueryReply(ePS2QueryCompilationDate, 0x00E000);
        m_Pad.SetQueryReply(ePS2QueryCapabilities, capabilities);
        m_Pad.SetQueryReply(ePS2QueryExtCapabilities1, extCapabilities1);
        m_Pad.SetQueryReply(ePS2QueryResolutions, 0x55805E);
        m_Pad.SetQueryReply(ePS2QueryHoardexID, 0x123456);
    }

    // The device the driver makes for the emulated touchpad, detected and loaded, in slot 0.
    CApiTestDevice& Device()
    {
        if (!m_pDevice)
        {
            EXPECT_EQ(API_SUCCESS, m_pDriver->APILoadState(eCurrentState));
            CosHardwareInfo info{};
            info.PortType = ePortPS2;
            info.Fd = m_iFd;
            info.PortInfo.PortType = ePortPS2;
            std::strcpy(info.PortInfo.PortName, "PS2");
            const int inputState = XBridgeBlockSIGIO();
            m_pDevice = static_cast<CApiTestDevice*>(m_pDriver->CreatePointingDevice(&info, nullptr, nullptr));
            XBridgeUnblockSIGIO(inputState);
            EXPECT_NE(nullptr, m_pDevice);
            EXPECT_EQ(0, m_pDriver->GetDeviceHandle(m_pDevice));
            m_Pad.ClearRecords();
        }
        return *m_pDevice;
    }

    // One request on the device in slot 0: the device-select item and its value come first, and
    // the output's first word answers it. The output holds outWords words.
    uint32_t Request(uint32_t code, std::vector<uint32_t> items, std::vector<uint32_t> values = {}, size_t outWords = 16,
                     uint32_t connection = kConnection)
    {
        Device();
        items.insert(items.begin(), ITEM_SELECT_DEVICE);
        values.insert(values.begin(), 0);
        std::vector<uint32_t> input(items);
        input.push_back(0);
        input.insert(input.end(), values.begin(), values.end());
        m_Output.assign(outWords, 0xCDCDCDCD);
        return m_pDriver->OnApiRequest(connection, code, input.data(), static_cast<uint32_t>(input.size() * 4),
                                       outWords ? m_Output.data() : nullptr, static_cast<uint32_t>(outWords * 4));
    }
    uint32_t Get(std::vector<uint32_t> items, std::vector<uint32_t> values = {}, uint32_t connection = kConnection)
    {
        return Request(API_REQUEST_GET, items, values, 16, connection);
    }
    uint32_t Set(std::vector<uint32_t> items, std::vector<uint32_t> values, uint32_t connection = kConnection)
    {
        return Request(API_REQUEST_SET, items, values, 0, connection);
    }
    // The value of one device item read alone, or the status word of the failed request.
    uint32_t Read(uint32_t item, uint32_t connection = kConnection, _EDefaultState state = eCurrentState)
    {
        const uint32_t status =
            Request(state == eDefaultState ? API_REQUEST_GET_DEFAULTS : API_REQUEST_GET, {item}, {}, 16, connection);
        return status == API_SUCCESS ? m_Output[1] : status;
    }
    // The attribute word of one device item, or the status word of the failed query.
    uint32_t Attribute(uint32_t item, std::vector<uint32_t> values = {})
    {
        const uint32_t status = Request(API_REQUEST_ATTRIBUTES, {item}, values, 4);
        return status == API_SUCCESS ? m_Output[1] : status;
    }
    std::string ReadText(uint32_t item)
    {
        const uint32_t status = Request(API_REQUEST_GET, {item}, {}, 80);
        if (status != API_SUCCESS)
            return "status " + std::to_string(status);
        return std::string(reinterpret_cast<const char*>(&m_Output[1]));
    }

    void AddMachineDWORD(const std::string& key, const char* name, uint32_t value)
    {
        m_MachineLines += "HKLM," + key + "," + name + ",0x00010001," + std::to_string(value) + "\n";
        WriteWholeFile(m_MachineHive, m_MachineLines);
    }
    void AddUserDWORD(const std::string& key, const char* name, uint32_t value)
    {
        m_UserLines += "HKCU," + key + "," + name + ",0x00010001," + std::to_string(value) + "\n";
        WriteWholeFile(m_UserHive, m_UserLines);
    }
    // Where the device's user values live (its key without the number) and where driver values
    // for every touchpad do.
    std::string UserKey() const { return kSoftware + "\\TouchPadPS2"; }
    std::string MachineKey() const { return kSoftware + "\\TouchPad"; }
    // The hive as the files now say.
    void Reload() { ASSERT_EQ(1, CRegistryHive::s_pcRegistryHive->ReInitHive()); }

    // A packet in the device's queue as the packet path leaves it, and the newest numbers raised.
    void Queue(const SProcessedPacket& packet)
    {
        SProcessedPacket* slot = Device().Queue().FindQPacket(packet.SequenceNumber, 0);
        *slot = packet;
        const uint32_t newest = Device().Queue().GetNewestSequence();
        const uint32_t group = Device().Queue().GetNewestGroup();
        Device().SetNewest(packet.SequenceNumber > newest ? packet.SequenceNumber : newest,
                           packet.GroupSequenceNumber > group ? packet.GroupSequenceNumber : group);
    }
    static SProcessedPacket Packet(uint32_t sequence, int32_t finger = 0, uint32_t group = 0)
    {
        SProcessedPacket packet{};
        packet.SequenceNumber = sequence;
        packet.FingerIndex = finger;
        packet.GroupSequenceNumber = group;
        packet.PacketKind = ePacketKindFinger;
        packet.X = static_cast<int32_t>(1000 + sequence * 10 + static_cast<uint32_t>(finger));
        return packet;
    }

    CEmulatedPS2Touchpad m_Pad;
    std::unique_ptr<CApiTestDriver> m_pDriver;
    CApiTestDevice* m_pDevice = nullptr;
    std::vector<uint32_t> m_Output;
    std::string m_MachineHive;
    std::string m_UserHive;
    std::string m_MachineLines;
    std::string m_UserLines;
    int m_iFd = -1;
    int m_iKernelSocket = -1;
};
