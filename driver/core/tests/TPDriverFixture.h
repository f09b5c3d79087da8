// A driver object for tests: scripted pointing devices made by its device factory, the value names
// it reads from the registry store and the notifications it sends recorded in order, hive files in
// the test's own root and a socket pair in place of the monitor's netlink socket.
#pragma once

#include "FakeXBridge.h"
#include "ForeignPDMonitor.h"
#include "MutexTaken.h"
#include "RegistryHive.h"
#include "TPDriver.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <new>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// A device item the scripted devices answer with their creation number.
constexpr uint32_t kScriptedIdItem = 0x1FFFFF0;

// What a scripted device is and answers.
struct SDeviceScript
{
    EDeviceType type = edtTouchPad;
    uint32_t productIndex = 0;
    EPortType portType = ePortPS2;
    uint32_t portNumber = 0;
    int initializeResult = 1;
    int muxMode = 0;         // the keyboard controller multiplexes
    int passThruPort = 0;    // feature flag F13
    int present = 1;         // found by detection
    int parked = 0;
    uint32_t loadStatus = API_SUCCESS;
    uint32_t saveStatus = API_SUCCESS;
    uint32_t dumpStatus = API_SUCCESS;
    bool throwOnGet = false;  // runs out of memory in APIGetItem
};

class CScriptedPointingDevice : public CPointingDevice
{
public:
    CScriptedPointingDevice(const SDeviceScript& script, int id, std::shared_ptr<std::vector<std::string>> log)
        : m_Script(script), m_iId(id), m_pLog(log)
    {
        m_eDeviceType = script.type;
        m_ulProductIndex = script.productIndex;
        m_ulF13 = script.passThruPort ? 1 : 0;
        m_bActive = script.present;
        m_bDetecting = script.parked;
    }
    ~CScriptedPointingDevice() override { Log("destroyed"); }

    int Id() const { return m_iId; }
    void SetParked(int parked) { m_bDetecting = parked; }
    void SetPresent(int present) { m_bActive = present; }
    // Both sides, as detection links them: each device forgets the other when it goes.
    void SetPS2Companion(CScriptedPointingDevice* device)
    {
        m_pPS2Companion = device;
        device->m_pRMICompanion = this;
    }
    const SDeviceScript& Script() const { return m_Script; }
    SDeviceScript& Script() { return m_Script; }
    // The pass-through flag of the last Initialize, -1 before it.
    int InitializedPassThrough() const { return m_iPassThrough; }

    int Initialize(CTPDriver* driver, CosHardwareInfo* info, CPointingDevice* other, int passThrough) override
    {
        m_iPassThrough = passThrough;
        CPointingDevice::Initialize(driver, info, other, passThrough);
        return m_Script.initializeResult;
    }
    EPortType GetPortType() override { return m_Script.portType; }
    uint32_t GetPortNum() override { return m_Script.portNumber; }
    int IsKBCinMuxMode() override { return m_Script.muxMode; }

    int Detect(int option1, int option2, uint32_t*) override
    {
        Log("Detect(" + std::to_string(option1) + "," + std::to_string(option2) + ")");
        return 1;
    }
    int ResetDevice() override
    {
        Log("ResetDevice");
        return 1;
    }
    void IdleDevice(int argument) override { Log("IdleDevice(" + std::to_string(argument) + ")"); }
    void OnPollDevice(int argument) override
    {
        const bool locked = m_pDriver && MutexTaken(m_pDriver->GetAPILock());
        Log("OnPollDevice(" + std::to_string(argument) + ")" + (locked ? " locked" : ""));
    }

