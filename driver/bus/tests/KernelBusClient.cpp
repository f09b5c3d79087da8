// A client of the kernel interface for the tests: one bus connection, the calls given on the command
// line in order, one line per call on standard output. Tests start it as root or as an ordinary
// account, so the server sees a real peer with real credentials.
//
//   kernel_bus_client ADDRESS DESTINATION COMMAND...
//
// Commands (numbers in C notation, WORDS a comma-separated list of 32-bit words or "-"):
//   introspect | login:USER | logout | create:PID | createmany:N | close:HANDLE | key:CODE:DOWN
//   scroll:BUTTON:COUNT:SEQ:TIME | writekey:FILE:ROOT:KEY
//   ioctl:HANDLE:CODE:WORDS:OUTSIZE | ioctlfill:HANDLE:CODE:NBYTES:OUTSIZE
//   ioctlstr:HANDLE:CODE:TEXT:OUTSIZE | ioctlints:HANDLE:CODE:WORDS:OUTSIZE
//   createstr:TEXT | call:METHOD (no arguments)
//   name           "ok" and this connection's unique bus name
//   noreply:COMMAND  the command's call sent without waiting for its reply: "sent"
//   forge:NAME     a NameOwnerChanged signal of this client's own saying NAME left the bus
//   peer:COMMAND   the command over a second bus connection of this process
//   churn:N        N bus connections one after another, each creating a kernel connection and
//                  leaving the bus without closing it: "ok granted G"
//   hold           prints "holding" and waits to be killed
// A handle written "H" is the one the last create of this process got.
// The first line is "pid N"; then "ok" and the reply's values (byte arrays in hex, "-" when empty),
// or "error NAME MESSAGE".
#include "DBusByteArray.h"

#include <dbus-c++/dbus.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <memory>
#include <unistd.h>
#include <vector>

