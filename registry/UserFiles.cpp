#include "UserFiles.h"

#include "Paths.h"
#include "StringUtil.h"
#include "SystemText.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace
{
// Clears the umask for its lifetime so that modes are taken exactly as given.
class ScopedUmask
{
public:
    ScopedUmask() : m_old(umask(0)) {}
    ~ScopedUmask() { umask(m_old); }

private:
    mode_t m_old;
};

bool LookupPasswd(bool byName, const char* name, SUserAccount& account)
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    for (;;)
    {
        const int rc = byName ? getpwnam_r(name, &entry, buffer.data(), buffer.size(), &found)
                              : getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found);
        if (rc == ERANGE && buffer.size() < (1u << 20))
        {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (rc != 0 || !found)
            return false;
        account.name = entry.pw_name;
        account.uid = entry.pw_uid;
        account.gid = entry.pw_gid;
        return true;
    }
}

std::string UserDirectoryOf(const SUserAccount& account)
{
    return QelvaroPath(pszLINUX_FILE_USER_DIR) + "/" + account.name + "." + std::to_string(static_cast<int>(account.uid));
}

// Creates one directory, accepting an existing directory; false with errno otherwise.
bool MakeOneDirectory(const std::string& path, mode_t mode)
{
    if (mkdir(path.c_str(), mode) == 0)
        return true;
    if (errno != EEXIST)
        return false;
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return false;
    if (!S_ISDIR(status.st_mode))
    {
        errno = ENOTDIR;
        return false;
    }
    return true;
}
}  // namespace

bool LookupUser(const char* user, SUserAccount& account)
{
    if (!user || !*user)
        return false;
    return LookupPasswd(true, user, account);
}

bool LookupEffectiveUser(SUserAccount& account) { return LookupPasswd(false, nullptr, account); }

int GenerateUserRegistryDirectoryPath(const char* user, std::string& out)
{
    SUserAccount account;
    if (!LookupUser(user, account))
        return 0;
    out = UserDirectoryOf(account);
    return 1;
}

int GenerateUserRegistryFilename(const char* user, ERegistryType kind, std::string& out)
{
    out.clear();
    SUserAccount account;
    if (!LookupUser(user, account))
        return 0;
    const char* infix = "";
    if (kind == eRegistryEnhance)
        infix = "Enhance-";
    else if (kind == eRegistryKernel)
        infix = "Kernel-";
    out = UserDirectoryOf(account) + "/HKCU-" + infix + account.name + "." + std::to_string(static_cast<int>(account.uid));
    return 1;
}

int CreateUserRegistryDirectory(const char* user)
{
    SUserAccount account;
    if (!LookupUser(user, account))
        return 0;
    const std::string directory = UserDirectoryOf(account);

    // lstat: a link in place of the directory counts as something else and is replaced.
    struct stat status;
    if (lstat(directory.c_str(), &status) == 0)
    {
        if (S_ISDIR(status.st_mode))
        {
            if (status.st_uid != account.uid)
                return chown(directory.c_str(), account.uid, account.gid) == 0 ? 1 : 0;
            return 1;
        }
        if (unlink(directory.c_str()) != 0)
            return 0;
    }

    int created = 0;
    {
        ScopedUmask clearedUmask;
        const std::string base = QelvaroPath(pszLINUX_FILE_USER_DIR);
        // The base's parents exist on a real system; below a relocated root they may not.
        const std::string parent = base.substr(0, base.find_last_of('/'));
        if (!parent.empty() && MakePath(parent.c_str(), 0755) != 0)
            return 0;
        if (!MakeOneDirectory(base, 0755))
            return 0;
        created = mkdir(directory.c_str(), 0700) == 0 ? 1 : 0;
    }
    if (!created)
        return 0;
    return chown(directory.c_str(), account.uid, account.gid) == 0 ? 1 : 0;
}

int MakePath(const char* path, mode_t mode)
{
    if (!path || !*path)
    {
        errno = ENOENT;
        return -1;
    }
    ScopedUmask clearedUmask;
    const std::string text(path);
    std::string current = (text[0] == '/') ? "/" : "";
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
        {
            if (!current.empty() && current.back() != '/')
                current.push_back('/');
            current.append(text, start, end - start);
            if (!MakeOneDirectory(current, mode))
                return -1;
        }
        start = end + 1;
    }
    return 0;
}

int QelStatPath(const wchar_t* path, struct stat* status)
{
    std::string narrow;
    if (!path || !status || !WideToSystem(path, narrow) || narrow.size() > 4095)
    {
        errno = EINVAL;
        return -1;
    }
    return stat(narrow.c_str(), status);
}

namespace
{
// Copies what is left of in to out in 1 KiB blocks; false on a read error or a short write.
bool CopyBlocks(int in, int out)
{
    char block[1024];
    for (;;)
    {
        const ssize_t got = read(in, block, sizeof block);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            return true;
        if (!WriteAll(out, std::string(block, static_cast<size_t>(got))))
            return false;
    }
}
}  // namespace

