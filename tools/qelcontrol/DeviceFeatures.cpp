#include "DeviceFeatures.h"

#include "DBusEnhClient.h"
#include "DiagReport.h"
#include "KernelInterface.h"
#include "StringUtil.h"
#include "SystemText.h"
#include "TouchpadAPI.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <exception>

volatile sig_atomic_t g_bFinished = 0;

namespace
{
const uint32_t kMessageWriteEnhancementLog = 0x8023;
// Longest path a diag target may have, and longest version text.
const size_t kMaxPathChars = 16384;
const size_t kMaxVersionChars = 4095;
const wchar_t kProductText[] = L"Qelvaro Pointing Device Driver";

// The feature's own help line when the next word is exactly "help": 0 printed, 4 for a word after it,
// -1 when the word is not "help".
int PrintOwnHelp(const CTPOption& feature)
{
    CTPArgList* args = CTPArgList::Instance();
    if (!args->HasMore() || args->Current() != "help")
        return -1;
    if (args->Remaining() > 1)
        return CTPFailure::Usage(4, feature.GetName() + " help: " + QuoteWord(args->Ahead(1)) + " is a word too many");
    std::fputs(feature.GetHelp().c_str(), stdout);
    return 0;
}

// The version in the driver's text: what follows its last "Version ", or the whole text.
std::string VersionOf(const std::string& text)
{
    const std::string marker = "Version ";
    const size_t at = text.rfind(marker);
    return at == std::string::npos ? text : text.substr(at + marker.size());
}
}  // namespace

std::string NarrowString(const wchar_t* text)
{
    return text ? NarrowLow8(text) : std::string();
}

int CTPFHelp::Execute()
{
    return CTPFailure::Usage(5, "help lists the features only as a command of its own");
}

int CTPFVersion::Execute()
{
    CTPArgList* args = CTPArgList::Instance();
    if (args->HasMore())
        return CTPFailure::Usage(4, "version: " + QuoteWord(args->Current()) + " is a word too many (it takes none)");
    // The version is the one the driver tells: without a driver there is none to print.
    CTouchpadAPI* api = CTouchpadAPI::Instance();
    std::string driverText;
    if (!api->GetDriverVersionText(&driverText))
        return CTPFailure::Device("version: " + api->LastFailure());
    const std::string version = VersionOf(driverText);
    std::printf("%s %s\n", NarrowLow8(kProductText, kMaxVersionChars).c_str(),
                version.substr(0, kMaxVersionChars).c_str());
    return 0;
}

int CTPFDiag::Execute()
{
    CTPArgList::Instance()->EnterFeature(GetName());
    const int help = PrintOwnHelp(*this);
    if (help >= 0)
        return help;
    if (RefuseExtraWords(1, "it takes a file name or none"))
        return 4;
    // The report is the driver's: its logs and keys come from it, and without it the report would
    // show values no driver gave.
    CTouchpadAPI* api = CTouchpadAPI::Instance();
    if (api->Selection() < CTouchpadAPI::eNoDevice)
        return CTPFailure::Device("diag: " + api->SelectionProblem() + "; no report was written");
    CRegistryHive::InitHive(nullptr, eRegistryCpl, nullptr);
    CDiagReport report(CTouchpadAPI::Instance()->GetAPI(), WriteKernelRegistryKey);
    if (CDBusEnhClient* daemon = CDBusEnhClient::s_pInstance)
    {
        daemon->FindWindow();
        daemon->SendMessage(kMessageWriteEnhancementLog, 0, 0);
    }
    CTPArgList* args = CTPArgList::Instance();
    int written = 0;
    std::string target;
    if (args->HasMore())
    {
        // The word is the path's own bytes: the report writes exactly that file.
        const std::string word = args->Current();
        std::wstring path = SystemToWide(word);
        if (path.size() > kMaxPathChars)
            path.resize(kMaxPathChars);
        written = report.Save(path.c_str(), nullptr, 0);
        target = QuoteWord(word);
    }
    else
    {
        written = report.SaveWithDefaultName(nullptr, 0);
        std::string folder;
        WideToSystem(report.GetDefaultFolder(), folder);
        target = "the folder " + QuoteWord(folder);
    }
    if (!written)
        return CTPFailure::Usage(1, "diag: the report could not be written to " + target);
    return 0;
}