namespace
{
const char* const kPath = "/com/qelvaro/XDriver/Kernel";
const char* const kInterface = "com.qelvaro.XDriver.Kernel";
const int kTimeoutMs = 60000;

std::vector<std::string> Split(const std::string& text, char separator, size_t fields)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (parts.size() + 1 < fields)
    {
        const size_t at = text.find(separator, start);
        if (at == std::string::npos)
            break;
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

uint32_t g_ulLastHandle = 0;

uint64_t Number(const std::string& text)
{
    return text == "H" ? g_ulLastHandle : std::strtoull(text.c_str(), nullptr, 0);
}

std::vector<uint8_t> WordBytes(const std::string& words)
{
    std::vector<uint8_t> bytes;
    if (words == "-")
        return bytes;
    std::stringstream list(words);
    std::string word;
    while (std::getline(list, word, ','))
    {
        const uint32_t value = static_cast<uint32_t>(Number(word));
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(value >> shift));
    }
    return bytes;
}

std::string Describe(DBus::Message& reply)
{
    std::string text = "ok";
    DBus::MessageIter reader = reply.reader();
    char buffer[32];
    while (!reader.at_end())
    {
        const int type = reader.type();
        if (type == 'u')
        {
            snprintf(buffer, sizeof buffer, " 0x%x", reader.get_uint32());
            text += buffer;
        }
        else if (type == 'b')
        {
            text += reader.get_bool() ? " true" : " false";
        }
        else if (type == 's')
        {
            std::string value = reader.get_string();
            for (char& c : value)
                if (c == '\n')
                    c = ' ';
            text += " " + value;
        }
        else if (type == 'a' && reader.array_type() == 'y')
        {
            std::vector<uint8_t> bytes;
            reader >> bytes;
            text += " ";
            if (bytes.empty())
                text += "-";
            for (uint8_t byte : bytes)
            {
                snprintf(buffer, sizeof buffer, "%02x", byte);
                text += buffer;
            }
            continue;
        }
        else
        {
            text += " ?";
        }
        ++reader;
    }
    return text;
}

bool g_bNoReply = false;

std::string Call(DBus::Connection& connection, const std::string& destination, DBus::CallMessage& call)
{
    call.destination(destination.c_str());
    call.path(kPath);
    if (g_bNoReply)
    {
        connection.send(call);
        connection.flush();
        return "sent";
    }
    try
    {
        DBus::Message reply = connection.send_blocking(call, kTimeoutMs);
        return Describe(reply);
    }
    catch (const DBus::Error& e)
    {
        return std::string("error ") + (e.name() ? e.name() : "?") + " " + (e.message() ? e.message() : "");
    }
}

DBus::CallMessage Method(const char* name, const char* interface = kInterface)
{
    DBus::CallMessage call;
    call.interface(interface);
    call.member(name);
    return call;
}

std::string g_sAddress;
std::unique_ptr<DBus::Connection> g_pPeer;

std::string Run(DBus::Connection& connection, const std::string& destination, const std::string& command)
{
    const std::string verb = command.substr(0, command.find(':'));
    const std::string rest = command.find(':') == std::string::npos ? "" : command.substr(command.find(':') + 1);
    if (verb == "introspect")
    {
        DBus::CallMessage call = Method("Introspect", "org.freedesktop.DBus.Introspectable");
        return Call(connection, destination, call);
    }
    if (verb == "login")
    {
        DBus::CallMessage call = Method("Login");
        DBus::MessageIter writer = call.writer();
        writer << rest;
        return Call(connection, destination, call);
    }
    if (verb == "logout")
    {
        DBus::CallMessage call = Method("Logout");
        return Call(connection, destination, call);
    }
    if (verb == "create" || verb == "createmany")
    {
        const uint64_t count = verb == "create" ? 1 : Number(rest);
        const uint32_t pid = verb == "create" ? static_cast<uint32_t>(Number(rest)) : 1;
        std::string last;
        uint64_t granted = 0;
        for (uint64_t i = 0; i < count; ++i)
        {
            DBus::CallMessage call = Method("CreateConnection");
            DBus::MessageIter writer = call.writer();
            writer << pid;
            last = Call(connection, destination, call);
            if (last.size() > 5 && last.compare(last.size() - 5, 5, " true") == 0)
            {
                ++granted;
                g_ulLastHandle = static_cast<uint32_t>(std::strtoul(last.c_str() + 3, nullptr, 16));
            }
        }
        return verb == "create" ? last : last + " granted " + std::to_string(granted);
    }
    if (verb == "createstr")
    {
        DBus::CallMessage call = Method("CreateConnection");
        DBus::MessageIter writer = call.writer();
        writer << rest;
        return Call(connection, destination, call);
    }
    if (verb == "close")
    {
        DBus::CallMessage call = Method("CloseConnection");
        DBus::MessageIter writer = call.writer();
        writer << static_cast<uint32_t>(Number(rest));
        return Call(connection, destination, call);
    }
    if (verb == "key")
    {
        const std::vector<std::string> a = Split(rest, ':', 2);
        DBus::CallMessage call = Method("SendKeyStroke");
        DBus::MessageIter writer = call.writer();
        writer << static_cast<uint32_t>(Number(a[0])) << (a.size() > 1 && Number(a[1]) != 0);
        return Call(connection, destination, call);
    }
    if (verb == "scroll")
    {
        const std::vector<std::string> a = Split(rest, ':', 4);
        if (a.size() < 4)
            return "bad command";
        DBus::CallMessage call = Method("ScrollWithButtonEvents");
        DBus::MessageIter writer = call.writer();
        writer << static_cast<int32_t>(Number(a[0])) << static_cast<int32_t>(Number(a[1]))
               << static_cast<uint32_t>(Number(a[2])) << static_cast<uint32_t>(Number(a[3]));
        return Call(connection, destination, call);
    }
    if (verb == "writekey")
    {
        const std::vector<std::string> a = Split(rest, ':', 3);
        if (a.size() < 3)
            return "bad command";
        DBus::CallMessage call = Method("WriteKernelRegistryKey");
        DBus::MessageIter writer = call.writer();
        writer << a[0] << static_cast<uint64_t>(Number(a[1])) << a[2];
        return Call(connection, destination, call);
    }
    if (verb == "ioctl" || verb == "ioctlfill" || verb == "ioctlstr" || verb == "ioctlints")
    {
        const std::vector<std::string> a = Split(rest, ':', 4);
        if (a.size() < 4)
            return "bad command";
        DBus::CallMessage call = Method("DeviceIoControl");
        DBus::MessageIter writer = call.writer();
        writer << static_cast<uint64_t>(Number(a[0])) << static_cast<uint64_t>(Number(a[1]));
        if (verb == "ioctl")
        {
            writer << WordBytes(a[2]);
        }
        else if (verb == "ioctlfill")
        {
            std::vector<uint8_t> bytes(Number(a[2]));
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = static_cast<uint8_t>(i * 37 + 11);
            writer << bytes;
        }
        else if (verb == "ioctlstr")
        {
            writer << a[2];
        }
        else
        {
            const std::vector<uint8_t> bytes = WordBytes(a[2]);
            std::vector<int32_t> words;
            for (size_t i = 0; i + 3 < bytes.size(); i += 4)
                words.push_back(static_cast<int32_t>(bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 |
                                                     static_cast<uint32_t>(bytes[i + 3]) << 24));
            writer << words;
        }
        writer << static_cast<uint32_t>(Number(a[3]));
        return Call(connection, destination, call);
    }
    if (verb == "name")
        return std::string("ok ") + connection.unique_name();
    if (verb == "noreply")
    {
        g_bNoReply = true;
        const std::string result = Run(connection, destination, rest);
        g_bNoReply = false;
        return result;
    }
    if (verb == "forge")
    {
        DBus::SignalMessage signal("/org/freedesktop/DBus", "org.freedesktop.DBus", "NameOwnerChanged");
        DBus::MessageIter writer = signal.writer();
        writer << rest << rest << std::string();
        connection.send(signal);
        connection.flush();
        return "sent";
    }
    if (verb == "peer")
    {
        if (!g_pPeer)
        {
            g_pPeer.reset(new DBus::Connection(g_sAddress.c_str(), true));
            g_pPeer->register_bus();
        }
        return Run(*g_pPeer, destination, rest);
    }
    if (verb == "churn")
    {
        const uint64_t count = Number(rest);
        uint64_t granted = 0;
        for (uint64_t i = 0; i < count; ++i)
        {
            DBus::Connection shortLived(g_sAddress.c_str(), true);
            shortLived.register_bus();
            DBus::CallMessage call = Method("CreateConnection");
            DBus::MessageIter writer = call.writer();
            writer << static_cast<uint32_t>(1);
            const std::string reply = Call(shortLived, destination, call);
            if (reply.size() > 5 && reply.compare(reply.size() - 5, 5, " true") == 0)
                ++granted;
            shortLived.disconnect();
        }
        return "ok granted " + std::to_string(granted);
    }
    if (verb == "hold")
    {
        printf("holding\n");
        fflush(stdout);
        for (;;)
            pause();
    }
    if (verb == "call")
    {
        DBus::CallMessage call = Method(rest.c_str());
        return Call(connection, destination, call);
    }
    return "bad command";
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        fprintf(stderr, "usage: %s ADDRESS DESTINATION COMMAND...\n", argv[0]);
        return 2;
    }
    printf("pid %d\n", static_cast<int>(getpid()));
    fflush(stdout);
    try
    {
        DBus::BusDispatcher dispatcher;
        DBus::default_dispatcher = &dispatcher;
        g_sAddress = argv[1];
        DBus::Connection connection(argv[1], true);
        connection.register_bus();
        for (int i = 3; i < argc; ++i)
        {
            printf("%s\n", Run(connection, argv[2], argv[i]).c_str());
            fflush(stdout);
        }
        if (g_pPeer)
            g_pPeer->disconnect();
        connection.disconnect();
    }
    catch (const DBus::Error& e)
    {
        printf("bus error %s\n", e.message() ? e.message() : "");
        return 1;
    }
    return 0;
}
