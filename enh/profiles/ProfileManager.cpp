#include "ProfileManager.h"

#include "OsUtil.h"
#include "RegistryKey.h"
#include "StringMgr.h"
#include "StringUtil.h"
#include "SystemText.h"
#include "UserFiles.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <uuid/uuid.h>

namespace
{
constexpr const wchar_t* kEnhKey = L"Software\\Qelvaro\\RavlinEnh";
// An older product's key, asked only when the daemon's own key leaves profiles off.
constexpr const wchar_t* kQuilletKey = L"Software\\Qelvaro\\Quillet";
constexpr const wchar_t* kInstallKey = L"Software\\Qelvaro\\Ravlin\\Install";
constexpr const wchar_t* kMultipleProfiles = L"MultipleProfiles";
constexpr const wchar_t* kProgDir = L"ProgDir";
constexpr const wchar_t* kDescription = L"Description";
constexpr const wchar_t* kResourceID = L"ResourceID";
constexpr const wchar_t* kProfileType = L"ProfileType";
constexpr const wchar_t* kLinuxVersion = L"LinuxVersion";

constexpr mode_t kProfileDirectoryMode = 0700;
constexpr mode_t kCurrentProfileFileMode = 0600;
constexpr size_t kMaxProfileKeyName = 47;
constexpr size_t kMaxDescription = 1023;
constexpr size_t kMaxProgDir = 4095;
// Longer lines of a profile file are read in pieces of this many characters.
constexpr int kMaxProfileLine = 4095;
constexpr size_t kMaxCurrentProfileName = 47;

// The store upper-cases key names, so the kinds of profile key are told apart without regard to case.
bool NameHolds(const std::wstring& name, const wchar_t* part)
{
    std::wstring upper(name);
    std::wstring wanted(part);
    for (wchar_t& c : upper)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    for (wchar_t& c : wanted)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return upper.find(wanted) != std::wstring::npos;
}

// A line without its line end; nothing else of it is dropped.
template <typename Text>
void RemoveLineEnd(Text& line)
{
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
}

// Opens a regular file for reading; a device or pipe of that name never blocks the daemon.
FILE* OpenRegularFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat status;
    FILE* file = nullptr;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
        file = fdopen(fd, "r");
    if (!file)
        close(fd);
    return file;
}
}  // namespace

CProfileManager* CProfileManager::s_pInstance = nullptr;

CProfileManager* CProfileManager::GetInstance()
{
    if (!s_pInstance)
        s_pInstance = new CProfileManager;
    return s_pInstance;
}

CProfileManager::CProfileManager()
{
    const uint32_t off = 0;
    CRegistryKey enh;
    if (enh.Open(HKEY_LOCAL_MACHINE, kEnhKey, 0))
        enh.GetDWORD(kMultipleProfiles, &m_ulMultipleProfiles, &off);
    if (!m_ulMultipleProfiles)
    {
        CRegistryKey quillet;
        if (quillet.Open(HKEY_LOCAL_MACHINE, kQuilletKey, 0))
            quillet.GetDWORD(kMultipleProfiles, &m_ulMultipleProfiles, &off);
    }

    int privilege = 0;
    GetCurrentUserPrivilege(&privilege);
    m_bMayKeepProfiles = privilege != 0 ? 1 : 0;

    CRegistryKey install;
    if (install.Open(HKEY_LOCAL_MACHINE, kInstallKey, 0))
    {
        std::wstring buffer(kMaxProgDir + 1, L'\0');
        uint32_t size = static_cast<uint32_t>(buffer.size() * sizeof(wchar_t));
        if (install.GetString(kProgDir, &buffer[0], &size))
            m_sInstallDirectory = buffer.c_str();
    }

    SUserAccount account;
    std::string directory;
    if (LookupEffectiveUser(account) && GenerateUserRegistryDirectoryPath(account.name.c_str(), directory))
        m_sUserProfileDirectory = SystemToWide(directory) + L"/Profiles/";

    EnsureProfileDirectory();
    m_lSettingsChanged = 0;
}

CProfileManager::~CProfileManager() = default;

