// The ring of twelve LEDs on pads that have one: a thread of the device shows the clock, walking
// and blinking lights and the scroll action's value on it, and the 60 s clock timer brings the
// clock back. The thread touches the device only under the GUI lock, which it takes by trying, so
// that whoever holds that lock can stop and join it.
#include "ManagedPointingDevice.h"

#include "EngineServices.h"
#include "GuiLocker.h"
#include "QelDevice.h"

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>

namespace
{
// LED animation modes: the clock, patterns, the value display, all on once, off.
constexpr int32_t kClockMode = 1;
constexpr int32_t kPatternMode = 2;
constexpr int32_t kValueMode = 3;
constexpr int32_t kFlashMode = 4;
constexpr int32_t kOffMode = 6;
// IlluminationControl bits: the extra light always or with patterns; the modes allowed.
constexpr uint32_t kExtraLightAlways = 0x2;
constexpr uint32_t kExtraLightWithPatterns = 0x4;
constexpr uint32_t kPatternsAllowed = 0x8;
constexpr uint32_t kValueAllowed = 0x10;
constexpr uint32_t kClockAllowed = 0x20;
constexpr uint32_t kRing = 0xFFF;
constexpr uint32_t kTopLight = 0x800;
constexpr uint32_t kExtraLight = 0x1000;
constexpr uint32_t kSlow = 1000;
constexpr uint32_t kFast = 500;
// Between two tries for the GUI lock.
constexpr std::chrono::milliseconds kRetryWait(2);

// Every animation thread waits on these; a stop wakes them all and each tests its own flag.
std::mutex g_StopMutex;
std::condition_variable g_Stopped;

void SystemLocalTime(int* hour, int* minute)
{
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);
    *hour = local.tm_hour;
    *minute = local.tm_min;
}

// One light walking up (1 ... 0x800) or down (0x800 ... 1), starting again at its end.
uint32_t WalkUp(CManagedPointingDevice::SLEDAnimation& state)
{
    const uint32_t last = state.lastWord & kRing;
    state.light = (last == 0 || last == kTopLight || state.light == 0 || state.light >= kTopLight) ? 1 : state.light << 1;
    return state.light;
}

uint32_t WalkDown(CManagedPointingDevice::SLEDAnimation& state)
{
    const uint32_t last = state.lastWord & kRing;
    state.light = (last == 0 || last == 1 || state.light <= 1 || state.light > kTopLight) ? kTopLight : state.light >> 1;
    return state.light;
}

// Waits up to the time for the device's stop; true when it came.
bool WaitForStop(CManagedPointingDevice& device, std::chrono::milliseconds time)
{
    std::unique_lock<std::mutex> lock(g_StopMutex);
    return g_Stopped.wait_for(lock, time, [&device] { return device.m_bLEDThreadStop.load() != 0; });
}

// Takes the GUI lock unless the device's stop comes first; true with the lock held.
bool EnterUnlessStopping(CManagedPointingDevice& device)
{
    for (;;)
    {
        if (device.m_bLEDThreadStop.load())
            return false;
        if (wxGuiLocker::TryEnter())
        {
            if (!device.m_bLEDThreadStop.load())
                return true;
            wxGuiLocker::Leave(nullptr);
            return false;
        }
        if (WaitForStop(device, kRetryWait))
            return false;
    }
}
}  // namespace

void (*CManagedPointingDevice::s_pfnLocalTime)(int* hour, int* minute) = SystemLocalTime;

