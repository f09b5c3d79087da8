#include "ToolkitGl.h"

#include <cstdlib>

namespace
{
const char kVariable[] = "GDK_GL";
bool g_bSetHere = false;
}  // namespace

void KeepToolkitOffGl()
{
    if (std::getenv(kVariable))
        return;
    g_bSetHere = setenv(kVariable, "disable", 0) == 0;
}

void RestoreToolkitEnvironment()
{
    if (!g_bSetHere)
        return;
    unsetenv(kVariable);
    g_bSetHere = false;
}
