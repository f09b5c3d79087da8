#include "RavlinEnh.h"

#include "DiagReport.h"
#include "QelAPI.h"

#include <cstdio>
#include <cwctype>

int CRavlinEnh::ProcessCommandLine(std::wstring& commandLine)
{
    // The option is matched in any case; the path is taken as typed, so that a report asked for
    // "/tmp/x.log" goes there and not to "/TMP/X.LOG".
    const std::wstring typed = commandLine;
    for (wchar_t& character : commandLine)
        character = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(character)));

    size_t option = commandLine.find(L"/L");
    if (option == std::wstring::npos)
        option = commandLine.find(L"-L");
    if (option == std::wstring::npos)
        return 1;

    size_t next = option + 2;
    while (next < commandLine.size() && (commandLine[next] == L'R' || commandLine[next] == L'S'))
        ++next;
    std::wstring path;
    if (next < commandLine.size() && commandLine[next] == L'[')
    {
        const size_t end = commandLine.find(L']', next + 1);
        if (end != std::wstring::npos)
            path = typed.substr(next + 1, end - next - 1);
        else
            std::fprintf(stderr, "RavlinEnh: the report's path has no closing ']'; the default name is used\n");
    }

    const int ok = m_pQelAPI->Initialize() == 0 ? 1 : 0;
    CDiagReport report(ok ? m_pQelAPI : nullptr, nullptr);
    if (!path.empty())
        report.Save(path.c_str(), nullptr, 0);
    else
        report.SaveWithDefaultName(nullptr, 1);
    return ok;
}
