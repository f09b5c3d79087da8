// The report's view of the device API without a driver: an API object that lists some device
// handles, answers driver-wide properties from a table and records its broadcasts, and a device
// object that answers each selected device's properties, texts and identification queries.
#pragma once

#include "QelAPI.h"
#include "RecordingDevice.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// The properties of one device as the fake device object answers them.
struct SFakeDevice
{
    std::map<int, int> values;
    std::map<int, std::string> texts;
    // Answers of the identification property, by query number.
    std::map<int, int> queries;
};

class CFakeDiagDevice : public CRecordingDevice
{
public:
    static CFakeDiagDevice* Create()
    {
        CFakeDiagDevice* device = new CFakeDiagDevice;
        device->AddRef();
        return device;
    }

    HRESULT Select(int handle) override
    {
        const auto found = m_Devices.find(handle);
        if (found == m_Devices.end())
            return QEL_E_FAIL;
        m_Values = found->second.values;
        m_Texts = found->second.texts;
        m_Queries = found->second.queries;
        return 0;
    }
    HRESULT SetSynchronousNotification(_IQelDeviceEvents* sink) override
    {
        m_Sinks.push_back(sink);
        return 0;
    }
    HRESULT GetProperty(int id, int* value) override
    {
        if (id == 0x010000E3 && value)
        {
            const auto found = m_Queries.find(*value);
            if (found == m_Queries.end())
                return QEL_E_FAIL;
            *value = found->second;
            return 0;
        }
        return CRecordingDevice::GetProperty(id, value);
    }

    std::map<int, SFakeDevice> m_Devices;
    std::map<int, int> m_Queries;
    std::vector<_IQelDeviceEvents*> m_Sinks;
};

class CFakeDiagAPI : public IQelAPI
{
public:
    HRESULT Initialize() override { return 0; }
    HRESULT FindDevice(int connection, int type, int* position) override
    {
        m_Finds.push_back({connection, type});
        for (int handle : m_Handles)
            if (handle > *position)
            {
                *position = handle;
                return 0;
            }
        *position = -1;
        return QEL_E_NOTFOUND;
    }
    HRESULT CreateDevice(int, IQelDevice**) override { return QEL_E_FAIL; }
    HRESULT GetProperty(int id, int* value) override
    {
        const auto found = m_Values.find(id);
        if (found == m_Values.end())
            return QEL_E_FAIL;
        *value = found->second;
        return 0;
    }
    HRESULT GetStringProperty(int, char*, int*) override { return QEL_E_FAIL; }
    HRESULT SetProperty(int, int) override { return QEL_E_FAIL; }
    HRESULT SetEventNotification(void*) override { return 0; }
    HRESULT GetEventParameter(int*) override { return QEL_E_FAIL; }
    HRESULT PersistState(int) override { return 0; }
    HRESULT RestoreState(int) override { return 0; }
    HRESULT HardwareBroadcast(int what) override
    {
        m_Broadcasts.push_back(static_cast<uint32_t>(what));
        if (m_OnBroadcast)
            m_OnBroadcast();
        return 0;
    }
    HRESULT SetSynchronousNotification(_IQelAPIEvents*) override { return 0; }
    HRESULT ForwardSystemMessage(uint32_t, uint64_t, int64_t) override { return 0; }

    std::vector<int> m_Handles;
    std::map<int, int> m_Values;
    std::vector<std::pair<int, int>> m_Finds;
    std::vector<uint32_t> m_Broadcasts;
    // What the driver does on a broadcast (writing its logs, for one).
    std::function<void()> m_OnBroadcast;
};

#include "MachineHives.h"
#include "RegistryHive.h"
#include "TempRoot.h"

#include <sstream>
#include <utility>

// A test in its own root whose machine hive holds the lines given (INF form), loaded as the
// process's current hive.
class DiagHiveTest : public TempRootTest
{
protected:
    void LoadMachineHive(const std::string& lines)
    {
        WriteWholeFile(Prepare("/opt/Qelvaro/HKLM_Kernel"), lines);
        ASSERT_EQ(1, CRegistryHive::InitHive(nullptr, eRegistryKernel, nullptr));
    }
    void TearDown() override { ForgetRegistryHives(); }
};

// The lines of a details text as (label, value) pairs.
inline std::vector<std::pair<std::wstring, std::wstring>> DetailLines(const std::wstring& text)
{
    std::vector<std::pair<std::wstring, std::wstring>> lines;
    std::wistringstream input(text);
    std::wstring line;
    while (std::getline(input, line))
    {
        const size_t tab = line.find(L'\t');
        lines.emplace_back(line.substr(0, tab), tab == std::wstring::npos ? L"" : line.substr(tab + 1));
    }
    return lines;
}

inline std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }
