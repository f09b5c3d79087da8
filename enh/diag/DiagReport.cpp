#include "DiagReport.h"

#include <wx/string.h>

#include <cstdio>

std::vector<CDiagReport::SCall> CDiagReport::s_Calls;

CDiagReport::CDiagReport(IQelAPI* api, IQelDevice*) : m_pApi(api) {}

int CDiagReport::Save(const wchar_t* path, const wchar_t* header, int show)
{
    if (!path || !*path)
        return SaveWithDefaultName(header, show);
    return Record("Save", path, show);
}

int CDiagReport::SaveWithDefaultName(const wchar_t*, int show) { return Record("SaveWithDefaultName", nullptr, show); }

int CDiagReport::Record(const char* operation, const wchar_t* path, int show)
{
    s_Calls.push_back(SCall{operation, path ? path : L"", show, m_pApi != nullptr});
    std::fprintf(stderr, "RavlinEnh: diagnostics report: %s \"%s\" show %d %s\n", operation,
                 path ? static_cast<const char*>(wxString(path).utf8_str()) : "", show, m_pApi ? "with the driver" : "without the driver");
    // Nothing is written yet.
    return 0;
}