    uint32_t APIValidateItem(CAPI* api, uint32_t item, uint32_t& flags, uint32_t requestCode) override
    {
        Log("Validate");
        if (item != kScriptedIdItem)
            return CPointingDevice::APIValidateItem(api, item, flags, requestCode);
        flags = API_ATTRIBUTE_READABLE | API_ATTRIBUTE_WRITABLE | API_ATTRIBUTE_DEVICE;
        uint32_t value;
        if (!api->GetULong(&value) && requestCode == API_REQUEST_SET)
            return API_E_MISSING_VALUE;
        return api->PutValidate(flags, 4);
    }
    uint32_t APIGetItem(CAPI* api, uint32_t item, _EDefaultState state) override
    {
        Log("Get");
        if (m_Script.throwOnGet)
            throw std::bad_alloc();
        if (item != kScriptedIdItem)
            return CPointingDevice::APIGetItem(api, item, state);
        uint32_t value;
        api->GetULong(&value);
        return api->PutULong(static_cast<uint32_t>(m_iId));
    }
    uint32_t APISetItem(CAPI* api, uint32_t item) override
    {
        Log("Set");
        if (item != kScriptedIdItem)
            return CPointingDevice::APISetItem(api, item);
        uint32_t value;
        return api->GetULong(&value) ? API_SUCCESS : API_E_MISSING_VALUE;
    }
    uint32_t APIStart(CAPI*) override
    {
        Log("APIStart");
        return API_SUCCESS;
    }
    uint32_t APIEnd(CAPI*) override
    {
        Log("APIEnd");
        return API_SUCCESS;
    }
    uint32_t APILoadState(_EDefaultState state, int atStart) override
    {
        Log("APILoadState(" + std::to_string(state) + "," + std::to_string(atStart) + ")");
        return m_Script.loadStatus;
    }
    uint32_t APISaveState() override
    {
        Log("APISaveState");
        return m_Script.saveStatus;
    }
    uint32_t APIDumpLogs() override
    {
        Log("APIDumpLogs");
        return m_Script.dumpStatus;
    }
    void OnApiClose(uint32_t connection) override { Log("OnApiClose(" + std::to_string(connection) + ")"); }

private:
    void Log(const std::string& what)
    {
        if (m_pLog)
            m_pLog->push_back("d" + std::to_string(m_iId) + " " + what);
    }

    SDeviceScript m_Script;
    int m_iId;
    // Shared: devices outlive the test driver's own members while its base destroys them.
    std::shared_ptr<std::vector<std::string>> m_pLog;
    int m_iPassThrough = -1;
};

class CScriptedTPDriver : public CTPDriver
{
public:
    // The next devices made take these scripts in order; then the default script.
    void QueueDevices(const std::vector<SDeviceScript>& scripts)
    {
        m_Scripts.insert(m_Scripts.end(), scripts.begin(), scripts.end());
    }
    SDeviceScript& DefaultScript() { return m_DefaultScript; }

    // Device calls and destructions, "d<id> <what>".
    std::vector<std::string>& DeviceLog() { return *m_pDeviceLog; }
    // Value names read from the store (repeats of one read collapsed) and "Notify <code>".
    std::vector<std::string>& Events() { return m_Events; }
    std::vector<uint32_t>& Notifications() { return m_Notifications; }
    // Whether the driver API lock was held, by any thread, at each notification.
    std::vector<bool>& NotifiedUnderLock() { return m_NotifiedUnderLock; }

    int RegQuery(int rootCode, const std::wstring& keyPath, const wchar_t* valueName, SParameterValue& value) const override
    {
        std::string name;
        for (const wchar_t* c = valueName; c && *c; ++c)
            name.push_back(static_cast<char>(*c));
        if (m_Events.empty() || m_Events.back() != name)
            m_Events.push_back(name);
        return CTPDriver::RegQuery(rootCode, keyPath, valueName, value);
    }

    void Notify(uint32_t code) override
    {
        m_Events.push_back("Notify " + std::to_string(code));
        m_Notifications.push_back(code);
        m_NotifiedUnderLock.push_back(LockTaken());
        CTPDriver::Notify(code);
    }

    // Whether any thread holds the driver API lock.
    bool LockTaken() { return MutexTaken(GetAPILock()); }

    CScriptedPointingDevice* Device(int slot) { return static_cast<CScriptedPointingDevice*>(GetPointingDevice(slot)); }

protected:
    CPointingDevice* NewPointingDevice() override
    {
        SDeviceScript script = m_DefaultScript;
        if (!m_Scripts.empty())
        {
            script = m_Scripts.front();
            m_Scripts.pop_front();
        }
        return new CScriptedPointingDevice(script, m_iNextId++, m_pDeviceLog);
    }

private:
    std::deque<SDeviceScript> m_Scripts;
    SDeviceScript m_DefaultScript;
    std::shared_ptr<std::vector<std::string>> m_pDeviceLog = std::make_shared<std::vector<std::string>>();
    mutable std::vector<std::string> m_Events;
    std::vector<uint32_t> m_Notifications;
    std::vector<bool> m_NotifiedUnderLock;
    int m_iNextId = 0;
};

// A working driver object over hive files in the test's root.
class TPDriverTest : public TempRootTest
{
protected:
    static const uint32_t kConnection = 1;

