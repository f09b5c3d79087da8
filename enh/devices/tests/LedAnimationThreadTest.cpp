// The LED ring's animation thread for real: it starts with the clock timer, writes the ring's word
// under one hold each time the word changes, and stops and joins when its device goes, also while
// the GUI lock is held by the thread that destroys the device.
#include "GuiLocker.h"
#include "ManagedPointingDevice.h"
#include "ManualTimers.h"
#include "ScriptedDevice.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Device = CManagedPointingDevice;
constexpr auto kBound = std::chrono::seconds(30);

// A device object whose illumination-word writes can be waited for.
class CWatchedDevice : public CScriptedDevice
{
public:
    static CWatchedDevice* Create()
    {
        auto* device = new CWatchedDevice;
        device->AddRef();
        return device;
    }
    HRESULT SetProperty(int id, int value) override
    {
        const HRESULT result = CScriptedDevice::SetProperty(id, value);
        if (id == Device::kIlluminationWordItem)
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Words.push_back(value);
            m_Written.notify_all();
        }
        return result;
    }
    // Waits until count words were written; the words so far.
    std::vector<int> WaitForWords(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Written.wait_for(lock, kBound, [&] { return m_Words.size() >= count; });
        return m_Words;
    }
    std::vector<int> Words()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Words;
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Written;
    std::vector<int> m_Words;
};

void QuarterPastThree(int* hour, int* minute)
{
    *hour = 15;
    *minute = 15;
}

class LedAnimationThreadTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        m_pPreviousTime = Device::s_pfnLocalTime;
        Device::s_pfnLocalTime = QuarterPastThree;
        m_pObject = CWatchedDevice::Create();
        // A touchpad with the LED ring on connection 3.
        m_pObject->m_Values = {{Device::kTypeProperty, Device::kTouchPadType},
                               {Device::kConnectionProperty, Device::kUsbConnection},
                               {Device::kLedHardwareItem, 1},
                               {Device::kLedKindItem, Device::kLedDisplayPadKind}};
        m_pObject->AddRef();
        m_pDevice.reset(new Device(m_pObject));
    }
    void TearDown() override
    {
        m_pDevice.reset();
        m_pObject->Release();
        Device::s_pfnLocalTime = m_pPreviousTime;
        TempRootTest::TearDown();
    }
    // The device object's calls, read under the GUI lock as the thread writes them.
    std::vector<std::string> Calls()
    {
        wxGuiLocker lock;
        return m_pObject->m_Calls;
    }

    CManualTimers m_Timers;
    CWatchedDevice* m_pObject = nullptr;
    std::unique_ptr<Device> m_pDevice;
    void (*m_pPreviousTime)(int*, int*) = nullptr;
};
}  // namespace

TEST_F(LedAnimationThreadTest, ShowsTheClockUnderOneHoldPerChangeAndStopsWithItsDevice)
{
    const uint64_t clock = reinterpret_cast<uint64_t>(m_pDevice.get()) + Device::kIlluminationTimerOffset;
    {
        wxGuiLocker lock;
        m_pDevice->StartLEDAnimation();
        EXPECT_EQ(Device::kClockTimerPeriod, m_Timers.Period(nullptr, clock));
        EXPECT_EQ(2, m_pDevice->m_lLEDTimerState);
        // The clock timer brings the clock back.
        m_pDevice->m_lLEDAnimationMode = 6;
        m_Timers.Advance(Device::kClockTimerPeriod);
        EXPECT_EQ(1, m_pDevice->m_lLEDAnimationMode);
        // A second start keeps the one thread.
        pthread_t* thread = m_pDevice->m_pLEDThread;
        m_pDevice->StartLEDAnimation();
        EXPECT_EQ(thread, m_pDevice->m_pLEDThread);
    }
    // At 3:15 the hour light blinks, with the extra light of the default control.
    const std::vector<int> words = m_pObject->WaitForWords(2);
    ASSERT_GE(words.size(), 2u);
    EXPECT_EQ(0x1008, words[0]);
    EXPECT_EQ(0x1000, words[1]);
    const std::vector<std::string> calls = Calls();
    ASSERT_GE(calls.size(), 6u);
    EXPECT_EQ((std::vector<std::string>{"Acquire 1", "SetProperty 0x1000292 4104", "Unacquire", "Acquire 1",
                                        "SetProperty 0x1000292 4096", "Unacquire"}),
              std::vector<std::string>(calls.begin(), calls.begin() + 6));
    {
        wxGuiLocker lock;
        EXPECT_EQ(0, m_pDevice->m_lAcquireCount);
    }

    // The device goes: its thread is joined and its clock timer stopped.
    m_pDevice.reset();
    EXPECT_FALSE(m_Timers.IsRunning(nullptr, clock));
}

TEST_F(LedAnimationThreadTest, DestroyingTheDeviceWhileTheThreadWaitsForTheLockReturns)
{
    // The GUI thread holds the lock from before the thread starts until the device is gone.
    std::promise<void> destroyed;
    std::future<void> done = destroyed.get_future();
    std::thread gui([&] {
        wxGuiLocker lock;
        m_pDevice->StartLEDAnimation();
        EXPECT_NE(nullptr, m_pDevice->m_pLEDThread);
        m_pDevice.reset();
        destroyed.set_value();
    });
    if (done.wait_for(kBound) != std::future_status::ready)
    {
        ADD_FAILURE() << "the device's destruction waits for its LED thread";
        std::abort();
    }
    gui.join();
    // The thread never had the lock: nothing was written.
    EXPECT_TRUE(m_pObject->Words().empty());
}
