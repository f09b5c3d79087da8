#include "SharedFileMap.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
int OpenSharedFile(const std::string& path, const SSharedFileRequest& request, bool* created)
{
    // O_NONBLOCK keeps a planted FIFO from stalling the caller before the file-type check.
    const int flags = (request.readOnly ? O_RDONLY : O_RDWR) | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    *created = false;
    if (request.creator && !request.readOnly)
    {
        const int fd = open(path.c_str(), flags | O_CREAT | O_EXCL, request.mode);
        if (fd >= 0)
        {
            *created = true;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return open(path.c_str(), flags);
}

bool Acceptable(const struct stat& status, const SSharedFileRequest& request)
{
    if (!S_ISREG(status.st_mode))
        return false;
    if (request.creator)
        return status.st_uid == geteuid() && status.st_nlink == 1;
    return status.st_uid == 0 || status.st_uid == geteuid();
}
}  // namespace

void* MapSharedFile(const std::string& path, const SSharedFileRequest& request, size_t* mappedLength)
{
    if (mappedLength)
        *mappedLength = 0;
    if (path.empty() || request.length == 0)
        return nullptr;
    bool created = false;
    const int fd = OpenSharedFile(path, request, &created);
    if (fd < 0)
        return nullptr;

    struct stat status;
    if (fstat(fd, &status) != 0 || !Acceptable(status, request))
    {
        close(fd);
        return nullptr;
    }
    // The mode is fixed whatever the umask, and a file left with another mode is put right.
    if (request.creator && (created || (status.st_mode & 07777) != request.mode) && fchmod(fd, request.mode) != 0)
    {
        close(fd);
        return nullptr;
    }

    size_t length = request.length;
    const unsigned long long fileSize = static_cast<unsigned long long>(status.st_size);
    if (fileSize < length)
    {
        const char zero = 0;
        if (request.readOnly || pwrite(fd, &zero, 1, static_cast<off_t>(length)) != 1)
        {
            close(fd);
            return nullptr;
        }
    }
    else if (request.wholeFile && fileSize > length)
    {
        length = static_cast<size_t>(fileSize);
    }

    const int protection = request.readOnly ? PROT_READ : (PROT_READ | PROT_WRITE);
    void* address = mmap(nullptr, length, protection, MAP_SHARED, fd, 0);
    close(fd);
    if (address == MAP_FAILED)
        return nullptr;
    if (mappedLength)
        *mappedLength = length;
    return address;
}
