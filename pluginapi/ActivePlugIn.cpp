#include "ActivePlugIn.h"
#include "DBusEnhClient.h"
#include "RegistryKey.h"

#include <cwchar>

const wchar_t kPlugInRegistryKey[] = L"SOFTWARE\\Qelvaro\\RavlinPlugIns";

CDBusEnhClient* CDBusEnhClient::GetInstance()
{
    return s_pInstance;
}

namespace
{
// Parses the zone's geometry by its type; extra or missing numbers fail.
bool ParseGeometry(CActivePlugIn& binding, const wchar_t* geometry, EPluginZoneType zoneType)
{
    long v[6] = {};
    int consumed = -1;
    switch (zoneType)
    {
    case EPluginZoneType_Rectangle:
        if (_stscanf(geometry, L"%li,%li,%li,%li%n", &v[0], &v[1], &v[2], &v[3], &consumed) != 4)
            return false;
        break;
    case EPluginZoneType_Ring:
        if (_stscanf(geometry, L"%li,%li,%li,%li,%li,%li%n", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &consumed) != 6)
            return false;
        break;
    case EPluginZoneType_NoArea:
    case EPluginZoneType_WholePad:
        return true;
    default:
        return false;
    }
    // Only blanks may follow the last number: a fifth number is not silently dropped.
    for (const wchar_t* rest = geometry + consumed; *rest; ++rest)
        if (!iswspace(*rest))
            return false;
    if (zoneType == EPluginZoneType_Rectangle)
    {
        binding.m_rcZone = tagRECT{static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]),
                                   static_cast<int32_t>(v[2]), static_cast<int32_t>(v[3])};
    }
    else
    {
        binding.m_Donut = SDonut{static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]), static_cast<int32_t>(v[2]),
                                 static_cast<int32_t>(v[3]), static_cast<int32_t>(v[4]), static_cast<int32_t>(v[5])};
    }
    return true;
}
}  // namespace

int CActivePlugIn::Init(int device, uint32_t zone, const wchar_t* plugIn, uint32_t actionId, int resetCallback,
                        const wchar_t* geometry, EPluginZoneType zoneType, EPluginActivationType activation,
                        uint32_t repeatInterval, uint32_t holdInterval)
{
    m_nDevice = device;
    m_eZone = zone;
    // A name that does not fit the field would bind another plug-in than the one asked for.
    if (!plugIn || wcslen(plugIn) >= kNameLength)
    {
        m_eZone = 0;
        return 0;
    }
    CRegistryKey key(HKEY_LOCAL_MACHINE, kPlugInRegistryKey, 0);
    wchar_t actionPath[kNameLength + 16];
    _stprintf(actionPath, L"%s\\%d", plugIn, static_cast<int>(actionId));
    if (!key.IsOpen())
    {
        m_eZone = 0;
        return 0;
    }
    // Read into a local buffer first: another process reads this record meanwhile.
    // The capacity is 1024 bytes, so 255 characters, though the field holds more.
    wchar_t start[kStartLength];
    uint32_t size = 1024;
    if (!key.GetString(L"Start", start, &size, nullptr, plugIn))
    {
        m_eZone = 0;
        return 0;
    }
    uint32_t configurable = 0;
    const uint32_t noConfigure = 0;
    if (!key.GetDWORD(L"Configurable", &configurable, &noConfigure, actionPath))
    {
        m_eZone = 0;
        return 0;
    }
    if (geometry && !ParseGeometry(*this, geometry, zoneType))
    {
        m_eZone = 0;
        return 0;
    }
    wcsncpy(m_szStart, start, kStartLength - 1);
    m_szStart[kStartLength - 1] = L'\0';
    m_eZoneType = zoneType;
    m_eActivationType = activation;
    m_dwRepeatInterval = repeatInterval;
    m_dwHoldInterval = holdInterval;
    m_bConfigurable = static_cast<int32_t>(configurable);
    if (s_dwStartTimeout == 0)
    {
        const uint32_t defaultTimeout = 5000;
        uint32_t timeout = defaultTimeout;
        key.GetDWORD(L"StartTimeout", &timeout, &defaultTimeout);
        s_dwStartTimeout = timeout;
    }
    wcsncpy(m_szPlugInName, plugIn, kNameLength - 1);
    m_szPlugInName[kNameLength - 1] = L'\0';
    m_dwActionID = actionId;
    if (resetCallback)
        ClearCallback();
    m_dwFailures = 0;
    return 1;
}

int CActivePlugIn::SetHwnd(void* callback)
{
    return StoreOwnCallback(callback);
}

int CActivePlugIn::RegisterActionHandle(uint32_t handle)
{
    m_dwActionHandle = handle;
    return 1;
}

int64_t CActivePlugIn::MessageLParam() const
{
    const uint32_t packed = (static_cast<uint32_t>(m_nDevice) << 16) | (m_dwActionID & 0xFFFFu);
    return static_cast<int64_t>(static_cast<int32_t>(packed));
}

int CActivePlugIn::PostMessage(uint32_t message, uint32_t wParam, int /*unused*/)
{
    const uint64_t wide = wParam;
    const int64_t lParam = MessageLParam();
    if (CDBusEnhClient* client = CDBusEnhClient::GetInstance())
        return client->SendMessage(message, wide, lParam) != 0 ? 1 : 0;
    // Only an address this process registered is ever called: the record is shared.
    if (void* callback = GetOwnCallback())
    {
        reinterpret_cast<PlugInCallback>(callback)(nullptr, message, wide, lParam);
        return 1;
    }
    return 0;
}

int CActivePlugIn::Start()
{
    PostMessage(PLUGIN_MSG_START, m_eZone, 0);
    return 1;
}

int CActivePlugIn::Stop()
{
    PostMessage(PLUGIN_MSG_STOP, m_eZone, 0);
    return 1;
}

int CActivePlugIn::Exit()
{
    PostMessage(PLUGIN_MSG_EXIT, m_eZone, 0);
    return 1;
}

int CActivePlugIn::Configure(int defaults, void* /*window*/)
{
    if (!PostMessage(defaults ? PLUGIN_MSG_CONFIGURE_DEFAULTS : PLUGIN_MSG_CONFIGURE, m_eZone, 0))
        Start();
    return 1;
}

int CActivePlugIn::SendEvent(int on)
{
    if (!on)
    {
        PostMessage(PLUGIN_MSG_EVENT_OFF, m_eZone, 0);
        return 1;
    }
    if (!PostMessage(PLUGIN_MSG_EVENT_ON, m_eZone, 0))
    {
        ++m_dwFailures;
        Start();
    }
    return 1;
}

int CActivePlugIn::Matches(const char* name) const
{
    if (!name)
        return 0;
    return Matches(CharToTstring(name).c_str());
}

int CActivePlugIn::Matches(const wchar_t* name) const
{
    if (!name)
        return 0;
    return wcscasecmp(name, m_szPlugInName) == 0 ? 1 : 0;
}
