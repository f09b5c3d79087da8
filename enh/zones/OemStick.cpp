// The OEM pointing-stick handling of the tray icon zone under the OEM interface styles: a triple
// press of the middle button wakes the OEM launcher, a held middle button keeps the pointer alive
// with zero-motion records, the stick's configuration bit follows the stick mode, and the OEM
// companion window hears of the middle button's presses, releases and drags.
#include "OemStick.h"

#include "EngineServices.h"
#include "InputInjection.h"
#include "ZoneDevice.h"
#include "OrvaneModules.h"
#include "PacketValues.h"
#include "QelPacket.h"
#include "RavlinEnhXlib.h"
#include "StringUtil.h"
#include "Zone.h"

#include <sys/time.h>

namespace
{
// Window classes of the OEM launcher and the OEM companion application, and the launcher's wake-up
// message.
constexpr const wchar_t* kLauncherClass = L"RavlinLpr";
constexpr const wchar_t* kCompanionClass = L"Orvane_PEGLET_EX_APP";
constexpr uint32_t kLauncherMessage = 0x4E4;
// Class names go to the X layer narrowed, at most this long.
constexpr size_t kMaxClassName = 1023;
// Presses closer together than this count towards the triple press; the third one fires.
constexpr uint32_t kPressWindowMs = 1500;
constexpr uint32_t kPressesToFire = 3;
// ButtonState: left and right buttons, the middle button, and the locked middle button.
constexpr uint32_t kSideButtons = 0x3;
constexpr uint32_t kMiddleButton = 0x4;
constexpr uint32_t kLockedMiddleButton = 0x40000;
// FingerState: the stick is being pushed while its button is held.
constexpr uint32_t kStickDragBit = 0x400000;
// PegletMode: zero motion while the middle button is held, the stick mode refresh, and the
// refresh's choice of the cleared bit.
constexpr int32_t kPegletHoldMotion = 0x1;
constexpr int32_t kPegletStickMode = 0x4;
constexpr int32_t kPegletClearConfigBit = 0x2000;
// The stick's configuration word: its middle button is locked.
constexpr uint32_t kConfigLockedMiddle = 0x40;
// Device types of pointing sticks; the USB connection kind.
constexpr int32_t kStickTypes[] = {CZoneDevice::kNubletType, CZoneDevice::kStickType};
constexpr int32_t kUsbConnection = 3;
// The stick mode is looked at on packets whose time stamp is a multiple of this.
constexpr int32_t kStickModePeriod = 10;
// The ExposeMsg entries: the plain set, and the locked set after it.
constexpr int kDownMessage = 0;
constexpr int kUpMessage = 1;
constexpr int kMoveMessage = 2;
constexpr int kLockedMessages = 3;

COemStickServices* g_pInstalled = nullptr;

COemStickServices& DaemonServices()
{
    // Never destroyed: zones of the engine, a static object of the program, may still ask while
    // the program's statics go.
    static COemStickServices* services = new COemStickServices;
    return *services;
}

bool IsPointingStick(CZoneDevice* device)
{
    const int32_t type = device ? device->GetDeviceType() : 0;
    for (int32_t stick : kStickTypes)
        if (type == stick)
            return true;
    return false;
}

// The X layer answers kNoWindow when nothing matches, 0 when it has no display.
bool IsWindow(uint64_t window) { return window != 0 && window != COemStickServices::kNoWindow; }

uint64_t FindWindowOfClass(COemStickServices& services, const wchar_t* className)
{
    return services.FindWindow(NarrowLow8(className, kMaxClassName));
}

// One mouse record that moves by nothing: the pointer stays where it is, but the desktop sees it
// alive while the stick's middle button is held.
void InjectZeroMotion(COemStickServices& services)
{
    SInputRecord record{};
    record.type = INPUT_MOUSE;
    record.mi.dwFlags = MOUSEEVENTF_MOVE;
    services.SendInput(1, &record);
}
}  // namespace

// ---- Services ----

void COemStickServices::WallClock(int64_t* seconds, int64_t* microseconds)
{
    timeval now{};
    gettimeofday(&now, nullptr);
    *seconds = now.tv_sec;
    *microseconds = now.tv_usec;
}

uint64_t COemStickServices::FindWindow(const std::string& className)
{
    return CRavlinEnhXlib::GetInstance()->FindWindow(className, std::string());
}

int COemStickServices::PostAppMessage(uint64_t window, uint32_t message, uint64_t wParam, int64_t lParam)
{
    CEngineServices* engine = CEngineServices::Current();
    return engine ? engine->PostAppMessage(reinterpret_cast<HWND>(window), message, wParam, lParam) : 0;
}

uint32_t COemStickServices::SendInput(uint32_t count, const SInputRecord* records)
{
    CEngineServices* engine = CEngineServices::Current();
    return engine ? engine->SendInput(count, records, sizeof(SInputRecord)) : 0;
}

