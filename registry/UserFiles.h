// Per-user hive files and the small file helpers the store and its users share.
#pragma once

#include "RegistryHive.h"

#include <string>
#include <sys/stat.h>
#include <sys/types.h>

// A user of the password database.
struct SUserAccount
{
    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;
};

// Looks the user up by name; false when the password database does not know it.
bool LookupUser(const char* user, SUserAccount& account);
// Looks up the process's effective user.
bool LookupEffectiveUser(SUserAccount& account);

// "/var/lib/Qelvaro/<user>.<uid>"; 0 and out unchanged for an unknown user.
int GenerateUserRegistryDirectoryPath(const char* user, std::string& out);
// The user directory + "/HKCU-" + kind infix + "<user>.<uid>"; out is emptied first; 0 for an unknown user.
int GenerateUserRegistryFilename(const char* user, ERegistryType kind, std::string& out);
// 1 when the user directory exists afterwards as a directory owned by the user.
int CreateUserRegistryDirectory(const char* user);

// mkdir -p with the umask cleared for the call: 0, or -1 with errno at the first failure
// (ENOTDIR when a non-directory is in the way).
int MakePath(const char* path, mode_t mode);
// stat of a wide path in its system bytes (WideToSystem, at most 4095 bytes); -1 with EINVAL for
// a path that has none.
int QelStatPath(const wchar_t* path, struct stat* status);
// Copies the regular file source to destination in 1 KiB blocks (paths in their system bytes);
// 1 on success. A link at either end is refused, and a missing source gives 0 and leaves the
// destination untouched. Without append the destination is made anew with exactly mode (a new file
// beside it, synced when sync is set, then put in its place), so an old file's mode, owner or links
// never carry over, and anything but a regular file under its name is refused; with append the
// copy goes to the end of the regular file there (made with mode when missing).
int CopyFile(const wchar_t* source, const wchar_t* destination, int sync, mode_t mode, int append);

// Writes all of text to fd, going on after partial writes and interruptions; false on any error.
bool WriteAll(int fd, const std::string& text);

// Maps length bytes of the file at path shared; null on failure. Writable maps refuse links and
// files owned by anyone but this user or root.
void* MapSharedMemoryRegion(const char* path, size_t length, int create, int readOnly, mode_t mode);
// Unmaps; 0 on success, 1 when unmapping fails.
int ReleaseSharedMemoryRegion(void* address, size_t length);
// Gives the file to the user (owner and primary group), then sets mode; 1 when both succeed.
int RestrictFilePermissions(const char* path, const char* user, mode_t mode);

// Byte sum modulo 256 of the all-in-one machine hive; sum is -1 and the result 0 when it cannot be read.
int Calculate_HKLMAll_Checksum(int& sum);
// Writes sum as "%x" to the marker file.
void SaveChecksum(int sum);
// The marker file's first line parsed as hexadecimal; -1 when missing or empty.
int GetChecksum();
