// An installation of this build as a user makes one: `cmake --install` with DESTDIR at a folder
// (the test's root, which is also its QELVARO_ROOT), then the installation's machine hive step. The
// places come from the build's install configuration; every path here is one below the root.
#pragma once

#include "ChildProcess.h"

#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace installed
{
const std::string kBinDir = QEL_INSTALL_BINDIR;
const std::string kSbinDir = QEL_INSTALL_SBINDIR;
const std::string kPrivateDir = QEL_INSTALL_PRIVATE_DIR;
const std::string kHelperDir = QEL_INSTALL_HELPER_DIR;
const std::string kXModuleDir = QEL_INSTALL_XMODULE_DIR;
const std::string kXConfigDir = QEL_INSTALL_XCONFIG_DIR;
const std::string kUnitDir = QEL_INSTALL_UNIT_DIR;
const std::string kBusConfig = QEL_INSTALL_BUS_CONFIG;
const std::string kAutostartEntry = QEL_INSTALL_AUTOSTART_DIR "/RavlinEnh.desktop";
const std::string kDocDir = QEL_INSTALL_DOC_DIR;
const std::string kXSnippet = kXConfigDir + "/70-ravlin.conf";
const std::string kUpdateHives = kHelperDir + "/update-machine-hives";
// The input device that the shipped X configuration snippet names.
const char* const kSnippetDevice = "Qelvaro Pointing Device";

// `cmake --install` of the build into root, under an umask that keeps every folder to its owner,
// as a careful administrator's does: the modes of what is installed must not depend on it. The
// exit code; what it printed in *output.
inline int InstallInto(const std::string& root, std::string* output)
{
    const mode_t before = umask(077);
    const int code = RunProgram({"/usr/bin/env", "DESTDIR=" + root, QEL_CMAKE_COMMAND, "--install", QEL_BUILD_DIR}, output);
    umask(before);
    return code;
}

// The installed hive step, as the package runs it, in root (its QELVARO_ROOT).
inline int UpdateMachineHives(const std::string& root, std::string* output)
{
    return RunProgram({"/usr/bin/env", "QELVARO_ROOT=" + root, root + kUpdateHives}, output);
}

// The value of the first "key=" line of a desktop entry's or a unit's text; empty when none.
inline std::string EntryValue(const std::string& text, const std::string& key)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.compare(0, key.size() + 1, key + "=") == 0)
            return line.substr(key.size() + 1);
    return std::string();
}

// A command line's words split at blanks (the units here quote nothing).
inline std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    size_t at = 0;
    while ((at = line.find_first_not_of(' ', at)) != std::string::npos)
    {
        const size_t end = line.find(' ', at);
        words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}
}  // namespace installed
