#include "Profile.h"

#include "OsUtil.h"
#include "StringUtil.h"
#include "SystemText.h"
#include "UserFiles.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Files of a profile are the user's own: nobody else reads them.
constexpr mode_t kProfileFileMode = 0600;
constexpr size_t kMaxNarrowPath = 4096;
// Suffix of a file written in full before it is renamed over the one it replaces.
constexpr const char* kTemporarySuffix = ".tmp";

bool IsRegularFile(const std::string& path)
{
    struct stat status;
    return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool FileExists(const std::string& path)
{
    struct stat status;
    return !path.empty() && stat(path.c_str(), &status) == 0;
}

// Copies source to destination afresh (a left-over file of that name goes first, so the copy
// gets the profile's mode); true when the whole file was copied.
bool CopyToFreshFile(const std::string& source, const std::string& destination)
{
    unlink(destination.c_str());
    return CopyFile(SystemToWide(source).c_str(), SystemToWide(destination).c_str(), 0, kProfileFileMode, 0) == 1;
}

// Writes the profile file's three lines to a new file; false when it cannot be created or a
// line cannot be written (a description the locale cannot encode among them).
bool WriteProfileFile(const std::string& path, const std::wstring& description)
{
    unlink(path.c_str());
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kProfileFileMode);
    if (fd < 0)
        return false;
    FILE* file = fdopen(fd, "w");
    if (!file)
    {
        close(fd);
        return false;
    }
    bool written = _ftprintf(file, L"%s=%s\n%s=1\n", L"LinuxVersion", L"1.0", L"Overwrite") >= 0;
    written = written && _ftprintf(file, L"%s=%s\n", L"Description", description.c_str()) >= 0;
    const bool closed = fclose(file) == 0;
    return written && closed;
}

void RemoveFiles(std::initializer_list<const std::string*> paths)
{
    for (const std::string* path : paths)
        unlink(path->c_str());
}
}  // namespace

std::string NarrowProfilePath(const std::wstring& path)
{
    // A path without system bytes, or too long for one, names no file: nothing is made elsewhere.
    std::string narrow;
    if (!WideToSystem(path, narrow) || narrow.size() > kMaxNarrowPath)
        narrow.clear();
    return narrow;
}

CProfile::CProfile(int32_t type, const std::wstring& description, const std::wstring& path)
    : m_lType(type), m_sDescription(description), m_sPath(path)
{
    for (wchar_t& c : m_sPath)
        if (c == L'\\')
            c = L'/';
    // Only a dot after the last "/" starts an extension: a dot in a directory name stays.
    const size_t slash = m_sPath.rfind(L'/');
    const size_t dot = m_sPath.rfind(L'.');
    if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash))
        m_sPath.erase(dot);
    m_sName = slash == std::wstring::npos ? m_sPath : m_sPath.substr(slash + 1);

    SUserAccount account;
    if (LookupEffectiveUser(account))
    {
        std::string file;
        if (GenerateUserRegistryFilename(account.name.c_str(), eRegistryEnhance, file))
            m_sEnhanceHiveFile = SystemToWide(file);
        if (GenerateUserRegistryFilename(account.name.c_str(), eRegistryKernel, file))
            m_sKernelHiveFile = SystemToWide(file);
    }
}

int CProfile::Save()
{
    if (m_sEnhanceHiveFile.empty() || m_sKernelHiveFile.empty())
        return 0;
    const std::string profileFile = NarrowProfilePath(m_sPath + kProfileExtension);
    const std::string enhanceFile = NarrowProfilePath(m_sPath + kEnhanceExtension);
    const std::string kernelFile = NarrowProfilePath(m_sPath + kKernelExtension);
    // The profile file's temporary name must not hold ".qel": the directory scan reads such files.
    const std::string profileTemporary = NarrowProfilePath(m_sPath + L".profile") + kTemporarySuffix;
    const std::string enhanceTemporary = enhanceFile + kTemporarySuffix;
    const std::string kernelTemporary = kernelFile + kTemporarySuffix;

    const bool written = WriteProfileFile(profileTemporary, m_sDescription) &&
                         CopyToFreshFile(NarrowProfilePath(m_sEnhanceHiveFile), enhanceTemporary) &&
                         CopyToFreshFile(NarrowProfilePath(m_sKernelHiveFile), kernelTemporary);
    // The profile file goes in last: until then a new profile is not complete and not listed.
    if (!written || rename(enhanceTemporary.c_str(), enhanceFile.c_str()) != 0 ||
        rename(kernelTemporary.c_str(), kernelFile.c_str()) != 0 ||
        rename(profileTemporary.c_str(), profileFile.c_str()) != 0)
    {
        RemoveFiles({&profileTemporary, &enhanceTemporary, &kernelTemporary});
        return 0;
    }
    return 1;
}

int CProfile::Apply()
{
    if (m_sEnhanceHiveFile.empty() || m_sKernelHiveFile.empty())
        return 0;
    const std::string enhanceSource = NarrowProfilePath(m_sPath + kEnhanceExtension);
    const std::string kernelSource = NarrowProfilePath(m_sPath + kKernelExtension);
    // A copy whose source vanished since the profile was listed must not empty a hive file.
    if (!IsRegularFile(enhanceSource) || !IsRegularFile(kernelSource))
        return 0;
    const std::string enhanceHive = NarrowProfilePath(m_sEnhanceHiveFile);
    const std::string kernelHive = NarrowProfilePath(m_sKernelHiveFile);
    const std::string enhanceTemporary = enhanceHive + kTemporarySuffix;
    const std::string kernelTemporary = kernelHive + kTemporarySuffix;
    if (!CopyToFreshFile(enhanceSource, enhanceTemporary) || !CopyToFreshFile(kernelSource, kernelTemporary) ||
        rename(enhanceTemporary.c_str(), enhanceHive.c_str()) != 0)
    {
        RemoveFiles({&enhanceTemporary, &kernelTemporary});
        return 0;
    }
    if (rename(kernelTemporary.c_str(), kernelHive.c_str()) != 0)
    {
        RemoveFiles({&kernelTemporary});
        return 0;
    }
    return 1;
}

void CProfile::Delete()
{
    for (const wchar_t* extension : {kProfileExtension, kEnhanceExtension, kKernelExtension})
    {
        const std::string file = NarrowProfilePath(m_sPath + extension);
        unlink(file.c_str());
    }
}

int CProfile::Exists() const
{
    if (NarrowProfilePath(m_sPath).empty())
        return 0;
    for (const wchar_t* extension : {kProfileExtension, kEnhanceExtension, kKernelExtension})
        if (!FileExists(NarrowProfilePath(m_sPath + extension)))
            return 0;
    return 1;
}
