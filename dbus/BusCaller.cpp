#include "BusCaller.h"

#include <exception>
#include <unistd.h>
#include <new>
#include <utility>

namespace
{
const char* const kBusService = "org.freedesktop.DBus";
const char* const kBusPath = "/org/freedesktop/DBus";
const uint32_t kNameFlagDoNotQueue = 4;
const uint32_t kNameReplyPrimaryOwner = 1;
const uint32_t kNameReplyAlreadyOwner = 4;

bool AskBus(DBus::Connection& connection, const std::string& busName, const char* method, uint32_t& value,
            int timeoutMs)
{
    try
    {
        DBus::CallMessage call(kBusService, kBusPath, kBusService, method);
        DBus::MessageIter writer = call.writer();
        writer << busName;
        DBus::Message reply = connection.send_blocking(call, timeoutMs);
        DBus::MessageIter reader = reply.reader();
        reader >> value;
        return true;
    }
    catch (const DBus::Error&)
    {
        return false;
    }
}

class CCallerRecorder : public DBus::Callback_Base<DBus::Message, const DBus::CallMessage&>
{
public:
    CCallerRecorder(std::function<void(const char*)> setSender,
                    const DBus::Slot<DBus::Message, const DBus::CallMessage&>& stub, const char* failureText)
        : m_SetSender(std::move(setSender)), m_Stub(stub), m_pszFailure(failureText)
    {
    }

    DBus::Message call(const DBus::CallMessage& message) const override
    {
        m_SetSender(message.sender());
        try
        {
            DBus::Message reply = m_Stub.call(message);
            m_SetSender(nullptr);
            return reply;
        }
        catch (const DBus::Error&)
        {
            m_SetSender(nullptr);
            throw;
        }
        catch (const std::bad_alloc&)
        {
            m_SetSender(nullptr);
            throw DBus::ErrorNoMemory("out of memory");
        }
        catch (const std::exception&)
        {
            m_SetSender(nullptr);
            throw DBus::ErrorFailed(m_pszFailure);
        }
    }

private:
    std::function<void(const char*)> m_SetSender;
    DBus::Slot<DBus::Message, const DBus::CallMessage&> m_Stub;
    const char* m_pszFailure;
};
}  // namespace

bool AskBusAboutCaller(DBus::Connection& connection, SBusCaller& caller, bool withPid, int timeoutMs)
{
    caller.bKnown = false;
    if (caller.sBusName.empty())
        return false;
    uint32_t uid = 0;
    uint32_t pid = 0;
    if (!AskBus(connection, caller.sBusName, "GetConnectionUnixUser", uid, timeoutMs))
        return false;
    if (withPid && !AskBus(connection, caller.sBusName, "GetConnectionUnixProcessID", pid, timeoutMs))
        return false;
    caller.uid = static_cast<uid_t>(uid);
    caller.pid = pid;
    caller.bKnown = true;
    return true;
}

bool CSameUserCallers::Allows(DBus::Connection& connection, const std::string& sender, int timeoutMs)
{
    if (sender.empty() || sender != m_sKnownSender)
    {
        SBusCaller caller;
        caller.sBusName = sender;
        m_sKnownSender.clear();
        if (AskBusAboutCaller(connection, caller, false, timeoutMs))
        {
            m_sKnownSender = sender;
            m_KnownUid = caller.uid;
        }
    }
    return IsKnown() && (m_KnownUid == 0 || m_KnownUid == geteuid());
}

bool RequestBusNameAlone(DBus::Connection& connection, const std::string& name)
{
    DBus::CallMessage request(kBusService, kBusPath, kBusService, "RequestName");
    DBus::MessageIter writer = request.writer();
    writer << name << kNameFlagDoNotQueue;
    DBus::Message reply = connection.send_blocking(request);
    DBus::MessageIter reader = reply.reader();
    uint32_t answer = 0;
    reader >> answer;
    return answer == kNameReplyPrimaryOwner || answer == kNameReplyAlreadyOwner;
}

void RecordBusCallers(DBus::MethodTable& methods, std::function<void(const char* sender)> setSender,
                      const char* failureText)
{
    for (auto& method : methods)
        method.second = new CCallerRecorder(setSender, method.second, failureText);
}
