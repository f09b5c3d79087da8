// qelcontrol: reads and changes the settings of a pointing device from a shell, one command from the
// command line or one command a line from a file. It answers through its exit status; a command that
// fails also says why, in one line on standard error.
#include "DeviceFeatures.h"
#include "Features.h"
#include "RegistryHive.h"
#include "StringUtil.h"
#include "TouchpadAPI.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

void sigIntHandler(int signal);
CTPFeature* FindFeature(const std::string& word);
int RunFeature(const std::string& word);
std::string ListFeatures();

namespace
{
std::vector<CTPFeature*> g_Features;
struct sigaction sigInt;

// Statuses of the whole run.
const int kStatusDone = 0;
const int kStatusFailed = 1;
const int kStatusNotANumber = 2;
const int kStatusWrongWordCount = 4;
const int kStatusNoFeature = 6;

void BuildFeatures()
{
    CTPFeature* const features[] = {
        new CTPFHelp,  new CTPFVersion,     new CTouchPadControl, new CTPFDiag,  new CTPFPacketInfo(stdout),
        new CTPFScroll, new CTPF2FScroll,   new CTPFPinch,        new CTPFButtons, new CTPFTap,
        new CTPFSensitivity, new CTPFPointing, new CTPFRimdrift,  new CTPFSet,   new CTPFGet,
    };
    for (CTPFeature* feature : features)
        if (feature)
            g_Features.push_back(feature);
}

void DeleteFeatures()
{
    for (CTPFeature* feature : g_Features)
        delete feature;
    g_Features.clear();
    g_Features.shrink_to_fit();
}

void PrintUsage()
{
    std::fputs("Usage: qelcontrol [OPTIONS]\n", stdout);
    std::fputs("-d, --device [num]  TouchPad Device Number\n", stdout);
    std::fputs("-f, --file [name]   File containing Touchpad Commands (\"-\" reads from stdin)\n", stdout);
    std::fputs("                    One command per line.\n", stdout);
    std::fputs(ListFeatures().c_str(), stdout);
}

// Usage with the note that the command had no feature; the run ends there, done.
int NoFeature()
{
    std::fputs("Specify Feature\n", stderr);
    PrintUsage();
    DeleteFeatures();
    return kStatusDone;
}

// The device number of "-d" (base 0); false for a word that is no number of a device, which would
// otherwise leave another device chosen without a word.
bool ReadDeviceNumber(const char* word, int* number)
{
    int value = 0;
    if (ParseNumber(word, &value) != 0 || value < 0)
        return false;
    *number = value;
    return true;
}

// The reason of a command that failed, on one line of standard error; where names the command's
// line in a command file.
void TellFailure(int status, const std::string& where)
{
    if (status == kStatusDone)
        return;
    std::string text = CTPFailure::Text();
    if (text.empty())
        text = "the command failed with status " + std::to_string(status) + "; see \"qelcontrol help\"";
    std::fprintf(stderr, "qelcontrol: %s%s\n", where.c_str(), text.c_str());
}

// The driver saves every device's parameters to the user's hive, the daemon its settings.
void PersistState()
{
    try
    {
        if (IQelAPI* api = CTouchpadAPI::Instance()->GetAPI())
            api->PersistState(0);
    }
    catch (const std::exception&)
    {
        // No bus or no driver: there is nothing to persist to.
    }
}

// Every line of the file is one command; the status of the last command that ran. Each failing
// line says why, named by its number.
int RunCommandFile(FILE* file, const std::string& name)
{
    int status = kStatusDone;
    char* buffer = nullptr;
    size_t capacity = 0;
    int number = 0;
    while (getline(&buffer, &capacity, file) >= 0)
    {
        ++number;
        const std::string line = TrimString(std::string(buffer), " \t\n\r");
        if (line.empty())
            continue;
        std::vector<std::string> words;
        TokenizeString(line, words, " ");
        if (words.empty())
            continue;
        CTPArgList* args = CTPArgList::Instance();
        args->SetArgs(words);
        args->Next();
        status = RunFeature(words[0]);
        TellFailure(status, name + " line " + std::to_string(number) + ": ");
    }
    std::free(buffer);
    return status;
}
}  // namespace

