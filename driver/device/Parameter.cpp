#include "Parameter.h"

#include "OsName.h"
#include "WinHelpers.h"

#include <cstring>

CRegistryBase* CParameter::s_pTPDriver = nullptr;

namespace
{
// Removes the text between the first two marks, marks included, and returns it; empty (and the
// name unchanged) when there are fewer than two marks.
std::wstring TakeMarkedPart(std::wstring& name, wchar_t mark)
{
    const auto first = name.find(mark);
    if (first == std::wstring::npos)
        return std::wstring();
    const auto second = name.find(mark, first + 1);
    if (second == std::wstring::npos)
        return std::wstring();
    std::wstring part = name.substr(first + 1, second - first - 1);
    name.erase(first, second - first + 1);
    return part;
}

// The full name shortened by its port suffix ("PS2", "PS2_1", "COM1", "SMB2C", an RMI bus name...).
std::wstring BaseNameOf(const std::wstring& fullName)
{
    const size_t length = fullName.size();
    if (length <= 5)
        return fullName;
    auto fromEnd = [&](size_t n) { return fullName[length - n]; };
    if (fromEnd(3) == L'_')
        return fullName.substr(0, length - 6);
    if (fromEnd(2) == L'_')
        return fullName.substr(0, length - 5);
    if (fromEnd(1) == L'P')
        return fullName.substr(0, length - 4);
    if (fromEnd(3) == L'P')
        return fullName.substr(0, length - 3);
    if (fromEnd(4) == L'C')
        return fullName.substr(0, length - 4);
    const auto rmi = fullName.find(L"RMIHID");
    if (rmi != std::wstring::npos)
        return fullName.substr(0, rmi);
    const std::wstring lastFive = fullName.substr(length - 5);
    if (lastFive.compare(0, 3, L"SMB") == 0 || lastFive.compare(0, 3, L"I2C") == 0)
        return fullName.substr(0, length - 5);
    if (length > 12 && fromEnd(13) == L'U')
        return fullName.substr(0, length - 13);
    return fullName;
}

std::wstring FamilyOf(const std::wstring& fullName)
{
    static const wchar_t* const families[] = {L"ControlBar", L"TouchPad", L"Nublet", L"Stick"};
    for (const wchar_t* family : families)
        if (fullName.find(family) != std::wstring::npos)
            return family;
    return fullName;
}

std::wstring Join(const std::wstring& base, const std::wstring& part) { return base + L"\\" + part; }
}  // namespace

bool SplitConfigName(const char* configName, SConfigNameParts& parts)
{
    parts = SConfigNameParts();
    if (!configName)
        return true;
    if (std::strlen(configName) > kMaxConfigName)
        return false;
    std::wstring name = CharToTstring(configName);
    parts.number = TakeMarkedPart(name, L'$');
    parts.variant = TakeMarkedPart(name, L'^');
    parts.fullName = name;
    parts.family = FamilyOf(name);
    parts.baseName = BaseNameOf(name);
    return true;
}

CRegistryBase::CRegistryBase(const wchar_t* productName, const wchar_t* companyName)
    : m_ProductName(productName ? productName : L""), m_CompanyName(companyName ? companyName : L"")
{
}

CRegistryBase::~CRegistryBase() {}

std::wstring CRegistryBase::GetParametersKey() const { return m_DriverKey + L"\\Parameters"; }

std::wstring CRegistryBase::GetSoftwareKey() const { return L"Software\\" + m_CompanyName + L"\\" + m_ProductName; }

uint32_t CRegistryBase::Lookup(const SConfigNameParts& parts, const std::wstring& valueName, SParameterValue& value,
                               _EDriverKey key) const
{
    const std::wstring base = (key == eDriverKeyParameters) ? GetParametersKey() : GetSoftwareKey();
    auto query = [&](int root, const std::wstring& path) { return RegQuery(root, path, valueName.c_str(), value) != 0; };

    // A full name with an inner backslash names a key below "Defaults".
    const auto slash = parts.fullName.find(L'\\');
    if (slash != std::wstring::npos && slash != 0)
    {
        if (query(eRootMachine, Join(Join(base, L"Defaults"), parts.fullName.substr(slash + 1))))
            return value.number;
        if (key != eDriverKeyParameters)
            return Lookup(parts, valueName, value, eDriverKeyParameters);
    }

    if (query(eRootMachine, Join(base, parts.number)) || query(eRootMachine, Join(base, parts.variant)) ||
        query(eRootMachine, Join(base, parts.fullName)) || query(eRootMachine, Join(base, parts.baseName)))
        return value.number;
    if (key == eDriverKeySoftware && query(eRootUser, Join(GetSoftwareKey(), L"Defaults")))
        return value.number;
    if (parts.family != parts.baseName && query(eRootMachine, Join(base, parts.family)))
        return value.number;
    if (query(eRootMachine, Join(base, GetOSName())) || query(eRootMachine, Join(base, L"Defaults")))
        return value.number;
    if (key != eDriverKeyParameters)
        return Lookup(parts, valueName, value, eDriverKeyParameters);
    return value.number;
}

