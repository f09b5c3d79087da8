// The tray's packet hook: the feed thread calls it with the GUI lock held. It follows the device
// between USB and internal, records the buttons and the finger's motion, and animates circular
// scrolling; what it changes on the screen (icons, menus) goes to the GUI thread.
#include "TrayAction.h"

#include "EngineServices.h"
#include "ManagedPointingDeviceList.h"
#include "PacketValues.h"
#include "PluginAction.h"
#include "QelPacket.h"
#include "ScrollAction.h"
#include "Zone.h"

#include <algorithm>
#include <cstdlib>

namespace
{
constexpr int32_t kConnectionProperty = 0x10000103;
constexpr int32_t kUsbConnection = 3;
// Non-zero while the device's buttons are not swapped; the recorded ones are swapped back then.
constexpr int32_t kButtonSwapItem = 0x1000372;
constexpr uint32_t kFingerTouching = 0x2000;
constexpr uint32_t kExtendedTouching = 0x100;
constexpr uint32_t kLeftButton = 1u << 16;
constexpr uint32_t kRightButton = 1u << 17;
constexpr uint32_t kBothButtons = 1u << 18;
// Gesture states of a zone in which the icon animates, the one of circular scrolling among them,
// and how often the others redraw.
constexpr uint32_t kFirstAnimatedState = 5;
constexpr uint32_t kLastAnimatedState = 7;
constexpr uint32_t kCircularState = 7;
constexpr int kSlowAnimationEvery = 10;
constexpr int kAnimationFrames = 4;
constexpr int kStickTypes[] = {4, 5};

uint8_t Low8(int32_t value) { return static_cast<uint8_t>(std::abs(value) & 0xFF); }

bool IsTouching(IQelPacket* packet)
{
    return (PacketBits(packet, QEL_PACKET_FINGER_STATE) & kFingerTouching) ||
           (PacketBits(packet, QEL_PACKET_EXTENDED_STATE) & kExtendedTouching);
}

// t lies within window units after the recorded time stamp.
bool WithinWindow(uint32_t t, uint32_t recorded, uint32_t window)
{
    return t >= recorded && static_cast<uint64_t>(t) <= static_cast<uint64_t>(recorded) + window;
}
}  // namespace

CManagedPointingDevice* CTrayAction::PacketDevice(IQelPacket* packet) const
{
    CEngineServices* engine = CEngineServices::Current();
    return engine ? engine->GetDeviceList().FindByHandle(PacketValue(packet, QEL_PACKET_DEVICE)) : nullptr;
}

void CTrayAction::DecodeButtons(IQelPacket* packet, uint32_t* timeStamp, int* left, int* right)
{
    *timeStamp = PacketBits(packet, QEL_PACKET_TIME_STAMP);
    const uint32_t buttons = PacketBits(packet, QEL_PACKET_BUTTON_STATE);
    *left = (buttons & kLeftButton) ? 1 : 0;
    *right = (buttons & kRightButton) ? 1 : 0;
    const bool both = (buttons & kBothButtons) != 0;
    // A press of both buttons that shows neither yet stays pending until one of them shows.
    if (both)
        m_bPendingPress = (!*left && !*right) ? 1 : 0;
    else if (!(m_bPendingPress && !*left && !*right))
        m_bPendingPress = 0;
}

