// A finger resting on the emulated touchpad and moving along it, one report every 5 ms (about 200
// packets a second), from a thread of its own until Stop (also by the destructor): what a test
// needs of a device that keeps sending while it opens and closes windows.
#pragma once

#include "EmulatedPS2Touchpad.h"

#include <atomic>
#include <chrono>
#include <thread>

class CFingerFeed
{
public:
    explicit CFingerFeed(CEmulatedPS2Touchpad& pad) : m_Pad(pad) {}
    ~CFingerFeed() { Stop(); }
    CFingerFeed(const CFingerFeed&) = delete;
    CFingerFeed& operator=(const CFingerFeed&) = delete;

    void Start()
    {
        Stop();
        m_bSending = true;
        m_Thread = std::thread([this] {
            for (uint32_t x = 2000; m_bSending; x = x < 5000 ? x + 7 : 2000)
            {
                CEmulatedPS2Touchpad::SAbsoluteReport report;
                report.x = x;
                report.y = 2400;
                report.z = 62;
                m_Pad.SendToHost(CEmulatedPS2Touchpad::AbsoluteReport(report));
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    void Stop()
    {
        m_bSending = false;
        if (m_Thread.joinable())
            m_Thread.join();
    }

private:
    CEmulatedPS2Touchpad& m_Pad;
    std::atomic<bool> m_bSending{false};
    std::thread m_Thread;
};
