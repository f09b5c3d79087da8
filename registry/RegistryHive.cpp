#include "RegistryHive.h"

#include "Paths.h"
#include "UserFiles.h"

#include <cstring>
#include <new>
#include <sys/stat.h>

CRegistryHive* CRegistryHive::s_pcRegistryHive = nullptr;
CRegistryHive* CRegistryHive::s_pcPrevRegistryHive = nullptr;

CRegistryValue::~CRegistryValue()
{
    switch (m_eType)
    {
    case eRegistryValueString:
        if (m_bNarrow)
            delete m_pstrNarrow;
        else
            delete m_pstrWide;
        break;
    case eRegistryValueBinary:
        delete[] m_pbData;
        break;
    default:
        break;
    }
}

bool SameRegistryValue(const CRegistryValue& a, const CRegistryValue& b)
{
    if (a.m_eType != b.m_eType)
        return false;
    switch (a.m_eType)
    {
    case eRegistryValueString:
        if (a.m_bNarrow != b.m_bNarrow)
            return false;
        if (a.m_bNarrow)
            return (a.m_pstrNarrow ? *a.m_pstrNarrow : std::string()) == (b.m_pstrNarrow ? *b.m_pstrNarrow : std::string());
        return (a.m_pstrWide ? *a.m_pstrWide : std::wstring()) == (b.m_pstrWide ? *b.m_pstrWide : std::wstring());
    case eRegistryValueBinary:
        return a.m_uLength == b.m_uLength && (a.m_uLength == 0 || std::memcmp(a.m_pbData, b.m_pbData, a.m_uLength) == 0);
    default:
        return a.m_dwValue == b.m_dwValue;
    }
}

bool CopyRegistryMap(const CRegistryMap& from, CRegistryMap& to)
{
    CRegistryMap copy;
    try
    {
        for (const auto& entry : from)
        {
            auto value = std::make_unique<CRegistryValue>();
            const CRegistryValue& source = *entry.second;
            value->m_eType = source.m_eType;
            value->m_uLength = source.m_uLength;
            value->m_bNarrow = source.m_bNarrow;
            switch (source.m_eType)
            {
            case eRegistryValueString:
                if (source.m_bNarrow)
                    value->m_pstrNarrow = source.m_pstrNarrow ? new std::string(*source.m_pstrNarrow) : nullptr;
                else
                    value->m_pstrWide = source.m_pstrWide ? new std::wstring(*source.m_pstrWide) : nullptr;
                break;
            case eRegistryValueBinary:
                value->m_pbData = nullptr;
                if (source.m_pbData && source.m_uLength)
                {
                    value->m_pbData = new unsigned char[source.m_uLength];
                    std::memcpy(value->m_pbData, source.m_pbData, source.m_uLength);
                }
                break;
            default:
                value->m_dwValue = source.m_dwValue;
                break;
            }
            copy.emplace(entry.first, std::move(value));
        }
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    to = std::move(copy);
    return true;
}

namespace
{
bool HasBlankEnd(const std::string& text)
{
    return !text.empty() && (text.front() == ' ' || text.front() == '\t' || text.back() == ' ' || text.back() == '\t');
}

// A key that comes back unchanged from the file: a comma or line break would split the record,
// the reader upper-cases the key and trims blanks around the key path and the value name, and it
// drops a record without a key path outside the machine hive's root. An empty value name (the
// key's unnamed value) is carried.
bool IsStorableKey(HKEY root, const std::string& key)
{
    if (key.find_first_of(",\r\n") != std::string::npos)
        return false;
    for (char c : key)
        if (c >= 'a' && c <= 'z')
            return false;
    const auto split = key.rfind('\\');
    if (split == std::string::npos || (split == 0 && !CRegistryHive::IsHKLM(root)))
        return false;
    return !HasBlankEnd(key.substr(split + 1)) && !HasBlankEnd(key.substr(0, split));
}

// A text that comes back unchanged from the file: a line break would end the record, and a wide
// text is written as UTF-8, which has no form for a surrogate or a number beyond the last
// character. Commas and quotes are carried: the text is quoted and read up to the record's last quote.
template <typename S>
bool IsStorableText(const S& text)
{
    for (auto unit : text)
    {
        if (unit == '\r' || unit == '\n')
            return false;
        const auto code = static_cast<uint32_t>(unit);
        if (sizeof(unit) > 1 && (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)))
            return false;
    }
    return true;
}

bool IsStorableValue(const CRegistryValue& value)
{
    if (value.m_eType != eRegistryValueString || !value.m_pData)
        return true;
    return value.m_bNarrow ? IsStorableText(*value.m_pstrNarrow) : IsStorableText(*value.m_pstrWide);
}

// The string kept in a value: narrow for char text, wide for wchar_t text.
void SetText(CRegistryValue& value, const char* text)
{
    value.m_bNarrow = 1;
    value.m_pstrNarrow = new std::string(text);
}
void SetText(CRegistryValue& value, const wchar_t* text)
{
    value.m_bNarrow = 0;
    value.m_pstrWide = new std::wstring(text);
}

// A string value holding a copy of text; null for no text or when memory runs out.
template <typename Char>
CRegistryValue* NewStringValue(const Char* text)
{
    if (!text)
        return nullptr;
    CRegistryValue* value = new (std::nothrow) CRegistryValue;
    if (!value)
        return nullptr;
    value->m_eType = eRegistryValueString;
    try
    {
        SetText(*value, text);
    }
    catch (const std::bad_alloc&)
    {
        delete value;
        return nullptr;
    }
    return value;
}
}  // namespace

