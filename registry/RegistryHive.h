// The process-wide registry hive: the HKLM and HKCU maps and the files they come from.
#pragma once

// Hive kinds; each names the machine file it loads and the infix of its per-user file.
enum ERegistryType
{
    eRegistryEnhance = 0,  // daemon, command-line tool, client library
    eRegistryKernel = 1,   // the driver
    eRegistryCpl = 2,      // control panel
    eRegistryAll = 3,      // all-in-one
};

class CRegistryHive
{
public:
    // Upper-cases a zero-terminated narrow string in place (ASCII letters only).
    static void StrUpper(char* text);
};
