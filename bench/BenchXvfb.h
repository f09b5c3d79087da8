// A benchmark program's own Xvfb, made the DISPLAY of everything it starts.
#pragma once
#include "Xvfb.h"

#include <cstdio>
#include <string>

// False, with the reason on standard error, when no Xvfb could start.
inline bool StartBenchXvfb(CXvfb& xvfb)
{
    std::string error;
    if (xvfb.StartAsDisplay(SXvfbOptions(), &error))
        return true;
    std::fprintf(stderr, "no Xvfb: %s\n", error.c_str());
    return false;
}