CRegistryHive::CRegistryHive(const char* user, const char* hklmPath, const char* hkcuPath, const char* cachePath)
    : m_strUser(user ? user : ""),
      m_strHKLMPath(hklmPath ? hklmPath : ""),
      m_strHKLMCachePath(cachePath ? cachePath : ""),
      m_strHKCUPath(hkcuPath ? hkcuPath : ""),
      m_cEncoding("WCHAR_T", "UTF-8")
{
}

CRegistryHive::~CRegistryHive()
{
    ClearMaps();
}

bool CRegistryHive::IsHKLM(HKEY root) { return root == HKEY_LOCAL_MACHINE; }

bool CRegistryHive::IsHKCU(HKEY root) { return root == HKEY_CURRENT_USER; }

CRegistryMap* CRegistryHive::GetMap(HKEY root)
{
    if (IsHKLM(root))
        return &m_mapHKLM;
    if (IsHKCU(root))
        return &m_mapHKCU;
    return nullptr;
}

int CRegistryHive::InitHive(const char* user, ERegistryType kind, const char* hkcuPath)
{
    const char* hklmFile = nullptr;
    const char* cacheFile = nullptr;
    switch (kind)
    {
    case eRegistryEnhance:
        hklmFile = pszLINUX_FILE_REGISTRY_HKLM_ENHANCE;
        cacheFile = pszLINUX_FILE_REGISTRY_HKLM_ENHANCE_CACHE;
        break;
    case eRegistryKernel:
        hklmFile = pszLINUX_FILE_REGISTRY_HKLM_KERNEL;
        cacheFile = pszLINUX_FILE_REGISTRY_HKLM_KERNEL_CACHE;
        break;
    case eRegistryCpl:
        hklmFile = pszLINUX_FILE_REGISTRY_HK_CPL;
        cacheFile = pszLINUX_FILE_REGISTRY_HK_CPL_CACHE;
        break;
    case eRegistryAll:
        hklmFile = pszLINUX_FILE_ANDROID_REGISTRY_HKLM_ALL;
        cacheFile = pszLINUX_FILE_ANDROID_REGISTRY_HKLM_ALL_CACHE;
        break;
    default:
        return 0;
    }
    const std::string hklmPath = QelvaroPath(hklmFile);
    const std::string cachePath = QelvaroPath(cacheFile);

    // The replaced hive may still be in use by a caller up the stack, so it is kept alive until
    // the next InitHive.
    delete s_pcPrevRegistryHive;
    s_pcPrevRegistryHive = s_pcRegistryHive;
    s_pcRegistryHive = new CRegistryHive(user, hklmPath.c_str(), hkcuPath, cachePath.c_str());
    return s_pcRegistryHive->LoadFromDisk(1);
}

