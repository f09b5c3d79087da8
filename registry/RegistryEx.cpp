#include "RegistryEx.h"

#include "StringUtil.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <new>

namespace
{
// Narrow, upper-case form of a wide path or name: the low 8 bits of each unit.
std::string NarrowUpper(const wchar_t* text, size_t maxChars = std::string::npos)
{
    return ConvertToUpper(NarrowLow8(text, maxChars));
}

// Writes at most capacity - 1 units of text and a terminator.
void WriteName(const std::string& text, wchar_t* buffer, uint32_t capacity)
{
    const size_t count = std::min<size_t>(text.size(), capacity - 1);
    for (size_t i = 0; i < count; ++i)
        buffer[i] = static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
    buffer[count] = L'\0';
}

// The text of a string value, a narrow one widened byte for byte (bytes of 0x80 and above as
// unsigned, so that the text stays storable when it is written back).
bool ReadText(CRegistryHive* hive, HKEY root, const std::string& key, std::wstring& text)
{
    uint32_t type = 0;
    int narrow = 0;
    if (!hive || !hive->GetType(root, key, type, narrow) || type != eRegistryValueString)
        return false;
    if (!narrow)
        return hive->GetString(root, key, text) != 0;
    std::string bytes;
    if (!hive->GetString(root, key, bytes))
        return false;
    text = WidenUnsigned(bytes);
    return true;
}

void CopyText(const wchar_t* text, size_t length, wchar_t* buffer)
{
    std::wmemcpy(buffer, text, length);
    buffer[length] = L'\0';
}
}  // namespace

CRegistryEx::CRegistryEx()
    : m_hKey(nullptr),
      m_pwszPath(nullptr),
      m_pszPath(nullptr),
      m_pszOpenPath(nullptr),
      m_uPathLength(0),
      m_pcEnumHive(nullptr)
{
}

CRegistryEx::CRegistryEx(HKEY root, const wchar_t* path, int create) : CRegistryEx()
{
    Open(root, path, create);
}

CRegistryEx::~CRegistryEx()
{
    Close();
}

void CRegistryEx::FreePaths()
{
    delete[] m_pwszPath;
    delete[] m_pszPath;
    m_pwszPath = nullptr;
    m_pszPath = nullptr;
    m_pszOpenPath = nullptr;
    m_uPathLength = 0;
}

int CRegistryEx::Open(HKEY root, const wchar_t* path, int create, uint32_t, uint32_t)
{
    CRegistryHive* hive = CRegistryHive::s_pcRegistryHive;
    if (!hive || !(CRegistryHive::IsHKLM(root) || CRegistryHive::IsHKCU(root)) || !path)
        return 0;

    const size_t wideLength = std::wcslen(path);
    std::string narrow;
    wchar_t* wideCopy = nullptr;
    char* narrowCopy = nullptr;
    try
    {
        narrow = NarrowUpper(path);
        if (!narrow.empty() && narrow.back() == '\\')
            narrow.pop_back();
        wideCopy = new wchar_t[wideLength + 1];
        narrowCopy = new char[narrow.size() + 1];
    }
    catch (const std::bad_alloc&)
    {
        delete[] wideCopy;
        return 0;
    }
    std::wmemcpy(wideCopy, path, wideLength + 1);
    std::memcpy(narrowCopy, narrow.c_str(), narrow.size() + 1);

    FreePaths();
    m_pcEnumHive = nullptr;
    m_pwszPath = wideCopy;
    m_pszPath = narrowCopy;
    m_uPathLength = static_cast<uint32_t>(narrow.size());
    m_hKey = root;

    if (create || CRegistryHive::IsHKCU(root))
    {
        m_pszOpenPath = m_pszPath;
        return 1;
    }
    const std::string below = narrow + "\\";
    CRegistryMap::iterator first;
    if (hive->StartEnumerating(root, below, first) &&
        (first->first == narrow || first->first.compare(0, below.size(), below) == 0))
    {
        m_pszOpenPath = m_pszPath;
        return 1;
    }
    return 0;
}

