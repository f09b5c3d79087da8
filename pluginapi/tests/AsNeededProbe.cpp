// A program that links the plug-in library and names none of it, as the programs that bind its
// functions by name do: the library must still be loaded. Exit status: the number of missing names.
#include <cstdio>
#include <dlfcn.h>
#include <initializer_list>

int main()
{
    int missing = 0;
    for (const char* name : {"DllMain", "MapShared", "FindTPPlugIns", "g_hMyInstance"})
        if (!dlsym(RTLD_DEFAULT, name))
        {
            std::printf("not found: %s\n", name);
            ++missing;
        }
    return missing;
}
