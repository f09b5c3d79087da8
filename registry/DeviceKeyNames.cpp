#include "DeviceKeyNames.h"

namespace
{
// Removes the first text between two of the marks, both marks included, and answers the text
// between them; a mark without a partner removes nothing.
std::wstring CutToken(std::wstring& name, wchar_t mark)
{
    const size_t first = name.find(mark);
    if (first == std::wstring::npos)
        return std::wstring();
    const size_t second = name.find(mark, first + 1);
    if (second == std::wstring::npos)
        return std::wstring();
    std::wstring between = name.substr(first + 1, second - first - 1);
    name.erase(first, second - first + 1);
    return between;
}

struct SPortSuffix
{
    size_t length;      // characters cut off the end
    const wchar_t* port;
};

// The port suffix of the token-free name: the first rule that applies decides.
SPortSuffix PortSuffixOf(const std::wstring& name)
{
    const size_t n = name.size();
    if (n <= 5)
        return {0, L""};
    auto fromEnd = [&](size_t k) { return name[n - k]; };
    if (fromEnd(3) == L'_')
        return {6, L"PS2"};
    if (fromEnd(2) == L'_')
        return {5, L"PS2"};
    if (fromEnd(1) == L'P')
        return {4, L"PS2"};
    if (fromEnd(3) == L'P')
        return {3, L"PS2"};
    if (fromEnd(4) == L'C')
        return {4, L"COM"};
    const size_t rmi = name.find(L"RMIHID");
    if (rmi != std::wstring::npos)
        return {n - rmi, L"RMIHID"};
    if (name.compare(n - 5, 3, L"SMB") == 0 || name.compare(n - 5, 3, L"I2C") == 0)
        return {5, L""};
    if (n >= 13 && fromEnd(13) == L'U')
        return {13, L"USB"};
    return {0, L""};
}

std::wstring KindOf(const std::wstring& name)
{
    for (const wchar_t* word : {L"ControlBar", L"TouchPad", L"Nublet", L"Stick"})
        if (name.find(word) != std::wstring::npos)
            return word;
    return name;
}
}  // namespace

SDeviceKeyNames GetDeviceKeyNames(const wchar_t* deviceName)
{
    SDeviceKeyNames names;
    names.tokenFree = deviceName ? deviceName : L"";
    names.dollarPart = CutToken(names.tokenFree, L'$');
    names.caretPart = CutToken(names.tokenFree, L'^');
    names.className = KindOf(names.tokenFree);
    const SPortSuffix suffix = PortSuffixOf(names.tokenFree);
    names.shortName = names.tokenFree.substr(0, names.tokenFree.size() - suffix.length);
    names.kindWord = KindOf(names.shortName);
    names.port = suffix.port;
    names.kindAndPort = names.kindWord + names.port;
    return names;
}

std::wstring JoinKeyPath(std::initializer_list<std::wstring> components)
{
    std::wstring path;
    for (const std::wstring& component : components)
    {
        if (component.empty())
            continue;
        if (!path.empty())
            path += L'\\';
        path += component;
    }
    return path;
}