int CRegistryEx::Create(HKEY root, const wchar_t* path)
{
    return Open(root, path, 1);
}

void CRegistryEx::Close()
{
    m_hKey = nullptr;
    FreePaths();
    m_pcEnumHive = nullptr;
    m_strLastSubkey.clear();
}

std::string CRegistryEx::ValuePath(const char* narrowKeyPath, const wchar_t* subkey, const wchar_t* name)
{
    std::string path(narrowKeyPath ? narrowKeyPath : "");
    if (subkey)
    {
        path += '\\';
        path += NarrowUpper(subkey, kMaxNameLength);
    }
    path += '\\';
    path += NarrowUpper(name, kMaxNameLength);
    return path;
}

std::string CRegistryEx::ValuePath(const wchar_t* subkey, const wchar_t* name) const
{
    return ValuePath(m_pszPath, subkey, name);
}

int CRegistryEx::GetDWORD(const wchar_t* name, uint32_t* out, const uint32_t* defaultValue, const wchar_t* subkey)
{
    if (!name || !out)
        return 0;
    CRegistryHive* hive = CRegistryHive::s_pcRegistryHive;
    uint32_t number = 0;
    if (hive && hive->GetDWORD(m_hKey, ValuePath(subkey, name), number))
    {
        *out = number;
        return 1;
    }
    if (!defaultValue)
        return 0;
    *out = *defaultValue;
    return 1;
}

int CRegistryEx::GetString(const wchar_t* name, wchar_t* buffer, uint32_t* size, const wchar_t* defaultText,
                           const wchar_t* subkey)
{
    if (!name || !buffer || !size)
        return 0;
    const uint64_t callerSize = *size;
    std::wstring text;
    if (ReadText(CRegistryHive::s_pcRegistryHive, m_hKey, ValuePath(subkey, name), text))
    {
        const uint64_t bytes = static_cast<uint64_t>(text.size()) * 4;
        if (bytes < callerSize)
        {
            CopyText(text.data(), text.size(), buffer);
            *size = static_cast<uint32_t>(bytes);
            return 1;
        }
        *size = static_cast<uint32_t>(bytes + 4);
    }
    if (!defaultText)
        return 0;
    const size_t length = std::wcslen(defaultText);
    const uint64_t bytes = static_cast<uint64_t>(length) * 4;
    if (bytes < callerSize)
    {
        CopyText(defaultText, length, buffer);
        *size = static_cast<uint32_t>(bytes);
        return 1;
    }
    *size = static_cast<uint32_t>(bytes + 4);
    return 0;
}

int CRegistryEx::GetBinary(const wchar_t* name, void* buffer, uint32_t* size, const void* defaultBytes,
                           uint32_t defaultLength, const wchar_t* subkey)
{
    if (!name || !buffer || !size)
        return 0;
    const uint32_t callerSize = *size;
    CRegistryHive* hive = CRegistryHive::s_pcRegistryHive;
    const CRegistryValue* value = hive ? hive->GetValue(m_hKey, ValuePath(subkey, name)) : nullptr;
    if (value && value->m_eType == eRegistryValueBinary)
    {
        if (value->m_uLength <= callerSize)
        {
            if (value->m_uLength > 0)
                std::memcpy(buffer, value->m_pbData, value->m_uLength);
            *size = value->m_uLength;
            return 1;
        }
        *size = value->m_uLength;
    }
    if (!defaultBytes)
        return 0;
    *size = defaultLength;
    if (defaultLength > callerSize)
        return 0;
    if (defaultLength > 0)
        std::memcpy(buffer, defaultBytes, defaultLength);
    return 1;
}

int CRegistryEx::SetDWORD(const wchar_t* name, uint32_t value, const wchar_t* subkey)
{
    CRegistryHive* hive = CRegistryHive::s_pcRegistryHive;
    if (!name || !hive)
        return 0;
    return hive->SetDWORD(m_hKey, ValuePath(subkey, name), value);
}

