#include "ManagedPointingDevice.h"

#include "EngineServices.h"
#include "Macro.h"
#include "PluginAction.h"
#include "QelDevice.h"
#include "QelPacket.h"
#include "RegistryKey.h"
#include "SliderZone.h"

#include <string>

namespace
{
const wchar_t kCplKey[] = L"Software\\Qelvaro\\RavlinCpl";
// The styles that keep most gesture switches in the device's feature item, a set bit switching off.
bool KeepsSwitchesInItem(uint32_t style) { return style == 8 || style == 9 || style == 11; }

uint32_t ReadUIStyle()
{
    CRegistryKey key(HKEY_LOCAL_MACHINE, kCplKey, 0);
    uint32_t style = 0;
    const uint32_t none = 0;
    key.GetDWORD(L"UIStyle", &style, &none);
    return style;
}

constexpr uint32_t kEnabled = 0x1;
// The word's bits and the feature item's bits that switch the same gestures, off when set.
struct SItemSwitch
{
    uint32_t wordBit;
    uint32_t itemBit;
};
constexpr SItemSwitch kItemSwitches[] = {{0x1, 0x20}, {0x2, 0x4}, {0x8, 0x8}, {0x20, 0x100}, {0x80, 0x10}, {0x1000, 0x2}};
// Word bits of the zones switched alike in every style (their enabled bit).
struct SZoneSwitch
{
    const wchar_t* zone;
    uint32_t wordBit;
};
constexpr SZoneSwitch kEdgePullSwitches[] = {{L"Top Edge Pull", 0x2000},
                                             {L"Bottom Edge Pull", 0x10000},
                                             {L"Right Edge Pull", 0x8000},
                                             {L"Left Edge Pull", 0x4000}};
constexpr SZoneSwitch kWingSwitches[] = {{L"Right Wing", 0x200000}, {L"Left Wing", 0x100000}};
// The word's bits of the gesture switch item 0x1000245, bit for bit.
constexpr SItemSwitch kGestureItemSwitches[] = {{0x1000, 0x1}, {0x200, 0x2}, {0x400, 0x4}, {0x800, 0x8}};

const wchar_t kPluginZone[] = L"Plugin Zone";
const wchar_t kPinchZone[] = L"Pinch";
constexpr uint32_t kPluginTapBits = 0x6;
constexpr uint32_t kPluginFlickBit = 0x40;
constexpr uint32_t kPluginScrollBits = 0x30;
constexpr uint32_t kPluginVerticalBit = 0x10;
constexpr uint32_t kPluginHorizontalBit = 0x20;
constexpr uint32_t kPluginPanBits = 0x300;

constexpr uint32_t kScrollWordBit = 0x1;
constexpr uint32_t kTwoFingerScrollWordBit = 0x2;
constexpr uint32_t kPluginTapWordBit = 0x4;
constexpr uint32_t kTwistWordBit = 0x8;
constexpr uint32_t kPinchWordBit = 0x10;
constexpr uint32_t kPluginScrollWordBit = 0x20;
constexpr uint32_t kPluginFlickWordBit = 0x40;
constexpr uint32_t kPluginPanWordBit = 0x80;
constexpr uint32_t kPluginVerticalWordBit = 0x800000;
constexpr uint32_t kPluginHorizontalWordBit = 0x1000000;

// Zone types that scroll: vertical, horizontal, the left slider.
constexpr uint32_t kVerticalScrollType = 1;
constexpr uint32_t kHorizontalScrollType = 2;
constexpr uint32_t kLeftSliderType = 11;

uint32_t WithBit(uint32_t flags, uint32_t bits, bool on) { return on ? (flags | bits) : (flags & ~bits); }
}  // namespace

// The twist zone the word switches: "Free Twist" on a device that reports free twisting, else (or
// without it) "Twist".
static CZone* FindTwistZone(CManagedPointingDevice& device)
{
    CZone* zone = nullptr;
    if (static_cast<uint32_t>(device.GetProperty(CManagedPointingDevice::kCapabilitiesProperty)) & 0x800)
        zone = device.FindZone(L"Free Twist");
    return zone ? zone : device.FindZone(L"Twist");
}

// A scrolling zone stops its scrolling (with an empty packet); any other zone ends its gesture.
static void StopZone(CZone* zone, bool scrolling)
{
    CSliderZone* slider = scrolling ? dynamic_cast<CSliderZone*>(zone) : nullptr;
    if (!slider)
    {
        zone->EndGesture(1);
        return;
    }
    IQelPacket* empty = new CQelPacket;
    empty->AddRef();
    slider->StopScrolling(empty);
    empty->Release();
}

