// A working driver object over hive files in the test's own root, with pointing devices that own a
// real filter base, forward their items and state to it as the pointing device does, and record
// the packets and keyboard-controller queries that the filter sends through them.
#pragma once

#include "FakeXBridge.h"
#include "ForeignPDMonitor.h"
#include "MillisecondClock.h"
#include "PDFilter.h"
#include "PalmDetect.h"
#include "PointingDevice.h"
#include "RegistryHive.h"
#include "TPDriver.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

// What a device is when it is made.
struct SDeviceSetup
{
    EDeviceType type = edtStandard;
    EPortType portType = ePortPS2;
    uint32_t portNumber = 0;
    uint32_t extCaps1 = 0;
    uint32_t extCaps4 = 0;
    int absoluteMode = 0;
    std::string configKey = "StdMouse";
    // The device's own filter, which its packet path runs; without one the recording filter base
    // stands beside the device.
    CPDFilter* (*makeFilter)(CTPDriver* driver, CPointingDevice* device) = nullptr;
    // Keyboard-controller answers by query; a query without one is not answered.
    std::map<uint8_t, uint32_t> kbcAnswers;
};

// One call of SendPacket or SendOSPacket.
struct SSentPacket
{
    bool toOS = false;
    uint32_t rawCount = 0;
    SRawPacket raw{};
    uint32_t processedCount = 0;
    SProcessedPacket packet{};
    int osArguments[3] = {};
};

class CRecordingDevice : public CPointingDevice
{
public:
    explicit CRecordingDevice(const SDeviceSetup& setup) : m_Setup(setup)
    {
        m_eDeviceType = setup.type;
        m_ulExtCapabilities1 = setup.extCaps1;
        m_ulExtCapabilities4 = setup.extCaps4;
        m_bActive = 1;
        SetConfigKeyName(setup.configKey.c_str());
    }
    // A filter the device owns goes with the device base.
    ~CRecordingDevice() override
    {
        if (CPointingDevice::m_pFilter != m_pFilter)
            delete m_pFilter;
    }

    // The filter comes with the device, as the device's information is known by then.
    int Initialize(CTPDriver* driver, CosHardwareInfo* info, CPointingDevice* other, int passThrough) override
    {
        CPointingDevice::Initialize(driver, info, other, passThrough);
        if (m_Setup.makeFilter)
        {
            // A filter of the setup's own is the device's filter, as the device's packet path and
            // zone queries find it.
            m_pFilter = m_Setup.makeFilter(driver, this);
            CPointingDevice::m_pFilter = m_pFilter;
        }
        else
            m_pFilter = new CPDFilter(driver, this);
        return 1;
    }

    CPDFilter& Filter() { return *m_pFilter; }
    void SetParentForTest(CPointingDevice* parent) { m_pParent = parent; }
    void SetAbsoluteMode(int on) { m_Setup.absoluteMode = on; }
    void SetPacketGroupMode(int on) { m_bPacketGroupMode = on; }
    // A port of the test's own, which the device then owns.
    void TakePort(CPDPort* port) { m_pPort = port; }
    std::vector<uint8_t>& Queries() { return m_Queries; }

    EPortType GetPortType() override { return m_Setup.portType; }
    uint32_t GetPortNum() override { return m_Setup.portNumber; }
    int IsAbsoluteMode() override { return m_Setup.absoluteMode; }

    int QueryKBCForDeviceState(uint32_t& value, uint8_t query) override
    {
        m_Queries.push_back(query);
        auto answer = m_Setup.kbcAnswers.find(query);
        if (answer == m_Setup.kbcAnswers.end())
            return 0;
        value = answer->second;
        return 1;
    }

    int SendPacket(SRawPacket* raw, uint32_t rawCount, SProcessedPacket* processed, uint32_t processedCount) override
    {
        SSentPacket sent;
        sent.rawCount = rawCount;
        if (raw)
            sent.raw = *raw;
        sent.processedCount = processedCount;
        if (processed)
            sent.packet = *processed;
        Record(sent);
        return 1;
    }

    int SendOSPacket(SProcessedPacket* packet, int checkSuppression, int interpolated, int relative) override
    {
        SSentPacket sent;
        sent.toOS = true;
        sent.processedCount = 1;
        sent.packet = *packet;
        sent.osArguments[0] = checkSuppression;
        sent.osArguments[1] = interpolated;
        sent.osArguments[2] = relative;
        Record(sent);
        return 1;
    }

