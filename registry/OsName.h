// Names of the operating systems the code was written for; on this platform the answer is Linux.
#pragma once

enum _eOs
{
    eOsUnknown = 0,
    eOsLinux = 1,
    eOsWin95 = 2,
    eOsWin98 = 3,
    eOsWinME = 4,
    eOsWinNT4 = 5,
    eOs2000 = 6,
    eOsXP = 7,
    eOsXP64 = 8,
    eOsVista = 9,
    eOsWin7 = 10,
    eOsWin8 = 11,
    eOsWin8Other = 12,
    eOsNew = 13,
};

inline int GetOS() { return eOsLinux; }

// 0 names the current system.
inline const wchar_t* GetOSName(int os = 0)
{
    static const wchar_t* const names[] = {
        L"Unknown", L"Linux", L"Windows 95", L"Windows 98", L"Windows ME", L"Windows NT4", L"Windows 2000",
        L"Windows XP", L"Windows XP 64bit", L"Windows Vista", L"Windows 7", L"Win8", L"Win8", L"Window New",
    };
    if (os == 0)
        os = GetOS();
    if (os < 0 || os > eOsNew)
        return names[0];
    return names[os];
}
