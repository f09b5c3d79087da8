// A scripted server of the kernel interface in a child process, for the client library's tests:
// it owns "com.qelvaro.XDriver.Display" + display on the private bus, answers from its script, and
// writes one line per call it receives to a pipe before it answers. Start it before the test
// process opens a bus connection of its own.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

struct SKernelAnswer
{
    std::vector<uint8_t> bytes;
    uint32_t status = 0x20040000;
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
    // stays); a device-type read [0x100000A, 0x10000C8, 0, d] gets [d, deviceTypes[d]]; anything
    // else the answer for its request code, else otherwise.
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
};

class CKernelTestServer
{
public:
    CKernelTestServer() = default;
    ~CKernelTestServer();
    CKernelTestServer(const CKernelTestServer&) = delete;
    CKernelTestServer& operator=(const CKernelTestServer&) = delete;

    bool Start(const std::string& busAddress, const SKernelScript& script, std::string* error = nullptr);
    void Stop();
    // The calls received so far: "CreateConnection <pid>", "DeviceIoControl <handle> <code, 8 hex
    // digits> <input in hex or -> <out size>", "CloseConnection <handle>", "Login <user>", ...
    std::vector<std::string> Calls();
    // Waits (bounded) until count calls have arrived.
    bool WaitForCalls(size_t count);
    // Lets a held DeviceIoControl answer.
    void Release();

private:
    pid_t m_pid = -1;
    int m_iLogFd = -1;
    int m_iReleaseFd = -1;
    std::string m_sPartial;
    std::vector<std::string> m_Calls;
};
