#include "StagedFile.h"

#include "UserFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Machine hive files are read by every user's daemon and control panel, written only by the installer.
const mode_t kHiveFileMode = 0644;
}  // namespace

CStagedFile::CStagedFile(const std::string& path) : m_strPath(path) {}

CStagedFile::~CStagedFile() { Discard(); }

bool CStagedFile::Open()
{
    if (m_fd >= 0 || m_strPath.empty())
        return false;

    struct stat status;
    if (stat(m_strPath.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
    {
        // Renaming over a device or pipe would replace it; write through it instead. A pipe
        // nobody reads fails here rather than blocking the installer.
        if (status.st_uid != 0 && status.st_uid != geteuid())
            return false;
        m_fd = open(m_strPath.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0)
            return false;
        const int flags = fcntl(m_fd, F_GETFL);
        if (flags < 0 || fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK) < 0)
        {
            close(m_fd);
            m_fd = -1;
            return false;
        }
        m_bInPlace = true;
        return true;
    }

    // A fresh name per run and output: two outputs that name one file by different paths, or two
    // runs at once, never write into each other's temporary file. mkostemp creates it exclusively,
    // so a link planted under that name is refused rather than followed.
    std::string pattern = m_strPath + ".XXXXXX";
    m_fd = mkostemp(&pattern[0], O_CLOEXEC);
    if (m_fd < 0)
        return false;
    m_strTempPath = pattern;
    if (fchmod(m_fd, kHiveFileMode) != 0)
    {
        Discard();
        return false;
    }
    return true;
}

bool CStagedFile::Write(const std::string& content)
{
    if (m_fd < 0 || m_bWritten)
        return false;
    bool ok = WriteAll(m_fd, content);
    // Only a regular file is synced: devices such as /dev/null refuse fsync.
    if (ok && !m_bInPlace)
        ok = fsync(m_fd) == 0;
    if (close(m_fd) != 0)
        ok = false;
    m_fd = -1;
    m_bWritten = ok;
    if (!ok && !m_bInPlace)
        unlink(m_strTempPath.c_str());
    return ok;
}

bool CStagedFile::Replace()
{
    if (!m_bWritten)
        return false;
    if (m_bInPlace || m_bReplaced)
        return true;
    if (rename(m_strTempPath.c_str(), m_strPath.c_str()) != 0)
    {
        unlink(m_strTempPath.c_str());
        m_bWritten = false;
        return false;
    }
    m_bReplaced = true;
    return true;
}

void CStagedFile::Discard()
{
    if (m_fd >= 0)
    {
        close(m_fd);
        m_fd = -1;
        if (!m_bInPlace)
            unlink(m_strTempPath.c_str());
    }
    else if (m_bWritten && !m_bInPlace && !m_bReplaced)
    {
        unlink(m_strTempPath.c_str());
    }
    m_bWritten = false;
}
