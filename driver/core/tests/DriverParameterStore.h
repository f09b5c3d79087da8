// A fixture whose driver parameters come from a real kernel machine hive file in the test's own
// root, read through the driver's registry backend.
#pragma once

#include "OsRegistry.h"
#include "Parameter.h"
#include "RegistryHive.h"
#include "TempRoot.h"

#include <string>

class CDriverParameterStoreTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        m_UserHive = Prepare("/var/lib/Qelvaro/u.1/HKCU-Kernel-u.1");
        m_MachineHive = Prepare("/opt/Qelvaro/HKLM_Kernel");
        WriteWholeFile(m_UserHive, "");
        Reload();
        m_Registry.SetDriverKey(L"System\\CurrentControlSet\\Services\\Ravlin");
        CParameter::s_pTPDriver = &m_Registry;
    }
    void TearDown() override
    {
        CParameter::s_pTPDriver = nullptr;
        DropHives();
    }

    // A DWORD below "...\Parameters\<subkey>", or directly below "Parameters" for an empty
    // subkey; the hive file is written and loaded again.
    void SetParameter(const std::string& subkey, const char* name, uint32_t value)
    {
        // A relative record names only keys below "Parameters"; the key itself takes the full path.
        const std::string key = subkey.empty() ? "HKLM,System\\CurrentControlSet\\Services\\Ravlin\\Parameters"
                                               : "HKR,Parameters\\" + subkey;
        m_Lines += key + "," + name + ",0x00010001," + std::to_string(value) + "\n";
        Reload();
    }

private:
    static void DropHives()
    {
        delete CRegistryHive::s_pcPrevRegistryHive;
        delete CRegistryHive::s_pcRegistryHive;
        CRegistryHive::s_pcPrevRegistryHive = nullptr;
        CRegistryHive::s_pcRegistryHive = nullptr;
    }
    void Reload()
    {
        DropHives();
        WriteWholeFile(m_MachineHive, m_Lines);
        ASSERT_EQ(1, CRegistryHive::InitHive(nullptr, eRegistryKernel, m_UserHive.c_str()));
    }

    CosRegistry m_Registry{L"Ravlin", L"Qelvaro"};
    std::string m_UserHive;
    std::string m_MachineHive;
    std::string m_Lines;
};
