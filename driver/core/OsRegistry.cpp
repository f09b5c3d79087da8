#include "OsRegistry.h"

#include "RegistryKey.h"

namespace
{
HKEY RootOf(int rootCode)
{
    if (rootCode == eRootMachine)
        return HKEY_LOCAL_MACHINE;
    if (rootCode == eRootUser)
        return HKEY_CURRENT_USER;
    return nullptr;
}
}  // namespace

int CosRegistry::RegCreatePath(int rootCode, const std::wstring& keyPath)
{
    const HKEY root = RootOf(rootCode);
    if (!root)
        return 0;
    CRegistryKey key;
    return key.Open(root, keyPath.c_str(), 1, 0, 0);
}

int CosRegistry::RegQuery(int rootCode, const std::wstring& keyPath, const wchar_t* valueName, SParameterValue& value) const
{
    const HKEY root = RootOf(rootCode);
    if (!root || !valueName)
        return 0;
    // A key that does not open simply makes the read below fail.
    CRegistryKey key(root, keyPath.c_str(), 0);
    switch (value.type)
    {
    case eParamDWORD:
        return key.GetDWORD(valueName, &value.number, nullptr, nullptr);
    case eParamString:
    {
        if (!value.string)
            return 0;
        // First ask for the size, then read into a buffer of exactly that size.
        value.string->Reset(0);
        uint32_t size = 0;
        if (key.GetString(valueName, value.string->GetBuffer(), &size, nullptr, nullptr))
            return 1;
        if (size == 0)
            return 0;
        value.string->Reset(size / sizeof(wchar_t));
        size = static_cast<uint32_t>(value.string->GetCapacity() * sizeof(wchar_t));
        return key.GetString(valueName, value.string->GetBuffer(), &size, nullptr, nullptr);
    }
    case eParamBinary:
    {
        if (!value.binary)
            return 0;
        value.binary->Reset(1);
        uint32_t size = 0;
        if (key.GetBinary(valueName, value.binary->GetData(), &size, nullptr, 0, nullptr))
        {
            value.binary->Reset(size);  // an empty value
            value.number = size;
            return 1;
        }
        if (size == 0)
            return 0;
        value.binary->Reset(size);
        if (!key.GetBinary(valueName, value.binary->GetData(), &size, nullptr, 0, nullptr))
            return 0;
        value.number = value.binary->GetSize();
        return 1;
    }
    default:
        return 0;
    }
}

int CosRegistry::RegWrite(int rootCode, const std::wstring& keyPath, const wchar_t* valueName, SParameterValue& value)
{
    const HKEY root = RootOf(rootCode);
    if (!root || !valueName)
        return 0;
    // An unopened machine key still addresses its path, so the write lands there.
    CRegistryKey key(root, keyPath.c_str(), 0);
    switch (value.type)
    {
    case eParamDWORD:
        return key.SetDWORD(valueName, value.number, nullptr);
    case eParamString:
        return value.string ? key.SetString(valueName, value.string->GetText(), nullptr) : 0;
    case eParamBinary:
        return value.binary ? key.SetBinary(valueName, value.binary->GetData(), value.binary->GetSize(), nullptr) : 0;
    default:
        return 0;
    }
}
