#include "FakeSysfs.h"

#include "Paths.h"
#include "TempRoot.h"

#include <filesystem>

namespace fs = std::filesystem;

CFakeSysfsTree::CFakeSysfsTree()
{
    fs::create_directories(Path("/sys/class/input"));
    fs::create_directories(Path("/sys/devices"));
}

std::string CFakeSysfsTree::Path(const std::string& fixedPath) { return QelvaroPath(fixedPath); }

std::string CFakeSysfsTree::AddUsbInputDevice(const std::string& name, const std::string& protocol,
                                              const std::string& uevent)
{
    const std::string interfaceDir = "/sys/devices/usb1/1-" + name + ":1.0";
    const std::string inputDir = interfaceDir + "/input/" + name;
    fs::create_directories(Path(inputDir));
    WriteWholeFile(Path(interfaceDir + "/bInterfaceProtocol"), protocol);
    WriteWholeFile(Path(interfaceDir + "/uevent"), uevent);
    // Relative links, as the kernel makes them, so the tree works wherever the root lies.
    fs::create_directory_symlink("../..", Path(inputDir + "/device"));
    fs::create_directory_symlink("../../devices/usb1/1-" + name + ":1.0/input/" + name,
                                 Path("/sys/class/input/" + name));
    return Path(interfaceDir);
}

void CFakeSysfsTree::RemoveInputDevice(const std::string& name) { fs::remove(Path("/sys/class/input/" + name)); }