int CRegistryHive::LoadEnhancementRegistry()
{
    SUserAccount account;
    std::string hkcuFile;
    const bool known = LookupEffectiveUser(account);
    if (known)
        GenerateUserRegistryFilename(account.name.c_str(), eRegistryEnhance, hkcuFile);
    return InitHive(known ? account.name.c_str() : nullptr, eRegistryEnhance, hkcuFile.c_str());
}

int CRegistryHive::ReInitHive()
{
    LoadFromDisk(1);
    return 1;
}

int CRegistryHive::LoadFromDisk(int all)
{
    m_mapHKCU.clear();
    const int hkcuResult = LoadFromDisk(HKEY_CURRENT_USER, m_strHKCUPath);
    if (!all || m_strHKLMPath.empty())
        return hkcuResult;

    m_mapHKLM.clear();
    struct stat status;
    int hklmResult;
    if (!m_strHKLMCachePath.empty() && stat(m_strHKLMCachePath.c_str(), &status) == 0)
        hklmResult = LoadFromDisk(HKEY_LOCAL_MACHINE, m_strHKLMCachePath);
    else
        hklmResult = LoadFromDisk(HKEY_LOCAL_MACHINE, m_strHKLMPath);
    return (hkcuResult && hklmResult) ? 1 : 0;
}

int CRegistryHive::LoadHive(HKEY root, const char* path)
{
    CRegistryMap* map = GetMap(root);
    if (!map)
        return 0;
    map->clear();
    if (path)
        return LoadFromDisk(root, std::string(path));
    return LoadFromDisk(root, IsHKLM(root) ? m_strHKLMPath : m_strHKCUPath);
}

int CRegistryHive::ClearHive(HKEY root)
{
    CRegistryMap* map = GetMap(root);
    if (!map)
        return 0;
    map->clear();
    return 1;
}

void CRegistryHive::ClearMaps()
{
    m_mapHKLM.clear();
    m_mapHKCU.clear();
}

int CRegistryHive::StoreToDisk(int mode)
{
    int hkcuResult = 1;
    if (mode & eSaveHiveHKCU)
        hkcuResult = StoreToDisk(m_strHKCUPath, m_mapHKCU, HKEY_CURRENT_USER);
    if (!(mode & eSaveHiveHKLM))
        return hkcuResult;
    const std::string& hklmTarget = m_strHKLMCachePath.empty() ? m_strHKLMPath : m_strHKLMCachePath;
    const int hklmResult = StoreToDisk(hklmTarget, m_mapHKLM, HKEY_LOCAL_MACHINE);
    return (hkcuResult && hklmResult) ? 1 : 0;
}

CRegistryValue* CRegistryHive::GetValue(HKEY root, const std::string& key)
{
    CRegistryMap* map = GetMap(root);
    if (!map || map->empty())
        return nullptr;
    const auto found = map->find(key);
    return found == map->end() ? nullptr : found->second.get();
}

int CRegistryHive::GetDWORD(HKEY root, const std::string& key, uint32_t& out)
{
    const CRegistryValue* value = GetValue(root, key);
    if (!value || value->m_eType != eRegistryValueDWORD)
        return 0;
    out = value->m_dwValue;
    return 1;
}

int CRegistryHive::GetString(HKEY root, const std::string& key, std::wstring& out)
{
    const CRegistryValue* value = GetValue(root, key);
    if (!value || value->m_eType != eRegistryValueString || value->m_bNarrow || !value->m_pstrWide)
        return 0;
    try
    {
        out = *value->m_pstrWide;
    }
    catch (const std::bad_alloc&)
    {
        return 0;
    }
    return 1;
}

int CRegistryHive::GetString(HKEY root, const std::string& key, std::string& out)
{
    const CRegistryValue* value = GetValue(root, key);
    if (!value || value->m_eType != eRegistryValueString || !value->m_bNarrow || !value->m_pstrNarrow)
        return 0;
    try
    {
        out = *value->m_pstrNarrow;
    }
    catch (const std::bad_alloc&)
    {
        return 0;
    }
    return 1;
}

