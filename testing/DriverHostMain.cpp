// qeldriverhost: the hosted driver for test binaries that must not link the driver library (see
// DriverHostProgram.h). Arguments: the touchpad's finger count, then the types of further devices;
// QEL_DRIVER_HOST_DISPLAY names the X display number whose bus name the driver serves (default 0).
#include "KernelServerHost.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{
const int kChannel = 3;

void Answer(const std::string& line)
{
    const std::string text = line + "\n";
    if (write(kChannel, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        std::exit(1);
}
}  // namespace

int main(int argc, char** argv)
{
    const uint32_t fingers = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 2;
    std::vector<int32_t> moreDevices;
    for (int i = 2; i < argc; ++i)
        moreDevices.push_back(static_cast<int32_t>(std::strtol(argv[i], nullptr, 10)));

    // The display number whose bus name the driver serves (0 without the variable).
    const char* display = std::getenv("QEL_DRIVER_HOST_DISPLAY");
    CDriverFeedHost host;
    std::string error;
    if (!host.Start(&error, fingers, moreDevices, display ? std::atoi(display) : 0))
    {
        Answer("failed: " + error);
        return 1;
    }
    Answer("ready");
    FILE* commands = fdopen(kChannel, "r");
    char line[256];
    while (commands && std::fgets(line, sizeof line, commands))
    {
        unsigned count = 0;
        int finger = 0;
        int x = 0;
        int y = 0;
        int dy = 0;
        if (std::sscanf(line, "send %u %d %d", &count, &finger, &x) == 3)
            Answer(host.SendPackets(count, finger, x) ? "sent" : "failed");
        else if (std::sscanf(line, "stroke %d %d %d %u %d", &x, &y, &dy, &count, &finger) == 5)
            Answer(host.SendStroke(x, y, dy, count, finger != 0) ? "sent" : "failed");
        else if (std::sscanf(line, "notify %u", &count) == 1)
            Answer(host.Notify(count) ? "sent" : "failed");
        else if (std::strncmp(line, "presses", 7) == 0)
            Answer("presses " + std::to_string(host.ScrollPresses()));
        else
            Answer("unknown command");
    }
    host.Stop();
    return 0;
}
