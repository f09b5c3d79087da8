// Hive files of the daemon's kind in the test's own root, for the binding and table tests.
#pragma once

#include "RegistryHive.h"
#include "TempRoot.h"

#include <cstdio>
#include <string>

inline std::string HiveText(const std::string& key, const std::string& name, const std::string& value)
{
    return "HKLM," + key + "," + name + ",0x00000000,\"" + value + "\"\n";
}

inline std::string HiveNumber(const std::string& key, const std::string& name, uint32_t value)
{
    char data[16];
    std::snprintf(data, sizeof(data), "0x%08X", value);
    return "HKLM," + key + "," + name + ",0x00010001," + data + "\n";
}

const char kPlugInsKey[] = "SOFTWARE\\Qelvaro\\RavlinPlugIns";

// A plug-in with a start command and its actions' keys.
inline std::string PlugInLines(const std::string& name, std::initializer_list<uint32_t> actions,
                               const std::string& start = "run")
{
    std::string lines = HiveText(std::string(kPlugInsKey) + "\\" + name, "Start", start);
    for (uint32_t action : actions)
        lines += HiveNumber(std::string(kPlugInsKey) + "\\" + name + "\\" + std::to_string(action), "Configurable", 0);
    return lines;
}

// A catalogue entry: an action of a plug-in with the names the catalogue needs, its valid zones and
// devices and its configurable flag, and the plug-in's start command.
inline std::string CatalogueAction(const std::string& plugIn, uint32_t action, uint32_t validZones,
                                   uint32_t configurable = 0, uint32_t validDevices = 0x00010001)
{
    const std::string key = std::string(kPlugInsKey) + "\\" + plugIn + "\\" + std::to_string(action);
    return HiveText(std::string(kPlugInsKey) + "\\" + plugIn, "Start", "run") +
           HiveText(key, "ShortName", plugIn + std::to_string(action)) + HiveText(key, "LongName", "The " + plugIn) +
           HiveNumber(key, "ValidZones", validZones) + HiveNumber(key, "ValidDevices", validDevices) +
           HiveNumber(key, "Configurable", configurable);
}

class PlugInHiveTest : public TempRootTest
{
protected:
    void TearDown() override
    {
        delete CRegistryHive::s_pcPrevRegistryHive;
        delete CRegistryHive::s_pcRegistryHive;
        CRegistryHive::s_pcPrevRegistryHive = nullptr;
        CRegistryHive::s_pcRegistryHive = nullptr;
    }

    void LoadHive(const std::string& machineLines)
    {
        WriteWholeFile(Prepare("/opt/Qelvaro/HKLM_User"), machineLines);
        m_sUserHive = Prepare("/var/lib/Qelvaro/u.1/HKCU-u.1");
        WriteWholeFile(m_sUserHive, "");
        ASSERT_EQ(1, CRegistryHive::InitHive(nullptr, eRegistryEnhance, m_sUserHive.c_str()));
    }

    std::string m_sUserHive;
};
