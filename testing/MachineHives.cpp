#include "MachineHives.h"

#include "ChildProcess.h"
#include "Paths.h"
#include "RegistryHive.h"

#include <filesystem>
#include <system_error>

namespace
{
// The identifier infreg falls back to on a machine without a recognised device: naming it keeps the
// run from looking through the root's /sys.
const char* const kDefaultPnpId = "PNP0F13";
// Where infreg puts lines that no component reads.
const char* const kUnrecognisedFile = "/tmp/HKLM_Unrecognized";
}  // namespace

const char* ShippedInfPath() { return QELVARO_SHIPPED_INF; }

bool GenerateMachineHives(std::string* error)
{
    // infreg writes into existing folders only.
    const char* const folders[] = {pszQELVARO_INSTALL_DIR, "/tmp"};
    for (const char* folder : folders)
    {
        std::error_code failure;
        std::filesystem::create_directories(QelvaroPath(folder), failure);
        if (failure)
        {
            if (error)
                *error = "cannot create " + QelvaroPath(folder) + ": " + failure.message();
            return false;
        }
    }
    std::string output;
    const int status = RunProgram({QELVARO_INFREG_PROGRAM, "-i", QELVARO_SHIPPED_INF, "-p", kDefaultPnpId, "-u",
                                   QelvaroPath(kUnrecognisedFile)},
                                  &output);
    if (status != 0)
    {
        if (error)
            *error = "infreg " + std::string(QELVARO_SHIPPED_INF) + " ended with " + std::to_string(status) + ": " +
                     output;
        return false;
    }
    return true;
}

bool LoadEnhancementHive()
{
    return CRegistryHive::InitHive(nullptr, eRegistryEnhance, nullptr) == 1;
}

void ForgetRegistryHives()
{
    delete CRegistryHive::s_pcPrevRegistryHive;
    delete CRegistryHive::s_pcRegistryHive;
    CRegistryHive::s_pcPrevRegistryHive = nullptr;
    CRegistryHive::s_pcRegistryHive = nullptr;
}

bool WriteUserHiveFile(const std::string& path, const std::vector<std::pair<std::string, uint32_t>>& values)
{
    CRegistryHive hive(nullptr, nullptr, path.c_str(), nullptr);
    for (const auto& value : values)
        if (!hive.SetDWORD(HKEY_CURRENT_USER, value.first, value.second))
            return false;
    return hive.StoreToDisk(CRegistryHive::eSaveHiveHKCU) == 1;
}
