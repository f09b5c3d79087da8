#include "OsUtil.h"

#include "RegistryKey.h"

#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

namespace
{
const int kMaxIndent = 253;
const size_t kNameChars = 2048;
const size_t kDataBytes = 32784;
const size_t kSubkeyChars = 512;

// Indentation is a tail of one constant run of 256 blanks.
const wchar_t* Blanks(int count)
{
    static const std::wstring blanks(256, L' ');
    if (count < 0)
        count = 0;
    if (count > 256)
        count = 256;
    return blanks.c_str() + (256 - count);
}

const wchar_t* RootName(HKEY root)
{
    switch (static_cast<uint32_t>(reinterpret_cast<uintptr_t>(root)))
    {
    case 0x80000002u:
        return L"HKLM";
    case 0x80000001u:
        return L"HKCU";
    case 0x80000000u:
        return L"HKCR";
    default:
        return L"HK??";
    }
}

// A value whose data does not fit the dump's buffer keeps its entry, with its size in place of
// its data.
void DumpOversizedValue(FILE* file, int indent, const wchar_t* name, uint32_t type, uint32_t length)
{
    _ftprintf(file, L"%s%s = %s[%u bytes, too large to show]\n", Blanks(indent), (name && *name) ? name : L"(Default)",
              type == REG_BINARY ? L"REG_BINARY " : L"", length);
}
}  // namespace

void DumpRegistryValue(FILE* file, int indent, const wchar_t* name, uint32_t type, const void* data, uint32_t length)
{
    const wchar_t* blanks = Blanks(indent);
    const wchar_t* shownName = (name && *name) ? name : L"(Default)";
    switch (type)
    {
    case REG_SZ:
    case REG_EXPAND_SZ:
    {
        // The text ends at its terminator or at the end of the data, whichever comes first.
        const wchar_t* text = static_cast<const wchar_t*>(data);
        const std::wstring value = text ? std::wstring(text, wcsnlen(text, length / sizeof(wchar_t))) : std::wstring();
        _ftprintf(file, L"%s%s = %s\n", blanks, shownName, value.c_str());
        break;
    }
    case REG_BINARY:
    {
        const unsigned char* bytes = static_cast<const unsigned char*>(data);
        _ftprintf(file, L"%s%s = REG_BINARY", blanks, shownName);
        for (uint32_t count = 1; bytes && count <= length; ++count)
        {
            _ftprintf(file, L" %02X", static_cast<unsigned>(bytes[count - 1]));
            if (count % 31 == 30 && count < length)
                _ftprintf(file, L"\n%s ", blanks);
        }
        _ftprintf(file, L"\n");
        break;
    }
    case REG_DWORD:
    {
        uint32_t number = 0;
        if (data && length >= sizeof(number))
            number = *static_cast<const uint32_t*>(data);
        _ftprintf(file, L"%s%s = REG_DWORD 0x%08X\n", blanks, shownName, number);
        break;
    }
    case REG_MULTI_SZ:
    {
        const wchar_t* text = static_cast<const wchar_t*>(data);
        const size_t units = text ? length / sizeof(wchar_t) : 0;
        size_t position = 0;
        bool first = true;
        while (position < units && text[position] != L'\0')
        {
            const size_t end = position + wcsnlen(text + position, units - position);
            const std::wstring item(text + position, end - position);
            if (first)
                _ftprintf(file, L"%s%s = %s", blanks, shownName, item.c_str());
            else
                _ftprintf(file, L" | %s", item.c_str());
            first = false;
            position = end + 1;
        }
        if (first)
            _ftprintf(file, L"%s%s = %s", blanks, shownName, L"");
        _ftprintf(file, L"\n");
        break;
    }
    default:
        _ftprintf(file, L"%s%s = [TYPE=%d] ...\n", blanks, shownName, static_cast<int>(type));
        break;
    }
}

void DumpRegistryKey(FILE* file, HKEY root, const wchar_t* path, int32_t indent)
{
    if (!file)
        return;
    if (indent > kMaxIndent)
        indent = kMaxIndent;
    if (indent < 0)
        indent = 0;
    const wchar_t* keyPath = path ? path : L"";

    _ftprintf(file, L"\n");
    _ftprintf(file, L"%s%s\\%s\n", Blanks(indent + 1), RootName(root), keyPath);

    CRegistryKey key(root, keyPath, 0);
    if (!key.IsOpen())
        return;

    std::vector<wchar_t> name(kNameChars);
    std::vector<unsigned char> data(kDataBytes);
    key.StartEnumerating();
    for (;;)
    {
        // A value whose data does not fit reports its name length but 0; the walk goes on past it.
        const uint32_t kNoValue = UINT32_MAX;
        uint32_t nameLength = kNoValue;
        uint32_t type = 0;
        uint32_t dataLength = 0;
        const int read = key.EnumerateNextValue(name.data(), static_cast<uint32_t>(name.size()), &nameLength, &type,
                                                data.data(), static_cast<uint32_t>(data.size()), &dataLength);
        if (!read && nameLength == kNoValue)
            break;
        if (read)
            DumpRegistryValue(file, indent + 3, name.data(), type, data.data(), dataLength);
        else
            DumpOversizedValue(file, indent + 3, name.data(), type, dataLength);
    }

    // Values and subkeys interleave in the store's order, so the subkeys get a walk of their own.
    std::vector<wchar_t> subkey(kSubkeyChars);
    key.StartEnumerating();
    while (key.EnumerateNextKey(subkey.data(), static_cast<uint32_t>(subkey.size())))
    {
        const std::wstring subkeyPath = std::wstring(keyPath) + L"\\" + subkey.data();
        DumpRegistryKey(file, root, subkeyPath.c_str(), indent + 2);
    }
    key.Close();
}
