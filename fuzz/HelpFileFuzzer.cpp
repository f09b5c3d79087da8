// The help file: any file, read by the help pane for any user-interface language, gives its
// language section's header (code page, colour table) and topics without harm, and any help
// identifiers pick their topics. The pane is made as the described dialogs make it, but without
// its window: the rendering of a topic into the window needs a display and is not reached here.
// The input holds the language, the help identifiers and whether they are shown, then the file.
#include "FuzzInput.h"
#include "FuzzToolkit.h"

#include "Localizer.h"
#include "QelHelp.h"
#include "TempRoot.h"

#include <wx/string.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace
{
constexpr uint32_t kMaxHelpIds = 8;

CScopedTempRoot* g_pRoot = nullptr;
std::string g_HelpFile;

// How many times the topic marker starts in the file: each topic read ends at one of them.
size_t CountMarkers(const std::string& text)
{
    size_t count = 0;
    for (size_t at = text.find(pHelpTopicTag); at != std::string::npos; at = text.find(pHelpTopicTag, at + 1))
        ++count;
    return count;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_pRoot = new CScopedTempRoot;
    g_HelpFile = g_pRoot->Prepare("/opt/Qelvaro/Ravlin/Cpl/RavlinCplHelp.txt");
    return StartToolkitWithoutDisplay() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    CFuzzInput in(data, size);
    CLocalizer::s_langIdBestLanguageMatch = in.Word16();
    uint32_t ids[kMaxHelpIds];
    const uint32_t idCount = in.Below(kMaxHelpIds);
    for (uint32_t i = 0; i < idCount; ++i)
        ids[i] = in.Word();
    const bool showIds = in.Flag();
    const std::string file = in.RestText();
    std::ofstream(g_HelpFile, std::ios::binary | std::ios::trunc).write(file.data(), static_cast<std::streamsize>(file.size()));

    {
        CQelHelp pane(wxString::FromUTF8(g_HelpFile.c_str()).wc_str());
        if (pane.m_mapTopics.size() > CountMarkers(file))
        {
            std::fprintf(stderr, "help file: %zu topics from %zu markers\n", pane.m_mapTopics.size(), CountMarkers(file));
            std::abort();
        }
        pane.m_bDisplayHelpID = showIds ? 1 : 0;
        for (uint32_t i = 0; i < idCount; ++i)
            pane.AddHelpID(ids[i]);
        pane.ShowHelpIDs();
        // Each input starts with no pane's text kept and the first pane's number.
        CQelHelp::s_mCurrentHelpStrings.clear();
    }
    CQelHelp::s_dwInstanceCount = 0;
    CLocalizer::s_langIdBestLanguageMatch = 0;
    return 0;
}
