// Hot-plug: whatever the kernel's uevent datagrams and the sysfs attributes they lead to say (USB
// input interfaces for the external-mouse count, ACPI devices for the installer's identifier), the
// monitor and the installer read them without harm.
#include "FuzzInput.h"

#include "FakeSysfs.h"
#include "FakeXBridge.h"
#include "ForeignPDMonitor.h"
#include "InfReg.h"
#include "Paths.h"
#include "TempRoot.h"
#include "XBridge.h"

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

CScopedTempRoot* g_pRoot = nullptr;
CInfFile* g_pInf = nullptr;

const char* const kInf = "[Manufacturer]\nQelvaro = Models\n"
                         "[Models]\nPad = Inst, *ACPI\\QEL1234\nOther = Inst, ACPI\\SYN0A07\n"
                         "[Inst]\nAddReg = Group\n[Group]\nHKR,,X,0x00010001,1\n[Strings]\n";

// A file name of the input's choice: letters, digits, dots, dashes and underscores only, never
// empty, "." or "..", and not one taken already.
std::string Name(CFuzzInput& in, const char* fallback, std::set<std::string>& taken)
{
    std::string name;
    for (char c : in.Text(24))
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
            c == '_')
            name.push_back(c);
    if (name == "." || name == "..")
        name.clear();
    for (size_t number = taken.size(); name.empty() || taken.count(name); ++number)
        name = fallback + std::to_string(number);
    taken.insert(name);
    return name;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_pRoot = new CScopedTempRoot;
    std::cerr.rdbuf(nullptr);
    std::cout.rdbuf(nullptr);
    std::istringstream inf(kInf);
    g_pInf = new CInfFile;
    g_pInf->Read(inf);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    CFuzzInput in(data, size);
    fs::remove_all(QelvaroPath("/sys"));
    CFakeSysfsTree tree;
    std::set<std::string> taken;

    // USB input interfaces: the entry name, the interface protocol and the interface's uevent file.
    const uint32_t inputs = in.Below(4);
    for (uint32_t i = 0; i < inputs; ++i)
    {
        const std::string name = Name(in, "input", taken);
        const std::string protocol = in.Text(16);
        tree.AddUsbInputDevice(name, protocol, in.Text(512));
    }
    // ACPI devices with their hid and modalias attributes.
    const uint32_t acpi = in.Below(3);
    for (uint32_t i = 0; i < acpi; ++i)
    {
        const std::string folder = QelvaroPath("/sys/bus/acpi/devices/") + Name(in, "dev", taken);
        fs::create_directories(folder);
        WriteWholeFile(folder + "/hid", in.Text(64));
        WriteWholeFile(folder + "/modalias", in.Text(256));
    }
    std::string id;
    DetectPnpId(*g_pInf, id);

    // The monitor scans sysfs, then takes the datagrams as the kernel would send them.
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, ends) != 0)
        return 0;
    CosForeignPDMonitor::SetEventSocketForTesting(ends[1]);
    {
        CosForeignPDMonitor monitor;
        monitor.Initialize();
        for (int datagram = 0; datagram < 16 && !in.Empty(); ++datagram)
        {
            const std::vector<uint8_t> bytes = in.Run(CosForeignPDMonitor::kEventBufferSize + 64);
            if (send(ends[0], bytes.data(), bytes.size(), 0) < 0)
                break;
            CosForeignPDMonitor::MonitorDeviceEvents(nullptr, XBRIDGE_READY_READ, nullptr);
        }
    }
    CosForeignPDMonitor::SetEventSocketForTesting(-1);
    close(ends[0]);
    CFakeXBridge::ClearRegistrations();
    return 0;
}
