// A fake sysfs tree of real files, folders and symbolic links below the test's root
// (QELVARO_ROOT), laid out as the kernel lays out the input class: "/sys/class/input/<entry>"
// links into "/sys/devices", and each entry's "device" links to the device that carries it.
#pragma once

#include <string>

class CFakeSysfsTree
{
public:
    // Creates "/sys/class/input" and "/sys/devices" below the current root.
    CFakeSysfsTree();

    // The relocated form of a fixed "/sys/..." path.
    static std::string Path(const std::string& fixedPath);
    static std::string InputClassDir() { return Path("/sys/class/input"); }

    // An input-class entry "<name>" of a USB interface: its "device" is the interface folder,
    // which holds "bInterfaceProtocol" (the text given) and "uevent" (the text given, lines of
    // KEY=value). Answers the interface folder's path.
    std::string AddUsbInputDevice(const std::string& name, const std::string& protocol, const std::string& uevent);
    // Takes the entry away from the input class (the device folder stays, as after an unplug race).
    void RemoveInputDevice(const std::string& name);

    // An input device "<input>" whose "name" file holds nameText exactly (give the newline), with
    // its event device "<event>": both entries in the input class, the event entry's "device"
    // linking back to the input device as the kernel links it, and a FIFO "/dev/input/<event>"
    // standing in for the event device node. Answers the FIFO's path.
    std::string AddEventDevice(const std::string& input, const std::string& event, const std::string& nameText);
    // Points the "device" link of event entry "<event>" at target instead.
    void SetEventDeviceLink(const std::string& event, const std::string& target);
    // An event entry of the input class whose device has gone: the entry links nowhere, so its
    // "device" link cannot be read.
    void AddDanglingEventEntry(const std::string& event);
    // The relocated "/dev/input/<event>".
    static std::string EventNodePath(const std::string& event) { return Path("/dev/input/" + event); }
};