int CRegistryHive::GetBinary(HKEY root, const std::string& key, void* buffer, uint32_t& size)
{
    const CRegistryValue* value = GetValue(root, key);
    if (!value || value->m_eType != eRegistryValueBinary)
        return 0;
    if (size < value->m_uLength || (!buffer && value->m_uLength > 0))
    {
        size = value->m_uLength;
        return 0;
    }
    if (value->m_uLength > 0)
        std::memcpy(buffer, value->m_pbData, value->m_uLength);
    size = value->m_uLength;
    return 1;
}

int CRegistryHive::GetType(HKEY root, const std::string& key, uint32_t& type, int& narrow)
{
    const CRegistryValue* value = GetValue(root, key);
    if (!value)
        return 0;
    type = value->m_eType;
    narrow = value->m_bNarrow;
    return 1;
}

int CRegistryHive::SetDWORD(HKEY root, const std::string& key, uint32_t number)
{
    CRegistryValue* value = new (std::nothrow) CRegistryValue;
    if (!value)
        return 0;
    value->m_eType = eRegistryValueDWORD;
    value->m_dwValue = number;
    return SetValue(root, key, value);
}

int CRegistryHive::SetString(HKEY root, const std::string& key, const wchar_t* text)
{
    CRegistryValue* value = NewStringValue(text);
    return value ? SetValue(root, key, value) : 0;
}

int CRegistryHive::SetString(HKEY root, const std::string& key, const char* text)
{
    CRegistryValue* value = NewStringValue(text);
    return value ? SetValue(root, key, value) : 0;
}

int CRegistryHive::SetBinary(HKEY root, const std::string& key, const void* bytes, uint32_t count)
{
    if (!bytes && count > 0)
        return 0;
    CRegistryValue* value = new (std::nothrow) CRegistryValue;
    if (!value)
        return 0;
    value->m_eType = eRegistryValueBinary;
    if (count > 0)
    {
        value->m_pbData = new (std::nothrow) unsigned char[count];
        if (!value->m_pbData)
        {
            delete value;
            return 0;
        }
        std::memcpy(value->m_pbData, bytes, count);
        value->m_uLength = count;
    }
    return SetValue(root, key, value);
}

int CRegistryHive::SetValue(HKEY root, const std::string& key, CRegistryValue* value)
{
    std::unique_ptr<CRegistryValue> owned(value);
    CRegistryMap* map = GetMap(root);
    if (!map || !owned || !IsStorableKey(root, key) || !IsStorableValue(*owned))
        return 0;
    return StoreValue(*map, key, std::move(owned)) ? 1 : 0;
}

bool CRegistryHive::StoreValue(CRegistryMap& map, const std::string& key, std::unique_ptr<CRegistryValue> value)
{
    try
    {
        // The old value is freed by the assignment.
        map[key] = std::move(value);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

int CRegistryHive::Delete(HKEY root, CRegistryMap::iterator entry, const std::string& key)
{
    CRegistryMap* map = GetMap(root);
    if (!map)
        return 0;
    if (entry == map->end() || entry->first.empty() || entry->first != key)
        return -1;
    map->erase(entry);
    return 1;
}

int CRegistryHive::StartEnumerating(HKEY root, const std::string& start, CRegistryMap::iterator& position)
{
    CRegistryMap* map = GetMap(root);
    if (!map || map->empty())
        return 0;
    position = map->lower_bound(start);
    return position == map->end() ? 0 : 1;
}

int CRegistryHive::CheckKey(CRegistryMap::iterator position, const std::string& prefix, _eEnumReturnValue& result)
{
    const std::string& key = position->first;
    if (key.empty() || key.compare(0, prefix.size(), prefix) != 0)
    {
        result = eEnumNotBelowKey;
        return -1;
    }
    const auto next = key.find('\\', prefix.size());
    if (next == std::string::npos)
    {
        result = eEnumValueOfKey;
        return -1;
    }
    result = eEnumValueInSubkey;
    return static_cast<int>(next);
}
