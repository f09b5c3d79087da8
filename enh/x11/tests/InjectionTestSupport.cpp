#include "InjectionTestSupport.h"

#include "DBusKernelClient.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>

SInputRecord KeyRecord(uint32_t keysym, bool down)
{
    SInputRecord record;
    std::memset(&record, 0, sizeof record);
    record.type = INPUT_KEYBOARD;
    record.ki.wVk = keysym;
    record.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    return record;
}

SInputRecord MouseRecord(uint32_t flags, int32_t x, int32_t y, int32_t wheel, uint32_t time)
{
    SInputRecord record;
    std::memset(&record, 0, sizeof record);
    record.type = INPUT_MOUSE;
    record.mi.dwFlags = flags;
    record.mi.dx = x;
    record.mi.dy = y;
    record.mi.mouseData = wheel;
    record.mi.time = time;
    return record;
}

void CollectEvents(Display* display, size_t count, const std::function<std::string(const XEvent&)>& describe,
                   std::vector<std::string>* seen)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (seen->size() < count && std::chrono::steady_clock::now() < deadline)
    {
        if (!XPending(display))
        {
            pollfd readable = {ConnectionNumber(display), POLLIN, 0};
            poll(&readable, 1, 20);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        const std::string description = describe(event);
        if (!description.empty())
            seen->push_back(description);
    }
}

void InjectionTest::SetUp()
{
    XlibWindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    m_pBus.reset(new CPrivateBus);
    std::string error;
    ASSERT_TRUE(m_pBus->Start(&error)) << error;
    m_pEngine.reset(new CRavlinEnh);
}

void InjectionTest::TearDown()
{
    m_pEngine.reset();
    CDBusKernelClient::Unload();
    if (m_pConnection)
        m_pConnection->disconnect();
    m_pConnection.reset();
    DBus::default_dispatcher = nullptr;
    m_Kernel.Stop();
    m_pBus.reset();
    XlibWindowTest::TearDown();
}

void InjectionTest::Connect(SKernelScript script)
{
    // The client's destination and the server's name both come from the display's number.
    const std::string display = std::getenv("DISPLAY");
    script.display = std::atoi(display.c_str() + display.find(':') + 1);
    std::string error;
    ASSERT_TRUE(m_Kernel.Start(m_pBus->Address(), script, &error)) << error;
    DBus::default_dispatcher = &m_Dispatcher;
    m_pConnection.reset(new DBus::Connection(m_pBus->Address().c_str(), true));
    m_pConnection->register_bus();
    ASSERT_TRUE(CDBusKernelClient::Initialize(*m_pConnection, error)) << error;
}

std::string InjectionTest::Stroke(uint64_t keysym, bool down)
{
    return "SendKeyStroke " + std::to_string(Keycode(keysym)) + (down ? " 1" : " 0");
}