void sigIntHandler(int) { g_bFinished = 1; }

CTPFeature* FindFeature(const std::string& word)
{
    const std::string wanted = ConvertToUpper(word);
    for (CTPFeature* feature : g_Features)
        if (ConvertToUpper(feature->GetName()) == wanted)
            return feature;
    return nullptr;
}

int RunFeature(const std::string& word)
{
    CTPFailure::Clear();
    CTPFeature* feature = FindFeature(word);
    if (!feature)
        return CTPFailure::Usage(kStatusNoFeature, QuoteWord(word) + " is not a feature");
    return feature->Execute();
}

std::string ListFeatures()
{
    std::string listing;
    for (const CTPFeature* feature : g_Features)
        listing += feature->GetHelp();
    return listing;
}

int main(int argc, char** argv)
{
    BuildFeatures();
    sigInt.sa_handler = sigIntHandler;
    sigInt.sa_flags = SA_RESTART;
    sigemptyset(&sigInt.sa_mask);
    sigaction(SIGINT, &sigInt, nullptr);

    if (argc < 2)
        return NoFeature();

    int device = -1;
    std::string fileName;
    bool fileMode = false;
    bool standardInput = false;
    int position = 1;
    while (position < argc)
    {
        const std::string word = argv[position];
        const bool deviceSwitch = word == "-d" || word == "--device";
        const bool fileSwitch = word == "-f" || word == "--file";
        if (!deviceSwitch && !fileSwitch)
            break;
        if (position + 1 >= argc)
        {
            PrintUsage();
            DeleteFeatures();
            return kStatusDone;
        }
        if (deviceSwitch)
        {
            if (!ReadDeviceNumber(argv[position + 1], &device))
            {
                CTPFailure::Usage(kStatusNotANumber, word + ": " + QuoteWord(argv[position + 1]) +
                                                         " is not a device number (0, 1, ...)");
                TellFailure(kStatusNotANumber, "");
                DeleteFeatures();
                return kStatusNotANumber;
            }
        }
        else
        {
            fileName = argv[position + 1];
            fileMode = true;
            standardInput = fileName == "-";
        }
        position += 2;
    }

    if (fileMode && position < argc)
    {
        // The commands come from the file alone: words here would be dropped without a word.
        CTPFailure::Usage(kStatusWrongWordCount, QuoteWord(argv[position]) +
                                                     " follows the command file: its commands come from the file only");
        TellFailure(kStatusWrongWordCount, "");
        DeleteFeatures();
        return kStatusWrongWordCount;
    }
    if (!fileMode)
    {
        if (position >= argc)
            return NoFeature();
        if (ConvertToUpper(argv[position]) == ConvertToUpper("help"))
        {
            PrintUsage();
            DeleteFeatures();
            return kStatusDone;
        }
    }

    CRegistryHive::LoadEnhancementRegistry();
    CTouchpadAPI::Instance()->SelectDevice(device);

    int status = kStatusDone;
    if (fileMode)
    {
        FILE* file = standardInput ? stdin : std::fopen(fileName.c_str(), "r");
        if (!file)
        {
            CTPFailure::Usage(kStatusFailed, "cannot open the command file " + QuoteWord(fileName) + " (" +
                                                 std::strerror(errno) + ")");
            TellFailure(kStatusFailed, "");
            DeleteFeatures();
            return kStatusFailed;
        }
        status = RunCommandFile(file, standardInput ? std::string("standard input") : QuoteWord(fileName));
        if (file != stdin)
            std::fclose(file);
    }
    else
    {
        CTPArgList::Instance()->Append(argc - position - 1, argv + position + 1);
        status = RunFeature(argv[position]);
        TellFailure(status, "");
    }

    PersistState();
    CTPArgList::Release();
    DeleteFeatures();
    return status;
}