int CTrayAction::OnPacket(CZone* zone, IQelPacket*& packet)
{
    if (!packet)
        return kNotActed;
    CManagedPointingDevice* device = PacketDevice(packet);
    if (device)
    {
        const int usb = device->GetProperty(kConnectionProperty) == kUsbConnection ? 1 : 0;
        if (usb != m_bCurrentDeviceIsUSB)
        {
            m_bCurrentDeviceIsUSB = usb;
            RunOnGuiThread([this]() { BuildPopupMenu(); });
        }
    }
    if (IsOemStyle())
        RememberStickPacket(packet);
    if (m_ulUseOrbiskTrayIcon)
    {
        UpdateButtonIcon(packet);
        return kActed;
    }
    if ((m_ulFlags & 0x30) != 0x10 || !m_bIconShown)
        return kNotActed;
    if (Animate())
        return kActed;

    uint32_t t = 0;
    int left = 0;
    int right = 0;
    DecodeButtons(packet, &t, &left, &right);
    if (zone != m_pRecordedZone)
    {
        // A moving finger that crosses into another zone keeps its zone for a while.
        if (m_ucMotion && static_cast<uint64_t>(t) < static_cast<uint64_t>(m_ulTimeStamp) + kZoneHoldWindow)
            return kNotActed;
        m_pRecordedZone = zone;
    }
    uint8_t motion = 0;
    if (IsTouching(packet))
    {
        const uint8_t z = Low8(PacketValue(packet, QEL_PACKET_Z));
        if (m_ulAnimatedIconColorId == kXYZMotionColorId)
            motion = std::max({static_cast<uint8_t>(4 * z), Low8(PacketValue(packet, QEL_PACKET_X)),
                               Low8(PacketValue(packet, QEL_PACKET_Y))});
        else
            motion = z;
    }
    CEngineServices* engine = CEngineServices::Current();
    CScrollAction* scroll = engine ? engine->GetScrollAction() : nullptr;
    const int scrolling = scroll && scroll->GetState() != CScrollAction::kStateIdle ? 1 : 0;
    if (left == m_lLeft && right == m_lRight && scrolling == m_bScrollActive && (m_ucMotion == 0 || motion != 0))
        if (motion / 8 == m_ucMotion / 8 || WithinWindow(t, m_ulTimeStamp, kSamePacketWindow))
            return kActed;
    m_bScrollActive = scrolling;
    if (m_ulShowPhysicalButtonWhenSwapped && (!device || device->GetProperty(kButtonSwapItem, 0) == 0))
        std::swap(left, right);
    m_lLeft = left;
    m_lRight = right;
    m_ucMotion = motion;
    m_ulTimeStamp = t;
    return kActed;
}

bool CTrayAction::Animate()
{
    CEngineServices* engine = CEngineServices::Current();
    CScrollAction* scroll = engine ? engine->GetScrollAction() : nullptr;
    if (!m_ulShowAnimatedVortanIcons || !scroll)
        return false;
    CZone* current = scroll->GetCurrentZone();
    if (!current)
    {
        m_lFrameIndex = 0;
        return false;
    }
    const uint32_t state = current->GetGestureState();
    if (state < kFirstAnimatedState || state > kLastAnimatedState || scroll->IsZoomCursorShown())
    {
        m_lCallCounter = 0;
        return false;
    }
    const int direction = current->GetVortanState();
    ++m_lCallCounter;
    if (direction != 0 && state == kCircularState)
    {
        if (m_lCallCounter % 2 == 1)
            return true;
        m_lFrameIndex = (m_lFrameIndex + 1) % kAnimationFrames;
    }
    else if (state == kCircularState || m_lCallCounter % kSlowAnimationEvery != 0)
    {
        return true;
    }
    wxIcon* frame = m_pAnimationIcons[direction == 1 ? 0 : 1][m_lFrameIndex];
    RunOnGuiThread([this, frame]() { ApplyIcon(frame); });
    return true;
}

void CTrayAction::UpdateButtonIcon(IQelPacket* packet)
{
    if (!packet)
        return;
    uint32_t t = 0;
    int left = 0;
    int right = 0;
    DecodeButtons(packet, &t, &left, &right);
    const uint8_t motion = IsTouching(packet) ? Low8(PacketValue(packet, QEL_PACKET_Z)) : 0;
    if (left == m_lLeft && right == m_lRight && (motion != 0 || m_ucMotion == 0) &&
        WithinWindow(t, m_ulTimeStamp, kSamePacketWindow))
        return;
    wxIcon* icon = left ? m_pLeftButtonIcon : right ? m_pRightButtonIcon : m_pDefaultIcon;
    RunOnGuiThread([this, icon]() { ApplyIcon(icon); });
    m_lLeft = left;
    m_lRight = right;
    m_ucMotion = motion;
    m_ulTimeStamp = t;
}

void CTrayAction::RememberStickPacket(IQelPacket* packet)
{
    CPluginAction* plugin = CPluginAction::OfEngine();
    if (!packet || !plugin || !plugin->GetOrvaneZoom())
        return;
    CManagedPointingDevice* device = PacketDevice(packet);
    const int32_t type = device ? device->GetDeviceType() : 0;
    if (std::find(std::begin(kStickTypes), std::end(kStickTypes), type) == std::end(kStickTypes))
        return;
    // The stick's button edges end in the zone-notify flags, which are always 0: only the copy lasts.
    if (m_pStoredPacket)
        m_pStoredPacket->Copy(packet);
}