CTPFPacketInfo::CTPFPacketInfo(FILE* output)
    : CTPFeature("packets", "[filename] Print absolute packet info to specified file, default stdout"),
      m_pOutput(output)
{
}

CTPFPacketInfo::~CTPFPacketInfo()
{
    // The feed thread may still be writing to the stream: delivery ends (and its thread is joined)
    // before a file is closed. The standard streams belong to the process and stay open.
    if (CTouchpadAPI::s_pInstance)
        CTouchpadAPI::s_pInstance->StopPackets();
    if (m_pOutput && m_pOutput != stdout && m_pOutput != stderr)
        std::fclose(m_pOutput);
    m_pOutput = nullptr;
}

int CTPFPacketInfo::Execute()
{
    int dribble = 0;
    CTPArgList* args = CTPArgList::Instance();
    args->EnterFeature(GetName());
    const int help = PrintOwnHelp(*this);
    if (help >= 0)
        return help;
    if (args->HasMore() && args->Current() == "dribble")
    {
        dribble = 1;
        args->Next();
    }
    std::string fileName;
    if (args->HasMore())
    {
        fileName = args->Current();
        args->Next();
    }
    if (args->HasMore())
    {
        if (args->Current() == "dribble")
            return CTPFailure::Usage(4, "packets: \"dribble\" comes before the file name");
        return CTPFailure::Usage(4, "packets: " + QuoteWord(args->Current()) +
                                        " is a word too many (it takes dribble and a file name)");
    }
    // Without a device no packet would ever come: the wait for SIGINT would be endless.
    CTouchpadAPI* api = CTouchpadAPI::Instance();
    if (api->Selection() != CTouchpadAPI::eSelected)
        return CTPFailure::Device("packets: " + api->SelectionProblem());
    if (!fileName.empty())
    {
        FILE* file = std::fopen(fileName.c_str(), "w");
        if (!file)
            return CTPFailure::Usage(1, "packets: cannot create " + QuoteWord(fileName) + " (" +
                                            std::strerror(errno) + ")");
        if (m_pOutput && m_pOutput != stdout && m_pOutput != stderr)
        {
            api->StopPackets();
            std::fclose(m_pOutput);
        }
        m_pOutput = file;
    }
    api->StartPackets(m_pOutput, dribble);

    // Wait for SIGINT; one that came already ends at once. The signal may land on any thread of the
    // process (the device API has its own), so the flag is looked at in short slices rather than
    // relying on this thread's sleep being the one interrupted.
    while (!g_bFinished)
    {
        const timespec slice = {0, 50 * 1000 * 1000};
        nanosleep(&slice, nullptr);
    }
    return 0;
}

int CTPFSimple::Execute()
{
    CTPArgList* args = CTPArgList::Instance();
    const std::string& name = m_sName;
    if (!args->HasMore())
        return CTPFailure::Usage(4, name + " needs a property number" + (m_ulSet ? " and a value" : ""));
    if (RefuseExtraWords(m_ulSet ? 2 : 1, m_ulSet ? "it takes a property number and a value"
                                                  : "it takes a property number"))
        return 4;
    const std::string specifier = args->Current();
    args->Next();
    int property = 0;
    if (!m_ulSet)
    {
        if (ParseNumber(specifier, &property) != 0)
            return CTPFailure::Usage(2, name + ": " + QuoteWord(specifier) + " is not a property number");
        int value = 0;
        CTouchpadAPI* api = CTouchpadAPI::Instance();
        if (!api->GetProperty(property, &value))
            return CTPFailure::Device(name + ": cannot read " + specifier + ": " + api->LastFailure());
        std::printf("%d\n", value);
        return 0;
    }
    if (!args->HasMore())
        return CTPFailure::Usage(4, name + " " + specifier + " needs a value");
    const std::string value = args->Current();
    args->Next();
    if (ParseNumber(specifier, &property) != 0)
        return CTPFailure::Usage(2, name + ": " + QuoteWord(specifier) + " is not a property number");
    return SetValueText(property, value);
}
