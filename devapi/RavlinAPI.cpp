#include "RavlinAPI.h"

#include <dlfcn.h>

namespace
{
typedef decltype(&::DllMain) DllMainFunction;

// Looked up among the libraries already loaded into the process: the programs link the plug-in
// library, other users of the device API load it themselves first.
void* FindExport(const char* name)
{
    return dlsym(RTLD_DEFAULT, name);
}

int CallDllMain(int reason)
{
    DllMainFunction dllMain = reinterpret_cast<DllMainFunction>(FindExport("DllMain"));
    return dllMain ? dllMain(nullptr, reason, nullptr) : 0;
}

const wchar_t kEmptyText[] = L"";
}  // namespace

const char* const CRavlinAPI::s_EntryPointNames[kEntryPoints] = {
#define QEL_RAVLIN_API_ENTRY_NAME(name) #name,
    QEL_RAVLIN_API_ENTRY_POINTS(QEL_RAVLIN_API_ENTRY_NAME)
#undef QEL_RAVLIN_API_ENTRY_NAME
};

CRavlinAPI::CRavlinAPI() : m_pBound(nullptr)
{
    ClearEntryPoints();
}

CRavlinAPI::~CRavlinAPI()
{
    m_pBound = nullptr;
    ClearEntryPoints();
}

void CRavlinAPI::ClearEntryPoints()
{
#define QEL_RAVLIN_API_CLEAR(name) m_pfn##name = nullptr;
    QEL_RAVLIN_API_ENTRY_POINTS(QEL_RAVLIN_API_CLEAR)
#undef QEL_RAVLIN_API_CLEAR
}

