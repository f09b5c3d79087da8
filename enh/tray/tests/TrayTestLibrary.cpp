// A stand-in of the libraries the tray loads (tooltip and extension libraries): it writes each call
// of its DllMain and its unloading as one line to the file that QEL_TRAY_LIBRARY_LOG names.
// TRAY_LIBRARY_ATTACH_ANSWER is what DllMain answers for reason 1; TRAY_LIBRARY_WITHOUT_DLLMAIN
// leaves DllMain out.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
void Note(const char* line)
{
    const char* path = std::getenv("QEL_TRAY_LIBRARY_LOG");
    if (!path || !*path)
        return;
    if (FILE* file = std::fopen(path, "a"))
    {
        std::fprintf(file, "%s\n", line);
        std::fclose(file);
    }
}

__attribute__((destructor)) void Unloaded() { Note("closed"); }
}  // namespace

#ifndef TRAY_LIBRARY_WITHOUT_DLLMAIN
extern "C" __attribute__((visibility("default"))) int DllMain(void* instance, uint32_t reason, void* reserved)
{
    char line[64];
    std::snprintf(line, sizeof line, "DllMain %d %u %d", instance ? 1 : 0, reason, reserved ? 1 : 0);
    Note(line);
    return reason == 1 ? TRAY_LIBRARY_ATTACH_ANSWER : 1;
}
#endif
