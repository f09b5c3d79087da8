// The daemon's one list of setting profiles: the profiles of the installation (listed in the
// machine hive) and those of the user's profile directory, the current profile, and the profile
// switch of the installation. Only the GUI thread uses it.
#pragma once

#include "Profile.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CRegistryEx;

class CProfileManager
{
public:
    // The process's manager: null until first needed; GetInstance creates it from the current
    // hive and the daemon never deletes it. A test may delete it and reset the pointer to read
    // another hive.
    static CProfileManager* s_pInstance;
    static CProfileManager* GetInstance();

    // Reads the profile switch, the install directory and the user's profile directory from the
    // current hive and the password database; creates the profile directory when profiles are on.
    CProfileManager();
    ~CProfileManager();
    CProfileManager(const CProfileManager&) = delete;
    CProfileManager& operator=(const CProfileManager&) = delete;

    // Creates the user's profile directory (mode 0700) when profiles are on and it is missing:
    // that result; 1 in every other case.
    int EnsureProfileDirectory();
    // Lists the profiles again: the installation's, then the directory's; then the current one.
    void Reload();
    // Makes the profile current (null: none) and writes its name to the current-profile file. 1.
    int SetCurrentProfile(CProfile* profile);
    // A new listed profile "OEM" (type 1) or "User" (other types) followed by a fresh UUID, in
    // the user's profile directory; its files are not written (CProfile::Save does that).
    CProfile* CreateProfile(const std::wstring& description, int32_t type, bool makeCurrent);
    // Lists the profile under its name when the name is free; otherwise the profile listed first
    // stays and this one is destroyed. The listed profile of that name.
    CProfile* AddProfile(std::unique_ptr<CProfile> profile);
    // Unlists the profile (no longer current), removes its files and destroys it. A profile that
    // is not listed is left alone.
    void DeleteProfile(CProfile* profile);
    // Deletes every listed profile whose files are no longer all there.
    void RemoveIncompleteProfiles();
    // Fixed profiles, then user profiles, then the others, each by description; the manager
    // keeps them.
    std::vector<CProfile*> GetProfileList() const;

    // The loaders of Reload. A profile file of the user's profile directory: true when it was
    // read and its profile is complete.
    bool LoadProfileFile(const std::wstring& fileName);
    void ScanProfileDirectory();
    // The profile subkeys of key (machine hive), whose names hold "OEM" or "User".
    void LoadRegistryProfiles(CRegistryEx& key);

    CProfile* GetCurrentProfile() const { return m_pCurrentProfile; }
    // Set when the user's settings changed since a profile was loaded or saved.
    int32_t GetSettingsChanged() const { return m_lSettingsChanged; }
    void SetSettingsChanged(int32_t changed) { m_lSettingsChanged = changed; }
    uint32_t GetMultipleProfiles() const { return m_ulMultipleProfiles; }
    int GetMayKeepProfiles() const { return m_bMayKeepProfiles; }
    const std::wstring& GetInstallDirectory() const { return m_sInstallDirectory; }
    const std::wstring& GetUserProfileDirectory() const { return m_sUserProfileDirectory; }

    static constexpr const wchar_t* kProfilesKey = L"Software\\Qelvaro\\RavlinEnh\\Profiles";
    static constexpr const char* kCurrentProfileFile = "CurrentProfileName";

private:
    void Clear();
    // The current-profile file, or empty when the user has no profile directory.
    std::string CurrentProfileFile() const;
    // The profile if complete; otherwise its files go and it is destroyed. Whether it was complete.
    bool AddIfComplete(std::unique_ptr<CProfile> profile);

    int32_t m_lSettingsChanged = 0;
    uint32_t m_ulMultipleProfiles = 0;
    int m_bMayKeepProfiles = 0;
    std::wstring m_sInstallDirectory;
    std::wstring m_sUserProfileDirectory;
    std::map<std::wstring, std::unique_ptr<CProfile>> m_Profiles;
    CProfile* m_pCurrentProfile = nullptr;
};