int32_t COemStickServices::GetOemStickMode(int32_t usbConnection)
{
    return ::GetOemStickMode(COrvaneZoom::g_theApp, usbConnection);
}

uint32_t COemStickServices::NowMilliseconds()
{
    int64_t seconds = 0;
    int64_t microseconds = 0;
    WallClock(&seconds, &microseconds);
    if (!m_bOriginTaken)
    {
        m_bOriginTaken = true;
        m_llOriginSeconds = seconds;
    }
    return static_cast<uint32_t>((seconds - m_llOriginSeconds) * 1000 + microseconds / 1000);
}

COemStickServices& COemStickServices::Current() { return g_pInstalled ? *g_pInstalled : DaemonServices(); }

COemStickServices* COemStickServices::Install(COemStickServices* services)
{
    COemStickServices* previous = g_pInstalled;
    g_pInstalled = services;
    return previous;
}

// ---- The tray icon zone's steps ----

void CZone::HandleOemStickPacket(IQelPacket*& packet, IQelPacket*& previous)
{
    COemStickServices& services = COemStickServices::Current();
    // The packet's own device, which need not be the zone's: without it every device test fails
    // and nothing goes out.
    CEngineServices* engine = CEngineServices::Current();
    CZoneDevice* device =
        engine && packet ? engine->GetDeviceLookup().DeviceByHandle(PacketValue(packet, QEL_PACKET_DEVICE)) : nullptr;
    const bool stick = IsPointingStick(device);
    const int32_t pegletMode = device ? device->m_lPegletMode : 0;
    const int32_t connection = device ? device->GetProperty(CZoneDevice::kConnectionProperty, 0) : 0;
    const uint32_t config =
        device ? static_cast<uint32_t>(device->GetProperty(CZoneDevice::kConfigBitsProperty, 0)) : 0;

    const uint32_t buttons = PacketBits(packet, QEL_PACKET_BUTTON_STATE);
    const uint32_t buttonsBefore = PacketBits(previous, QEL_PACKET_BUTTON_STATE);
    const uint32_t fingerState = PacketBits(packet, QEL_PACKET_FINGER_STATE);
    const bool middle = (buttons & kMiddleButton) != 0;

    // The triple press.
    if (stick)
    {
        if ((fingerState & kStickDragBit) || (buttons & kSideButtons))
            m_ulOemPressCount = 0;
        else if (middle && !(buttonsBefore & kMiddleButton))
        {
            const uint32_t now = services.NowMilliseconds();
            // Elapsed time as a difference: right across the clock's wrap and in the first
            // 1.5 s after the origin. A press too late starts a new series.
            if (m_ulOemPressCount != 0 && now - m_ulOemPressTime >= kPressWindowMs)
                m_ulOemPressCount = 0;
            ++m_ulOemPressCount;
            m_ulOemPressTime = now;
            if (m_ulOemPressCount >= kPressesToFire)
            {
                const uint64_t launcher = FindWindowOfClass(services, kLauncherClass);
                if (IsWindow(launcher))
                    services.PostAppMessage(launcher, kLauncherMessage, connection == kUsbConnection ? 1 : 0, 0);
                m_ulOemPressCount = 0;
            }
        }
    }

    // The stick mode refresh.
    if (pegletMode & kPegletStickMode)
    {
        if (middle)
            InjectZeroMotion(services);
        if ((!packet || PacketValue(packet, QEL_PACKET_SEQUENCE_NUMBER) % kStickModePeriod == 0) && stick)
        {
            const bool set = !(pegletMode & kPegletClearConfigBit) &&
                             services.GetOemStickMode(connection == kUsbConnection ? 1 : 0) == 0;
            device->SetStickConfigBit(set ? 1 : 0);
        }
    }

    // The held middle button.
    if ((pegletMode & kPegletHoldMotion) && stick && middle)
        InjectZeroMotion(services);

    // The companion window's messages. A device that is no stick asks nothing of the X server.
    if (!stick)
        return;
    const uint64_t companion = FindWindowOfClass(services, kCompanionClass);
    if (!IsWindow(companion))
        return;
    const bool locked = (config & kConfigLockedMiddle) != 0;
    const uint32_t bit = locked ? kLockedMiddleButton : kMiddleButton;
    const bool held = packet && (buttons & bit);
    const bool heldBefore = previous && (buttonsBefore & bit);
    int message = -1;
    if (held && (fingerState & kStickDragBit))
        message = kMoveMessage;
    else if (held && !heldBefore)
        message = kDownMessage;
    else if (!held && heldBefore)
        message = kUpMessage;
    if (message < 0)
        return;
    services.PostAppMessage(companion, m_ExposeMsg[(locked ? kLockedMessages : 0) + message], 0, 0);
}
