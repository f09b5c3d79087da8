// The hosted driver (CDriverFeedHost: the real driver object with a touchpad the test feeds, behind
// the kernel D-Bus server) run by a program of its own, qeldriverhost. A test binary whose own
// classes share names with the driver's (the control panel's, the command-line tool's) must not
// link the driver library; it starts this program instead and talks to the driver over the
// private bus, as CHostedDriverClientT<CDriverHostProgram> does it.
//
//   The program takes the finger count and the types of further devices as arguments, runs in the
//   test's root (QELVARO_ROOT is inherited), and answers on its descriptor 3 one line per request:
//   "ready" once the driver serves, "sent" for each "send <count> <finger> <x>",
//   "stroke <x> <y> <dy> <count> <lift>" and "notify <reason>" carried out, "presses <count>" for
//   "presses"; it stops the driver and ends when the descriptor closes.
#pragma once

#include "ChildProcess.h"

#include <cstdint>
#include <string>
#include <vector>

class CDriverHostProgram
{
public:
    CDriverHostProgram() = default;
    ~CDriverHostProgram() { Stop(); }
    CDriverHostProgram(const CDriverHostProgram&) = delete;
    CDriverHostProgram& operator=(const CDriverHostProgram&) = delete;

    // As CDriverFeedHost::Start: true once the driver serves.
    bool Start(std::string* error = nullptr, uint32_t fingers = 2, const std::vector<int32_t>& moreDevices = {},
               int display = 0);
    // As CDriverFeedHost::SendPackets.
    bool SendPackets(uint32_t count, int32_t finger, int32_t x);
    // As CDriverFeedHost::SendStroke and CDriverFeedHost::Notify.
    bool SendStroke(int32_t x, int32_t y, int32_t dy, uint32_t count, bool lift = true);
    bool Notify(uint32_t reason);
    // As CDriverFeedHost::ScrollPresses.
    uint32_t ScrollPresses();
    void Stop();

private:
    // Sends one command line; true once the program answered that it carried it out.
    bool Request(const std::string& command);

    // The next answer line, waited for with a generous bound; empty when none came.
    std::string ReadLine();

    CChildProcess m_Process;
    int m_iChannel = -1;
    std::string m_sPending;
};
