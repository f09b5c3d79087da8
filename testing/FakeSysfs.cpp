#include "FakeSysfs.h"

#include "Paths.h"
#include "TempRoot.h"

#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>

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

std::string CFakeSysfsTree::AddEventDevice(const std::string& input, const std::string& event, const std::string& nameText)
{
    const std::string inputDir = "/sys/devices/platform/i8042/serio0/input/" + input;
    fs::create_directories(Path(inputDir + "/" + event));
    WriteWholeFile(Path(inputDir + "/name"), nameText);
    fs::create_directory_symlink("../../devices/platform/i8042/serio0/input/" + input, Path("/sys/class/input/" + input));
    fs::create_directory_symlink("../../devices/platform/i8042/serio0/input/" + input + "/" + event,
                                 Path("/sys/class/input/" + event));
    fs::create_directory_symlink("../../" + input, Path(inputDir + "/" + event + "/device"));

    const std::string node = EventNodePath(event);
    fs::create_directories(fs::path(node).parent_path());
    if (mkfifo(node.c_str(), 0600) != 0)
        throw std::runtime_error("cannot create the event FIFO " + node);
    return node;
}

void CFakeSysfsTree::SetEventDeviceLink(const std::string& event, const std::string& target)
{
    const std::string link = Path("/sys/class/input/" + event + "/device");
    fs::remove(link);
    fs::create_directory_symlink(target, link);
}

void CFakeSysfsTree::AddDanglingEventEntry(const std::string& event)
{
    fs::create_directory_symlink("../../devices/gone/" + event, Path("/sys/class/input/" + event));
}