    void SetUp() override
    {
        CFakeXBridge::ClearRegistrations();
        int ends[2];
        ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, ends));
        m_iKernelSocket = ends[0];
        // The first driver object initialises the monitor on this socket in place of netlink.
        CosForeignPDMonitor::SetEventSocketForTesting(ends[1]);
        m_MachineHive = Prepare("/opt/Qelvaro/HKLM_Kernel");
        m_UserHive = Prepare("/var/lib/Qelvaro/u.1/HKCU-Kernel-u.1");
        WriteWholeFile(m_MachineHive, "");
        WriteWholeFile(m_UserHive, "");
        ASSERT_EQ(1, CRegistryHive::InitHive(nullptr, eRegistryKernel, m_UserHive.c_str()));
        m_pDriver.reset(new CScriptedTPDriver);
    }

    void TearDown() override
    {
        DeleteDriver(m_pDriver);
        CosForeignPDMonitor::SetEventSocketForTesting(-1);
        DropHives();
        close(m_iKernelSocket);
    }

    // Drivers go under the server's input lock, as the module unloads them.
    static void DeleteDriver(std::unique_ptr<CScriptedTPDriver>& driver)
    {
        const int inputState = XBridgeBlockSIGIO();
        driver.reset();
        XBridgeUnblockSIGIO(inputState);
    }

    static void DropHives()
    {
        delete CRegistryHive::s_pcPrevRegistryHive;
        delete CRegistryHive::s_pcRegistryHive;
        CRegistryHive::s_pcPrevRegistryHive = nullptr;
        CRegistryHive::s_pcRegistryHive = nullptr;
    }

    // A DWORD in the machine hive file below the driver parameters ("" for the key itself, else a
    // subkey such as "Debug"), or at a full HKLM key path when the key starts with "Software".
    // The driver sees it at its next state load, which reloads the hive.
    void SetMachineDWORD(const std::string& key, const char* name, uint32_t value)
    {
        std::string path = "System\\CurrentControlSet\\Services\\Ravlin\\Parameters";
        if (key.rfind("Software", 0) == 0)
            path = key;
        else if (!key.empty())
            path += "\\" + key;
        m_Lines += "HKLM," + path + "," + name + ",0x00010001," + std::to_string(value) + "\n";
        WriteWholeFile(m_MachineHive, m_Lines);
    }
    void SetMachineLine(const std::string& line)
    {
        m_Lines += line + "\n";
        WriteWholeFile(m_MachineHive, m_Lines);
    }
    void LoadState() { ASSERT_EQ(API_SUCCESS, m_pDriver->APILoadState(eCurrentState)); }

    // One request: the items, a 0 word, the values. The output has outWords words.
    uint32_t Request(uint32_t code, const std::vector<uint32_t>& items, const std::vector<uint32_t>& values = {},
                     size_t outWords = 8, uint32_t connection = kConnection)
    {
        std::vector<uint32_t> input(items);
        if (!values.empty())
        {
            input.push_back(0);
            input.insert(input.end(), values.begin(), values.end());
        }
        m_Output.assign(outWords, 0xCDCDCDCD);
        return m_pDriver->OnApiRequest(connection, code, input.data(), static_cast<uint32_t>(input.size() * 4),
                                       outWords ? m_Output.data() : nullptr, static_cast<uint32_t>(outWords * 4));
    }
    uint32_t Get(const std::vector<uint32_t>& items, const std::vector<uint32_t>& values = {}, uint32_t connection = kConnection)
    {
        return Request(API_REQUEST_GET, items, values, 8, connection);
    }
    uint32_t Set(const std::vector<uint32_t>& items, const std::vector<uint32_t>& values = {}, uint32_t connection = kConnection)
    {
        return Request(API_REQUEST_SET, items, values, 0, connection);
    }
    // The value of one item read alone, or the status word of the failed request.
    uint32_t Read(uint32_t item, uint32_t connection = kConnection)
    {
        const uint32_t status = Get({item}, {}, connection);
        return status == API_SUCCESS ? m_Output[0] : status;
    }

    // Devices made with these scripts, one CreatePointingDevice each; answers the devices.
    std::vector<CScriptedPointingDevice*> AddDevices(const std::vector<SDeviceScript>& scripts)
    {
        std::vector<CScriptedPointingDevice*> devices;
        for (const SDeviceScript& script : scripts)
        {
            m_pDriver->QueueDevices({script});
            devices.push_back(static_cast<CScriptedPointingDevice*>(m_pDriver->CreatePointingDevice(nullptr, nullptr, nullptr)));
        }
        return devices;
    }

    std::unique_ptr<CScriptedTPDriver> m_pDriver;
    std::vector<uint32_t> m_Output;
    std::string m_MachineHive;
    std::string m_UserHive;
    std::string m_Lines;
    int m_iKernelSocket = -1;
};
