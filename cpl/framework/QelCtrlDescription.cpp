#include "QelDescription.h"

#include "DisplayMgr.h"
#include "OsUtil.h"
#include "RegistryKey.h"

#include <cerrno>
#include <cwchar>
#include <memory>

namespace
{
// A small screen takes the "600" variants: below 768 lines, or 768 at 120 DPI and more.
bool IsSmallScreen()
{
    const CDisplayMgr& display = CDisplayMgr::Instance();
    return display.m_iScreenHeight < 768 || (display.m_iScreenHeight == 768 && display.m_iDPI >= 120);
}

std::wstring SmallScreenName(const wchar_t* name)
{
    return std::wstring(name) + L"600";
}

bool IsOpen(CRegistryKey* key)
{
    return key && key->IsOpen();
}
}  // namespace

uint32_t GetDescriptionDWORD(CRegistryKey* key, const wchar_t* name, uint32_t defaultValue)
{
    if (!IsOpen(key) || !name)
        return defaultValue;
    uint32_t value = defaultValue;
    key->GetDWORD(name, &value, &defaultValue);
    if (IsSmallScreen())
    {
        uint32_t small = 0;
        if (key->GetDWORD(SmallScreenName(name).c_str(), &small))
            value = small;
    }
    return value;
}

const wchar_t* GetDescriptionString(CRegistryKey* key, const wchar_t* name, wchar_t* buffer, uint32_t size,
                                    const wchar_t* defaultText)
{
    static const wchar_t s_szEmpty[1] = {L'\0'};
    const uint32_t capacity = size / sizeof(wchar_t);
    if (!IsOpen(key) || !buffer || !name || capacity == 0)
    {
        if (!buffer)
            return s_szEmpty;
        if (capacity == 0)
            return buffer;
        if (!defaultText)
        {
            buffer[0] = L'\0';
            return buffer;
        }
        // The terminator must fit as well: a default of capacity characters would end past the buffer.
        const size_t length = std::wcslen(defaultText);
        if (length >= capacity)
        {
            errno = EINVAL;
            return buffer;
        }
        std::wmemcpy(buffer, defaultText, length + 1);
        return buffer;
    }
    std::wmemset(buffer, L'\0', capacity);
    uint32_t bytes = size;
    key->GetString(name, buffer, &bytes, defaultText);
    if (IsSmallScreen())
    {
        std::unique_ptr<wchar_t[]> small(new wchar_t[capacity]());
        bytes = size;
        if (key->GetString(SmallScreenName(name).c_str(), small.get(), &bytes))
            std::wmemcpy(buffer, small.get(), capacity);
    }
    buffer[capacity - 1] = L'\0';
    return buffer;
}

void GetDescriptionIntList(CRegistryKey* key, const wchar_t* name, wchar_t separator, std::vector<int32_t>& list)
{
    list.clear();
    std::unique_ptr<wchar_t[]> text(new wchar_t[kDescriptionTextBytes / sizeof(wchar_t)]());
    GetDescriptionString(key, name, text.get(), kDescriptionTextBytes, L"");
    std::vector<std::wstring> parts;
    SplitString(text.get(), separator, parts);
    for (const std::wstring& part : parts)
        list.push_back(static_cast<int32_t>(std::wcstol(part.c_str(), nullptr, 10)));
}

void SplitString(const std::wstring& text, wchar_t separator, std::vector<std::wstring>& list)
{
    list = SplitSkippingEmpty(text, separator);
}

size_t SplitAtAnyOf(const std::wstring& text, std::vector<std::wstring>& list, const wchar_t* separators)
{
    list.clear();
    const std::wstring set = separators ? separators : L"";
    size_t start = text.find_first_not_of(set);
    while (start != std::wstring::npos)
    {
        size_t end = text.find_first_of(set, start);
        list.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        start = end == std::wstring::npos ? end : text.find_first_not_of(set, end);
    }
    return list.size();
}
