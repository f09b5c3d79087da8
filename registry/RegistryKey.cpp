#include "RegistryKey.h"

#include <cstring>
#include <cwctype>
#include <vector>

std::wstring CRegistryKey::s_tsQelUUID;

namespace
{
bool EqualsNoCase(const std::wstring& a, const wchar_t* b)
{
    const size_t length = std::wcslen(b);
    if (a.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    return true;
}
}  // namespace

std::wstring CRegistryKey::RedirectedPath(const wchar_t* path)
{
    if (!path)
        return std::wstring();
    const std::wstring original(path);
    if (s_tsQelUUID.empty())
        return original;

    std::vector<std::wstring> parts;
    size_t start = (!original.empty() && original[0] == L'\\') ? 1 : 0;
    while (start <= original.size())
    {
        size_t end = original.find(L'\\', start);
        if (end == std::wstring::npos)
            end = original.size();
        if (end > start)
            parts.push_back(original.substr(start, end - start));
        start = end + 1;
    }
    if (parts.size() < 3 || !EqualsNoCase(parts[0], L"Software") || !EqualsNoCase(parts[1], L"Qelvaro"))
        return original;
    static const wchar_t* const products[] = {L"ravlin", L"ravlinenh", L"ravlincpl", L"ravlinplugins", L"vistrel"};
    bool known = false;
    for (const wchar_t* product : products)
        known = known || EqualsNoCase(parts[2], product);
    if (!known)
        return original;
    const size_t from = original.find(parts[2]);
    return L"Software\\Qelvaro\\" + s_tsQelUUID + L"\\" + original.substr(from);
}

int CRegistryKey::Open(HKEY root, const wchar_t* path, int access, uint32_t reserved1, uint32_t reserved2)
{
    if (!path)
        return CRegistryEx::Open(root, path, access, reserved1, reserved2);
    const std::wstring target = RedirectedPath(path);
    return CRegistryEx::Open(root, target.c_str(), access, reserved1, reserved2);
}

int CRegistryKey::Matches(void* key)
{
    const auto* wanted = static_cast<const SRootAndPath*>(key);
    if (!wanted || wanted->root != GetRoot())
        return 0;
    if (!wanted->path)
        return GetPath() ? 1 : 0;
    return (GetPath() && std::wcscmp(GetPath(), wanted->path) == 0) ? 1 : 0;
}

CMultiLevelRegistryKey::CMultiLevelRegistryKey(HKEY root, const wchar_t* path, int access, int levelFlag)
{
    CRegistryKey* level = nullptr;
    {
        CLock lock(*this);
        level = AddHead(new CRegistryKey());
    }
    // The first level stays even when it does not open; IsValid tells.
    level->Open(root, path, access, 0, 0);
    level->SetLevelFlag(levelFlag);
}

int CMultiLevelRegistryKey::PushLevel(HKEY root, const wchar_t* path, int access, int front, int levelFlag)
{
    CLock lock(*this);
    Node* node = nullptr;
    CRegistryKey* level = front ? AddHead(new CRegistryKey(), &node) : Add(new CRegistryKey(), &node);
    const int opened = level->Open(root, path, access, 0, 0);
    level->SetLevelFlag(levelFlag);
    if (!opened)
        DeleteListNode(&node);
    return opened;
}

int CMultiLevelRegistryKey::PopLevel(int deleteKey, int front)
{
    CLock lock(*this);
    Node* node = front ? GetHeadNode() : GetTailNode();
    if (!node)
        return 0;
    int result = 1;
    if (deleteKey)
        result = node->m_pElement->Delete() ? 1 : 0;
    DeleteListNode(&node);
    return result;
}

int CMultiLevelRegistryKey::IsValid()
{
    CLock lock(*this);
    Node* position = nullptr;
    for (CRegistryKey* level = GetFirst(&position); level; level = GetNext(&position))
        if (level->IsOpen())
            return 1;
    return 0;
}

// Front levels answer only when open and holding the value; the back level always answers, with the
// caller's default.
template <typename Read>
int CMultiLevelRegistryKey::ReadThroughLevels(Read read)
{
    for (Node* node = GetHeadNode(); node; node = node->m_pNext)
    {
        const bool back = (node == GetTailNode());
        if (back)
            return read(*node->m_pElement, true);
        if (node->m_pElement->IsOpen() && read(*node->m_pElement, false))
            return 1;
    }
    return -1;  // no levels
}

int CMultiLevelRegistryKey::GetDWORD(const wchar_t* name, uint32_t* out, const uint32_t* defaultValue, const wchar_t* subkey)
{
    CLock lock(*this);
    const int result = ReadThroughLevels([&](CRegistryKey& level, bool back) {
        return level.GetDWORD(name, out, back ? defaultValue : nullptr, subkey);
    });
    if (result >= 0)
        return result;
    if (!defaultValue || !out)
        return 0;
    *out = *defaultValue;
    return 1;
}

int CMultiLevelRegistryKey::GetString(const wchar_t* name, wchar_t* buffer, uint32_t* size, const wchar_t* defaultText,
                                      const wchar_t* subkey)
{
    if (!size || !name || !buffer)
        return 0;
    CLock lock(*this);
    const uint32_t capacity = *size;
    const int result = ReadThroughLevels([&](CRegistryKey& level, bool back) {
        *size = capacity;
        return level.GetString(name, buffer, size, back ? defaultText : nullptr, subkey);
    });
    if (result >= 0)
        return result;
    if (!defaultText)
        return 0;
    const uint32_t needed = static_cast<uint32_t>(4 * (std::wcslen(defaultText) + 1));
    if (capacity < needed)
        return 0;
    std::memcpy(buffer, defaultText, needed);
    *size = needed;
    return 1;
}

int CMultiLevelRegistryKey::GetBinary(const wchar_t* name, void* buffer, uint32_t* size, const void* defaultBytes,
                                      uint32_t defaultLength, const wchar_t* subkey)
{
    if (!size || !name || !buffer)
        return 0;
    CLock lock(*this);
    const uint32_t capacity = *size;
    const int result = ReadThroughLevels([&](CRegistryKey& level, bool back) {
        *size = capacity;
        return level.GetBinary(name, buffer, size, back ? defaultBytes : nullptr, back ? defaultLength : 0, subkey);
    });
    if (result >= 0)
        return result;
    // No levels: the default only when it fits, never more than either length.
    if (!defaultBytes || defaultLength > capacity)
    {
        if (defaultBytes)
            *size = defaultLength;
        return 0;
    }
    std::memcpy(buffer, defaultBytes, defaultLength);
    *size = defaultLength;
    return 1;
}

CRegistryKey* CMultiLevelRegistryKey::WriteLevel(int fallThrough)
{
    if (!fallThrough)
        return GetFirst();
    Node* position = nullptr;
    for (CRegistryKey* level = GetFirst(&position); level; level = GetNext(&position))
        if (level->GetLevelFlag() == 0)
            return level;
    return nullptr;
}

int CMultiLevelRegistryKey::SetDWORD(const wchar_t* name, uint32_t value, const wchar_t* subkey, int fallThrough)
{
    CLock lock(*this);
    CRegistryKey* level = WriteLevel(fallThrough);
    return level ? level->SetDWORD(name, value, subkey) : 0;
}

int CMultiLevelRegistryKey::SetString(const wchar_t* name, const wchar_t* text, const wchar_t* subkey, int fallThrough)
{
    CLock lock(*this);
    CRegistryKey* level = WriteLevel(fallThrough);
    return level ? level->SetString(name, text, subkey) : 0;
}

int CMultiLevelRegistryKey::SetBinary(const wchar_t* name, const void* data, uint32_t size, const wchar_t* subkey,
                                      int fallThrough)
{
    CLock lock(*this);
    CRegistryKey* level = WriteLevel(fallThrough);
    return level ? level->SetBinary(name, data, size, subkey) : 0;
}
