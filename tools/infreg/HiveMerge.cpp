#include "HiveMerge.h"

#include "UserFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Beside the installed file, so that putting it in place is one rename on the same file system.
const char* const kMergedSuffix = ".merged";

std::string SystemError(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}
}  // namespace

const CRegistryMap& SMachineHiveFile::Values() const
{
    static const CRegistryMap kNone;
    const CRegistryMap* map = hive ? hive->GetMap(HKEY_LOCAL_MACHINE) : nullptr;
    return map ? *map : kNone;
}

bool ReadMachineHive(const std::string& path, bool mustExist, SMachineHiveFile& out, std::string* error)
{
    out.hive.reset(new CRegistryHive(nullptr, path.c_str(), nullptr, nullptr));
    out.unread.clear();
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    // Checked first: the store would read the ".tmp" file of a missing one.
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return errno == ENOENT && !mustExist ? true : fail(SystemError("cannot read " + path));
    if (!S_ISREG(status.st_mode))
        return fail(path + " is not a regular file");
    if (!out.hive->LoadFromDisk(HKEY_LOCAL_MACHINE, path, &out.unread))
        return fail(SystemError("cannot read " + path));
    return true;
}

bool MergeMachineHives(const SMachineHiveFile& lastGenerated, const SMachineHiveFile& generated,
                       const SMachineHiveFile& installed, CRegistryMap& values, std::vector<std::string>& unread)
{
    const CRegistryMap& base = lastGenerated.Values();
    // Copies whose values move into the result.
    CRegistryMap fresh;
    CRegistryMap current;
    if (!CopyRegistryMap(generated.Values(), fresh) || !CopyRegistryMap(installed.Values(), current))
        return false;
    values.clear();
    try
    {
        for (auto& entry : current)
        {
            const auto before = base.find(entry.first);
            const bool unchanged = before != base.end() && SameRegistryValue(*before->second, *entry.second);
            if (!unchanged)
            {
                values[entry.first] = std::move(entry.second);
                continue;
            }
            const auto now = fresh.find(entry.first);
            if (now != fresh.end())
                values[entry.first] = std::move(now->second);
        }
        for (auto& entry : fresh)
        {
            // Removed from the installed file since infreg wrote it: it stays removed.
            if (current.count(entry.first) || base.count(entry.first))
                continue;
            values[entry.first] = std::move(entry.second);
        }

        const std::set<std::string> baseLines(lastGenerated.unread.begin(), lastGenerated.unread.end());
        const std::set<std::string> installedLines(installed.unread.begin(), installed.unread.end());
        const std::set<std::string> freshLines(generated.unread.begin(), generated.unread.end());
        std::set<std::string> written;
        unread.clear();
        for (const std::string& line : generated.unread)
            if ((installedLines.count(line) || !baseLines.count(line)) && written.insert(line).second)
                unread.push_back(line);
        for (const std::string& line : installed.unread)
            if (!baseLines.count(line) && !freshLines.count(line) && written.insert(line).second)
                unread.push_back(line);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

bool MergeMachineHiveFile(const std::string& lastGeneratedPath, const std::string& generatedPath,
                          const std::string& installedPath, std::string* error)
{
    auto fail = [error](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    SMachineHiveFile last;
    SMachineHiveFile generated;
    SMachineHiveFile installed;
    if (!ReadMachineHive(lastGeneratedPath, false, last, error) || !ReadMachineHive(generatedPath, true, generated, error))
        return false;
    // A link or anything but a plain file is not replaced by a file of ours.
    struct stat status;
    if (lstat(installedPath.c_str(), &status) != 0)
        return fail(SystemError("cannot read " + installedPath));
    if (!S_ISREG(status.st_mode))
        return fail(installedPath + " is not a regular file");
    if (!ReadMachineHive(installedPath, true, installed, error))
        return false;

    CRegistryMap values;
    std::vector<std::string> unread;
    if (!MergeMachineHives(last, generated, installed, values, unread))
        return fail("out of memory merging " + installedPath);

    const std::string merged = installedPath + kMergedSuffix;
    if (!installed.hive->StoreToDisk(merged, values, HKEY_LOCAL_MACHINE))
        return fail(SystemError("cannot write " + merged));
    bool ok = true;
    std::string why;
    const int fd = open(merged.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
    {
        ok = false;
        why = SystemError("cannot write " + merged);
    }
    else
    {
        std::string lines;
        for (const std::string& line : unread)
            lines += line + "\n";
        // The installed file's owner and mode: the store writes its files for their writer alone.
        if (!WriteAll(fd, lines) || fsync(fd) != 0 || fchown(fd, status.st_uid, status.st_gid) != 0 ||
            fchmod(fd, status.st_mode & 07777) != 0)
        {
            ok = false;
            why = SystemError("cannot write " + merged);
        }
        if (close(fd) != 0 && ok)
        {
            ok = false;
            why = SystemError("cannot write " + merged);
        }
    }
    if (ok && rename(merged.c_str(), installedPath.c_str()) != 0)
    {
        ok = false;
        why = SystemError("cannot replace " + installedPath);
    }
    if (!ok)
    {
        unlink(merged.c_str());
        return fail(why);
    }
    return true;
}

int RunHiveMerge(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr,
                     "Usage: %s <last generated> <generated> <installed>\n"
                     "Merges the machine hive file that infreg generated now into the installed one: values\n"
                     "changed in the installed file since infreg generated the last one are kept.\n",
                     argc > 0 ? argv[0] : "hivemerge");
        return 1;
    }
    std::string error;
    if (!MergeMachineHiveFile(argv[1], argv[2], argv[3], &error))
    {
        std::fprintf(stderr, "hivemerge: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
