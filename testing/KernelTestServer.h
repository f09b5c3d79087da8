// A scripted server of the kernel interface in a child process, for the tests of the driver's
// clients: it owns "com.qelvaro.XDriver.Display" + display on the private bus, answers from its
// script, and records every call it receives before it answers. Start it before the test process
// opens a bus connection of its own.
#pragma once

#include "ApiCodes.h"
#include "ForkedServer.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

struct SKernelAnswer
{
    std::vector<uint8_t> bytes;
    uint32_t status = API_SUCCESS;
};

enum EKernelReplyKind
{
    eReplyBytes,      // the interface as it is
    eReplyNoArray,    // DeviceIoControl replies a u32 where the byte array belongs
    eReplyIntArray,   // ... an array of 32-bit integers
};

struct SKernelScript
{
    int display = 7;
    EKernelReplyKind kind = eReplyBytes;
    // CreateConnection's answer.
    uint32_t handle = 5;
    bool grant = true;
    // DeviceIoControl: a get of one item takes the next answer queued for the item (the last one
    // stays); a device-type read [ITEM_SELECT_DEVICE, ITEM_DEVICE_TYPE, 0, d] gets [d,
    // deviceTypes[d]]; anything else the answer for its request code, else otherwise.
    std::map<uint32_t, std::deque<SKernelAnswer>> items;
    std::map<uint32_t, uint32_t> deviceTypes;
    std::map<uint32_t, SKernelAnswer> codes;
    SKernelAnswer otherwise;
    // Every method answers a D-Bus error; or only DeviceIoControl with failCode.
    bool fail = false;
    uint32_t failCode = 0;
    // A DeviceIoControl with holdCode waits for Release; one with vanishCode ends the server unanswered.
    uint32_t holdCode = 0;
    uint32_t vanishCode = 0;
    // A SendKeyStroke of this keycode answers an error (0: none); so does every
    // ScrollWithButtonEvents with failScroll, and, as the driver answers it, one of more than
    // CKernelInterface::kMaxScrollCount clicks. Each call is recorded all the same.
    uint32_t failKeyCode = 0;
    bool failScroll = false;
    // Records nothing: for benchmarks, which make more calls than the log pipe holds unread.
    bool quiet = false;
};

class CKernelTestServer : public CForkedServer
{
public:
    bool Start(const std::string& busAddress, const SKernelScript& script, std::string* error = nullptr);
    // The calls received so far: "CreateConnection <pid>", "DeviceIoControl <handle> <code, 8 hex
    // digits> <input in hex or -> <out size>", "CloseConnection <handle>", "Login <user>",
    // "SendKeyStroke <keycode> <1 down, 0 up>", "ScrollWithButtonEvents <button> <count> <sequence>
    // <time>", ...
    std::vector<std::string> Calls() { return Lines(); }
    // Waits (bounded) until count calls have arrived.
    bool WaitForCalls(size_t count) { return WaitForLines(count); }
    // Lets a held DeviceIoControl answer.
    void Release() { Command("G", 1); }
};
