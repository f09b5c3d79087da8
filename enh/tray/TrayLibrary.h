// A library that the tray loads for a moment: a tooltip library or an extension program's library,
// both named in the registry. It is loaded with all symbols resolved, may be called through its
// exported DllMain (instance, reason, reserved), and is closed exactly once.
#pragma once

#include <cstdint>
#include <string>

class CTrayLibrary
{
public:
    // Characters of a path that are used, each cut to its low byte.
    static constexpr size_t kMaxPathChars = 4096;
    // The answer of CallDllMain for a library without DllMain.
    static constexpr int kNoDllMain = -1;

    CTrayLibrary() = default;
    ~CTrayLibrary() { Close(); }
    CTrayLibrary(const CTrayLibrary&) = delete;
    CTrayLibrary& operator=(const CTrayLibrary&) = delete;

    // Loads the library of the wide path; false when it does not load.
    bool Open(const wchar_t* path);
    bool IsOpen() const { return m_pHandle != nullptr; }
    // DllMain (0, reason, 0) when the library exports it: its answer; kNoDllMain otherwise, or
    // when no library is open.
    int CallDllMain(uint32_t reason);
    void Close();

private:
    void* m_pHandle = nullptr;
};