int32_t CManagedPointingDevice::GetGestureEnableWord(int defaultValue)
{
    const uint32_t style = ReadUIStyle();
    CMultiLevelRegistryKey chain;
    if (!BuildZoneConfigKeys(chain, 0, nullptr, 1, 0))
        return -1;
    IQelDevice* device = GetDevice();
    const auto item = [device, defaultValue](int id) -> uint32_t {
        int value = 0;
        if (!device || (defaultValue ? device->GetPropertyDefault(id, &value) : device->GetProperty(id, &value)) != 0)
            return 0;
        return static_cast<uint32_t>(value);
    };
    const auto flags = [&chain, defaultValue](CZone* zone) -> uint32_t {
        if (!zone)
            return 0;
        if (!defaultValue)
            return zone->QueryUserZoneFlags();
        // Where no level holds the zone's flags, its kind's defaults apply, as when it loads them.
        const uint32_t kindDefault = CZone::GetDefaultFlags(zone->GetInitialisedType()).UserZoneFlags;
        return zone->QueryUserZoneFlags(&kindDefault, &chain);
    };
    const auto enabled = [&](const wchar_t* name) { return (flags(FindZone(name)) & kEnabled) != 0; };

    uint32_t word = 0;
    const uint32_t plugin = flags(FindZone(kPluginZone));
    if (KeepsSwitchesInItem(style))
    {
        const uint32_t switches = item(kFeatureSwitchItem);
        for (const SItemSwitch& entry : kItemSwitches)
            if (!(switches & entry.itemBit))
                word |= entry.wordBit;
    }
    else
    {
        if (enabled(L"Vertical Scrolling") || enabled(L"Horizontal Scrolling"))
            word |= kScrollWordBit;
        if (enabled(L"2FVertical Scrolling") || enabled(L"2FHorizontal Scrolling"))
            word |= kTwoFingerScrollWordBit;
        if (flags(FindTwistZone(*this)) & kEnabled)
            word |= kTwistWordBit;
        const uint32_t scroll = plugin & kPluginScrollBits;
        if (scroll == kPluginScrollBits)
            word |= kPluginScrollWordBit;
        else if (scroll == kPluginVerticalBit)
            word |= kPluginVerticalWordBit;
        else if (scroll == kPluginHorizontalBit)
            word |= kPluginHorizontalWordBit;
        if (plugin & kPluginPanBits)
            word |= kPluginPanWordBit;
    }
    if (enabled(kPinchZone))
        word |= kPinchWordBit;
    if (plugin & kPluginTapBits)
        word |= kPluginTapWordBit;
    if (plugin & kPluginFlickBit)
        word |= kPluginFlickWordBit;
    for (const SZoneSwitch& entry : kEdgePullSwitches)
        if (enabled(entry.zone))
            word |= entry.wordBit;
    for (const SZoneSwitch& entry : kWingSwitches)
        if (enabled(entry.zone))
            word |= entry.wordBit;
    if (!device)
        return static_cast<int32_t>(word);
    const uint32_t gestures = item(kGestureSwitchItem);
    // Bit 0x1 of the item is written from the word but never read back into it.
    for (const SItemSwitch& entry : kGestureItemSwitches)
        if (entry.itemBit != 0x1 && (gestures & entry.itemBit))
            word |= entry.wordBit;
    return static_cast<int32_t>(word);
}

