#include "DeviceFeatures.h"

#include "DBusEnhClient.h"
#include "DiagReport.h"
#include "KernelInterface.h"
#include "StringUtil.h"
#include "SystemText.h"
#include "TouchpadAPI.h"

#include <csignal>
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
const wchar_t kVersionText[] = L"17.0.5.1 16Jul13";

// The feature's own help line when the next word is exactly "help".
bool PrintOwnHelp(const CTPOption& feature)
{
    CTPArgList* args = CTPArgList::Instance();
    if (!args->HasMore() || args->Current() != "help")
        return false;
    std::fputs(feature.GetHelp().c_str(), stdout);
    return true;
}
}  // namespace

std::string NarrowString(const wchar_t* text)
{
    return text ? NarrowLow8(text) : std::string();
}

int CTPFVersion::Execute()
{
    std::printf("%s %s\n", NarrowLow8(kProductText, kMaxVersionChars).c_str(),
                NarrowLow8(kVersionText, kMaxVersionChars).c_str());
    return 0;
}

int CTPFDiag::Execute()
{
    if (PrintOwnHelp(*this))
        return 0;
    CRegistryHive::InitHive(nullptr, eRegistryCpl, nullptr);
    CDiagReport report(CTouchpadAPI::Instance()->GetAPI(), WriteKernelRegistryKey);
    if (CDBusEnhClient* daemon = CDBusEnhClient::s_pInstance)
    {
        daemon->FindWindow();
        daemon->SendMessage(kMessageWriteEnhancementLog, 0, 0);
    }
    CTPArgList* args = CTPArgList::Instance();
    if (args->HasMore())
    {
        // The word is the path's own bytes: the report writes exactly that file.
        std::wstring path = SystemToWide(args->Current());
        if (path.size() > kMaxPathChars)
            path.resize(kMaxPathChars);
        report.Save(path.c_str(), nullptr, 0);
    }
    else
    {
        report.SaveWithDefaultName(nullptr, 0);
    }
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
    if (PrintOwnHelp(*this))
        return 0;
    CTPArgList* args = CTPArgList::Instance();
    if (args->HasMore() && args->Current() == "dribble")
    {
        dribble = 1;
        args->Next();
    }
    if (args->HasMore())
    {
        // A file that cannot be made leaves the lines on standard output.
        if (FILE* file = std::fopen(args->Current().c_str(), "w"))
        {
            if (m_pOutput && m_pOutput != stdout && m_pOutput != stderr)
            {
                CTouchpadAPI::Instance()->StopPackets();
                std::fclose(m_pOutput);
            }
            m_pOutput = file;
        }
        args->Next();
    }
    CTouchpadAPI::Instance()->StartPackets(m_pOutput, dribble);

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
    if (!args->HasMore())
        return 4;
    const std::string specifier = args->Current();
    args->Next();
    int property = 0;
    if (!m_ulSet)
    {
        if (ParseNumber(specifier, &property) != 0)
            return 2;
        int value = 0;
        if (!CTouchpadAPI::Instance()->GetProperty(property, &value))
            return 1;
        std::printf("%d\n", value);
        return 0;
    }
    if (!args->HasMore())
        return 4;
    const std::string value = args->Current();
    args->Next();
    if (ParseNumber(specifier, &property) != 0)
        return 2;
    return SetValueText(property, value);
}