    std::vector<SSentPacket> Sent()
    {
        std::lock_guard<std::mutex> lock(m_SentLock);
        return m_Sent;
    }
    void ClearSent()
    {
        std::lock_guard<std::mutex> lock(m_SentLock);
        m_Sent.clear();
    }
    // Waits, at most bound, until count calls have been recorded.
    bool WaitForSent(size_t count, std::chrono::milliseconds bound)
    {
        std::unique_lock<std::mutex> lock(m_SentLock);
        return m_SentChanged.wait_for(lock, bound, [&] { return m_Sent.size() >= count; });
    }

    // Items and state go to the filter first, as in the pointing device; what the filter does not
    // know goes on to the device's own answers.
    uint32_t APIValidateItem(CAPI* api, uint32_t item, uint32_t& flags, uint32_t requestCode) override
    {
        const uint32_t status = m_pFilter->APIValidateItem(api, item, flags, requestCode);
        return status == 0x10 ? CPointingDevice::APIValidateItem(api, item, flags, requestCode) : status;
    }
    uint32_t APIGetItem(CAPI* api, uint32_t item, _EDefaultState state) override
    {
        const uint32_t status = m_pFilter->APIGetItem(api, item, state);
        return status == API_E_NOT_SUPPORTED ? CPointingDevice::APIGetItem(api, item, state) : status;
    }
    uint32_t APISetItem(CAPI* api, uint32_t item) override
    {
        const uint32_t status = m_pFilter->APISetItem(api, item);
        return status == API_E_NOT_SUPPORTED ? CPointingDevice::APISetItem(api, item) : status;
    }
    uint32_t APILoadState(_EDefaultState state, int /*atStart*/) override { return m_pFilter->APILoadState(state); }
    uint32_t APISaveState() override { return m_pFilter->APISaveState(); }

private:
    void Record(const SSentPacket& sent)
    {
        std::lock_guard<std::mutex> lock(m_SentLock);
        m_Sent.push_back(sent);
        m_SentChanged.notify_all();
    }

    SDeviceSetup m_Setup;
    CPDFilter* m_pFilter = nullptr;
    std::vector<uint8_t> m_Queries;
    std::mutex m_SentLock;
    std::condition_variable m_SentChanged;
    std::vector<SSentPacket> m_Sent;
};

class CFilterTestDriver : public CTPDriver
{
public:
    SDeviceSetup& NextSetup() { return m_NextSetup; }
    // Value names written to the store, in order; a write of m_FailWrite fails.
    std::vector<std::string>& Writes() { return m_Writes; }
    void FailWritesOf(const std::string& name) { m_FailWrite = name; }
    int32_t KeyboardHookCount() { return m_KeyboardHooks.GetCount(); }

    int RegWrite(int rootCode, const std::wstring& keyPath, const wchar_t* valueName, SParameterValue& value) override
    {
        std::string name;
        for (const wchar_t* c = valueName; c && *c; ++c)
            name.push_back(static_cast<char>(*c));
        m_Writes.push_back(name);
        if (name == m_FailWrite)
            return 0;
        return CTPDriver::RegWrite(rootCode, keyPath, valueName, value);
    }

protected:
    CPointingDevice* NewPointingDevice() override { return new CRecordingDevice(m_NextSetup); }

private:
    SDeviceSetup m_NextSetup;
    std::vector<std::string> m_Writes;
    std::string m_FailWrite;
};

namespace filter_test
{
inline uint32_t g_Milliseconds = 0;
inline uint32_t Milliseconds() { return g_Milliseconds; }
// The timer scheduler's clock stands still, so armed timers never fire on their own.
inline uint64_t FrozenTimerClock() { return 1000000; }
}  // namespace filter_test

class FilterTest : public TempRootTest
{
protected:
    static const uint32_t kConnection = 1;

