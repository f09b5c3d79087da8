// Win32-style registry key object over the maps of the current hive.
#pragma once

#include "RegistryHive.h"

#include <cstdint>
#include <string>

// Value types reported by enumeration, with their Win32 values.
#ifndef REG_SZ
#define REG_SZ 1
#endif
#ifndef REG_BINARY
#define REG_BINARY 3
#endif
#ifndef REG_DWORD
#define REG_DWORD 4
#endif

class CRegistryEx
{
public:
    // Subkey and value names are cut to this many characters; the path given to Open is not.
    static constexpr size_t kMaxNameLength = 255;

    CRegistryEx();
    CRegistryEx(HKEY root, const wchar_t* path, int create);
    ~CRegistryEx();
    CRegistryEx(const CRegistryEx&) = delete;
    CRegistryEx& operator=(const CRegistryEx&) = delete;

    // Opens root\path of the current hive: HKCU keys, and any key with create set, open at once;
    // an HKLM key without create opens only when some value lies at or below it. After a failed
    // HKLM open the path stays stored, so value calls still address it.
    int Open(HKEY root, const wchar_t* path, int create = 0, uint32_t reserved1 = 0, uint32_t reserved2 = 0);
    int Create(HKEY root, const wchar_t* path);
    void Close();

    // Getters: 1 with the value, or with the default when the value is absent, of another type or
    // does not fit; sizes are in bytes, 4 per wide character, the terminator included.
    int GetDWORD(const wchar_t* name, uint32_t* out, const uint32_t* defaultValue = nullptr, const wchar_t* subkey = nullptr);
    int GetString(const wchar_t* name, wchar_t* buffer, uint32_t* size, const wchar_t* defaultText = nullptr,
                  const wchar_t* subkey = nullptr);
    // The default comes with its length: copied when it fits the caller's size (result 1), else
    // only its length is reported (result 0).
    int GetBinary(const wchar_t* name, void* buffer, uint32_t* size, const void* defaultBytes, uint32_t defaultLength,
                  const wchar_t* subkey = nullptr);

    int SetDWORD(const wchar_t* name, uint32_t value, const wchar_t* subkey = nullptr);
    // Stored narrow when every character is below 128, else wide.
    int SetString(const wchar_t* name, const wchar_t* text, const wchar_t* subkey = nullptr, int reserved = 0);
    int SetBinary(const wchar_t* name, const void* bytes, uint32_t count, const wchar_t* subkey = nullptr);
    // Not supported by the hive: store nothing, 0.
    int SetMultiSZ(const wchar_t* name, const wchar_t* text, const wchar_t* subkey = nullptr);
    int SetValue(const wchar_t* name, uint32_t type, const void* data, uint32_t size, const wchar_t* subkey = nullptr);

    // Walks the open key's direct values and subkeys from its first entry. A name longer than the
    // buffer is cut to capacity - 1 characters and terminated; EnumerateNextValue reports its full
    // length in nameLength.
    int StartEnumerating();
    int EnumerateNextValue(wchar_t* name, uint32_t nameCapacity, uint32_t* nameLength, uint32_t* type, void* data,
                           uint32_t dataCapacity, uint32_t* dataLength);
    int EnumerateNextKey(wchar_t* name, uint32_t capacity);

    // Only HKCU keys are deleted. Delete(root, path) opens this object at the key and removes it
    // with everything below it; Delete() does so for the open key and closes the object.
    int Delete(HKEY root, const wchar_t* path);
    int Delete();
    int DeleteValue(const wchar_t* name, const wchar_t* subkey = nullptr);

    // The hive map key of a value: key path, optional subkey and name, joined by backslashes.
    static std::string ValuePath(const char* narrowKeyPath, const wchar_t* subkey, const wchar_t* name);

    HKEY GetRoot() const { return m_hKey; }
    const wchar_t* GetPath() const { return m_pwszPath; }
    const char* GetNarrowPath() const { return m_pszPath; }
    bool IsOpen() const { return m_pszOpenPath != nullptr; }

protected:
    HKEY m_hKey;                // open root, null when closed
    wchar_t* m_pwszPath;        // the path as given to Open
    char* m_pszPath;            // narrow, upper case, without a trailing backslash
    const char* m_pszOpenPath;  // m_pszPath while the key is open, else null
    uint32_t m_uPathLength;
    CRegistryMap::iterator m_itEnum;
    std::string m_strLastSubkey;

private:
    void FreePaths();
    std::string ValuePath(const wchar_t* subkey, const wchar_t* name) const;
    // The current hive's map the cursor walks, or null when there is no walk to continue.
    CRegistryMap* EnumerationMap() const;

    CRegistryHive* m_pcEnumHive;  // hive the cursor belongs to
};
