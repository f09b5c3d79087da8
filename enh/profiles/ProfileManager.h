// The user's settings profiles: one manager for the process, made on first use. Here is what the
// engine asks of it: whether multiple profiles are on, the modified flag and the reload of the
// list; the profiles themselves come with the profiles layer.
#pragma once

#include <cstdint>
#include <string>

// One profile of the user: its name and description, and the copy of its hive files over the
// user's. The files and their copy come with the profiles layer.
class CProfile
{
public:
    CProfile(const std::wstring& name, const std::wstring& description) : m_sName(name), m_sDescription(description) {}
    virtual ~CProfile() {}

    // 1 when the profile's enhancement and driver hive files were both copied over the user's.
    virtual int Apply() { return 0; }
    const std::wstring& GetName() const { return m_sName; }
    const std::wstring& GetDescription() const { return m_sDescription; }

private:
    std::wstring m_sName;
    std::wstring m_sDescription;
};

class CProfileManager
{
public:
    static CProfileManager* GetInstance();

    // Makes sure the user's profile folder exists; the folder comes with the profiles layer, until
    // then the call is counted. 1.
    int EnsureProfileDirectory()
    {
        ++m_ulEnsureDirectoryCalls;
        return 1;
    }
    uint32_t GetEnsureDirectoryCalls() const { return m_ulEnsureDirectoryCalls; }
    // Reads the profile list again.
    void Reload() { ++m_ulReloads; }
    uint32_t GetReloads() const { return m_ulReloads; }
    // Records the current profile's name (none: empty). 1.
    int SetCurrentProfile(const CProfile* profile)
    {
        m_sCurrentProfile = profile ? profile->GetName() : std::wstring();
        return 1;
    }
    const std::wstring& GetCurrentProfile() const { return m_sCurrentProfile; }

    // Set when the user's settings were saved since the current profile was applied.
    int32_t m_bModified = 0;
    // "MultipleProfiles": non-zero when the user keeps several profiles.
    uint32_t m_ulMultipleProfiles = 0;

private:
    CProfileManager() = default;

    uint32_t m_ulReloads = 0;
    uint32_t m_ulEnsureDirectoryCalls = 0;
    std::wstring m_sCurrentProfile;
};
