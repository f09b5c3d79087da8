// INF files: any text reads into sections, identifiers and strings without harm, and the hive lines
// generated for each identifier it names are read back by the hive's line reader.
#include "InfReg.h"
#include "RegistryHive.h"

#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The reader reports every odd line on standard error; the fuzzer's own output stays readable.
    std::cerr.rdbuf(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
    CInfFile inf;
    inf.Read(text);

    CRegistryHive hive(nullptr, "", "", nullptr);
    int identifiers = 0;
    for (const auto& id : inf.HardwareIds())
    {
        if (++identifiers > 8)
            break;
        std::ostringstream kernel, enhance, cpl, unknown;
        GenerateRegistryFiles(inf, kernel, enhance, cpl, unknown, id.first);
        for (const std::ostringstream* out : {&kernel, &enhance, &cpl, &unknown})
        {
            std::istringstream lines(out->str());
            std::string line;
            while (std::getline(lines, line))
            {
                hive.ParseLine(HKEY_LOCAL_MACHINE, line);
                hive.ParseLine(HKEY_CURRENT_USER, line);
            }
        }
    }
    for (const auto& section : inf.Sections())
        for (const std::string& line : section.second)
        {
            std::string substituted = SubstituteStrings(inf, line);
            FixInstallPrefixSlashes(substituted);
        }
    inf.IsSupportedId(nullptr);
    return 0;
}
