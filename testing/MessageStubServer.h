// Recording stand-ins for the enhancements daemon's and the control panel's D-Bus servers, built on
// the adaptors generated from the interfaces' own descriptions. Each stub runs in a child process
// that owns "com.qelvaro.Enh.Display" or "com.qelvaro.Cpl.Display" plus a display number on the
// private bus, serves the interface at its object path (with introspection), answers from its script
// and records every call it receives before it answers.
//
//   CPrivateBus bus;  bus.Start();                   // in the test's root, from the test's thread
//   SMessageStubScript script;  script.answers[0x8006] = 7;
//   CMessageStubServer daemon;                       // before this process opens a bus connection
//   ASSERT_TRUE(daemon.Start(bus.Address(), eStubEnh, script, &error)) << error;
//   ...  EXPECT_EQ((std::vector<SMessageStubCall>{SendMessageCall(0x8006, 2, 0x10000)}), daemon.Calls());
//
// The child forks from the test process and ends with the thread that started it, or at Stop.
#pragma once

#include "ForkedServer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <iosfwd>
#include <string>
#include <vector>

enum EMessageStubInterface
{
    eStubEnh,  // "com.qelvaro.Enh.API" at "/com/qelvaro/Enh/API": FindWindow and SendMessage
    eStubCpl,  // "com.qelvaro.Cpl.API" at "/com/qelvaro/Cpl/API": SendMessage
};

enum EMessageStubReply
{
    eStubAnswers,    // the script's answers
    eStubError,      // every call is answered with the D-Bus error kStubErrorName
    eStubWrongType,  // every reply holds a "u" where the interface has "t" or "i"
};

extern const char* const kStubErrorName;

struct SMessageStubScript
{
    // The bus name ends in this number; below 0 the name is the bare prefix.
    int display = 0;
    EMessageStubReply reply = eStubAnswers;
    // FindWindow's answer.
    uint64_t token = 0x00000001CAFE0001ull;
    // SendMessage's answer: answer when set (it runs in the stub's process), else the answer for the
    // message number, else otherwise.
    std::function<int32_t(uint32_t msg, uint64_t wParam, int64_t lParam)> answer;
    std::map<uint32_t, int32_t> answers;
    int32_t otherwise = 0;
    // A SendMessage of this number (0: none) is recorded and then waits for Release before it
    // answers; the stub serves nothing else meanwhile.
    uint32_t stallMessage = 0;
};

struct SMessageStubCall
{
    std::string method;  // "FindWindow" or "SendMessage"
    uint32_t msg = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;

    bool operator==(const SMessageStubCall& other) const
    {
        return method == other.method && msg == other.msg && wParam == other.wParam && lParam == other.lParam;
    }
};
SMessageStubCall FindWindowCall();
SMessageStubCall SendMessageCall(uint32_t msg, uint64_t wParam, int64_t lParam);
std::ostream& operator<<(std::ostream& out, const SMessageStubCall& call);

class CMessageStubServer : public CForkedServer
{
public:
    // Forks the stub and waits until it owns its name and serves (or failed to).
    bool Start(const std::string& busAddress, EMessageStubInterface kind, const SMessageStubScript& script,
               std::string* error = nullptr);
    // The bus name the stub owns.
    const std::string& BusName() const { return m_sBusName; }

    // The calls received so far, in order.
    std::vector<SMessageStubCall> Calls();
    // Waits (bounded) until count calls have arrived.
    bool WaitForCalls(size_t count) { return WaitForLines(count); }
    // Lets one stalled call answer.
    void Release() { Command("G", 1); }

private:
    std::string m_sBusName;
};
