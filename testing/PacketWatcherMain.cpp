// qelwatch: the packet watcher as a program of its own, so that it is a client in its own process.
#include "PacketWatcher.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
int Usage()
{
    std::fprintf(stderr, "usage: qelwatch BUS_ADDRESS DISPLAY [--strokes N] [--limit MS] [--suppress]\n");
    return 2;
}

bool Number(const char* text, int* value)
{
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (!*text || *end || parsed < 1 || parsed > 3600000)
        return false;
    *value = static_cast<int>(parsed);
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    int strokes = 1;
    int limit = 30000;
    bool suppress = false;
    for (int i = 3; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--strokes") == 0 && i + 1 < argc && Number(argv[i + 1], &strokes))
            ++i;
        else if (std::strcmp(argv[i], "--limit") == 0 && i + 1 < argc && Number(argv[i + 1], &limit))
            ++i;
        else if (std::strcmp(argv[i], "--suppress") == 0)
            suppress = true;
        else
            return Usage();
    }
    return RunPacketWatcher(argv[1], argv[2], limit, strokes, suppress);
}
