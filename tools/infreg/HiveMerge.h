// The machine hive files at an installation over an earlier one. infreg writes a hive afresh;
// since it last did, the driver (device detection, cached replies, a device switched off for the
// whole machine) and the administrator may have changed the installed file. The merge keeps those
// changes and takes everything else from infreg's new file, value by value:
//   - a value the installed file holds as infreg last wrote it comes from the new file (and goes
//     when the new file lacks it);
//   - a value changed or added since is kept, and one removed since stays removed;
//   - a value only the new file has is added.
// Lines the store passes over (a record it cannot read) are treated alike, by their text, and
// written after the values, so that a hand-written line is never lost.
#pragma once

#include "RegistryHive.h"

#include <memory>
#include <string>
#include <vector>

// A machine hive file as the store reads it: its HKLM values, and the logical lines the store
// passes over, in their order.
struct SMachineHiveFile
{
    std::unique_ptr<CRegistryHive> hive;
    std::vector<std::string> unread;

    const CRegistryMap& Values() const;
};

// Reads path as the store does. False, with *error, when it is no regular file or cannot be read; a
// missing file is an error only when mustExist is set, otherwise it reads as empty.
bool ReadMachineHive(const std::string& path, bool mustExist, SMachineHiveFile& out, std::string* error);

// The merged values and unread lines of the three files (lastGenerated may be empty: no earlier
// file of infreg's is known, so every installed value counts as a change). False when memory runs out.
bool MergeMachineHives(const SMachineHiveFile& lastGenerated, const SMachineHiveFile& generated,
                       const SMachineHiveFile& installed, CRegistryMap& values, std::vector<std::string>& unread);

// Merges into the installed file in place: it is replaced in one step by the merged file, which
// keeps its mode and owner. False, with *error and the installed file untouched, when a file cannot
// be read or the merged file cannot be written.
bool MergeMachineHiveFile(const std::string& lastGeneratedPath, const std::string& generatedPath,
                          const std::string& installedPath, std::string* error);

// The program: hivemerge <last generated> <generated> <installed>; 0 on success, 1 otherwise.
int RunHiveMerge(int argc, char** argv);
