// The application's window timers on a clock the test turns: ten slots as the application keeps
// them (a (window, id) pair restarts its slot), each fired once per elapsed period when the test
// advances the clock, in order of due time. Installed for its lifetime.
#pragma once

#include "WinMsg.h"

#include <cstdint>

class CManualTimers : public CWindowTimers
{
public:
    static constexpr int kSlots = 10;

    CManualTimers() : m_pPrevious(s_pOverride) { s_pOverride = this; }
    ~CManualTimers() override { s_pOverride = m_pPrevious; }
    CManualTimers(const CManualTimers&) = delete;
    CManualTimers& operator=(const CManualTimers&) = delete;

    int64_t SetTimer(HWND window, uint64_t timerId, uint32_t interval, TIMERPROC procedure) override
    {
        if (!procedure)
            return 0;
        int chosen = Find(window, timerId);
        for (int slot = 0; slot < kSlots && chosen < 0; ++slot)
            if (!m_Slots[slot].procedure)
                chosen = slot;
        if (chosen < 0)
            return 0;
        m_Slots[chosen] = {window, timerId, procedure, interval ? interval : 1, m_ulNow + (interval ? interval : 1)};
        return chosen + 1;
    }
    int KillTimer(HWND window, uint64_t timerId) override
    {
        int chosen = Find(window, timerId);
        if (chosen < 0 && timerId >= 1 && timerId <= static_cast<uint64_t>(kSlots) && m_Slots[timerId - 1].procedure)
            chosen = static_cast<int>(timerId - 1);
        if (chosen < 0)
            return 0;
        m_Slots[chosen] = SSlot();
        return 1;
    }

    // Moves the clock on by milliseconds, firing every timer that falls due on the way.
    void Advance(uint32_t milliseconds)
    {
        const uint64_t end = m_ulNow + milliseconds;
        for (;;)
        {
            int next = -1;
            for (int slot = 0; slot < kSlots; ++slot)
                if (m_Slots[slot].procedure && m_Slots[slot].due <= end &&
                    (next < 0 || m_Slots[slot].due < m_Slots[next].due))
                    next = slot;
            if (next < 0)
                break;
            m_ulNow = m_Slots[next].due;
            const SSlot fired = m_Slots[next];
            m_Slots[next].due += fired.interval;
            fired.procedure(fired.window, WM_TIMER, fired.timerId, static_cast<uint32_t>(m_ulNow));
        }
        m_ulNow = end;
    }
    uint64_t Now() const { return m_ulNow; }
    // Whether (window, id) runs, and its period.
    bool IsRunning(HWND window, uint64_t timerId) const { return Find(window, timerId) >= 0; }
    uint32_t Period(HWND window, uint64_t timerId) const
    {
        const int slot = Find(window, timerId);
        return slot < 0 ? 0 : m_Slots[slot].interval;
    }

private:
    struct SSlot
    {
        HWND window = nullptr;
        uint64_t timerId = 0;
        TIMERPROC procedure = nullptr;
        uint32_t interval = 0;
        uint64_t due = 0;
    };
    int Find(HWND window, uint64_t timerId) const
    {
        for (int slot = 0; slot < kSlots; ++slot)
            if (m_Slots[slot].procedure && m_Slots[slot].window == window && m_Slots[slot].timerId == timerId)
                return slot;
        return -1;
    }

    CWindowTimers* m_pPrevious;
    SSlot m_Slots[kSlots];
    uint64_t m_ulNow = 0;
};
