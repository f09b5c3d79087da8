// An output file that changes on disk only once a whole run has succeeded: its text goes to a
// temporary file beside it, which then replaces it in one rename.
#pragma once

#include <string>

class CStagedFile
{
public:
    explicit CStagedFile(const std::string& path);
    // Discards whatever was not put in place.
    ~CStagedFile();
    CStagedFile(const CStagedFile&) = delete;
    CStagedFile& operator=(const CStagedFile&) = delete;

    // Creates a temporary file named path + "." + six random characters, exclusively and without
    // following links. A target that exists and is no regular file (a device such as /dev/null)
    // is opened for writing instead and written in place; it must belong to this user or to root.
    // False on failure.
    bool Open();
    // Writes the whole text into the temporary file (or the device), syncs and closes it.
    bool Write(const std::string& content);
    // Renames the written temporary file over the target.
    bool Replace();
    // Removes the temporary file, if any; the target stays as it was.
    void Discard();

    const std::string& Path() const { return m_strPath; }

private:
    std::string m_strPath;
    std::string m_strTempPath;
    int m_fd = -1;
    bool m_bInPlace = false;  // a device or pipe written directly
    bool m_bWritten = false;
    bool m_bReplaced = false;
};
