#include "TrayLibrary.h"

#include "SystemText.h"

#include <cwchar>
#include <dlfcn.h>

namespace
{
typedef int (*DllMainFunction)(void* instance, uint32_t reason, void* reserved);
}

bool CTrayLibrary::Open(const wchar_t* path)
{
    Close();
    std::string narrow;
    if (!path || std::wcslen(path) > kMaxPathChars || !WideToSystem(path, narrow) || narrow.empty())
        return false;
    m_pHandle = dlopen(narrow.c_str(), RTLD_NOW);
    return m_pHandle != nullptr;
}

int CTrayLibrary::CallDllMain(uint32_t reason)
{
    if (!m_pHandle)
        return kNoDllMain;
    void* symbol = dlsym(m_pHandle, "DllMain");
    if (!symbol)
        return kNoDllMain;
    return reinterpret_cast<DllMainFunction>(symbol)(nullptr, reason, nullptr);
}

void CTrayLibrary::Close()
{
    if (m_pHandle)
        dlclose(m_pHandle);
    m_pHandle = nullptr;
}
