// What the port fixtures that run a working driver object over hive files in the test's root share:
// the driver parameters they write and the order in which they let go of the driver and its hives.
#pragma once

#include "ForeignPDMonitor.h"
#include "RegistryHive.h"
#include "TempRoot.h"
#include "XBridge.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unistd.h>

namespace porttest
{
// Adds a DWORD driver parameter below "Parameters" or a subkey of it to the machine hive's lines
// and writes the hive anew.
inline void AddParameter(std::string& lines, const std::string& machineHive, const std::string& subkey,
                         const char* name, uint32_t value)
{
    std::string path = "System\\CurrentControlSet\\Services\\Ravlin\\Parameters";
    if (!subkey.empty())
        path += "\\" + subkey;
    lines += "HKLM," + path + "," + name + ",0x00010001," + std::to_string(value) + "\n";
    WriteWholeFile(machineHive, lines);
}

// Unloads the driver object, then lets go of the hives and of the socket the monitor listened on.
template <class TDriver>
void ReleaseDriverAndHives(std::unique_ptr<TDriver>& driver, int kernelSocket)
{
    // Drivers go under the server's input lock, as the module unloads them.
    const int inputState = XBridgeBlockSIGIO();
    driver.reset();
    XBridgeUnblockSIGIO(inputState);
    CosForeignPDMonitor::SetEventSocketForTesting(-1);
    delete CRegistryHive::s_pcPrevRegistryHive;
    delete CRegistryHive::s_pcRegistryHive;
    CRegistryHive::s_pcPrevRegistryHive = nullptr;
    CRegistryHive::s_pcRegistryHive = nullptr;
    close(kernelSocket);
}
}  // namespace porttest
