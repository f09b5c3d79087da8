// The plug-in catalogue: any machine hive (lines of a hive file) gives a catalogue whose plug-ins,
// actions, names and numbers can all be walked and looked up without harm.
#include "PlugInCatalogue.h"
#include "RegistryHive.h"

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <sstream>
#include <string>

namespace
{
// Touches a text the way a caller would: reads it to its end.
size_t Length(const char* text) { return text ? std::strlen(text) : 0; }
size_t Length(const wchar_t* text) { return text ? std::wcslen(text) : 0; }
volatile size_t g_Sink;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    CRegistryHive* hive = new CRegistryHive(nullptr, "", "", nullptr);
    std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
    std::string line;
    while (std::getline(lines, line))
        hive->ParseLine(HKEY_LOCAL_MACHINE, line);
    CRegistryHive::s_pcRegistryHive = hive;

    {
        CPlugInList list;
        list.Init();
        size_t total = 0;
        for (uint32_t ordinal = 0; ordinal < 4096; ++ordinal)
        {
            const CPlugInAction* action = list.FindPlugIn(ordinal);
            if (!action)
                break;
            total += Length(action->GetPlugInName()) + Length(action->GetShortName()) + Length(action->GetShortNameW()) +
                     Length(action->GetLongName()) + Length(action->GetLongNameW()) + Length(action->GetHelpFile()) +
                     Length(action->GetHelpFileW()) + Length(action->GetWindowMessage()) +
                     Length(action->GetWindowMessageW()) + Length(action->GetRegistryValueToChange()) +
                     Length(action->GetRegistryValueToChangeW());
            list.FindOrdinal(action->GetPlugInName(), action->GetActionID());
        }
        list.FindOrdinal(nullptr, 0);
        list.FindOrdinal(L"", 0xFFFFFFFF);
        g_Sink = total;
    }

    CRegistryHive::s_pcRegistryHive = nullptr;
    delete hive;
    return 0;
}
