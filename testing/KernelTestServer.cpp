#include "KernelTestServer.h"

#include "StubBusObject.h"

#include <dbus-c++/dbus.h>

#include "KernelAdaptor.h"
#include "KernelInterface.h"
// The wrong-reply variants declare the same interface class: each gets a namespace of its own.
namespace noarray
{
#include "KernelNoArrayReplyAdaptor.h"
}
namespace intarray
{
#include "KernelIntArrayReplyAdaptor.h"
}

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace
{
const char* const kPath = "/com/qelvaro/XDriver/Kernel";

// The child's state: the script and its pipes.
SKernelScript g_Script;
SForkedServerEnds g_Ends;

void Log(const std::string& line)
{
    if (!g_Script.quiet)
        ForkedServerLog(g_Ends.log, line);
}

std::string Hex(const std::vector<uint8_t>& bytes)
{
    if (bytes.empty())
        return "-";
    std::string text;
    char digits[3];
    for (uint8_t byte : bytes)
    {
        snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> bytes;
    for (uint32_t word : words)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(word >> shift));
    return bytes;
}

uint32_t Word(const std::vector<uint8_t>& bytes, size_t index)
{
    uint32_t word = 0;
    std::memcpy(&word, bytes.data() + index * 4, 4);
    return word;
}

bool Failing(DBus::Error& error)
{
    if (g_Script.fail)
        error.set("com.qelvaro.Test.Failed", "scripted failure");
    return g_Script.fail;
}

// Logs the call, holds or vanishes as scripted; false when it answers with an error.
bool Receive(uint64_t handle, uint64_t code, const std::vector<uint8_t>& in, uint32_t size, DBus::Error& error)
{
    char head[64];
    snprintf(head, sizeof head, "DeviceIoControl %llu %08x ", static_cast<unsigned long long>(handle),
             static_cast<uint32_t>(code));
    Log(head + Hex(in) + " " + std::to_string(size));
    const uint32_t request = static_cast<uint32_t>(code);
    if (g_Script.holdCode && request == g_Script.holdCode)
    {
        char byte;
        if (read(g_Ends.command, &byte, 1) != 1)
            _exit(0);
    }
    if (g_Script.vanishCode && request == g_Script.vanishCode)
        _exit(0);
    if (Failing(error))
        return false;
    if (g_Script.failCode && request == g_Script.failCode)
    {
        error.set("com.qelvaro.Test.Failed", "scripted failure");
        return false;
    }
    return true;
}

SKernelAnswer Answer(uint32_t code, const std::vector<uint8_t>& in)
{
    if (code == API_REQUEST_GET && in.size() == 4)
    {
        auto found = g_Script.items.find(Word(in, 0));
        if (found != g_Script.items.end() && !found->second.empty())
        {
            SKernelAnswer answer = found->second.front();
            if (found->second.size() > 1)
                found->second.pop_front();
            return answer;
        }
    }
    if (code == API_REQUEST_GET && in.size() == 16 && Word(in, 0) == ITEM_SELECT_DEVICE && Word(in, 1) == ITEM_DEVICE_TYPE)
    {
        const uint32_t device = Word(in, 3);
        auto found = g_Script.deviceTypes.find(device);
        SKernelAnswer answer;
        answer.bytes = Words({device, found == g_Script.deviceTypes.end() ? 0u : found->second});
        if (found == g_Script.deviceTypes.end())
            answer.status = API_E_NO_DEVICE;
        return answer;
    }
    auto found = g_Script.codes.find(code);
    return found != g_Script.codes.end() ? found->second : g_Script.otherwise;
}

class CScriptedKernel : public com::qelvaro::XDriver::Kernel_adaptor,
                        public DBus::IntrospectableAdaptor,
                        public DBus::ObjectAdaptor
{
public:
    explicit CScriptedKernel(DBus::Connection& connection) : DBus::ObjectAdaptor(connection, kPath) {}

    void Login(const std::string& sUserName, DBus::Error& error) override
    {
        Log("Login " + sUserName);
        Failing(error);
    }
    void Logout(DBus::Error& error) override
    {
        Log("Logout");
        Failing(error);
    }
    void CreateConnection(const uint32_t& pid, uint32_t& handle, bool& bStatus, DBus::Error& error) override
    {
        Log("CreateConnection " + std::to_string(pid));
        if (Failing(error))
            return;
        handle = g_Script.handle;
        bStatus = g_Script.grant;
    }
    void DeviceIoControl(const uint64_t& handle, const uint64_t& ioControlCode, const std::vector<uint8_t>& inBuffer,
                         const uint32_t& outBufferSize, std::vector<uint8_t>& outBuffer, uint32_t& ulStatus,
                         DBus::Error& error) override
    {
        if (!Receive(handle, ioControlCode, inBuffer, outBufferSize, error))
            return;
        const SKernelAnswer answer = Answer(static_cast<uint32_t>(ioControlCode), inBuffer);
        outBuffer = answer.bytes;
        ulStatus = answer.status;
    }
    void CloseConnection(const uint32_t& handle, DBus::Error& error) override
    {
        Log("CloseConnection " + std::to_string(handle));
        Failing(error);
    }
    void SendKeyStroke(const uint32_t& uiKeyCode, const bool& bIsDown, DBus::Error& error) override
    {
        Log("SendKeyStroke " + std::to_string(uiKeyCode) + " " + std::to_string(bIsDown));
        if (!Failing(error) && g_Script.failKeyCode && uiKeyCode == g_Script.failKeyCode)
            error.set("com.qelvaro.Test.Failed", "scripted failure");
    }
    void ScrollWithButtonEvents(const int32_t& iButton, const int32_t& iCount, const uint32_t& uiSeqID,
                                const uint32_t& uiTimeStamp, DBus::Error& error) override
    {
        Log("ScrollWithButtonEvents " + std::to_string(iButton) + " " + std::to_string(iCount) + " " +
            std::to_string(uiSeqID) + " " + std::to_string(uiTimeStamp));
        if (Failing(error))
            return;
        if (iCount > CKernelInterface::kMaxScrollCount)
            error.set("org.freedesktop.DBus.Error.InvalidArgs", "scroll count out of range");
        else if (g_Script.failScroll)
            error.set("com.qelvaro.Test.Failed", "scripted failure");
    }
    void WriteKernelRegistryKey(const std::string& sLogFile, const uint64_t& uiHkBase, const std::string& sKey,
                                DBus::Error& error) override
    {
        Log("WriteKernelRegistryKey " + sLogFile + " " + std::to_string(uiHkBase) + " " + sKey);
        Failing(error);
    }
};

class CNoArrayKernel : public noarray::com::qelvaro::XDriver::Kernel_adaptor,
                       public DBus::IntrospectableAdaptor,
                       public DBus::ObjectAdaptor
{
public:
    explicit CNoArrayKernel(DBus::Connection& connection) : DBus::ObjectAdaptor(connection, kPath) {}

    void DeviceIoControl(const uint64_t& handle, const uint64_t& ioControlCode, const std::vector<uint8_t>& inBuffer,
                         const uint32_t& outBufferSize, uint32_t& outBuffer, uint32_t& ulStatus, DBus::Error& error) override
    {
        if (!Receive(handle, ioControlCode, inBuffer, outBufferSize, error))
            return;
        outBuffer = 0x01020304;
        ulStatus = API_SUCCESS;
    }
};

class CIntArrayKernel : public intarray::com::qelvaro::XDriver::Kernel_adaptor,
                        public DBus::IntrospectableAdaptor,
                        public DBus::ObjectAdaptor
{
public:
    explicit CIntArrayKernel(DBus::Connection& connection) : DBus::ObjectAdaptor(connection, kPath) {}

    void DeviceIoControl(const uint64_t& handle, const uint64_t& ioControlCode, const std::vector<uint8_t>& inBuffer,
                         const uint32_t& outBufferSize, std::vector<int32_t>& outBuffer, uint32_t& ulStatus,
                         DBus::Error& error) override
    {
        if (!Receive(handle, ioControlCode, inBuffer, outBufferSize, error))
            return;
        outBuffer = {1, 2, 3};
        ulStatus = API_SUCCESS;
    }
};

}  // namespace

bool CKernelTestServer::Start(const std::string& busAddress, const SKernelScript& script, std::string* error)
{
    return Fork(
        [&](const SForkedServerEnds& ends) {
            g_Script = script;
            g_Ends = ends;
            ServeStubObject(busAddress, "com.qelvaro.XDriver.Display" + std::to_string(script.display), ends.ready,
                            [](DBus::Connection& connection) -> DBus::ObjectAdaptor* {
                                if (g_Script.kind == eReplyNoArray)
                                    return new CNoArrayKernel(connection);
                                if (g_Script.kind == eReplyIntArray)
                                    return new CIntArrayKernel(connection);
                                return new CScriptedKernel(connection);
                            });
        },
        "the scripted kernel server", error);
}
