// The features of qelcontrol that talk to the device API or print more than a status: packets, diag,
// version, set and get, and the plain help feature; with the registry-key writer the diagnostics
// report calls back.
#pragma once

#include "RegistryHive.h"
#include "TPOption.h"

#include <csignal>
#include <cstdio>
#include <string>

// Set by the SIGINT handler: packets prints until it is non-zero.
extern volatile sig_atomic_t g_bFinished;

// The usage itself is printed by the entry point; a command file's "help" line comes here.
class CTPFHelp : public CTPFeature
{
public:
    CTPFHelp() : CTPFeature("help", "Print Help Message") {}
    int Execute() override;
};

class CTPFVersion : public CTPFeature
{
public:
    CTPFVersion() : CTPFeature("version", "Print Driver Version Information") {}
    int Execute() override;
};

class CTPFDiag : public CTPFeature
{
public:
    CTPFDiag() : CTPFeature("diag", "Export Diagnostic Logs to home directory") {}
    int Execute() override;
};

class CTPFPacketInfo : public CTPFeature
{
public:
    // The lines go to standard output unless a file is named.
    explicit CTPFPacketInfo(FILE* output = stdout);
    // Stops the packet delivery, then closes a file it opened; standard output stays open.
    ~CTPFPacketInfo() override;
    int Execute() override;

private:
    FILE* m_pOutput;
};

class CTPFSimple : public CTPFeature
{
public:
    CTPFSimple(const std::string& name, const std::string& help, uint32_t setFlag)
        : CTPFeature(name, help), m_ulSet(setFlag)
    {
    }
    int Execute() override;

private:
    uint32_t m_ulSet;
};

class CTPFSet : public CTPFSimple
{
public:
    CTPFSet() : CTPFSimple("set", "[specifier] [value]: Set Property", 1) {}
};

class CTPFGet : public CTPFSimple
{
public:
    CTPFGet() : CTPFSimple("get", "[specifier]: Get Property", 0) {}
};

// The low 8 bits of each character, up to the first zero character.
std::string NarrowString(const wchar_t* text);
