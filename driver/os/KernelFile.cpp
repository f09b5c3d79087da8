#include "KernelFile.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const mode_t kLogFileMode = 0644;
const mode_t kTimingFileMode = 0600;

// Opens a file in a shared place: no link is followed, a FIFO or device cannot block the open, and
// only a regular file of our own user with no other name (a hard link planted there would point
// to a file elsewhere) is accepted. Truncation waits until the file is known to be ours, so a
// refused file keeps its content.
FILE* OpenOwnFile(const char* path, int flags, mode_t createMode, bool truncate, const char* streamMode)
{
    if (!path)
        return nullptr;
    const int fd = open(path, flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, createMode);
    if (fd < 0)
        return nullptr;
    struct stat status;
    bool ours = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1 &&
                status.st_uid == geteuid();
    if (ours)
    {
        const int fileFlags = fcntl(fd, F_GETFL);
        ours = fileFlags >= 0 && fcntl(fd, F_SETFL, fileFlags & ~O_NONBLOCK) == 0;
    }
    if (ours && truncate)
        ours = ftruncate(fd, 0) == 0;
    FILE* stream = ours ? fdopen(fd, streamMode) : nullptr;
    if (!stream)
        close(fd);
    return stream;
}
}

CKernelFile::CKernelFile() : m_bOpen(false), m_pStream(nullptr) {}

CKernelFile::~CKernelFile()
{
    Close();
}

bool CKernelFile::Open(const char* path, int mode)
{
    Close();
    if (!path)
        return false;
    switch (mode)
    {
    case eOpenRead:
        m_pStream = fopen(path, "rbe");
        break;
    case eOpenWrite:
        m_pStream = OpenOwnFile(path, O_WRONLY | O_CREAT, kLogFileMode, true, "wb");
        break;
    case eOpenReadWrite:
        m_pStream = OpenOwnFile(path, O_RDWR, kLogFileMode, false, "r+b");
        break;
    case eOpenAppend:
        m_pStream = OpenOwnFile(path, O_WRONLY | O_CREAT | O_APPEND, kLogFileMode, false, "ab");
        break;
    default:
        return false;
    }
    m_bOpen = m_pStream != nullptr;
    return m_bOpen;
}

int CKernelFile::Close()
{
    if (!m_bOpen)
        return 0;
    const int result = fclose(m_pStream);
    m_pStream = nullptr;
    m_bOpen = false;
    return result;
}

bool CKernelFile::Read(size_t length, void* buffer)
{
    return m_bOpen && buffer && fread(buffer, 1, length, m_pStream) == length;
}

bool CKernelFile::Write(size_t length, const void* buffer)
{
    if (!m_bOpen || (!buffer && length))
        return false;
    return length == 0 || fwrite(buffer, 1, length, m_pStream) == length;
}

bool CKernelFile::Seek(long offset, int mode)
{
    if (!m_bOpen)
        return false;
    int whence;
    switch (mode)
    {
    case eSeekBegin:
        whence = SEEK_SET;
        break;
    case eSeekCurrent:
        whence = SEEK_CUR;
        break;
    case eSeekEnd:
        whence = SEEK_END;
        break;
    default:
        return false;
    }
    return fseek(m_pStream, offset, whence) == 0;
}

long CKernelFile::Size()
{
    if (!m_bOpen)
        return 0;
    const long position = ftell(m_pStream);
    if (position < 0 || fseek(m_pStream, 0, SEEK_END) != 0)
        return 0;
    const long size = ftell(m_pStream);
    fseek(m_pStream, position, SEEK_SET);
    return size < 0 ? 0 : size;
}

bool CKernelFile::IfExists(const char* path)
{
    CKernelFile file;
    return file.Open(path, eOpenRead);
}

bool CKernelFile::Remove(const char* path)
{
    return path && remove(path) == 0;
}

CTextFile::CTextFile(const char* path, bool append)
{
    Open(path, append);
}

bool CTextFile::Open(const char* path, bool append)
{
    return CKernelFile::Open(path, append ? eOpenAppend : eOpenWrite);
}

bool CTextFile::WriteString(const char* text)
{
    return text && Write(strlen(text), text);
}

bool CTextFile::WriteVString(const char* format, ...)
{
    if (!format)
        return false;
    // Room for 78 characters and the terminating zero; the last byte stays zero.
    char buffer[80] = {};
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, 79, format, args);
    va_end(args);
    return WriteString(buffer);
}

CTimingFile* CTimingFile::s_pTimingFile = nullptr;

bool CTimingFile::Open(const char* path)
{
    // A second start replaces the record; the earlier stream is closed rather than leaked.
    Close();
    delete s_pTimingFile;
    s_pTimingFile = new CTimingFile;
    s_pTimingFile->m_pStream = OpenOwnFile(path, O_WRONLY | O_CREAT, kTimingFileMode, true, "w");
    // A file left by an older run keeps no wider access than a new one gets.
    if (s_pTimingFile->m_pStream)
        fchmod(fileno(s_pTimingFile->m_pStream), kTimingFileMode);
    s_pTimingFile->m_bRecording = s_pTimingFile->m_pStream != nullptr;
    return s_pTimingFile->m_bRecording;
}

void CTimingFile::Close()
{
    if (!s_pTimingFile)
        return;
    if (s_pTimingFile->m_pStream)
        fclose(s_pTimingFile->m_pStream);
    s_pTimingFile->m_pStream = nullptr;
    s_pTimingFile->m_bRecording = false;
}

bool CTimingFile::RecordTiming()
{
    return s_pTimingFile && s_pTimingFile->m_bRecording;
}

bool CTimingFile::WriteString(const char* format, va_list args)
{
    if (!s_pTimingFile || !s_pTimingFile->m_pStream || !format)
        return false;
    FILE* stream = s_pTimingFile->m_pStream;
    if (vfprintf(stream, format, args) <= 0)
        return false;
    fflush(stream);
    fsync(fileno(stream));
    return true;
}

int CTimingFile::WriteString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteString(format, args);
    va_end(args);
    return 0;
}
