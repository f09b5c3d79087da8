// Registry keys that can live in a list, and stacks of them read from the most specific level down.
#pragma once

#include "QelList.h"
#include "RegistryEx.h"

#include <string>

class CRegistryKey : public CListObjectBase, public CRegistryEx
{
public:
    // What Matches takes as its key.
    struct SRootAndPath
    {
        HKEY root;
        const wchar_t* path;
    };

    CRegistryKey() : m_lLevelFlag(0) {}
    CRegistryKey(HKEY root, const wchar_t* path, int access) : m_lLevelFlag(0) { Open(root, path, access, 0, 0); }
    ~CRegistryKey() override { Close(); }

    // Opens root\path, redirecting the product's own keys below s_tsQelUUID when one is set.
    int Open(HKEY root, const wchar_t* path, int access, uint32_t reserved1 = 0, uint32_t reserved2 = 0);
    int Matches(void* key) override;

    int GetLevelFlag() const { return m_lLevelFlag; }
    void SetLevelFlag(int flag) { m_lLevelFlag = flag; }

    // A per-installation identifier; empty in this system, so no key is redirected.
    static std::wstring s_tsQelUUID;

    // The path Open uses for path while s_tsQelUUID is as it is now.
    static std::wstring RedirectedPath(const wchar_t* path);

private:
    int m_lLevelFlag;
};

class CMultiLevelRegistryKey : public CQelList<CRegistryKey>
{
public:
    CMultiLevelRegistryKey() {}
    CMultiLevelRegistryKey(HKEY root, const wchar_t* path, int access, int levelFlag);

    // Adds a level at the front (front non-zero) or at the back and opens it; a level that does not
    // open is removed again.
    int PushLevel(HKEY root, const wchar_t* path, int access, int front, int levelFlag);
    // Removes the front or back level, first deleting its key from the store when deleteKey is set.
    int PopLevel(int deleteKey, int front);
    int IsValid();

    int GetDWORD(const wchar_t* name, uint32_t* out, const uint32_t* defaultValue = nullptr, const wchar_t* subkey = nullptr);
    int GetString(const wchar_t* name, wchar_t* buffer, uint32_t* size, const wchar_t* defaultText = nullptr,
                  const wchar_t* subkey = nullptr);
    int GetBinary(const wchar_t* name, void* buffer, uint32_t* size, const void* defaultBytes, uint32_t defaultLength,
                  const wchar_t* subkey = nullptr);

    // Without fall-through the front level takes the value; with it the first level whose flag is 0.
    int SetDWORD(const wchar_t* name, uint32_t value, const wchar_t* subkey = nullptr, int fallThrough = 0);
    int SetString(const wchar_t* name, const wchar_t* text, const wchar_t* subkey = nullptr, int fallThrough = 0);
    int SetBinary(const wchar_t* name, const void* data, uint32_t size, const wchar_t* subkey = nullptr, int fallThrough = 0);

private:
    class CLock
    {
    public:
        explicit CLock(CMultiLevelRegistryKey& key) : m_key(key) { m_key.Lock(); }
        ~CLock() { m_key.Unlock(); }

    private:
        CMultiLevelRegistryKey& m_key;
    };

    // The level a write goes to, or null.
    CRegistryKey* WriteLevel(int fallThrough);
    template <typename Read>
    int ReadThroughLevels(Read read);
};
