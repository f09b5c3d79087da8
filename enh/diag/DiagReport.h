// The diagnostics report writer as the daemon's command line uses it: made with the device API
// object (none when the driver did not answer), saved to a path or under the default name. The
// report itself comes with the diagnostics layer; until then each save is recorded (and told on
// the standard error, where a test of the program reads it) and writes nothing.
#pragma once

#include <string>
#include <vector>

class IQelAPI;
class IQelDevice;

class CDiagReport
{
public:
    explicit CDiagReport(IQelAPI* api, IQelDevice* device = nullptr);

    // With a path: the report to that path, nothing shown. Without: SaveWithDefaultName(header, show).
    int Save(const wchar_t* path, const wchar_t* header = nullptr, int show = 0);
    // The report under the default name; with show the outcome in a message box.
    int SaveWithDefaultName(const wchar_t* header = nullptr, int show = 1);

    // One recorded save: "Save" or "SaveWithDefaultName", the path given, show, and whether the
    // report was made with the device API object.
    struct SCall
    {
        std::string operation;
        std::wstring path;
        int show;
        bool withApi;
    };
    static std::vector<SCall> s_Calls;

private:
    int Record(const char* operation, const wchar_t* path, int show);

    IQelAPI* m_pApi;
};