int CProfileManager::EnsureProfileDirectory()
{
    struct stat status;
    if (!m_ulMultipleProfiles || !m_bMayKeepProfiles ||
        (!m_sUserProfileDirectory.empty() && QelStatPath(m_sUserProfileDirectory.c_str(), &status) == 0))
        return 1;
    return CreateDirectoryPath(m_sUserProfileDirectory.c_str(), kProfileDirectoryMode);
}

void CProfileManager::Clear()
{
    m_pCurrentProfile = nullptr;
    m_Profiles.clear();
}

std::string CProfileManager::CurrentProfileFile() const
{
    // Without a profile directory there is no file: never one at the file system's root.
    if (m_sUserProfileDirectory.empty())
        return std::string();
    return NarrowProfilePath(m_sUserProfileDirectory + L"/") + kCurrentProfileFile;
}

void CProfileManager::Reload()
{
    Clear();
    CRegistryKey profiles;
    if (profiles.Open(HKEY_LOCAL_MACHINE, kProfilesKey, 0))
        LoadRegistryProfiles(profiles);
    if (m_bMayKeepProfiles)
        ScanProfileDirectory();

    const std::string currentFile = CurrentProfileFile();
    FILE* file = currentFile.empty() ? nullptr : OpenRegularFile(currentFile);
    if (!file)
        return;
    char text[kMaxCurrentProfileName + 1];
    std::string name;
    if (fgets(text, sizeof text, file))
        name = text;
    fclose(file);
    RemoveLineEnd(name);
    if (name.empty())
        return;
    const auto found = m_Profiles.find(SystemToWide(name));
    if (found != m_Profiles.end())
        m_pCurrentProfile = found->second.get();
}

int CProfileManager::SetCurrentProfile(CProfile* profile)
{
    const std::string currentFile = CurrentProfileFile();
    if (!currentFile.empty())
    {
        const int fd = open(currentFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                            kCurrentProfileFileMode);
        if (fd >= 0)
        {
            // Nothing to report a failed write to: the next Reload finds no current profile.
            if (profile)
            {
                std::string name;
                if (WideToSystem(profile->GetName(), name))
                    WriteAll(fd, name);
            }
            close(fd);
        }
    }
    m_pCurrentProfile = profile;
    return 1;
}

CProfile* CProfileManager::CreateProfile(const std::wstring& description, int32_t type, bool makeCurrent)
{
    uuid_t identifier;
    uuid_generate(identifier);
    char text[37];
    uuid_unparse(identifier, text);
    const std::wstring name = std::wstring(type == CProfile::kFixed ? L"OEM" : L"User") + SystemToWide(text);
    // Fixed profiles too: the installation's directory is not the user's to write.
    CProfile* profile = AddProfile(std::make_unique<CProfile>(type, description, m_sUserProfileDirectory + L"/" + name));
    if (makeCurrent)
        SetCurrentProfile(profile);
    return profile;
}

CProfile* CProfileManager::AddProfile(std::unique_ptr<CProfile> profile)
{
    if (!profile)
        return nullptr;
    const std::wstring name = profile->GetName();
    return m_Profiles.emplace(name, std::move(profile)).first->second.get();
}

void CProfileManager::DeleteProfile(CProfile* profile)
{
    if (!profile)
        return;
    const auto found = m_Profiles.find(profile->GetName());
    if (found == m_Profiles.end() || found->second.get() != profile)
        return;
    if (profile == m_pCurrentProfile)
        SetCurrentProfile(nullptr);
    std::unique_ptr<CProfile> owned = std::move(found->second);
    m_Profiles.erase(found);
    owned->Delete();
}

void CProfileManager::RemoveIncompleteProfiles()
{
    // Each deletion changes the map: the walk starts again from its beginning.
    for (;;)
    {
        const auto incomplete = std::find_if(m_Profiles.begin(), m_Profiles.end(),
                                             [](const auto& entry) { return !entry.second->Exists(); });
        if (incomplete == m_Profiles.end())
            return;
        DeleteProfile(incomplete->second.get());
    }
}

std::vector<CProfile*> CProfileManager::GetProfileList() const
{
    std::vector<CProfile*> list;
    for (int32_t type : {CProfile::kFixed, CProfile::kUser, CProfile::kOther})
    {
        const size_t start = list.size();
        for (const auto& entry : m_Profiles)
            if (entry.second->GetType() == type)
                list.push_back(entry.second.get());
        // Stable: equal descriptions keep the map's order, that of their names.
        std::stable_sort(list.begin() + static_cast<std::ptrdiff_t>(start), list.end(),
                         [](const CProfile* a, const CProfile* b) { return a->GetDescription() < b->GetDescription(); });
    }
    return list;
}

