// The small file classes the driver writes with: a stdio file, a text file on top of it, and the
// process-wide packet-timing file.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>

// A stdio file. Files opened for writing live in shared places such as /tmp, so every mode but
// reading opens without following a link, creates with mode 0644, and refuses anything but a regular
// file of the driver's own user.
class CKernelFile
{
public:
    enum OPEN_MODE
    {
        eOpenRead = 0,       // "rb"
        eOpenWrite = 1,      // "wb"
        eOpenReadWrite = 2,  // "r+b"
        eOpenAppend = 3,     // "ab"
    };
    enum SEEK_MODE
    {
        eSeekBegin = 0,
        eSeekCurrent = 1,
        eSeekEnd = 2,
    };

    CKernelFile();
    virtual ~CKernelFile();
    CKernelFile(const CKernelFile&) = delete;
    CKernelFile& operator=(const CKernelFile&) = delete;

    // Closes any open file first; true when the stream opened.
    bool Open(const char* path, int mode);
    // The result of closing; 0 when nothing was open.
    int Close();
    bool IsOpen() const { return m_bOpen; }
    // True only when the file is open and the whole length was transferred.
    bool Read(size_t length, void* buffer);
    bool Write(size_t length, const void* buffer);
    bool Seek(long offset, int mode);
    // The length of the file, the position kept; 0 when closed.
    long Size();

    // Whether the file can be opened for reading.
    static bool IfExists(const char* path);
    static bool Remove(const char* path);

protected:
    bool m_bOpen;
    FILE* m_pStream;
};

class CTextFile : public CKernelFile
{
public:
    CTextFile() = default;
    CTextFile(const char* path, bool append);

    using CKernelFile::Open;
    // Append mode when append is set, write mode otherwise.
    bool Open(const char* path, bool append);
    // The text without its terminating zero; false for a null text.
    bool WriteString(const char* text);
    // At most 78 characters of the formatted text; longer output is cut. False for a null format.
    bool WriteVString(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// The packet-timing file: one record for the process. It has no lock of its own; every line is
// forced to disk before the call returns.
class CTimingFile
{
public:
    // Creates or truncates the file, readable and writable by the driver's user only. A link, or a
    // file another user owns, is refused. Timing is recorded when the file opened.
    static bool Open(const char* path);
    static void Close();
    static bool RecordTiming();
    // True when at least one character was written; the stream is then flushed and synced.
    static bool WriteString(const char* format, va_list args);
    static int WriteString(const char* format, ...) __attribute__((format(printf, 1, 2)));

    static CTimingFile* s_pTimingFile;

private:
    FILE* m_pStream = nullptr;
    bool m_bRecording = false;
};