    void SetUp() override
    {
        CFakeXBridge::ClearRegistrations();
        int ends[2];
        ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, ends));
        m_iKernelSocket = ends[0];
        CosForeignPDMonitor::SetEventSocketForTesting(ends[1]);
        filter_test::g_Milliseconds = 5000;
        SetMillisecondClockForTesting(&filter_test::Milliseconds);
        CosTimer::SetClockForTesting(&filter_test::FrozenTimerClock);
        m_MachineHive = Prepare("/opt/Qelvaro/HKLM_Kernel");
        m_UserHive = Prepare("/var/lib/Qelvaro/u.1/HKCU-Kernel-u.1");
        WriteWholeFile(m_MachineHive, "");
        WriteWholeFile(m_UserHive, "");
        ASSERT_EQ(1, CRegistryHive::InitHive(nullptr, eRegistryKernel, m_UserHive.c_str()));
        m_pDriver = new CFilterTestDriver;
    }

    void TearDown() override
    {
        // As the server does it: under its input lock.
        const int inputState = XBridgeBlockSIGIO();
        delete m_pDriver;
        XBridgeUnblockSIGIO(inputState);
        CosTimer::SetClockForTesting(nullptr);
        SetMillisecondClockForTesting(nullptr);
        CosForeignPDMonitor::SetEventSocketForTesting(-1);
        delete CRegistryHive::s_pcPrevRegistryHive;
        delete CRegistryHive::s_pcRegistryHive;
        CRegistryHive::s_pcPrevRegistryHive = nullptr;
        CRegistryHive::s_pcRegistryHive = nullptr;
        close(m_iKernelSocket);
        CPalmDetect::s_bEnableSysKeyComboFilter = 0;
        // The keyboard state is shared by every detector of the process.
        CPalmDetect::s_ulKBTimeStamp = 0;
        CPalmDetect::s_ulLastKBTimeStamp = 0;
        CPalmDetect::s_bAllowTapAfterTyping = 1;
        CPalmDetect::s_ulSysKeyBits = 0;
        CPalmDetect::s_ulLastSysKeyTimeStamp = 0;
        CPalmDetect::s_ulNonSysKeyForSysKeyCombo = 0;
        for (uint32_t& code : CPalmDetect::s_dwIgnoreScanCode)
            code = 0xFFFFFFFF;
    }

    CRecordingDevice* AddDevice(const SDeviceSetup& setup = SDeviceSetup())
    {
        m_pDriver->NextSetup() = setup;
        CPointingDevice* device = m_pDriver->CreatePointingDevice(nullptr, nullptr, nullptr);
        EXPECT_NE(nullptr, device);
        m_Devices.push_back(static_cast<CRecordingDevice*>(device));
        return m_Devices.back();
    }
    CRecordingDevice& Device() { return *m_Devices.front(); }
    CPDFilter& Filter() { return Device().Filter(); }

    // Hive records; the driver reads them at its next state load, which reloads both files.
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
    void AddDriverParameter(const char* name, uint32_t value)
    {
        AddMachineDWORD("System\\CurrentControlSet\\Services\\Ravlin\\Parameters", name, value);
    }
    uint32_t LoadState(_EDefaultState state = eCurrentState) { return m_pDriver->APILoadState(state); }

    // One item request on the device in slot m_ulSlot: the items, a 0 word, the values.
    uint32_t Request(uint32_t code, const std::vector<uint32_t>& items, const std::vector<uint32_t>& values = {},
                     size_t outWords = 8)
    {
        std::vector<uint32_t> input{ITEM_SELECT_DEVICE};
        input.insert(input.end(), items.begin(), items.end());
        input.push_back(0);
        input.push_back(m_ulSlot);
        input.insert(input.end(), values.begin(), values.end());
        m_Output.assign(outWords, 0xCDCDCDCD);
        return m_pDriver->OnApiRequest(kConnection, code, input.data(), static_cast<uint32_t>(input.size() * 4),
                                       outWords ? m_Output.data() : nullptr, static_cast<uint32_t>(outWords * 4));
    }
    uint32_t Set(uint32_t item, uint32_t value) { return Request(API_REQUEST_SET, {item}, {value}, 0); }
    // The value of the item, or the status word of the failed request. Word 0 answers the selection.
    uint32_t Read(uint32_t item, uint32_t code = API_REQUEST_GET)
    {
        const uint32_t status = Request(code, {item});
        return status == API_SUCCESS ? m_Output[1] : status;
    }

    // A relative packet through the first device's filter.
    SProcessedPacket Relative(int32_t dx, int32_t dy, uint32_t status = 0, uint32_t time = 1000, int32_t wheel = 0)
    {
        SRawPacket raw;
        std::memset(&raw, 0, sizeof(raw));
        raw.PacketType = ePacketRelative;
        raw.Relative.DeltaX = dx;
        raw.Relative.DeltaY = dy;
        raw.Relative.Wheel = wheel;
        raw.Relative.TimeStamp = time;
        raw.Relative.Status = status;
        SProcessedPacket packet{};
        m_iLastResult = Filter().ProcessPacket(&raw, &packet);
        return packet;
    }

    CFilterTestDriver* m_pDriver = nullptr;
    std::vector<CRecordingDevice*> m_Devices;
    std::vector<uint32_t> m_Output;
    std::string m_MachineHive;
    std::string m_UserHive;
    std::string m_MachineLines;
    std::string m_UserLines;
    int m_iKernelSocket = -1;
    int m_iLastResult = 0;
    uint32_t m_ulSlot = 0;
};
