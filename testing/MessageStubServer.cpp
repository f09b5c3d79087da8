#include "MessageStubServer.h"

#include "StubBusObject.h"

#include <dbus-c++/dbus.h>

#include "CplAdaptor.h"
#include "EnhAdaptor.h"
// The wrong-reply variants declare the same interface classes: each gets a namespace of its own.
namespace wrongreply
{
#include "CplWrongReplyAdaptor.h"
#include "EnhWrongReplyAdaptor.h"
}  // namespace wrongreply

#include <cstdio>
#include <ostream>
#include <unistd.h>

const char* const kStubErrorName = "com.qelvaro.Test.Failed";

namespace
{
const char* const kEnhPath = "/com/qelvaro/Enh/API";
const char* const kCplPath = "/com/qelvaro/Cpl/API";

// The child's state.
SMessageStubScript g_Script;
SForkedServerEnds g_Ends;

void Log(const std::string& line) { ForkedServerLog(g_Ends.log, line); }

// Records the call, stalls as scripted; false when it is to be answered with an error.
bool ReceiveFindWindow(DBus::Error& error)
{
    Log("F");
    if (g_Script.reply == eStubError)
        error.set(kStubErrorName, "scripted failure");
    return !error.is_set();
}

bool ReceiveSendMessage(uint32_t msg, uint64_t wParam, int64_t lParam, DBus::Error& error)
{
    char line[96];
    snprintf(line, sizeof line, "S %u %llu %lld", msg, static_cast<unsigned long long>(wParam),
             static_cast<long long>(lParam));
    Log(line);
    if (g_Script.stallMessage && msg == g_Script.stallMessage)
    {
        char byte;
        if (read(g_Ends.command, &byte, 1) != 1)
            _exit(0);
    }
    if (g_Script.reply == eStubError)
        error.set(kStubErrorName, "scripted failure");
    return !error.is_set();
}

int32_t Answer(uint32_t msg, uint64_t wParam, int64_t lParam)
{
    if (g_Script.answer)
        return g_Script.answer(msg, wParam, lParam);
    auto found = g_Script.answers.find(msg);
    return found != g_Script.answers.end() ? found->second : g_Script.otherwise;
}

class CEnhStub : public com::qelvaro::Enh::API_adaptor, public DBus::IntrospectableAdaptor, public DBus::ObjectAdaptor
{
public:
    explicit CEnhStub(DBus::Connection& connection) : DBus::ObjectAdaptor(connection, kEnhPath) {}

    uint64_t FindWindow(DBus::Error& error) override { return ReceiveFindWindow(error) ? g_Script.token : 0; }
    int32_t SendMessage(const uint32_t& msg, const uint64_t& wParam, const int64_t& lParam, DBus::Error& error) override
    {
        return ReceiveSendMessage(msg, wParam, lParam, error) ? Answer(msg, wParam, lParam) : 0;
    }
};

class CCplStub : public com::qelvaro::Cpl::API_adaptor, public DBus::IntrospectableAdaptor, public DBus::ObjectAdaptor
{
public:
    explicit CCplStub(DBus::Connection& connection) : DBus::ObjectAdaptor(connection, kCplPath) {}

    int32_t SendMessage(const uint32_t& msg, const uint64_t& wParam, const int64_t& lParam, DBus::Error& error) override
    {
        return ReceiveSendMessage(msg, wParam, lParam, error) ? Answer(msg, wParam, lParam) : 0;
    }
};

class CEnhWrongReplyStub : public wrongreply::com::qelvaro::Enh::API_adaptor,
                           public DBus::IntrospectableAdaptor,
                           public DBus::ObjectAdaptor
{
public:
    explicit CEnhWrongReplyStub(DBus::Connection& connection) : DBus::ObjectAdaptor(connection, kEnhPath) {}

    uint32_t FindWindow(DBus::Error& error) override
    {
        return ReceiveFindWindow(error) ? static_cast<uint32_t>(g_Script.token) : 0;
    }
    uint32_t SendMessage(const uint32_t& msg, const uint64_t& wParam, const int64_t& lParam, DBus::Error& error) override
    {
        return ReceiveSendMessage(msg, wParam, lParam, error) ? static_cast<uint32_t>(Answer(msg, wParam, lParam)) : 0;
    }
};

class CCplWrongReplyStub : public wrongreply::com::qelvaro::Cpl::API_adaptor,
                           public DBus::IntrospectableAdaptor,
                           public DBus::ObjectAdaptor
{
public:
    explicit CCplWrongReplyStub(DBus::Connection& connection) : DBus::ObjectAdaptor(connection, kCplPath) {}

    uint32_t SendMessage(const uint32_t& msg, const uint64_t& wParam, const int64_t& lParam, DBus::Error& error) override
    {
        return ReceiveSendMessage(msg, wParam, lParam, error) ? static_cast<uint32_t>(Answer(msg, wParam, lParam)) : 0;
    }
};

std::string StubBusName(EMessageStubInterface kind, int display)
{
    const std::string prefix = kind == eStubEnh ? "com.qelvaro.Enh.Display" : "com.qelvaro.Cpl.Display";
    return display < 0 ? prefix : prefix + std::to_string(display);
}

bool ParseCall(const std::string& line, SMessageStubCall& call)
{
    if (line == "F")
    {
        call = FindWindowCall();
        return true;
    }
    unsigned msg = 0;
    unsigned long long wParam = 0;
    long long lParam = 0;
    if (sscanf(line.c_str(), "S %u %llu %lld", &msg, &wParam, &lParam) != 3)
        return false;
    call = SendMessageCall(msg, wParam, lParam);
    return true;
}
}  // namespace

SMessageStubCall FindWindowCall()
{
    SMessageStubCall call;
    call.method = "FindWindow";
    return call;
}

SMessageStubCall SendMessageCall(uint32_t msg, uint64_t wParam, int64_t lParam)
{
    SMessageStubCall call;
    call.method = "SendMessage";
    call.msg = msg;
    call.wParam = wParam;
    call.lParam = lParam;
    return call;
}

std::ostream& operator<<(std::ostream& out, const SMessageStubCall& call)
{
    if (call.method != "SendMessage")
        return out << call.method;
    char text[96];
    snprintf(text, sizeof text, "SendMessage(0x%X, 0x%llX, %lld)", call.msg, static_cast<unsigned long long>(call.wParam),
             static_cast<long long>(call.lParam));
    return out << text;
}

bool CMessageStubServer::Start(const std::string& busAddress, EMessageStubInterface kind,
                               const SMessageStubScript& script, std::string* error)
{
    m_sBusName = StubBusName(kind, script.display);
    const std::string busName = m_sBusName;
    return Fork(
        [&](const SForkedServerEnds& ends) {
            g_Script = script;
            g_Ends = ends;
            ServeStubObject(busAddress, busName, ends.ready, [kind](DBus::Connection& connection) {
                const bool wrong = g_Script.reply == eStubWrongType;
                if (kind == eStubEnh)
                    return wrong ? static_cast<DBus::ObjectAdaptor*>(new CEnhWrongReplyStub(connection))
                                 : new CEnhStub(connection);
                return wrong ? static_cast<DBus::ObjectAdaptor*>(new CCplWrongReplyStub(connection))
                             : new CCplStub(connection);
            });
        },
        "the " + m_sBusName + " stub", error);
}

std::vector<SMessageStubCall> CMessageStubServer::Calls()
{
    std::vector<SMessageStubCall> calls;
    for (const std::string& line : Lines())
    {
        SMessageStubCall call;
        if (ParseCall(line, call))
            calls.push_back(call);
    }
    return calls;
}
