#include "RecordingWndProc.h"

#include "EnhWndProc.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace
{
std::mutex g_Lock;
std::condition_variable g_Changed;
std::vector<SWndProcCall> g_Calls;
std::function<int64_t(uint32_t, uint64_t, int64_t)> g_Answer;
bool g_bHolding = false;
uint32_t g_HeldMessage = 0;
// The held message the procedure waits in; 0: none.
uint32_t g_WaitingIn = 0;
bool g_bReleased = false;
}  // namespace

static int64_t RecordingWndProc(void* window, uint32_t message, uint64_t wParam, int64_t lParam);
// Takes the engine's place from the program's load on, and again at every reset.
static const bool g_bInstalled = (g_pfnEnhWndProcReplacement = &RecordingWndProc, true);

static int64_t RecordingWndProc(void* window, uint32_t message, uint64_t wParam, int64_t lParam)
{
    std::function<int64_t(uint32_t, uint64_t, int64_t)> answer;
    {
        std::unique_lock<std::mutex> lock(g_Lock);
        g_Calls.push_back({std::this_thread::get_id(), window, message, wParam, lParam});
        answer = g_Answer;
        if (g_bHolding && message == g_HeldMessage)
        {
            g_bHolding = false;
            g_bReleased = false;
            g_WaitingIn = message;
            g_Changed.notify_all();
            g_Changed.wait_for(lock, std::chrono::minutes(1), [] { return g_bReleased; });
            g_WaitingIn = 0;
            g_bReleased = false;
        }
        g_Changed.notify_all();
    }
    return answer ? answer(message, wParam, lParam) : 0;
}

void CRecordingWndProc::Reset()
{
    g_pfnEnhWndProcReplacement = &RecordingWndProc;
    std::lock_guard<std::mutex> lock(g_Lock);
    g_Calls.clear();
    g_Answer = nullptr;
    g_bHolding = false;
    g_HeldMessage = 0;
    g_bReleased = g_WaitingIn != 0;
    g_Changed.notify_all();
}

std::vector<SWndProcCall> CRecordingWndProc::Calls()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    return g_Calls;
}

size_t CRecordingWndProc::CallCount()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    return g_Calls.size();
}

bool CRecordingWndProc::WaitForCalls(size_t count, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(g_Lock);
    return g_Changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [count] { return g_Calls.size() >= count; });
}

void CRecordingWndProc::SetAnswer(std::function<int64_t(uint32_t, uint64_t, int64_t)> answer)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    g_Answer = std::move(answer);
}

void CRecordingWndProc::Hold(uint32_t message)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    g_bHolding = true;
    g_HeldMessage = message;
}

bool CRecordingWndProc::WaitUntilHeld(uint32_t message, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(g_Lock);
    return g_Changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [message] { return g_WaitingIn == message; });
}

void CRecordingWndProc::Release()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    if (g_WaitingIn != 0)
        g_bReleased = true;
    g_Changed.notify_all();
}