uint32_t CRegistryBase::GetDriverParameter(const char* configName, const char* valueName, SParameterValue& value,
                                           _EDriverKey key) const
{
    SConfigNameParts parts;
    if (!valueName || !SplitConfigName(configName, parts))
        return value.number;
    return Lookup(parts, CharToTstring(valueName), value, key);
}

uint32_t CRegistryBase::GetUserParameter(const char* configName, const char* valueName, SParameterValue& value,
                                         uint32_t* configurable, uint32_t configurableDefault, _EDriverKey key) const
{
    SConfigNameParts parts;
    if (!valueName || !SplitConfigName(configName, parts))
        return value.number;
    const std::wstring name = CharToTstring(valueName);

    // The machine decides, per base name and then for all devices, whether a user value counts.
    SParameterValue allowed;
    allowed.type = eParamDWORD;
    allowed.number = configurableDefault;
    const std::wstring configurableKey = Join(GetSoftwareKey(), L"Configurable");
    if (!RegQuery(eRootMachine, Join(configurableKey, parts.baseName), name.c_str(), allowed))
        RegQuery(eRootMachine, configurableKey, name.c_str(), allowed);
    if (configurable)
        *configurable = allowed.number;

    if (allowed.number != 0)
    {
        std::wstring userKey = GetSoftwareKey();
        if (configName)
            userKey = Join(userKey, parts.fullName);
        if (RegQuery(eRootUser, userKey, name.c_str(), value))
            return value.number;
    }
    return Lookup(parts, name, value, key);
}

int CRegistryBase::SetUserParameter(const char* configName, const char* valueName, SParameterValue& value)
{
    SConfigNameParts parts;
    if (!valueName || m_CompanyName.empty() || m_ProductName.empty() || !SplitConfigName(configName, parts))
        return 0;
    std::wstring path = GetSoftwareKey();
    if (configName)
        path = Join(path, parts.fullName);
    if (!RegCreatePath(eRootUser, path))
        return 0;
    return RegWrite(eRootUser, path, CharToTstring(valueName).c_str(), value);
}

int CRegistryBase::SetDriverParameter(const char* configName, const char* valueName, SParameterValue& value, _EDriverKey key)
{
    SConfigNameParts parts;
    if (!valueName || !SplitConfigName(configName, parts))
        return 0;
    std::wstring path;
    if (key == eDriverKeyParameters)
    {
        path = GetParametersKey();
    }
    else
    {
        if (m_CompanyName.empty() || m_ProductName.empty())
            return 0;
        path = GetSoftwareKey();
    }
    if (configName)
        path = Join(path, parts.baseName);
    if (!RegCreatePath(eRootMachine, path))
        return 0;
    return RegWrite(eRootMachine, path, CharToTstring(valueName).c_str(), value);
}

uint32_t CParameter::GetDriverParameter(const char* configName, SParameterValue& value, _EDriverKey key) const
{
    if (!s_pTPDriver || !m_pszName)
        return m_ulDefault;
    value.number = m_ulDefault;
    return s_pTPDriver->GetDriverParameter(configName, m_pszName, value, key);
}

uint32_t CParameter::GetUserParameter(const char* configName, SParameterValue& value, _EDriverKey key)
{
    if (!s_pTPDriver || !m_pszName)
        return m_ulDefault;
    value.number = m_ulDefault;
    uint32_t configurable = 0;
    const uint32_t result = s_pTPDriver->GetUserParameter(configName, m_pszName, value, &configurable,
                                                          (m_lFlags & eFlagUserConfigurable) ? 1u : 0u, key);
    if (configurable)
        m_lFlags |= eFlagUserConfigurable;
    else
        m_lFlags &= ~eFlagUserConfigurable;
    return result;
}

int CParameter::SetUserParameter(const char* configName, SParameterValue& value) const
{
    if (!s_pTPDriver || !m_pszName)
        return 0;
    SParameterValue copy = value;
    if (s_pTPDriver->GetUseGlobalUserSettings())
        return s_pTPDriver->SetDriverParameter(configName, m_pszName, copy, eDriverKeySoftware);
    return s_pTPDriver->SetUserParameter(configName, m_pszName, copy);
}

int CParameter::SetDriverParameter(const char* configName, SParameterValue& value, _EDriverKey key) const
{
    if (!s_pTPDriver || !m_pszName)
        return 0;
    SParameterValue copy = value;
    return s_pTPDriver->SetDriverParameter(configName, m_pszName, copy, key);
}
