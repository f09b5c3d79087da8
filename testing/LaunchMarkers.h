// Programs that record how they were started: each writes its arguments, one per line, to a marker
// file named after itself. Tests that launch them (with this process as their subreaper) collect the
// markers once every program has ended.
#pragma once
#include "TempRoot.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <map>
#include <string>
#include <sys/wait.h>
#include <thread>

// The script body of a recorder writing into the folder of markers; written whole, so that a reader
// never sees half a marker.
inline std::string RecorderScriptBody(const std::string& markers)
{
    return "out='" + markers + "'/\"${0##*/}\"\n"
           "printf '%s\\n' \"$@\" > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n";
}

// Waits until every child of this process has ended: false when some are still running at the bound.
inline bool ReapAllChildren(std::chrono::seconds bound = std::chrono::seconds(60))
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;)
    {
        const pid_t pid = waitpid(-1, nullptr, WNOHANG);
        if (pid > 0)
            continue;
        if (pid < 0 && errno != EINTR)
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The markers in the folder by program name; they are removed.
inline std::map<std::string, std::string> TakeMarkerFiles(const std::string& markers)
{
    std::map<std::string, std::string> taken;
    if (DIR* dir = opendir(markers.c_str()))
    {
        while (dirent* entry = readdir(dir))
        {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            taken[name] = ReadWholeFile(markers + "/" + name);
            std::remove((markers + "/" + name).c_str());
        }
        closedir(dir);
    }
    return taken;
}