int CRegistryEx::SetString(const wchar_t* name, const wchar_t* text, const wchar_t* subkey, int)
{
    CRegistryHive* hive = CRegistryHive::s_pcRegistryHive;
    if (!name || !text || !hive)
        return 0;
    bool wide = false;
    for (const wchar_t* unit = text; *unit; ++unit)
    {
        if (static_cast<uint32_t>(*unit) >= 128)
        {
            wide = true;
            break;
        }
    }
    try
    {
        const std::string key = ValuePath(subkey, name);
        if (wide)
            return hive->SetString(m_hKey, key, text);
        return hive->SetString(m_hKey, key, NarrowLow8(text).c_str());
    }
    catch (const std::bad_alloc&)
    {
        return 0;
    }
}

int CRegistryEx::SetBinary(const wchar_t* name, const void* bytes, uint32_t count, const wchar_t* subkey)
{
    CRegistryHive* hive = CRegistryHive::s_pcRegistryHive;
    if (!name || !bytes || !hive)
        return 0;
    return hive->SetBinary(m_hKey, ValuePath(subkey, name), bytes, count);
}

int CRegistryEx::SetMultiSZ(const wchar_t*, const wchar_t*, const wchar_t*)
{
    return 0;
}

int CRegistryEx::SetValue(const wchar_t*, uint32_t, const void*, uint32_t, const wchar_t*)
{
    return 0;
}

CRegistryMap* CRegistryEx::EnumerationMap() const
{
    CRegistryHive* hive = CRegistryHive::s_pcRegistryHive;
    // A cursor into a hive that has since been replaced must not be followed.
    if (!hive || hive != m_pcEnumHive || !m_pszOpenPath)
        return nullptr;
    CRegistryMap* map = hive->GetMap(m_hKey);
    if (!map || map->empty())
        return nullptr;
    return map;
}

int CRegistryEx::StartEnumerating()
{
    m_strLastSubkey.clear();
    m_pcEnumHive = nullptr;
    CRegistryHive* hive = CRegistryHive::s_pcRegistryHive;
    CRegistryMap* map = hive ? hive->GetMap(m_hKey) : nullptr;
    if (!map || !m_pszOpenPath)
        return 0;
    m_itEnum = map->end();
    hive->StartEnumerating(m_hKey, std::string(m_pszPath) + "\\", m_itEnum);
    m_pcEnumHive = hive;
    return 1;
}

int CRegistryEx::EnumerateNextValue(wchar_t* name, uint32_t nameCapacity, uint32_t* nameLength, uint32_t* type,
                                    void* data, uint32_t dataCapacity, uint32_t* dataLength)
{
    CRegistryMap* map = EnumerationMap();
    if (!map || !name || nameCapacity == 0)
        return 0;
    const std::string prefix = std::string(m_pszPath) + "\\";
    for (; m_itEnum != map->end(); ++m_itEnum)
    {
        CRegistryHive::_eEnumReturnValue where = CRegistryHive::eEnumNotBelowKey;
        m_pcEnumHive->CheckKey(m_itEnum, prefix, where);
        if (where == CRegistryHive::eEnumNotBelowKey)
            return 0;
        if (where == CRegistryHive::eEnumValueOfKey)
            break;
    }
    if (m_itEnum == map->end())
        return 0;

    const std::string valueName = m_itEnum->first.substr(prefix.size());
    WriteName(valueName, name, nameCapacity);
    if (nameLength)
        *nameLength = static_cast<uint32_t>(valueName.size());

    const CRegistryValue& value = *m_itEnum->second;
    // The cursor moves on whatever the outcome, so a value that does not fit never stalls the walk.
    ++m_itEnum;
    int result = 0;
    switch (value.m_eType)
    {
    case eRegistryValueBinary:
        if (type)
            *type = REG_BINARY;
        if (data && dataCapacity >= value.m_uLength)
        {
            if (value.m_uLength > 0)
                std::memcpy(data, value.m_pbData, value.m_uLength);
            result = 1;
        }
        if (dataLength)
            *dataLength = value.m_uLength;
        break;
    case eRegistryValueDWORD:
        if (type)
            *type = REG_DWORD;
        if (data && dataCapacity >= sizeof(uint32_t))
        {
            std::memcpy(data, &value.m_dwValue, sizeof(uint32_t));
            result = 1;
        }
        if (dataLength)
            *dataLength = sizeof(uint32_t);
        break;
    case eRegistryValueString:
    {
        if (type)
            *type = REG_SZ;
        std::wstring text;
        if (value.m_bNarrow && value.m_pstrNarrow)
            text = WidenUnsigned(*value.m_pstrNarrow);
        else if (!value.m_bNarrow && value.m_pstrWide)
            text = *value.m_pstrWide;
        const uint64_t bytes = static_cast<uint64_t>(text.size()) * 4;
        if (data && bytes < dataCapacity)
        {
            CopyText(text.data(), text.size(), static_cast<wchar_t*>(data));
            result = 1;
        }
        if (dataLength)
            *dataLength = static_cast<uint32_t>(bytes + 4);
        break;
    }
    default:
        break;
    }
    return result;
}

