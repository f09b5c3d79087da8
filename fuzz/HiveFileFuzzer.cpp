// Hive files: any bytes load without harm, and whatever of the loaded values the setters take
// comes back unchanged after a store and a reload.
#include "RegistryHive.h"
#include "TempRoot.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <string>

namespace
{
const HKEY kRoots[] = {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER};

CScopedTempRoot* g_pRoot = nullptr;

std::unique_ptr<CRegistryValue> Copy(const CRegistryValue& value)
{
    std::unique_ptr<CRegistryValue> copy(new CRegistryValue);
    copy->m_eType = value.m_eType;
    copy->m_bNarrow = value.m_bNarrow;
    switch (value.m_eType)
    {
    case eRegistryValueString:
        if (value.m_bNarrow)
            copy->m_pstrNarrow = value.m_pstrNarrow ? new std::string(*value.m_pstrNarrow) : nullptr;
        else
            copy->m_pstrWide = value.m_pstrWide ? new std::wstring(*value.m_pstrWide) : nullptr;
        break;
    case eRegistryValueBinary:
        copy->m_uLength = value.m_uLength;
        if (value.m_uLength)
        {
            copy->m_pbData = new unsigned char[value.m_uLength];
            std::memcpy(copy->m_pbData, value.m_pbData, value.m_uLength);
        }
        break;
    default:
        copy->m_dwValue = value.m_dwValue;
        break;
    }
    return copy;
}

void Fail(const char* what, const std::string& key)
{
    std::fprintf(stderr, "hive round trip: %s: key \"%s\"\n", what, key.c_str());
    std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_pRoot = new CScopedTempRoot;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    static const std::string input = g_pRoot->Prepare("/opt/Qelvaro/HKLM_Fuzz");
    static const std::string storedMachine = g_pRoot->Prepare("/opt/Qelvaro/HKLM_Stored");
    static const std::string storedUser = g_pRoot->Prepare("/var/lib/Qelvaro/fuzz/HKCU-Stored");
    std::ofstream(input, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);

    // The same file read for both roots: each takes its own records.
    CRegistryHive loaded(nullptr, input.c_str(), input.c_str(), nullptr);
    loaded.LoadFromDisk(1);

    CRegistryHive stored(nullptr, storedMachine.c_str(), storedUser.c_str(), nullptr);
    for (HKEY root : kRoots)
        for (const auto& entry : *loaded.GetMap(root))
            stored.SetValue(root, entry.first, Copy(*entry.second).release());
    if (!stored.StoreToDisk(CRegistryHive::eSaveHiveAll))
        Fail("the store failed", "");

    CRegistryHive reloaded(nullptr, storedMachine.c_str(), storedUser.c_str(), nullptr);
    reloaded.LoadFromDisk(1);
    for (HKEY root : kRoots)
    {
        const CRegistryMap& before = *stored.GetMap(root);
        const CRegistryMap& after = *reloaded.GetMap(root);
        for (const auto& entry : before)
        {
            const auto found = after.find(entry.first);
            if (found == after.end())
                Fail("lost", entry.first);
            if (!SameRegistryValue(*entry.second, *found->second))
                Fail("changed", entry.first);
        }
        for (const auto& entry : after)
            if (!before.count(entry.first))
                Fail("made up", entry.first);
    }
    return 0;
}