int CopyFile(const wchar_t* source, const wchar_t* destination, int sync, mode_t mode, int append)
{
    std::string from;
    std::string to;
    if (!source || !destination || !WideToSystem(source, from) || !WideToSystem(destination, to) || to.empty())
        return 0;
    // The source is opened first so that a missing source never empties the destination. Neither
    // end is a link: a name planted in a shared folder must not lead the copy elsewhere.
    const int in = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return 0;
    struct stat status;
    if (fstat(in, &status) != 0 || !S_ISREG(status.st_mode))
    {
        close(in);
        return 0;
    }
    int result = 0;
    if (append)
    {
        // Only an existing regular file is appended to; a missing one is made with mode.
        int flags = O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
        if (sync)
            flags |= O_SYNC;
        const int out = open(to.c_str(), flags, mode);
        if (out >= 0)
        {
            struct stat target;
            result = fstat(out, &target) == 0 && S_ISREG(target.st_mode) && CopyBlocks(in, out) ? 1 : 0;
            if (close(out) != 0)
                result = 0;
        }
        close(in);
        return result;
    }

    // The destination is made anew beside its place and then put there: it has mode and this
    // user as its owner whatever stood there before, and the old file stays until the copy is
    // whole. A link or anything but a regular file under that name is refused, not replaced.
    struct stat existing;
    if (lstat(to.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
    {
        close(in);
        return 0;
    }
    std::vector<char> temporary(to.begin(), to.end());
    const char suffix[] = ".XXXXXX";
    temporary.insert(temporary.end(), suffix, suffix + sizeof suffix);
    const int out = mkostemp(temporary.data(), O_CLOEXEC);
    if (out < 0)
    {
        close(in);
        return 0;
    }
    result = fchmod(out, mode) == 0 && CopyBlocks(in, out) && (!sync || fsync(out) == 0) ? 1 : 0;
    if (close(out) != 0)
        result = 0;
    close(in);
    if (result && rename(temporary.data(), to.c_str()) != 0)
        result = 0;
    if (!result)
        unlink(temporary.data());
    return result;
}

bool WriteAll(int fd, const std::string& text)
{
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0)
    {
        const ssize_t written = write(fd, data, left);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0)
            return false;
        data += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

void* MapSharedMemoryRegion(const char* path, size_t length, int create, int readOnly, mode_t mode)
{
    if (!path || length == 0)
        return nullptr;
    int fd;
    if (readOnly)
    {
        fd = open(path, O_RDONLY | O_CLOEXEC);
    }
    else
    {
        // Shared folders such as /tmp: never follow a planted link into another file.
        int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC;
        if (create)
            flags |= O_CREAT;
        ScopedUmask clearedUmask;
        fd = open(path, flags, mode);
    }
    if (fd < 0)
        return nullptr;

    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
    {
        close(fd);
        return nullptr;
    }
    // A writable map of a file planted by another user would let that user feed us data.
    if (!readOnly && status.st_uid != geteuid() && status.st_uid != 0)
    {
        close(fd);
        return nullptr;
    }
    if (static_cast<unsigned long long>(status.st_size) < length)
    {
        const char zero = 0;
        if (readOnly || pwrite(fd, &zero, 1, static_cast<off_t>(length)) != 1)
        {
            close(fd);
            return nullptr;
        }
    }
    const int protection = readOnly ? PROT_READ : (PROT_READ | PROT_WRITE);
    void* address = mmap(nullptr, length, protection, MAP_SHARED, fd, 0);
    close(fd);
    return address == MAP_FAILED ? nullptr : address;
}

int ReleaseSharedMemoryRegion(void* address, size_t length)
{
    return munmap(address, length) == 0 ? 0 : 1;
}

int RestrictFilePermissions(const char* path, const char* user, mode_t mode)
{
    SUserAccount account;
    if (!path || !LookupUser(user, account))
        return 0;
    const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return 0;
    const bool ok = fchown(fd, account.uid, account.gid) == 0 && fchmod(fd, mode) == 0;
    close(fd);
    return ok ? 1 : 0;
}

int Calculate_HKLMAll_Checksum(int& sum)
{
    sum = -1;
    FILE* file = std::fopen(QelvaroPath(pszLINUX_FILE_ANDROID_REGISTRY_HKLM_ALL).c_str(), "rb");
    if (!file)
        return 0;
    unsigned int total = 0;
    int ch;
    while ((ch = std::fgetc(file)) != EOF)
        total += static_cast<unsigned int>(ch);
    std::fclose(file);
    sum = static_cast<int>(total % 256u);
    return 1;
}

void SaveChecksum(int sum)
{
    const std::string marker = QelvaroPath(pszLINUX_FILE_ANDROID_REGISTRY_HKLM_ALL_MARKSUCCESS);
    const int fd = open(marker.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_SYNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%x", static_cast<unsigned int>(sum));
    // Nothing to report a failed write to: the marker is advisory and GetChecksum copes with a short file.
    if (length > 0)
    {
        const ssize_t written = write(fd, text, static_cast<size_t>(length));
        (void)written;
    }
    close(fd);
}

int GetChecksum()
{
    FILE* file = std::fopen(QelvaroPath(pszLINUX_FILE_ANDROID_REGISTRY_HKLM_ALL_MARKSUCCESS).c_str(), "r");
    if (!file)
        return -1;
    char line[64];
    const bool got = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    if (!got)
        return -1;
    return static_cast<int>(std::strtoul(line, nullptr, 16));
}
