// A plug-in table for the controls' tests: plug-ins with order numbers, zones, devices and names of
// the test's choosing, a bound or unbound state, and a log of what the controls asked.
#pragma once

#include "RavlinAPI.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CPlugInTableDouble : public CRavlinAPI
{
public:
    struct SPlugIn
    {
        uint32_t order;
        bool validOnZone;
        bool validOnDevice;
        const wchar_t* name;
    };

    bool IsValid() const override { return m_bBound; }
    int GetNumPlugIns() override
    {
        m_Calls.push_back("GetNumPlugIns");
        return static_cast<int>(m_PlugIns.size());
    }
    uint32_t GetPlugInOrderID(uint32_t plugIn) override { return m_PlugIns.at(plugIn).order; }
    int IsPlugInValidOnZone(uint32_t plugIn, TP_ZoneID zone) override
    {
        m_Zones.insert(zone);
        return m_PlugIns.at(plugIn).validOnZone;
    }
    int IsPlugInValidOnDevice(uint32_t plugIn, int device) override
    {
        m_Devices.insert(device);
        return m_PlugIns.at(plugIn).validOnDevice;
    }
    const wchar_t* GetPlugInShortNameT(uint32_t plugIn) override { return m_PlugIns.at(plugIn).name; }
    const wchar_t* GetPlugInLongNameT(uint32_t plugIn) override
    {
        m_LongNames[plugIn] = L"Long " + std::wstring(m_PlugIns.at(plugIn).name);
        return m_LongNames[plugIn].c_str();
    }
    // The zones' active plug-ins by (device, zone), -1 for none.
    int GetActivePlugIn(int device, TP_ZoneID zone) override
    {
        const auto found = m_Active.find({device, zone});
        return found == m_Active.end() ? -1 : found->second;
    }
    int SetActivePlugIn(int device, uint32_t zone, uint32_t plugIn) override
    {
        m_Calls.push_back("SetActivePlugIn " + std::to_string(device) + " " + std::to_string(zone) + " " +
                          std::to_string(static_cast<int32_t>(plugIn)));
        m_Active[{device, zone}] = static_cast<int32_t>(plugIn);
        return 1;
    }
    int GetActivePlugInDefault(int, TP_ZoneID) override { return m_lDefault; }
    int IsPlugInConfigurable(int device, TP_ZoneID zone) override
    {
        const auto found = m_Active.find({device, zone});
        return found != m_Active.end() && m_Configurable.count(found->second) ? 1 : 0;
    }
    int ConfigurePlugIn(int device, TP_ZoneID zone, void* window) override
    {
        m_Calls.push_back("ConfigurePlugIn " + std::to_string(device) + " " + std::to_string(zone) + " " +
                          std::to_string(reinterpret_cast<uintptr_t>(window)));
        return 1;
    }

    bool m_bBound = true;
    std::vector<SPlugIn> m_PlugIns;
    std::vector<std::string> m_Calls;
    std::set<uint32_t> m_Zones;
    std::set<int> m_Devices;
    std::map<std::pair<int, uint32_t>, int32_t> m_Active;
    std::map<uint32_t, std::wstring> m_LongNames;
    std::set<int32_t> m_Configurable;
    int32_t m_lDefault = -1;
};
