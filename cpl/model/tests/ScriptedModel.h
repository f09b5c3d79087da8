// The panel model over doubles: an API object that finds the handles of its list and records the
// driver-wide calls, and a model whose entries select scripted devices of a table by handle.
#pragma once

#include "PanelDeviceDouble.h"
#include "QelProps.h"

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

typedef std::map<int, int> Values;

// An API object that finds the handles of its list and records the driver-wide calls.
class CScriptedApi : public IQelAPI
{
public:
    HRESULT Initialize() override
    {
        m_Calls.push_back("Initialize");
        return m_Initialize;
    }
    HRESULT FindDevice(int, int, int* position) override
    {
        for (int handle : m_Handles)
            if (handle > *position)
            {
                *position = handle;
                return 0;
            }
        *position = -1;
        return static_cast<HRESULT>(0x80070002);
    }
    HRESULT PersistState(int argument) override { return Record("PersistState " + std::to_string(argument)); }
    HRESULT RestoreState(int argument) override { return Record("RestoreState " + std::to_string(argument)); }
    HRESULT HardwareBroadcast(int what) override
    {
        char text[32];
        std::snprintf(text, sizeof text, "HardwareBroadcast 0x%X", static_cast<unsigned>(what));
        return Record(text);
    }
    HRESULT SetSynchronousNotification(_IQelAPIEvents* sink) override
    {
        m_pSink = sink;
        return 0;
    }
    HRESULT CreateDevice(int, IQelDevice**) override { return QEL_E_FAIL; }
    HRESULT GetProperty(int, int*) override { return QEL_E_FAIL; }
    HRESULT GetStringProperty(int, char*, int*) override { return QEL_E_FAIL; }
    HRESULT SetProperty(int, int) override { return QEL_E_FAIL; }
    HRESULT SetEventNotification(void*) override { return QEL_E_FAIL; }
    HRESULT GetEventParameter(int*) override { return QEL_E_FAIL; }
    HRESULT ForwardSystemMessage(uint32_t, uint64_t, int64_t) override { return QEL_E_FAIL; }

    std::vector<int> m_Handles;
    HRESULT m_Initialize = 0;
    HRESULT m_Answer = 0;
    _IQelAPIEvents* m_pSink = nullptr;
    std::vector<std::string> m_Calls;

private:
    HRESULT Record(const std::string& call)
    {
        m_Calls.push_back(call);
        return m_Answer;
    }
};

// A model whose entries select devices of a table by handle.
class CScriptedModel : public CQelProps
{
public:
    explicit CScriptedModel(CScriptedApi* api) : CQelProps(api) {}
    std::map<int, Values> m_Devices;
    // The driver items valid on every device of the table.
    std::set<int> m_Valid = {0x10000110, 0x1000010E};

protected:
    CPointingDevice* NewEntry() override
    {
        CPanelDeviceDouble* device = CPanelDeviceDouble::Create();
        device->m_pDevices = &m_Devices;
        device->m_Valid = m_Valid;
        return new CPointingDevice(device);
    }
};