bool CProfileManager::AddIfComplete(std::unique_ptr<CProfile> profile)
{
    if (profile->Exists())
    {
        AddProfile(std::move(profile));
        return true;
    }
    profile->Delete();
    return false;
}

void CProfileManager::LoadRegistryProfiles(CRegistryEx& key)
{
    const std::wstring keyPath = key.GetPath() ? key.GetPath() : L"";
    wchar_t name[CRegistryEx::kMaxNameLength + 1];
    key.StartEnumerating();
    while (key.EnumerateNextKey(name, CRegistryEx::kMaxNameLength + 1))
    {
        const std::wstring subkey(name);
        if (subkey.empty() || subkey.size() > kMaxProfileKeyName)
            continue;
        const bool fixedPlace = NameHolds(subkey, L"OEM");
        if (!fixedPlace && !NameHolds(subkey, L"User"))
            continue;
        CRegistryKey values;
        if (!values.Open(HKEY_LOCAL_MACHINE, (keyPath + L"\\" + subkey).c_str(), 0))
            continue;

        const uint32_t noResource = 0;
        const uint32_t userType = CProfile::kUser;
        uint32_t resourceId = 0;
        uint32_t type = userType;
        values.GetDWORD(kResourceID, &resourceId, &noResource);
        values.GetDWORD(kProfileType, &type, &userType);
        std::wstring description(kMaxDescription + 1, L'\0');
        uint32_t size = static_cast<uint32_t>(description.size() * sizeof(wchar_t));
        if (!values.GetString(kDescription, &description[0], &size))
            description[0] = L'\0';
        description = description.c_str();
        if (resourceId != 0)
            description = CStringMgr::GetInstance()->LoadString(resourceId).substr(0, kMaxDescription);
        else if (description.empty())
            continue;

        const std::wstring& directory = fixedPlace ? m_sInstallDirectory : m_sUserProfileDirectory;
        // Without its directory the profile's files would be looked for, and deleted, at the root.
        if (directory.empty())
            continue;
        AddIfComplete(std::make_unique<CProfile>(static_cast<int32_t>(type), description, directory + L"/" + subkey));
    }
}

void CProfileManager::ScanProfileDirectory()
{
    const std::string directory = NarrowProfilePath(m_sUserProfileDirectory);
    DIR* folder = directory.empty() ? nullptr : opendir(directory.c_str());
    if (!folder)
        return;
    // The loaders delete files of incomplete profiles: the names are taken before any is read.
    std::vector<std::string> names;
    while (const dirent* entry = readdir(folder))
        if (std::string(entry->d_name).find(".qel") != std::string::npos)
            names.push_back(entry->d_name);
    closedir(folder);
    for (const std::string& name : names)
        LoadProfileFile(SystemToWide(name));
}

bool CProfileManager::LoadProfileFile(const std::wstring& fileName)
{
    if (m_sUserProfileDirectory.empty())
        return false;
    const std::wstring path = m_sUserProfileDirectory + L"/" + fileName;
    FILE* file = OpenRegularFile(NarrowProfilePath(path));
    if (!file)
        return false;

    bool versionSeen = false;
    bool described = false;
    std::wstring description;
    wchar_t piece[kMaxProfileLine + 1];
    // A read error, an encoding error and the end of the file all end the reading.
    while (fgetws(piece, kMaxProfileLine + 1, file))
    {
        std::wstring line(piece);
        RemoveLineEnd(line);
        if (line.empty())
            continue;
        const size_t equals = line.find(L'=');
        if (equals == std::wstring::npos || equals == 0)
            break;
        const std::wstring key = line.substr(0, equals);
        if (!versionSeen)
        {
            if (key != kLinuxVersion)
                break;
            versionSeen = true;
            continue;
        }
        if (key == kDescription)
        {
            description = line.substr(equals + 1);
            described = true;
            break;
        }
    }
    fclose(file);
    if (!described)
        return false;
    return AddIfComplete(std::make_unique<CProfile>(CProfile::kUser, description, path));
}