uint32_t CManagedPointingDevice::ComputeLEDAnimation(int32_t& mode, int32_t option, int32_t control, int32_t displayValue,
                                                     int hour, int minute, SLEDAnimation& state, uint32_t* period)
{
    const uint32_t bits = static_cast<uint32_t>(control);
    const int32_t shown = mode;
    uint32_t word = 0;
    *period = kSlow;
    if (mode == kClockMode && (bits & kClockAllowed))
    {
        const int h = hour % 12;
        const int m = minute / 5;
        // The minute light blinks; where it covers the hour light, the hour light blinks.
        state.phase ^= 1;
        if (state.phase)
            word = (1u << h) | (1u << m);
        else
            word = m == h ? 0 : 1u << h;
    }
    else if (mode == kPatternMode && (bits & kPatternsAllowed))
    {
        switch (option)
        {
        case 2:
        case 4:
        case 5:
            word = WalkUp(state);
            *period = option == 5 ? kFast : kSlow;
            break;
        case 3:
            if (state.light == 0)
                state.light = 1;
            state.phase ^= 1;
            word = state.phase ? (state.lastWord | state.light) : (state.lastWord & ~state.light);
            *period = kFast;
            break;
        case 6:
        case 7:
            word = WalkDown(state);
            *period = kFast;
            break;
        case 8:
            word = kRing;
            mode = kOffMode;
            break;
        default:
            mode = kOffMode;
        }
    }
    else if (mode == kValueMode && (bits & kValueAllowed) && displayValue != 0)
    {
        word = displayValue < 0 ? WalkUp(state) : WalkDown(state);
        *period = kFast;
    }
    else if (mode == kFlashMode)
    {
        word = kRing;
        mode = kOffMode;
    }
    else
        mode = kOffMode;

    word &= kRing;
    if ((bits & kExtraLightAlways) || ((bits & kExtraLightWithPatterns) && shown == kPatternMode))
        word |= kExtraLight;
    return word;
}

void* CManagedPointingDevice::LEDAnimationThread(void* argument)
{
    auto& device = *static_cast<CManagedPointingDevice*>(argument);
    SLEDAnimation state;
    while (EnterUnlessStopping(device))
    {
        int hour = 0, minute = 0;
        if (s_pfnLocalTime)
            s_pfnLocalTime(&hour, &minute);
        int32_t mode = device.m_lLEDAnimationMode;
        uint32_t period = kSlow;
        const uint32_t word = ComputeLEDAnimation(mode, device.m_lLEDAnimationOption, device.m_lIlluminationControl,
                                                  device.m_lLEDDisplayValue, hour, minute, state, &period);
        device.m_lLEDAnimationMode = mode;
        // One hold around the write; the last hold lets the device go again.
        if (word != state.lastWord && device.AcquireForButtonMode())
        {
            if (IQelDevice* object = device.GetDevice())
                object->SetProperty(kIlluminationWordItem, static_cast<int>(word));
            device.HoldForButtonMode(0);
        }
        state.lastWord = word;
        wxGuiLocker::Leave(nullptr);
        if (WaitForStop(device, std::chrono::milliseconds(period)))
            break;
    }
    return nullptr;
}

void CManagedPointingDevice::StartLEDAnimation()
{
    if (!IsIlluminationDisplayPad())
        return;
    if (!m_pLEDThread)
    {
        m_bLEDThreadStop = 0;
        m_pLEDThread = StartThread(&CManagedPointingDevice::LEDAnimationThread, this, nullptr);
    }
    SetTimer(CEngineServices::Current() ? CEngineServices::Current()->GetEngineWindow() : nullptr,
             reinterpret_cast<uint64_t>(this) + kIlluminationTimerOffset, kClockTimerPeriod, &CManagedPointingDevice::OnClockTimer);
    m_lLEDTimerState = 2;
}

void CManagedPointingDevice::OnClockTimer(HWND /*window*/, uint32_t /*message*/, uint64_t timerId, uint32_t /*time*/)
{
    auto* device = reinterpret_cast<CManagedPointingDevice*>(timerId - kIlluminationTimerOffset);
    if (device->IsIlluminationDisplayPad())
        device->m_lLEDAnimationMode = kClockMode;
}

void CManagedPointingDevice::StopLEDAnimation()
{
    if (!m_pLEDThread)
        return;
    {
        std::lock_guard<std::mutex> lock(g_StopMutex);
        m_bLEDThreadStop = 1;
    }
    g_Stopped.notify_all();
    pthread_join(*m_pLEDThread, nullptr);
    delete m_pLEDThread;
    m_pLEDThread = nullptr;
}
