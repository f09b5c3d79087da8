// infreg: picks the touchpad's PNP identifier and writes the registry lines of its install
// section from the INF file into the machine hive files of the kernel, the daemon and the
// control panel.
#pragma once

#include "InfFile.h"

#include <iosfwd>
#include <string>

// Identifier used when no supported ACPI device is found.
extern const char* const pszDEFAULT_DEVICE_PNPID;

struct SInfRegOptions
{
    enum EParseResult
    {
        eParseRun = 0,      // go on with the run
        eParseHelp = 1,     // -h: print the usage
        eParseInvalid = 2,  // unknown option or missing argument
    };

    // Fills the defaults; the fixed machine paths go through QelvaroPath.
    SInfRegOptions();
    // Overwrites the fields from the options (the last value of a repeated option wins).
    EParseResult Parse(int argc, char** argv);

    std::string strInfFile;
    std::string strKernelFile;
    std::string strEnhanceFile;
    std::string strCplFile;
    std::string strPnpId;  // upper-cased; empty means detect
    std::string strUnknownFile;
};

// The eight usage lines.
void PrintUsage(std::ostream& out, const char* programName);

// The identifier of the first ACPI device below "/sys/bus/acpi/devices/" that the INF supports,
// by its "hid" lines and then its "modalias" fields; false when there is none.
bool DetectPnpId(const CInfFile& inf, std::string& id);

// The kernel hive line that records the device the driver is installed for.
std::string MakeEnumLine(const std::string& id);

// Writes the enumeration line and every line of the identifier's registry groups to the stream of
// the component that reads it; false, with the reason on standard error, when a needed section is
// missing. Equal streams may be passed for outputs that share a file.
bool GenerateRegistryFiles(const CInfFile& inf, std::ostream& kernel, std::ostream& enhance, std::ostream& cpl,
                           std::ostream& unknown, const std::string& pnpId);

// The whole program; returns the exit status. No output file changes unless the run succeeds.
int RunInfReg(int argc, char** argv);