int CRegistryEx::EnumerateNextKey(wchar_t* name, uint32_t capacity)
{
    CRegistryMap* map = EnumerationMap();
    if (!map || !name || capacity == 0)
        return 0;
    const std::string prefix = std::string(m_pszPath) + "\\";
    for (; m_itEnum != map->end(); ++m_itEnum)
    {
        CRegistryHive::_eEnumReturnValue where = CRegistryHive::eEnumNotBelowKey;
        const int next = m_pcEnumHive->CheckKey(m_itEnum, prefix, where);
        if (where == CRegistryHive::eEnumNotBelowKey)
            return 0;
        if (where == CRegistryHive::eEnumValueOfKey)
            continue;
        std::string subkey = m_itEnum->first.substr(prefix.size(), static_cast<size_t>(next) - prefix.size());
        // All values of one subkey are adjacent, so comparing with the last name reports each once.
        if (subkey == m_strLastSubkey)
            continue;
        WriteName(subkey, name, capacity);
        m_strLastSubkey = std::move(subkey);
        ++m_itEnum;
        return 1;
    }
    return 0;
}

int CRegistryEx::Delete(HKEY root, const wchar_t* path)
{
    if (CRegistryHive::IsHKLM(root) || !path)
        return 0;
    if (!Open(root, path, 0))
        return 0;
    CRegistryHive* hive = CRegistryHive::s_pcRegistryHive;
    CRegistryMap* map = hive->GetMap(root);
    const std::string prefix = std::string(m_pszPath) + "\\";
    int removed = 0;
    CRegistryMap::iterator entry;
    if (hive->StartEnumerating(root, prefix, entry))
    {
        while (entry != map->end() && entry->first.compare(0, prefix.size(), prefix) == 0)
        {
            const CRegistryMap::iterator next = std::next(entry);
            const std::string key = entry->first;
            if (hive->Delete(root, entry, key) == 1)
                ++removed;
            entry = next;
        }
    }
    StartEnumerating();
    return removed > 0 ? 1 : 0;
}

int CRegistryEx::Delete()
{
    if (!m_pszOpenPath)
        return 1;
    if (!m_hKey || !m_pwszPath)
        return 0;
    // Delete(root, path) reopens this object, which frees the path it is given: work on a copy.
    const HKEY root = m_hKey;
    const std::wstring path(m_pwszPath);
    const int result = Delete(root, path.c_str());
    Close();
    return result;
}

int CRegistryEx::DeleteValue(const wchar_t* name, const wchar_t* subkey)
{
    CRegistryHive* hive = CRegistryHive::s_pcRegistryHive;
    if (!name || !hive || CRegistryHive::IsHKLM(m_hKey))
        return 0;
    CRegistryMap* map = hive->GetMap(m_hKey);
    if (!map)
        return 0;
    const std::string key = ValuePath(subkey, name);
    const CRegistryMap::iterator entry = map->find(key);
    if (entry == map->end())
        return 0;
    // Keep this object's own walk valid when it stands on the removed value.
    if (m_pcEnumHive == hive && m_itEnum == entry)
        ++m_itEnum;
    return hive->Delete(m_hKey, entry, key) == 1 ? 1 : 0;
}
