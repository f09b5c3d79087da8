// The recognition stand-in's call log (the file QELECR_LOG names), one call a line.
#pragma once

#include "TempRoot.h"

#include <sstream>
#include <string>
#include <vector>

// The lines of the log; none while the stand-in has not written it.
inline std::vector<std::string> ReadQelECRLog(const std::string& path)
{
    std::vector<std::string> lines;
    if (!FileExists(path))
        return lines;
    std::istringstream in(ReadWholeFile(path));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
