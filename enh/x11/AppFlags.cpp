#include "AppFlags.h"

#include "RavlinEnhXlib.h"
#include "RegistryKey.h"

#include <cwchar>
#include <string>

namespace
{
struct SApplicationRow
{
    const wchar_t* name;  // the class part of WM_CLASS, compared exactly; null ends the table
    uint32_t flags;
    int32_t verticalScrollMode;  // -1: none
    int32_t horizontalScrollMode;
};

// One table for the process: written only by LoadWindowsDatabase at the engine's start.
SApplicationRow s_applicationTable[] = {
    {L"Gnome-terminal", 0x40, -1, -1},
    {L"XTerm", 0x40, -1, -1},
    {L"Acroread", 0x20000, -1, -1},
    {nullptr, 0, -1, -1},
};

// Windows whose class begins with this are marked with kHwndWrapperFlag; no row names them.
const wchar_t kHwndWrapperPrefix[] = L"HwndWrapper";
const uint32_t kHwndWrapperFlag = 0x4000;
}  // namespace

uint32_t GetApplicationFlags(uint64_t window, int32_t* verticalScrollMode, int32_t* horizontalScrollMode)
{
    if (window == 0)
        return 0;
    const std::string narrowClass = CRavlinEnhXlib::GetInstance()->GetWindowClass(window);
    wchar_t windowClass[256];
    size_t length = 0;
    for (; length < narrowClass.size() && length < 255; ++length)
        windowClass[length] = static_cast<wchar_t>(static_cast<unsigned char>(narrowClass[length]));
    windowClass[length] = L'\0';

    const size_t prefixLength = sizeof(kHwndWrapperPrefix) / sizeof(wchar_t) - 1;
    const uint32_t base = std::wcsncmp(windowClass, kHwndWrapperPrefix, prefixLength) == 0 ? kHwndWrapperFlag : 0;
    for (const SApplicationRow* row = s_applicationTable; row->name; ++row)
    {
        if (std::wcscmp(row->name, windowClass) != 0)
            continue;
        if (verticalScrollMode && row->verticalScrollMode != -1)
            *verticalScrollMode = row->verticalScrollMode;
        if (horizontalScrollMode && row->horizontalScrollMode != -1)
            *horizontalScrollMode = row->horizontalScrollMode;
        return base | row->flags;
    }
    return base;
}

int LoadWindowsDatabase()
{
    CRegistryKey key;
    if (!key.Open(HKEY_LOCAL_MACHINE, L"Software\\Qelvaro\\RavlinEnh", 0))
        return 1;
    for (SApplicationRow* row = s_applicationTable; row->name; ++row)
    {
        const std::wstring subkey = std::wstring(L"WindowsDatabase\\") + row->name + L"\\Linux";
        uint32_t value = 0;
        if (key.GetDWORD(L"iFlags", &value, nullptr, subkey.c_str()))
            row->flags = value;
        if (key.GetDWORD(L"eVScrollMode", &value, nullptr, subkey.c_str()))
            row->verticalScrollMode = static_cast<int32_t>(value);
        if (key.GetDWORD(L"eHScrollMode", &value, nullptr, subkey.c_str()))
            row->horizontalScrollMode = static_cast<int32_t>(value);
    }
    key.Close();
    return 1;
}
