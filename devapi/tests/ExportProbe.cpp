// A program that embeds the device API and names none of it: it finds the daemon client's two
// symbols by name, as the plug-in library loaded into a program binds them.
#include <cstdio>
#include <dlfcn.h>

int main()
{
    const char* const names[] = {"_ZN14CDBusEnhClient11s_pInstanceE", "_ZN14CDBusEnhClient11SendMessageERKjRKmRKl"};
    int missing = 0;
    for (const char* name : names)
        if (!dlsym(RTLD_DEFAULT, name))
        {
            printf("not found: %s\n", name);
            ++missing;
        }
    return missing;
}
