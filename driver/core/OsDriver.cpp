#include "OsDriver.h"

#include "MillisecondClock.h"
#include "OsAPI.h"
#include "OsDriverHooks.h"

#include <cstring>
#include <string>

CRegistryBase* CosDriver::s_instance = nullptr;
CosDriver* CosDriver::s_pNewestInstance = nullptr;

namespace
{
void NotifyInstance(uint32_t code)
{
    if (CosDriver* driver = CosDriver::GetInstance())
    {
        CosAPI* api = CosDriver::GetInstanceAPI();
        if (api)
            api->LockAPI();
        driver->Notify(code);
        if (api)
            api->UnlockAPI();
    }
}
}  // namespace

CosDriver::CosDriver()
    : CosRegistry(L"Ravlin", L"Qelvaro"), m_bRegistryChanged(0), m_pOlderInstance(nullptr), m_pNewerInstance(nullptr)
{
    // The platform's timers and monitors reach the driver alive through these.
    OsRegisterDriverHooks(SosDriverHooks{&CosDriver::GetInstanceAPI, &NotifyInstance});
    if (!s_pNewestInstance)
        Initialize();
    m_pOlderInstance = s_pNewestInstance;
    if (s_pNewestInstance)
        s_pNewestInstance->m_pNewerInstance = this;
    s_pNewestInstance = this;
    s_instance = this;
    SetDriverKey(L"System\\CurrentControlSet\\Services\\" + m_ProductName);
}

CosDriver::~CosDriver()
{
    if (m_pNewerInstance)
        m_pNewerInstance->m_pOlderInstance = m_pOlderInstance;
    else
        s_pNewestInstance = m_pOlderInstance;
    if (m_pOlderInstance)
        m_pOlderInstance->m_pNewerInstance = m_pNewerInstance;
    s_instance = s_pNewestInstance;
    m_KeyboardHooks.Clear();
    // The monitor member releases the socket, handlers, names and count when it initialised them.
}

// The instance is always the newest driver base. While the driver object is still being built or
// already torn down the virtual is the base's, which answers none.
CosDriver* CosDriver::GetInstance() { return s_pNewestInstance; }

CosAPI* CosDriver::GetInstanceAPI()
{
    CosDriver* driver = GetInstance();
    return driver ? driver->InstanceAPI() : nullptr;
}

CosAPI* CosDriver::InstanceAPI() { return dynamic_cast<CosAPI*>(this); }

int CosDriver::Initialize() { return m_ForeignPDMonitor.Initialize(); }

HKEYBOARDHOOK CosDriver::RegisterKeyboardHook(PFN_KEYBOARD_HOOK callback, void* userData)
{
    return m_KeyboardHooks.Add(new CListObject<CKeyboardHook>(callback, userData));
}

void CosDriver::UnRegisterKeyboardHook(HKEYBOARDHOOK handle)
{
    // Compare addresses only: an unknown handle is never touched.
    CQelList<CListObject<CKeyboardHook>>::Node* position = m_KeyboardHooks.GetHeadNode();
    while (position && position->m_pElement != handle)
        position = position->m_pNext;
    if (position)
        m_KeyboardHooks.DeleteListNode(&position);
}

void CosDriver::DispatchKeyboardHooks(uint32_t scanCode, uint32_t release)
{
    const uint32_t time = GetMillisecondTimeStamp();
    CQelList<CListObject<CKeyboardHook>>::Node* position = m_KeyboardHooks.GetHeadNode();
    while (position)
    {
        // Taken first: a hook may unregister itself.
        CQelList<CListObject<CKeyboardHook>>::Node* next = position->m_pNext;
        CKeyboardHook* hook = position->m_pElement->GetObject();
        if (hook->m_pfnCallback)
            hook->m_pfnCallback(scanCode, release, time, hook->m_pUserData);
        position = next;
    }
}

int CosDriver::GetPnPIDString(CosHardwareInfo* /*unused*/, char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return 0;
    buffer[0] = '\0';
    CStringValue text;
    SParameterValue value;
    value.type = eParamString;
    value.string = &text;
    if (!RegQuery(eRootMachine, L"System\\CurrentControlSet\\Services\\" + m_ProductName + L"\\Enum", L"0", value))
        return 0;
    std::string narrow;
    // Each character keeps its low byte; a zero byte ends the text as it would a C string.
    for (const wchar_t* c = text.GetText(); *c & 0xFF; ++c)
        narrow.push_back(static_cast<char>(*c & 0xFF));
    const size_t acpi = narrow.find("ACPI");
    if (acpi == std::string::npos)
        return 0;
    // The identifier follows the four letters and their separator.
    const size_t start = acpi + 5;
    const std::string identifier = start < narrow.size() ? narrow.substr(start) : std::string();
    const size_t length = identifier.size() < size - 1 ? identifier.size() : size - 1;
    std::memcpy(buffer, identifier.data(), length);
    buffer[length] = '\0';
    return 1;
}
