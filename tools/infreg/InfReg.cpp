#include "InfReg.h"

#include "Paths.h"
#include "StagedFile.h"
#include "StringUtil.h"

#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <getopt.h>
#include <iostream>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <vector>

const char* const pszDEFAULT_DEVICE_PNPID = "PNP0F13";

namespace
{
const char* const kDefaultInfFile = "QelPD.inf";
const char* const kDefaultUnknownFile = "/tmp/HKLM_Unrecognized";
const char* const kAcpiDevicesDir = "/sys/bus/acpi/devices/";
const char* const kEnumKey = "System\\CurrentControlSet\\Services\\Ravlin\\Enum";

const char* const kRequiredGroup = "Service_AddReg";
const char* const kOptionalGroups[] = {"Linux Cpl", "Linux Enh", "Linux Unsupported", "Linux Gestures",
                                       "Linux Distributions"};

bool IsOptionalGroup(const std::string& name)
{
    for (const char* optional : kOptionalGroups)
    {
        if (name == optional)
            return true;
    }
    return false;
}

bool IsRegularFile(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The stream of the component that reads a line, chosen by its upper-cased text before substitution.
std::ostream& ChooseOutput(const std::string& routingKey, std::ostream& kernel, std::ostream& enhance,
                           std::ostream& cpl, std::ostream& unknown)
{
    if (Contains(routingKey, "SOFTWARE\\QELVARO\\RAVLINENH") || Contains(routingKey, "PLUGIN") ||
        Contains(routingKey, "ACTIONID") || Contains(routingKey, "CUSTOMZONES"))
        return enhance;
    if (Contains(routingKey, "SOFTWARE\\QELVARO\\RAVLINCPL"))
        return cpl;
    if (routingKey.compare(0, 3, "HKR") == 0 || Contains(routingKey, "SOFTWARE\\QELVARO\\RAVLIN") ||
        Contains(routingKey, "SYSTEM\\CURRENTCONTROLSET\\"))
        return kernel;
    return unknown;
}

// Tries the lines of an ACPI device's "hid" file, or the fields of its "modalias" lines.
bool MatchIdFile(const CInfFile& inf, const std::string& path, bool modalias, std::string& id)
{
    if (!IsRegularFile(path))
        return false;
    std::ifstream file(path, std::ios::binary);
    std::string line;
    while (std::getline(file, line))
    {
        if (!modalias)
        {
            if (inf.IsSupportedId(line))
            {
                id = line;
                return true;
            }
            continue;
        }
        std::vector<std::string> fields;
        TokenizeString(line, fields, ":");
        for (const std::string& field : fields)
        {
            if (field != "acpi" && inf.IsSupportedId(field))
            {
                id = field;
                return true;
            }
        }
    }
    return false;
}
}  // namespace

SInfRegOptions::SInfRegOptions()
    : strInfFile(kDefaultInfFile),
      strKernelFile(QelvaroPath(pszLINUX_FILE_REGISTRY_HKLM_KERNEL)),
      strEnhanceFile(QelvaroPath(pszLINUX_FILE_REGISTRY_HKLM_ENHANCE)),
      strCplFile(QelvaroPath(pszLINUX_FILE_REGISTRY_HK_CPL)),
      strUnknownFile(QelvaroPath(kDefaultUnknownFile))
{
}

SInfRegOptions::EParseResult SInfRegOptions::Parse(int argc, char** argv)
{
    static const struct option longOptions[] = {
        {"help", no_argument, nullptr, 'h'},          {"inf", required_argument, nullptr, 'i'},
        {"kernel", required_argument, nullptr, 'k'},  {"enhance", required_argument, nullptr, 'e'},
        {"ctrlpl", required_argument, nullptr, 'c'},  {"pnpid", required_argument, nullptr, 'p'},
        {"unknown", required_argument, nullptr, 'u'}, {nullptr, 0, nullptr, 0},
    };
    // Start the parser afresh, so that a second parse in one process sees all its arguments.
    optind = 0;
    for (;;)
    {
        const int option = getopt_long(argc, argv, "hi:k:e:c:p:u:", longOptions, nullptr);
        switch (option)
        {
        case -1:
            return eParseRun;
        case 'h':
            return eParseHelp;
        case 'i':
            strInfFile = optarg;
            break;
        case 'k':
            strKernelFile = optarg;
            break;
        case 'e':
            strEnhanceFile = optarg;
            break;
        case 'c':
            strCplFile = optarg;
            break;
        case 'p':
            strPnpId = ConvertToUpper(optarg);
            break;
        case 'u':
            strUnknownFile = optarg;
            break;
        default:
            return eParseInvalid;
        }
    }
}

void PrintUsage(std::ostream& out, const char* programName)
{
    out << "Usage: " << (programName ? programName : "infreg") << " [options]\n"
        << "\t-h, --help\t\t\tPrint Usage Information\n"
        << "\t-i, --inf [filename]\t\tINF File\n"
        << "\t-k, --kernel [filename]\t\tKernel Module Registry File\n"
        << "\t-e, --enhance [filename]\tEnhancement Module Registry File\n"
        << "\t-c, --ctrlpl [filename]\t\tControl Panel Registry File\n"
        << "\t-u, --unknown [filename]\tUnknown catchall Registry File\n"
        << "\t-p, --pnpid [pnpid]\t\tBypass the PNP ID detection and use pnpid\n";
    out.flush();
}

bool DetectPnpId(const CInfFile& inf, std::string& id)
{
    const std::string devices = QelvaroPath(kAcpiDevicesDir);
    DIR* directory = opendir(devices.c_str());
    if (!directory)
        return false;

    bool found = false;
    while (!found)
    {
        const struct dirent* entry = readdir(directory);
        if (!entry)
            break;
        // Entries come in the listing's own order; a path longer than the buffer is cut.
        char buffer[1024];
        std::snprintf(buffer, sizeof buffer, "%s%s", devices.c_str(), entry->d_name);
        const std::string entryPath(buffer);
        DIR* device = opendir(entryPath.c_str());
        if (!device)
            continue;
        closedir(device);

        found = MatchIdFile(inf, entryPath + "/hid", false, id) || MatchIdFile(inf, entryPath + "/modalias", true, id);
        if (found)
            std::cout << "Recognized Device " << id << std::endl;
    }
    closedir(directory);
    return found;
}

std::string MakeEnumLine(const std::string& id)
{
    return std::string("HKLM") + "," + kEnumKey + "," + "0" + "," + "0x00000000" + "," + "\"" + "ACPI" + "\\" + id +
           "\"";
}

bool GenerateRegistryFiles(const CInfFile& inf, std::ostream& kernel, std::ostream& enhance, std::ostream& cpl,
                           std::ostream& unknown, const std::string& pnpId)
{
    const std::string* installSection = inf.FindInstallSection(pnpId);
    if (!installSection)
    {
        std::cerr << "Failed to find PNP ID " << pnpId << std::endl;
        return false;
    }

    std::vector<std::string> groups;
    if (!inf.GetInstallGroups(*installSection, groups))
        return false;
    // The hardware section is optional: its message is printed and the run goes on.
    inf.GetInstallGroups(*installSection + ".HW", groups);
    if (groups.empty())
    {
        std::cerr << "Failed to determine installation group" << std::endl;
        return false;
    }
    groups.push_back(kRequiredGroup);
    for (const char* optional : kOptionalGroups)
        groups.push_back(optional);

    kernel << MakeEnumLine(pnpId) << '\n';
    kernel.flush();

    for (const std::string& group : groups)
    {
        const std::string name = TrimString(group, " \t\r\n");
        const CInfFile::CLineList* lines = inf.FindSection(name);
        if (!lines)
        {
            if (IsOptionalGroup(name))
                continue;
            std::cerr << "Failed to get lines for Section \"" << name << "\"" << std::endl;
            return false;
        }
        for (const std::string& stored : *lines)
        {
            const std::string line = TrimString(stored, " \t\r\n");
            const std::string routingKey = ConvertToUpper(line);
            std::string rewritten = SubstituteStrings(inf, line);
            FixInstallPrefixSlashes(rewritten);
            std::ostream& out = ChooseOutput(routingKey, kernel, enhance, cpl, unknown);
            out << rewritten << '\n';
            out.flush();
        }
    }
    return true;
}

int RunInfReg(int argc, char** argv)
{
    const char* programName = argc > 0 && argv[0] ? argv[0] : "infreg";
    SInfRegOptions options;
    switch (options.Parse(argc, argv))
    {
    case SInfRegOptions::eParseHelp:
        PrintUsage(std::cout, programName);
        return 1;
    case SInfRegOptions::eParseInvalid:
        std::cerr << "Invalid Parameter" << std::endl;
        PrintUsage(std::cout, programName);
        return 1;
    case SInfRegOptions::eParseRun:
        break;
    }

    std::ifstream infStream(options.strInfFile, std::ios::binary);
    if (!infStream.is_open())
    {
        std::cerr << "Failed to open INF File: " << options.strInfFile << std::endl;
        return 1;
    }

    // Outputs named by equal paths share one file, so their lines keep the order of writing.
    struct SOutput
    {
        const char* what;
        const std::string& path;
        size_t file;
    };
    SOutput outputs[] = {
        {"Kernel Module Registry File", options.strKernelFile, 0},
        {"Enhancement Module Registry File", options.strEnhanceFile, 0},
        {"Control Panel Registry File", options.strCplFile, 0},
        {"Unknown Registry File", options.strUnknownFile, 0},
    };
    std::vector<std::unique_ptr<CStagedFile>> files;
    std::vector<const char*> fileNames;
    for (SOutput& output : outputs)
    {
        size_t shared = files.size();
        for (size_t i = 0; i < files.size(); ++i)
        {
            if (files[i]->Path() == output.path)
                shared = i;
        }
        output.file = shared;
        if (shared < files.size())
            continue;
        files.emplace_back(new CStagedFile(output.path));
        fileNames.push_back(output.what);
        if (!files.back()->Open())
        {
            std::cerr << "Failed to open " << output.what << ": " << output.path << std::endl;
            return 1;
        }
    }

    CInfFile inf;
    inf.Read(infStream);

    std::string pnpId = options.strPnpId;
    if (pnpId.empty() && !DetectPnpId(inf, pnpId))
    {
        std::cerr << "No Supported Devices are installed on this System. Use Default" << std::endl;
        pnpId = pszDEFAULT_DEVICE_PNPID;
    }

    std::vector<std::ostringstream> texts(files.size());
    if (!GenerateRegistryFiles(inf, texts[outputs[0].file], texts[outputs[1].file], texts[outputs[2].file],
                               texts[outputs[3].file], pnpId))
        return 1;

    // Every file is written out before any replaces its target, so a failed write changes nothing.
    for (size_t i = 0; i < files.size(); ++i)
    {
        if (!files[i]->Write(texts[i].str()))
        {
            std::cerr << "Failed to write " << fileNames[i] << ": " << files[i]->Path() << std::endl;
            return 1;
        }
    }
    for (size_t i = 0; i < files.size(); ++i)
    {
        if (!files[i]->Replace())
        {
            std::cerr << "Failed to write " << fileNames[i] << ": " << files[i]->Path() << std::endl;
            return 1;
        }
    }
    std::cout << "Successfully Generated Registry Files" << std::endl;
    return 0;
}
