// A window procedure for the daemon's tests and benchmarks that takes the engine's place from the
// program's load on (and again at every Reset): EnhWndProc then records every call (on which
// thread, with which values) and answers as scripted; a message can be held, so that the GUI
// thread waits inside the procedure until another thread releases it.
#pragma once

#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

struct SWndProcCall
{
    std::thread::id thread;
    void* window;
    uint32_t message;
    uint64_t wParam;
    int64_t lParam;
};

class CRecordingWndProc
{
public:
    // Forgets the calls, answers 0 from now on, holds nothing.
    static void Reset();
    static std::vector<SWndProcCall> Calls();
    static size_t CallCount();
    // Waits (bounded) until at least count calls were made.
    static bool WaitForCalls(size_t count, int timeoutMs = 30000);
    // The procedure's answer; none set: 0.
    static void SetAnswer(std::function<int64_t(uint32_t message, uint64_t wParam, int64_t lParam)> answer);
    // The next call of message waits (up to a minute) until Release; its answer comes after that.
    // One message is held at a time; a new Hold may name the next while the last one waits.
    static void Hold(uint32_t message);
    // From another thread: waits (bounded) until the procedure waits in the held message.
    static bool WaitUntilHeld(uint32_t message, int timeoutMs = 30000);
    // Lets the message the procedure waits in go on; a later Hold stays armed.
    static void Release();
};
