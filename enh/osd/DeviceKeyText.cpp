#include "DeviceKeyText.h"

#include "DeviceKeyNames.h"
#include "QelDevice.h"

#include <cwchar>
#include <string>

namespace
{
// Copies what fits into a buffer of kBufferChars characters, always terminated.
void Store(wchar_t* buffer, const std::wstring& text)
{
    const size_t length = text.size() < CDeviceKeyText::kBufferChars - 1 ? text.size() : CDeviceKeyText::kBufferChars - 1;
    wmemcpy(buffer, text.c_str(), length);
    buffer[length] = L'\0';
}

// The text as a buffer would hold it: cut to 255 characters.
std::wstring Fitted(const wchar_t* text)
{
    std::wstring copy = text ? text : L"";
    if (copy.size() >= CDeviceKeyText::kBufferChars)
        copy.resize(CDeviceKeyText::kBufferChars - 1);
    return copy;
}
}  // namespace

void CDeviceKeyText::Allocate()
{
    for (wchar_t** buffer : {&m_pszKeyName, &m_pszFamilyKey, &m_pszCaretPart, &m_pszDollarPart, &m_pszKind,
                             &m_pszKindAndPort})
    {
        if (!*buffer)
            *buffer = new wchar_t[kBufferChars];
        wmemset(*buffer, L'\0', kBufferChars);
    }
}

void CDeviceKeyText::Free()
{
    for (wchar_t** buffer : {&m_pszKeyName, &m_pszFamilyKey, &m_pszCaretPart, &m_pszDollarPart, &m_pszKind,
                             &m_pszKindAndPort})
    {
        delete[] *buffer;
        *buffer = nullptr;
    }
}

void CDeviceKeyText::Split(const wchar_t* text)
{
    Allocate();
    if (!text)
        return;
    // The marked parts go by the rule every reader of key names shares.
    const SDeviceKeyNames names = GetDeviceKeyNames(Fitted(text).c_str());
    Store(m_pszDollarPart, names.dollarPart);
    Store(m_pszCaretPart, names.caretPart);
    Store(m_pszKeyName, names.tokenFree);
    Store(m_pszFamilyKey, names.tokenFree);
}

void CDeviceKeyText::Set(const wchar_t* text)
{
    Split(text);
    if (!text)
        return;
    const SDeviceKeyNames names = GetDeviceKeyNames(Fitted(text).c_str());
    Store(m_pszFamilyKey, names.shortName);
    Store(m_pszKind, names.kindWord);
    Store(m_pszKindAndPort, names.kindAndPort);
}

void CDeviceKeyText::SetFromDevice(IQelDevice* device)
{
    char name[kBufferChars] = {};
    int size = sizeof name;
    std::wstring wide;
    if (device && device->GetStringProperty(kKeyNameProperty, name, &size) == 0)
    {
        name[sizeof name - 1] = '\0';
        for (const char* c = name; *c; ++c)
            wide += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    }
    Set(wide.c_str());
}