void* CRavlinAPI::EntryPoint(int position) const
{
    int index = 0;
#define QEL_RAVLIN_API_ENTRY_AT(name)                      \
    if (index++ == position)                               \
        return reinterpret_cast<void*>(m_pfn##name);
    QEL_RAVLIN_API_ENTRY_POINTS(QEL_RAVLIN_API_ENTRY_AT)
#undef QEL_RAVLIN_API_ENTRY_AT
    return nullptr;
}

bool CRavlinAPI::IsValid() const
{
    return m_pBound != nullptr;
}

void CRavlinAPI::Exit()
{
}

int CRavlinAPI::Init()
{
    m_pBound = this;
#define QEL_RAVLIN_API_BIND(name) m_pfn##name = reinterpret_cast<decltype(m_pfn##name)>(FindExport(#name));
    QEL_RAVLIN_API_ENTRY_POINTS(QEL_RAVLIN_API_BIND)
#undef QEL_RAVLIN_API_BIND
    // The attach result tells the caller whether the plug-in block is usable in this process.
    return CallDllMain(1);
}

void CRavlinAPI::ReleaseLibrary()
{
    ClearEntryPoints();
    if (m_pBound)
        CallDllMain(0);
    m_pBound = nullptr;
}

int CRavlinAPI::RegisterPlugInT(const wchar_t* name, void* callback, int start)
{
    return m_pfnRegisterPlugInW ? m_pfnRegisterPlugInW(name, callback, start) : 0;
}

int CRavlinAPI::RegisterActionHandle(int device, uint32_t zone, uint32_t handle)
{
    return m_pfnRegisterActionHandle ? m_pfnRegisterActionHandle(device, zone, handle) : 0;
}

uint32_t CRavlinAPI::GetActionHandle(int device, uint32_t zone)
{
    return m_pfnGetActionHandle ? m_pfnGetActionHandle(device, zone) : 0;
}

int CRavlinAPI::GetPlugInHandleT(const wchar_t* name, uint32_t number)
{
    return m_pfnGetPlugInHandleW ? m_pfnGetPlugInHandleW(name, number) : 0;
}

int CRavlinAPI::SendPlugInEvent(int device, TP_ZoneID zone, int on)
{
    return m_pfnSendPlugInEvent ? m_pfnSendPlugInEvent(device, zone, on) : 0;
}

int CRavlinAPI::UpdateTPList(int flag)
{
    return m_pfnUpdateTPList ? m_pfnUpdateTPList(flag) : 0;
}

int CRavlinAPI::GetNumPlugIns()
{
    return m_pfnGetNumPlugIns ? m_pfnGetNumPlugIns() : 0;
}

const wchar_t* CRavlinAPI::GetPlugInShortNameT(uint32_t plugIn)
{
    return m_pfnGetPlugInShortNameW ? m_pfnGetPlugInShortNameW(plugIn) : nullptr;
}

const wchar_t* CRavlinAPI::GetPlugInLongNameT(uint32_t plugIn)
{
    return m_pfnGetPlugInLongNameW ? m_pfnGetPlugInLongNameW(plugIn) : nullptr;
}

const wchar_t* CRavlinAPI::GetPlugInWindowMessage(uint32_t plugIn)
{
    return m_pfnGetPlugInWindowMessageW ? m_pfnGetPlugInWindowMessageW(plugIn) : kEmptyText;
}

uint32_t CRavlinAPI::GetPlugInBitmapID(uint32_t plugIn)
{
    return m_pfnGetPlugInBitmapID ? m_pfnGetPlugInBitmapID(plugIn) : 0;
}

const wchar_t* CRavlinAPI::GetPlugInHelpFileT(uint32_t plugIn)
{
    return m_pfnGetPlugInHelpFileW ? m_pfnGetPlugInHelpFileW(plugIn) : nullptr;
}

uint32_t CRavlinAPI::GetPlugInHelpCommand(uint32_t plugIn)
{
    return m_pfnGetPlugInHelpCommand ? m_pfnGetPlugInHelpCommand(plugIn) : 0;
}

uint32_t CRavlinAPI::GetPlugInHelpData(uint32_t plugIn)
{
    return m_pfnGetPlugInHelpData ? m_pfnGetPlugInHelpData(plugIn) : 0;
}

int CRavlinAPI::IsPlugInConfigurable(int device, TP_ZoneID zone)
{
    return m_pfnIsPlugInConfigurable ? m_pfnIsPlugInConfigurable(device, zone) : 0;
}

uint32_t CRavlinAPI::GetPlugInValidZones(uint32_t plugIn)
{
    return m_pfnGetPlugInValidZones ? m_pfnGetPlugInValidZones(plugIn) : 0;
}

int CRavlinAPI::IsPlugInValidOnZone(uint32_t plugIn, TP_ZoneID zone)
{
    return m_pfnIsPlugInValidOnZone ? m_pfnIsPlugInValidOnZone(plugIn, zone) : 0;
}

int CRavlinAPI::IsPlugInValidOnDevice(uint32_t plugIn, int device)
{
    return m_pfnIsPlugInValidOnDevice ? m_pfnIsPlugInValidOnDevice(plugIn, device) : 0;
}

int CRavlinAPI::FindAndGetCustomZoneProperty(int device, tagPOINT& point, EPluginActivationType activation,
                                             ECustomZonePropertyToGetBy property)
{
    return m_pfnFindAndGetCustomZoneProperty ? m_pfnFindAndGetCustomZoneProperty(device, &point, activation, property)
                                             : 0;
}

int CRavlinAPI::ReInitZones(int device, uint32_t flags, const wchar_t* name)
{
    return m_pfnReInitZonesW ? m_pfnReInitZonesW(device, flags, name) : 0;
}

int CRavlinAPI::ReInitZonesAtDisplayChange(int device, uint32_t flags, const wchar_t* name, int display)
{
    return m_pfnReInitZonesAtDisplayChangeW ? m_pfnReInitZonesAtDisplayChangeW(device, flags, name, display) : 0;
}

uint32_t CRavlinAPI::GetPlugInOrderID(uint32_t plugIn)
{
    return m_pfnGetPlugInOrderID ? m_pfnGetPlugInOrderID(plugIn) : 0x7FFFFFFF;
}

int CRavlinAPI::GetActivePlugIn(int device, TP_ZoneID zone)
{
    return m_pfnGetActivePlugIn ? m_pfnGetActivePlugIn(device, zone) : 0;
}

int CRavlinAPI::GetActivePlugInDefault(int device, TP_ZoneID zone)
{
    return m_pfnGetActivePlugInDefault ? m_pfnGetActivePlugInDefault(device, zone) : 0;
}

int CRavlinAPI::SetActivePlugIn(int device, uint32_t zone, uint32_t plugIn)
{
    return m_pfnSetActivePlugIn ? m_pfnSetActivePlugIn(device, zone, plugIn) : 0;
}

int CRavlinAPI::GetPlugInActionID(int device, uint32_t zone, const wchar_t* name)
{
    return m_pfnGetPlugInActionIDW ? m_pfnGetPlugInActionIDW(device, zone, name) : 0;
}

int CRavlinAPI::ConfigurePlugIn(int device, TP_ZoneID zone, void* window)
{
    return m_pfnConfigurePlugIn ? m_pfnConfigurePlugIn(device, zone, window) : 0;
}

int CRavlinAPI::ConfigurePlugInDefaults(int device, TP_ZoneID zone, void* window)
{
    return m_pfnConfigurePlugInDefaults ? m_pfnConfigurePlugInDefaults(device, zone, window) : 0;
}

int CRavlinAPI::CommitPlugIns()
{
    return m_pfnCommitPlugIns ? m_pfnCommitPlugIns() : 0;
}

int CRavlinAPI::RevertPlugIns()
{
    return m_pfnRevertPlugIns ? m_pfnRevertPlugIns() : 0;
}

int CRavlinAPI::StartPlugIns()
{
    return m_pfnStartPlugIns ? m_pfnStartPlugIns() : 0;
}

int CRavlinAPI::ExitPlugIns()
{
    return m_pfnExitPlugIns ? m_pfnExitPlugIns() : 0;
}

uint32_t CRavlinAPI::GetPlugInKeySequence(uint32_t plugIn)
{
    return m_pfnGetPlugInKeySequence ? m_pfnGetPlugInKeySequence(plugIn) : 0;
}

const wchar_t* CRavlinAPI::GetPlugInRegistryValueToChangeT(uint32_t plugIn)
{
    return m_pfnGetPlugInRegistryValueToChangeW ? m_pfnGetPlugInRegistryValueToChangeW(plugIn) : nullptr;
}