int CManagedPointingDevice::SetGestureEnableWord(uint32_t word)
{
    // Each zone's enabled bit (or other bits) from the word, after it stopped.
    const auto setFlags = [](CZone* zone, bool scrolling, uint32_t bits, bool on) {
        if (!zone)
            return;
        StopZone(zone, scrolling);
        zone->SetUserZoneFlags(WithBit(zone->QueryUserZoneFlags(), bits, on), 1);
    };
    IQelDevice* device = GetDevice();
    if (KeepsSwitchesInItem(ReadUIStyle()))
    {
        uint32_t switches = m_ulFilterStateItem;
        for (const SItemSwitch& entry : kItemSwitches)
            switches = WithBit(switches, entry.itemBit, !(word & entry.wordBit));
        m_ulFilterStateItem = switches;
        if (device)
            device->SetProperty(kFeatureSwitchItem, static_cast<int32_t>(switches));
    }
    else
    {
        for (const wchar_t* name : {L"Vertical Scrolling", L"Horizontal Scrolling"})
            setFlags(FindZone(name), true, kEnabled, word & kScrollWordBit);
        for (const wchar_t* name : {L"2FVertical Scrolling", L"2FHorizontal Scrolling"})
            setFlags(FindZone(name), true, kEnabled, word & kTwoFingerScrollWordBit);
        setFlags(FindTwistZone(*this), false, kEnabled, word & kTwistWordBit);
        if (CZone* plugin = FindZone(kPluginZone))
        {
            StopZone(plugin, false);
            uint32_t flags = WithBit(plugin->QueryUserZoneFlags(), kPluginPanBits, word & kPluginPanWordBit);
            if (word & kPluginScrollWordBit)
                flags |= kPluginScrollBits;
            else
            {
                flags &= ~kPluginScrollBits;
                if (word & kPluginVerticalWordBit)
                    flags |= kPluginVerticalBit;
                if (word & kPluginHorizontalWordBit)
                    flags |= kPluginHorizontalBit;
            }
            plugin->SetUserZoneFlags(flags, 1);
        }
    }
    setFlags(FindZone(kPinchZone), false, kEnabled, word & kPinchWordBit);
    if (CZone* plugin = FindZone(kPluginZone))
    {
        StopZone(plugin, false);
        uint32_t flags = WithBit(plugin->QueryUserZoneFlags(), kPluginTapBits, word & kPluginTapWordBit);
        plugin->SetUserZoneFlags(WithBit(flags, kPluginFlickBit, word & kPluginFlickWordBit), 1);
    }
    for (const SZoneSwitch& entry : kEdgePullSwitches)
        setFlags(FindZone(entry.zone), true, kEnabled, word & entry.wordBit);
    // The wings only change their switch; they end any gesture first like every other zone.
    for (const SZoneSwitch& entry : kWingSwitches)
        setFlags(FindZone(entry.zone), false, kEnabled, word & entry.wordBit);
    if (device)
    {
        int value = 0;
        // An item that cannot be read is written from the word alone.
        if (device->GetProperty(kGestureSwitchItem, &value) != 0)
            value = 0;
        uint32_t gestures = static_cast<uint32_t>(value);
        for (const SItemSwitch& entry : kGestureItemSwitches)
            gestures = WithBit(gestures, entry.itemBit, word & entry.wordBit);
        device->SetProperty(kGestureSwitchItem, static_cast<int32_t>(gestures));
    }
    return 1;
}

void CManagedPointingDevice::EndAllZoneGestures()
{
    Node* position = nullptr;
    for (CZone* zone = GetFirst(&position); zone; zone = GetNext(&position))
    {
        const uint32_t type = zone->GetZoneType();
        StopZone(zone, type == kVerticalScrollType || type == kHorizontalScrollType || type == kLeftSliderType);
    }
}

int CManagedPointingDevice::SaveButtonMacro(uint32_t propertyId)
{
    if (propertyId < kFirstButtonMacroItem || propertyId > kLastButtonMacroItem || (propertyId & 0xFFFF) != 0)
        return 1;
    // Button n's custom zone: n << 12 | 0x10.
    const uint32_t button = ((propertyId - kFirstButtonMacroItem) >> 16) + 1;
    const uint32_t zone = (button << 12) | 0x10;
    CPluginAction* plugin = CPluginAction::OfEngine();
    if (!plugin)
        return 0;
    CEngineServices* engine = CEngineServices::Current();
    const int32_t handle = GetHandle();
    const wchar_t* actionName = CPluginAction::GetActionName(engine->GetRavlinAPI().GetPlugInActionID(handle, zone, L"Ravlin"));
    if (!actionName || !*actionName)
        return 0;
    const CPlugInConfigCache& cache = plugin->m_ConfigCache;
    const CPlugInConfigCache::SEntry* cached = cache.GetEntry(cache.Find(handle, static_cast<int32_t>(zone), actionName));
    const int defaultsOnly = cached ? cached->defaults : 0;
    plugin->LoadActionParameter(handle, zone, actionName, defaultsOnly);
    // The parameter names the stored value that holds the macro.
    cached = cache.GetEntry(cache.Find(handle, static_cast<int32_t>(zone), actionName));
    std::wstring valueName = cached ? cached->valueText : std::wstring();
    CMacro macro;
    macro.Attach(handle, zone, valueName.empty() ? nullptr : valueName.c_str(), actionName, defaultsOnly);
    macro.Save(&valueName);
    return plugin->SetActionParameter(handle, zone, valueName.c_str(), actionName, 1) != 0 ? 1 : 0;
}

int64_t CManagedPointingDevice::GetZoneBinaryProperty(int64_t itemWord, uint64_t buffer, int defaultValue)
{
    (void)itemWord, (void)buffer, (void)defaultValue;
    return -1;
}
