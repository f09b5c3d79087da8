// A client of the driver over the private bus that watches the default device's packets through
// the device API's touchpad feed, as an application would: it names the driver and the device,
// then prints one table line per packet until the finger lifts (or a bound passes).
//
//   qelwatch BUS_ADDRESS DISPLAY [--strokes N] [--limit MS] [--suppress]
//
// Lines (the demo shows them; the end-to-end tests read them back with ParseWatchedPacket):
//   driver   Qelvaro TouchPad Driver Version 17.0.5.1 16Jul13 (0x11000501)
//   device   0: type 2 (touchpad) on a PS/2 port
//     seq     X     Y   Z  dX  dY  finger          (the feed runs from here on)
//       1  3210  2405  62   0   0  down
//   watched  40 packets, 1 to 40 in order; shared memory and requests agree
// With --suppress it holds the cursor suppression while it watches ("suppress on", "suppress off").
// Exit status 0 once N strokes (1 by default) ended, 1 when the driver or device could not be
// reached or the bound passed first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One packet as the watcher prints it, with what the table does not show.
struct SWatchedPacket
{
    uint32_t sequence = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    int32_t deltaX = 0;
    int32_t deltaY = 0;
    bool finger = false;
    // The driver suppressed the packet's motion: the server was not sent it.
    bool motionSuppressed = false;
};

// The table header; the watcher prints it once its feed runs.
extern const char* const kWatchTableHeader;

// One table line; the suppression mark "s" follows the finger word when the motion was held back.
std::string FormatWatchedPacket(const SWatchedPacket& packet);
// The packet of a table line; false for any other line.
bool ParseWatchedPacket(const std::string& line, SWatchedPacket* packet);
// Every packet line of a transcript, in order.
std::vector<SWatchedPacket> ParseWatchedPackets(const std::string& transcript);

class CTouchPad;
struct TPpacketBuffer;

// Asks the driver for the packet of record (a copy from the shared queue) by its number and
// compares the two word for word: "" when they agree, else a "differ" line naming each word that
// differs with both values, and whether the queue entry now reads as the request did. Leaves the
// packet's ring slot freshly read.
std::string CompareWithRequest(CTouchPad& pad, const TPpacketBuffer& record);

// Runs the watcher on the bus at address for the X display display; writes its lines to standard
// output. limitMilliseconds bounds the whole watch. The exit status as above.
int RunPacketWatcher(const std::string& address, const std::string& display, int limitMilliseconds, int strokes,
                     bool suppress);
