// The zone-held properties: settings that live in a device's zones or in the device object, read
// (current or default) and written by identifier through the daemon's messages 0x8005 to 0x8007.
// A zone row names its zones, the value it reads and writes and the seed of its default; the rows
// that act on the device itself are answered before the zone rows.
#include "ManagedPointingDevice.h"
#include "ManagedPointingDeviceList.h"

#include "DeviceQueries.h"
#include "MagnifierZone.h"
#include "OSDManager.h"
#include "PinchZone.h"
#include "QelDevice.h"
#include "QelPacket.h"
#include "RavlinEnh.h"
#include "RegistryKey.h"
#include "SliderZone.h"
#include "StickScrollZone.h"
#include "VeltrapZones.h"

#include <cstdlib>
#include <string>

namespace
{
// The zones a row reads and writes, by the names the settings load gives them.
enum EZone : uint8_t
{
    kNoZone,
    kV,
    kH,
    k2V,
    k2H,
    k3V,
    k3H,
    k4V,
    k4H,
    kSlider0,
    kSlider1,
    kLeftSlider,
    kEdgeFinder,
    kBackForward,
    kBounceBack,
    kPinch,
    kTwist,
    kPlugin,
    kStickScroll,
    kMagnifier,
    kMovie,
    kMusic,
    kTopEdgePull,
    kBottomEdgePull,
    kLeftEdgePull,
    kRightEdgePull,
    kGroup,
    kChild0,
    kVScrollBand,
    k2FHScrollBand,
    k2FVScrollBand,
};

const wchar_t* const kZoneNames[] = {
    nullptr,
    L"Vertical Scrolling",
    L"Horizontal Scrolling",
    L"2FVertical Scrolling",
    L"2FHorizontal Scrolling",
    L"3FVertical Scrolling",
    L"3FHorizontal Scrolling",
    L"4FVertical Scrolling",
    L"4FHorizontal Scrolling",
    L"Slider0 Zone",
    L"Slider1 Zone",
    L"Left Slider Zone",
    L"EdgeFinder",
    L"BackForward",
    L"BounceBack",
    L"Pinch",
    nullptr,  // "Twist" or "Free Twist", by the device's capability
    L"Plugin Zone",
    L"Stick Scrolling Zone",
    L"Magnifier",
    L"Theater Pad\\Movie Zone",
    L"Theater Pad\\Music Zone",
    L"Top Edge Pull",
    L"Bottom Edge Pull",
    L"Left Edge Pull",
    L"Right Edge Pull",
    L"Veltrap Group\\Starting Zone Group",
    nullptr,  // the group's child "<group>\0"
    L"Veltrap Group\\VScroll Zone",
    L"Veltrap Group\\2FHScroll Zone",
    L"Veltrap Group\\2FVScroll Zone",
};

// What a zone row reads and writes.
enum class EValue : uint8_t
{
    Flags,           // UserZoneFlags
    AnyBits,         // 1 when any of bits is set; a set switches all of them
    AllBits,         // 1 when all of bits are set; a set switches all of them
    NotBit,          // 1 when the bit is clear; a non-zero set clears it
    EnableSwitch,    // bit 0x1; a set switches it by v != 0 and keeps the other bits
    MultiFingerBit,  // a bit that needs the multi-finger capability
    Width,           // the slider's signed edge width
    Scale,           // the slider's SliderScale
    Friction,        // SliderFriction of the first zone; a set changes both
    ConfigFlagsEx,   // ConfigFlagsEx of the first zone; a set changes both, with flags bit 0x4
    Reverse,         // the reverse bit in the saved flags of both zones
    Circular,        // bit 0x10 of either zone; a set changes both
    SliderAction,    // 0 for ActionType 2, else 4096
    ActionType,
    PalmIndex,       // set only: the zone's palm sensitivity index, 0 to 7
    PinchScale,
    StickScale,
    GlassWidth,
    GlassHeight,
    ZoomIndex,
    LoX,
    HiX,
    LoY,
    HiY,
    CenterX,
    CenterY,
    Radius,
    FingerDistance,
    EdgeDistance,
    Timeout,
    EdgePullX,       // width in X device units, stored in micrometres
    EdgePullY,
    Associated,      // set only: the group's child whose Association is the identifier
    CustomZone,      // the plug-in zone's flags; a set is accepted without effect
};

// How a row's default is seeded: a plain value, the UserZoneFlags or ConfigFlagsEx of a zone
// type's defaults, or the type's word itself without a registry read.
enum class ESeed : uint8_t
{
    Value,
    TypeFlags,
    TypeConfigFlagsEx,
    TypeWordOnly,
};

struct SZoneRow
{
    uint32_t identifier;
    EValue value;
    EZone zone;
    EZone second;
    uint32_t bits;
    ESeed seedKind;
    int32_t seed;
    // A read without the zone answers 0 instead of -1.
    bool zeroWhenMissing;
};

constexpr bool Z = true;   // zero when missing
constexpr bool N = false;  // -1 when missing
using V = EValue;
using S = ESeed;

const SZoneRow kZoneRows[] = {
    {0x000000, V::Flags, kV, kNoZone, 0, S::TypeFlags, 1, Z},
    {0x010000, V::Width, kV, kNoZone, 0, S::Value, -268, N},
    {0x020000, V::Scale, kV, kNoZone, 0, S::Value, 128, N},
    {0x030000, V::Flags, kH, kNoZone, 0, S::TypeFlags, 2, Z},
    {0x040000, V::Width, kH, kNoZone, 0, S::Value, 268, N},
    {0x050000, V::Scale, kH, kNoZone, 0, S::Value, 128, N},
    {0x070000, V::Flags, kEdgeFinder, kNoZone, 0, S::TypeFlags, 16, N},
    {0x0A0000, V::AnyBits, kPlugin, kNoZone, 0x336, S::TypeFlags, 21, N},
    {0x0B0000, V::AllBits, kPlugin, kNoZone, 0x6, S::TypeFlags, 21, N},
    {0x0C0000, V::AnyBits, kPlugin, kNoZone, 0x30, S::TypeFlags, 21, N},
    {0x120000, V::Flags, kBackForward, kNoZone, 0, S::TypeWordOnly, 10, N},
    {0x130000, V::Flags, kStickScroll, kNoZone, 0, S::TypeFlags, 23, N},
    {0x140000, V::StickScale, kStickScroll, kNoZone, 0, S::Value, 40, N},
    {0x1E0000, V::Flags, kBounceBack, kNoZone, 0, S::TypeFlags, 17, N},
    {0x1F0000, V::Flags, kPinch, kNoZone, 0, S::TypeFlags, 18, N},
    {0x200000, V::Flags, kSlider0, kNoZone, 0, S::TypeFlags, 12, Z},
    {0x210000, V::Flags, kSlider1, kNoZone, 0, S::TypeFlags, 13, Z},
    {0x220000, V::Scale, kSlider0, kNoZone, 0, S::Value, 512, Z},
    {0x230000, V::Scale, kSlider1, kNoZone, 0, S::Value, 512, Z},
    {0x250000, V::Flags, kLeftSlider, kNoZone, 0, S::TypeFlags, 11, Z},
    {0x2A0000, V::SliderAction, kSlider0, kNoZone, 0, S::Value, 0, N},
    {0x2B0000, V::Scale, kSlider0, kNoZone, 0, S::Value, 512, N},
    {0x2C0000, V::SliderAction, kSlider1, kNoZone, 0, S::Value, 0, N},
    {0x2D0000, V::Scale, kSlider1, kNoZone, 0, S::Value, 512, N},
    {0x3F0000, V::Width, kLeftSlider, kNoZone, 0, S::Value, 268, Z},
    {0x400000, V::Scale, kLeftSlider, kNoZone, 0, S::Value, 256, Z},
    {0x410000, V::Reverse, k2V, k2H, 0, S::Value, 0, N},
    {0x420000, V::ConfigFlagsEx, kV, kH, 0, S::TypeConfigFlagsEx, 1, Z},
    {0x430000, V::AnyBits, kPlugin, kNoZone, 0x2, S::TypeFlags, 21, N},
    {0x440000, V::AnyBits, kPlugin, kNoZone, 0x4, S::TypeFlags, 21, N},
    {0x450000, V::Flags, kTwist, kNoZone, 0, S::TypeFlags, 19, N},
    {0x460000, V::AnyBits, kPlugin, kNoZone, 0x10, S::TypeFlags, 21, N},
    {0x470000, V::AnyBits, kPlugin, kNoZone, 0x20, S::TypeFlags, 21, N},
    {0x480000, V::Scale, k2V, kNoZone, 0, S::Value, 128, Z},
    {0x490000, V::Scale, k2H, kNoZone, 0, S::Value, 128, Z},
    {0x4A0000, V::AnyBits, kPlugin, kNoZone, 0x40, S::TypeFlags, 21, N},
    {0x4B0000, V::AnyBits, kPlugin, kNoZone, 0x80, S::TypeFlags, 21, N},
    {0x4C0000, V::Flags, k2V, kNoZone, 0, S::TypeFlags, 3, Z},
    {0x4D0000, V::Flags, k2H, kNoZone, 0, S::TypeFlags, 4, Z},
    {0x4E0000, V::PalmIndex, kV, kNoZone, 0, S::Value, 0, N},
    {0x4F0000, V::PalmIndex, kH, kNoZone, 0, S::Value, 0, N},
    {0x500000, V::PalmIndex, k2V, kNoZone, 0, S::Value, 0, N},
    {0x510000, V::PalmIndex, k2H, kNoZone, 0, S::Value, 0, N},
    {0x520000, V::PalmIndex, kPinch, kNoZone, 0, S::Value, 0, N},
    {0x530000, V::PalmIndex, kTwist, kNoZone, 0, S::Value, 0, N},
    {0x540000, V::PalmIndex, kPlugin, kNoZone, 0, S::Value, 0, N},
    {0x550000, V::PalmIndex, kLeftSlider, kNoZone, 0, S::Value, 0, N},
    {0x560000, V::PalmIndex, kSlider0, kNoZone, 0, S::Value, 0, N},
    {0x570000, V::PalmIndex, kSlider1, kNoZone, 0, S::Value, 0, N},
    {0x580000, V::PinchScale, kPinch, kNoZone, 0, S::Value, 512, Z},
    {0x590000, V::Flags, k4H, kNoZone, 0, S::Value, 0, Z},
    {0x5A0000, V::Flags, k4V, kNoZone, 0, S::TypeFlags, 7, Z},
    {0x5C0000, V::MultiFingerBit, kPlugin, kNoZone, 0x400, S::TypeFlags, 21, N},
    {0x610000, V::AnyBits, kMagnifier, kNoZone, 0x1, S::TypeFlags, 26, N},
    {0x620000, V::GlassWidth, kMagnifier, kNoZone, 0, S::Value, 200, N},
    {0x630000, V::GlassHeight, kMagnifier, kNoZone, 0, S::Value, 100, N},
    {0x640000, V::ZoomIndex, kMagnifier, kNoZone, 0, S::Value, 2, N},
    {0x650000, V::NotBit, k3V, kNoZone, 0x4000000, S::TypeFlags, 5, N},
    {0x660000, V::NotBit, k3V, kNoZone, 0x8000000, S::TypeFlags, 5, N},
    {0x670000, V::ConfigFlagsEx, k2V, k2H, 0, S::TypeConfigFlagsEx, 3, Z},
    {0x680000, V::EnableSwitch, kGroup, kNoZone, 0, S::TypeFlags, 27, N},
    {0x690000, V::LoX, kChild0, kNoZone, 0, S::Value, 0, N},
    {0x6A0000, V::HiX, kChild0, kNoZone, 0, S::Value, 0, N},
    {0x6B0000, V::LoY, kChild0, kNoZone, 0, S::Value, 0, N},
    {0x6C0000, V::HiY, kChild0, kNoZone, 0, S::Value, 0, N},
    {0x6D0000, V::EnableSwitch, k2FHScrollBand, kNoZone, 0, S::TypeFlags, 27, N},
    {0x6E0000, V::EnableSwitch, k2FVScrollBand, kNoZone, 0, S::TypeFlags, 27, N},
    {0x6F0000, V::FingerDistance, k2FHScrollBand, kNoZone, 0, S::Value, 2756, N},
    {0x700000, V::FingerDistance, k2FVScrollBand, kNoZone, 0, S::Value, 2756, N},
    {0x710000, V::EnableSwitch, kVScrollBand, kNoZone, 0, S::TypeFlags, 27, N},
    {0x720000, V::EdgeDistance, kVScrollBand, kNoZone, 0, S::Value, 0, N},
    {0x730000, V::Associated, kGroup, kNoZone, 0, S::Value, 0, N},
    {0x740000, V::Associated, kGroup, kNoZone, 0, S::Value, 0, N},
    {0x750000, V::Circular, kV, kH, 0x10, S::TypeFlags, 1, N},
    {0x790000, V::EnableSwitch, kMovie, kNoZone, 0, S::TypeFlags, 33, N},
    {0x7A0000, V::EnableSwitch, kMusic, kNoZone, 0, S::TypeFlags, 34, N},
    {0x7D0000, V::Friction, kV, kH, 0, S::Value, 10, Z},
    {0x7E0000, V::Friction, k2V, k2H, 0, S::Value, 10, Z},
    {0x7F0000, V::Timeout, kGroup, kNoZone, 0, S::Value, 0, N},
    {0x20010000, V::CenterX, kChild0, kNoZone, 0, S::Value, 0, N},
    {0x20020000, V::CenterY, kChild0, kNoZone, 0, S::Value, 0, N},
    {0x20030000, V::Radius, kChild0, kNoZone, 0, S::Value, 0, N},
    {0x20040000, V::Flags, k3V, kNoZone, 0, S::TypeFlags, 5, Z},
    {0x20050000, V::NotBit, k4V, kNoZone, 0x4000000, S::TypeFlags, 7, N},
    {0x20060000, V::NotBit, k4V, kNoZone, 0x8000000, S::TypeFlags, 7, N},
    {0x20080000, V::ActionType, k2V, kNoZone, 0, S::Value, 3, Z},
    {0x20090000, V::ActionType, k2H, kNoZone, 0, S::Value, 3, Z},
    {0x200B0000, V::Reverse, kV, kH, 0, S::Value, 0, N},
    {0x200C0000, V::Flags, k3H, kNoZone, 0, S::TypeFlags, 6, Z},
    {0x200D0000, V::AnyBits, kPlugin, kNoZone, 0x800, S::TypeFlags, 21, N},
    {0x200E0000, V::EdgePullY, kTopEdgePull, kNoZone, 0, S::Value, -5000, N},
    {0x200F0000, V::EdgePullY, kBottomEdgePull, kNoZone, 0, S::Value, 5000, N},
    {0x20100000, V::EdgePullX, kLeftEdgePull, kNoZone, 0, S::Value, 5000, N},
    {0x20200000, V::EdgePullX, kRightEdgePull, kNoZone, 0, S::Value, -5000, N},
};

// Custom-zone identifiers: the plug-in zone's flags, a set accepted without effect.
constexpr SZoneRow kCustomZoneRow = {0x800000, V::CustomZone, kPlugin, kNoZone, 0, S::TypeFlags, 21, N};
constexpr uint32_t kFirstCustomZone = 0x800000;
constexpr uint32_t kLastCustomZone = 0xFF0000;

constexpr uint32_t kEnabledBit = 0x1;
// Capability bit (property 0x10000D5) of a device whose twist zone is "Free Twist".
constexpr uint32_t kFreeTwistCapability = 0x800;
constexpr uint32_t kConfigFlagsExSwitchBit = 0x4;
constexpr uint32_t kReverseBit = CSliderZone::kUserReverse;
constexpr uint32_t kPluginActionType = 2;
constexpr uint32_t kScrollActionType = 3;
constexpr int32_t kSliderActionValue = 4096;
constexpr uint32_t kPalmSensitivityLevels = 8;
// Micrometres per inch, for the edge-pull widths.
constexpr int64_t kMicrometresPerInch = 25400;

const SZoneRow* FindRow(uint32_t identifier)
{
    if (identifier >= kFirstCustomZone && identifier <= kLastCustomZone)
        return &kCustomZoneRow;
    for (const SZoneRow& row : kZoneRows)
        if (row.identifier == identifier)
            return &row;
    return nullptr;
}

uint32_t WithBits(uint32_t flags, uint32_t bits, bool on) { return on ? (flags | bits) : (flags & ~bits); }

// a / b rounded half away from zero; b > 0.
int32_t RoundedDivide(int64_t a, int64_t b)
{
    const int64_t magnitude = (std::llabs(a) * 2 + b) / (b * 2);
    return static_cast<int32_t>(a < 0 ? -magnitude : magnitude);
}

int32_t EngineDisplayAngle() { return CRavlinEnh::s_pInstance ? CRavlinEnh::s_pInstance->m_lDisplayAngle : 0; }

// A zone about to change ends what it runs: a slider stops scrolling (with an empty packet), the
// pinch its pinch, any other zone its gesture.
void EndZoneGesture(CZone* zone)
{
    if (CSliderZone* slider = dynamic_cast<CSliderZone*>(zone))
    {
        IQelPacket* empty = new CQelPacket;
        empty->AddRef();
        slider->StopScrolling(empty);
        empty->Release();
    }
    else if (CPinchZone* pinch = dynamic_cast<CPinchZone*>(zone))
        pinch->EndPinch(1, nullptr);
    else
        zone->EndGesture(1);
}

// The zones of a row, resolved on the device.
struct SRowZones
{
    CZone* first = nullptr;
    CZone* second = nullptr;
    bool Any() const { return first || second; }
};
}  // namespace

// The zone of a row's slot on this device.
static CZone* ResolveZone(CManagedPointingDevice& device, EZone slot)
{
    switch (slot)
    {
    case kNoZone:
        return nullptr;
    case kTwist:
    {
        CZone* zone = nullptr;
        if (static_cast<uint32_t>(device.GetProperty(CManagedPointingDevice::kCapabilitiesProperty)) &
            kFreeTwistCapability)
            zone = device.FindZone(L"Free Twist");
        return zone ? zone : device.FindZone(L"Twist");
    }
    case kChild0:
    {
        auto* group = dynamic_cast<CVeltrapStartingZoneGroup*>(device.FindZone(kZoneNames[kGroup]));
        if (!group)
            return nullptr;
        const std::wstring name = group->GetName() + L"\\0";
        CQelList<CZone>::Node* position = nullptr;
        for (CZone* child = group->GetFirst(&position); child; child = group->GetNext(&position))
            if (child->GetName() == name)
                return child;
        return nullptr;
    }
    default:
        return device.FindZone(kZoneNames[slot]);
    }
}

// The value of a zone row: current without keys, else the default from the keys and the row's seed.
static int32_t ReadZoneRow(CManagedPointingDevice& device, const SZoneRow& row, const SRowZones& zones,
                           CMultiLevelRegistryKey* keys)
{
    CZone* zone = zones.first ? zones.first : zones.second;
    uint32_t seed = static_cast<uint32_t>(row.seed);
    if (row.seedKind == ESeed::TypeFlags || row.seedKind == ESeed::TypeWordOnly)
        seed = CZone::GetDefaultFlags(static_cast<uint32_t>(row.seed)).UserZoneFlags;
    else if (row.seedKind == ESeed::TypeConfigFlagsEx)
        seed = CZone::GetDefaultFlags(static_cast<uint32_t>(row.seed)).ConfigFlagsEx;
    const uint32_t* def = keys ? &seed : nullptr;
    const auto flags = [&](CZone* z, const uint32_t* d) { return z->QueryUserZoneFlags(d, keys); };
    auto* slider = dynamic_cast<CSliderZone*>(zone);
    auto* region = dynamic_cast<CRegionZone*>(zone);
    switch (row.value)
    {
    case EValue::Flags:
    case EValue::CustomZone:
        if (row.seedKind == ESeed::TypeWordOnly)
            return static_cast<int32_t>(keys ? seed : zone->QueryUserZoneFlags());
        return static_cast<int32_t>(flags(zone, def));
    case EValue::AnyBits:
        return (flags(zone, def) & row.bits) ? 1 : 0;
    case EValue::AllBits:
        return (flags(zone, def) & row.bits) == row.bits ? 1 : 0;
    case EValue::NotBit:
        return (flags(zone, def) & row.bits) ? 0 : 1;
    case EValue::EnableSwitch:
        return (flags(zone, def) & kEnabledBit) ? 1 : 0;
    case EValue::MultiFingerBit:
        // The current value needs the capability; the default does not ask for it.
        if (!keys && !device.m_bMultiFingerGestures && !device.m_bMultiFingerReport)
            return 0;
        return (flags(zone, def) & row.bits) ? 1 : 0;
    case EValue::Width:
        return slider ? slider->QueryEdgeWidth(def, keys) : -1;
    case EValue::Scale:
        return slider ? static_cast<int32_t>(slider->QuerySliderScale(def, keys)) : -1;
    case EValue::Friction:
        return slider ? static_cast<int32_t>(slider->QuerySliderFriction(def, keys)) : -1;
    case EValue::ConfigFlagsEx:
        return static_cast<int32_t>(zone->QueryConfigFlagsEx(def, keys));
    case EValue::Reverse:
        // Both reverse bits as they stand; the defaults of either (by the device's kind) below.
        return zones.first && zones.second && (zones.first->GetSavedUserZoneFlags() & kReverseBit) &&
                       (zones.second->GetSavedUserZoneFlags() & kReverseBit)
                   ? 1
                   : 0;
    case EValue::Circular:
    {
        const uint32_t seeds[2] = {CZone::GetDefaultFlags(1).UserZoneFlags, CZone::GetDefaultFlags(2).UserZoneFlags};
        int32_t answer = 0;
        CZone* both[2] = {zones.first, zones.second};
        for (int i = 0; i < 2; ++i)
            if (both[i] && (flags(both[i], keys ? &seeds[i] : nullptr) & row.bits))
                answer = 1;
        return answer;
    }
    case EValue::SliderAction:
        if (keys)
            return row.seed;
        return zone->GetActionType() == kPluginActionType ? 0 : kSliderActionValue;
    case EValue::ActionType:
        return static_cast<int32_t>(zone->QueryActionType(def, keys));
    case EValue::PinchScale:
        if (auto* pinch = dynamic_cast<CPinchZone*>(zone))
            return static_cast<int32_t>(pinch->QueryPinchScale(def, keys));
        return -1;
    case EValue::StickScale:
        if (auto* stick = dynamic_cast<CStickScrollZone*>(zone))
            return static_cast<int32_t>(stick->QuerySliderScale(def, keys));
        return -1;
    case EValue::GlassWidth:
    case EValue::GlassHeight:
    case EValue::ZoomIndex:
    {
        auto* magnifier = dynamic_cast<CMagnifierZone*>(zone);
        if (!magnifier)
            return -1;
        if (row.value == EValue::GlassWidth)
            return static_cast<int32_t>(magnifier->QueryGlassWidth(def, keys));
        if (row.value == EValue::GlassHeight)
            return static_cast<int32_t>(magnifier->QueryGlassHeight(def, keys));
        return static_cast<int32_t>(magnifier->QueryZoomIndex(def, keys));
    }
    case EValue::LoX:
        return region ? region->QueryLoX(def, keys) : -1;
    case EValue::HiX:
        return region ? region->QueryHiX(def, keys) : -1;
    case EValue::LoY:
        return region ? region->QueryLoY(def, keys) : -1;
    case EValue::HiY:
        return region ? region->QueryHiY(def, keys) : -1;
    case EValue::CenterX:
        return region ? region->QueryCenterX(def, keys) : -1;
    case EValue::CenterY:
        return region ? region->QueryCenterY(def, keys) : -1;
    case EValue::Radius:
        return region ? region->QueryRadius(def, keys) : -1;
    case EValue::FingerDistance:
        if (auto* band = dynamic_cast<CVeltrap2FScrollZone*>(zone))
            return static_cast<int32_t>(band->QueryFingerDistanceMil(def, keys));
        return -1;
    case EValue::EdgeDistance:
        if (auto* band = dynamic_cast<CVeltrapScrollZone*>(zone))
            return band->QueryEdgeDistance(def, keys);
        return -1;
    case EValue::Timeout:
        if (auto* group = dynamic_cast<CVeltrapStartingZoneGroup*>(zone))
        {
            // A default read leaves the group's live timeout as it is.
            const uint32_t live = group->GetTimeout();
            const uint32_t answer = group->QueryTimeout(def, keys);
            group->SetTimeout(live);
            return static_cast<int32_t>(answer);
        }
        return -1;
    case EValue::EdgePullX:
    case EValue::EdgePullY:
    {
        if (!slider)
            return -1;
        const int32_t units = device.GetProperty(row.value == EValue::EdgePullX
                                                     ? CManagedPointingDevice::kUnitsPerInchXProperty
                                                     : CManagedPointingDevice::kUnitsPerInchYProperty);
        return RoundedDivide(static_cast<int64_t>(slider->QueryEdgeWidth(def, keys)) * units, kMicrometresPerInch);
    }
    case EValue::PalmIndex:
    case EValue::Associated:
        return -1;
    }
    return -1;
}

// A region value as ReadZoneRow reads it. The region's default queries load the stored value into
// the live region; a default read puts the live region back, so that reading a default changes
// nothing.
static int32_t ReadRegionRow(CManagedPointingDevice& device, const SZoneRow& row, const SRowZones& zones,
                             CMultiLevelRegistryKey* keys)
{
    auto* region = dynamic_cast<CRegionZone*>(zones.first);
    const bool regionRow = row.value >= EValue::LoX && row.value <= EValue::Radius;
    if (!region || !keys || !regionRow)
        return ReadZoneRow(device, row, zones, keys);
    using B = CRegionZone::EBound;
    const int32_t relative[4] = {region->GetRelative(B::eLoX), region->GetRelative(B::eHiX), region->GetRelative(B::eLoY),
                                 region->GetRelative(B::eHiY)};
    const uint32_t flags[4] = {region->GetBoundFlags(B::eLoX), region->GetBoundFlags(B::eHiX),
                               region->GetBoundFlags(B::eLoY), region->GetBoundFlags(B::eHiY)};
    const int32_t circle[3] = {region->GetCenterX(), region->GetCenterY(), region->GetRadius()};
    const int32_t answer = ReadZoneRow(device, row, zones, keys);
    region->SetRegionRaw(relative[0], relative[1], relative[2], relative[3], flags[0], flags[1], flags[2], flags[3]);
    region->ComputeRegion();
    region->SetCenterX(circle[0]);
    region->SetCenterY(circle[1]);
    region->SetRadius(circle[2]);
    return answer;
}

// The default reverse bit of 0x410000 and 0x200B0000: either zone's default flags, chosen by the
// device's kind.
static int32_t DefaultReverse(CManagedPointingDevice& device, uint32_t identifier)
{
    const int32_t type = device.GetDeviceType();
    uint32_t pair[2] = {0, 0};
    if (type == CManagedPointingDevice::kTouchPadType)
    {
        if (identifier == 0x200B0000)
            pair[0] = 0x000000, pair[1] = 0x030000;
        else
            pair[0] = 0x4C0000, pair[1] = 0x4D0000;
    }
    else if ((type == CManagedPointingDevice::kControlBarType || type == CManagedPointingDevice::kRgbControlBarType) &&
             identifier == 0x410000)
        pair[0] = 0x200000, pair[1] = 0x210000;
    else
        return 0;
    for (uint32_t flagsIdentifier : pair)
    {
        const int32_t flags = device.GetZoneProperty(flagsIdentifier, 1);
        if (flags != -1 && (static_cast<uint32_t>(flags) & kReverseBit))
            return 1;
    }
    return 0;
}

// The device's own values: step-one identifiers and the rows without zones. answered is cleared
// for identifiers that belong to the zone rows.
static int32_t ReadDeviceValue(CManagedPointingDevice& device, uint32_t identifier, int wantDefault, bool& answered)
{
    answered = true;
    switch (identifier)
    {
    case 0x5B0000:
        return device.m_bAllowTwoFingerDoubleTap && (device.m_bMultiFingerGestures || device.m_bMultiFingerReport) ? 1 : 0;
    case 0x780000:
        return device.IsTheaterPad();
    case 0x7B0000:
        return device.IsInButtonMode() ? 1 : 0;
    case 0x20300000:
        return device.m_bEnableTouchInjectionAction;
    case 0x90000:
        return device.GetGestureEnableWord(wantDefault);
    case 0xD0000:
        return wantDefault ? 0x1214 : device.m_lPegletMode;
    case 0xE0000:
        return wantDefault ? 0x11 : 0;
    case 0x5D0000:
    {
        IQelDevice* object = device.GetDevice();
        int value = 0;
        if (!object || (wantDefault ? object->GetPropertyDefault(CManagedPointingDevice::kFeatureSwitchItem, &value)
                                    : object->GetProperty(CManagedPointingDevice::kFeatureSwitchItem, &value)) != 0)
            return -1;
        if (!wantDefault)
            device.m_ulFilterStateItem = static_cast<uint32_t>(value);
        return value;
    }
    default:
        break;
    }

    // Device values with a stored default in the zone configuration.
    struct SStored
    {
        uint32_t identifier;
        const wchar_t* name;
        uint32_t seed;
    };
    const bool activeSelected = device.m_lZonePropertyScratch == 1;
    const SStored stored[] = {
        {0x160000, L"DualMode", 0},
        {0x190000, L"PluginSoundConfig", 0},
        {0x1A0000, L"IlluminationEnabled", 0},
        {0x1C0000, activeSelected ? L"IlluminationActiveState" : L"IlluminationInactiveState", 0},
        {0x1D0000, L"IlluminationScaleParam", 168},
        {0x240000, L"ZoomFeaturesEnabled", 1},
    };
    for (const SStored& entry : stored)
    {
        if (entry.identifier != identifier)
            continue;
        if (wantDefault)
        {
            CMultiLevelRegistryKey chain;
            if (!device.BuildZoneConfigKeys(chain, 0, nullptr, 1, 0))
                return -1;
            return static_cast<int32_t>(GetDWORDWithDefault(chain, entry.name, entry.seed));
        }
        switch (identifier)
        {
        case 0x160000: return device.m_lDualMode;
        case 0x190000: return device.m_lPluginSoundConfig;
        case 0x1A0000: return device.m_bIlluminationEnabled;
        case 0x1C0000: return activeSelected ? device.m_lIlluminationActiveState : device.m_lIlluminationInactiveState;
        case 0x1D0000: return device.m_lIlluminationScaleParam;
        default: return device.m_bZoomFeaturesEnabled;
        }
    }
    answered = false;
    return -1;
}

int32_t CManagedPointingDevice::GetZoneProperty(uint32_t identifier, int wantDefault)
{
    if (identifier & 0xFFFF)
        return -1;
    bool answered = false;
    const int32_t value = ReadDeviceValue(*this, identifier, wantDefault, answered);
    if (answered)
        return value;
    const SZoneRow* row = FindRow(identifier);
    if (!row)
        return -1;
    SRowZones zones;
    zones.first = ResolveZone(*this, row->zone);
    zones.second = ResolveZone(*this, row->second);
    const bool reverseDefault = wantDefault && row->value == EValue::Reverse;
    if (!zones.Any() && !reverseDefault)
        return row->zeroWhenMissing ? 0 : -1;
    if (reverseDefault)
        return DefaultReverse(*this, identifier);

    // Direction bits read as configured: the scrolling zones are unrotated for the read and turned
    // back after it; the driver's rotation item is not touched.
    RotateScrollZones(0);
    int32_t answer = -1;
    if (!wantDefault)
        answer = ReadZoneRow(*this, *row, zones, nullptr);
    else
    {
        CMultiLevelRegistryKey chain;
        if (BuildZoneConfigKeys(chain, 0, nullptr, 1, 0))
            answer = ReadRegionRow(*this, *row, zones, &chain);
    }
    RotateScrollZones(EngineDisplayAngle());
    return answer;
}

// The device's own set identifiers; answered is cleared for the zone rows.
static int WriteDeviceValue(CManagedPointingDevice& device, uint32_t identifier, int32_t value, bool& answered)
{
    answered = true;
    COSDManager* osd = device.m_pOSDManager;
    switch (identifier)
    {
    case 0x90000:
        return device.SetGestureEnableWord(static_cast<uint32_t>(value));
    case 0x160000:
        device.m_lDualMode = value;
        device.SyncButtonMode(1);
        return 1;
    case 0x190000:
        device.m_lPluginSoundConfig = value;
        return 1;
    case 0x1A0000:
        if (value != device.m_bIlluminationEnabled)
        {
            device.m_bIlluminationEnabled = value;
            device.ApplyControlBarIllumination();
        }
        return 1;
    case 0x1B0000:
        // Which of the two illumination states 0x1C0000 reads and writes.
        device.m_lZonePropertyScratch = value;
        return 1;
    case 0x1C0000:
    {
        if (device.GetDeviceType() == CManagedPointingDevice::kRgbControlBarType)
            return 0;
        const int index = device.m_lZonePropertyScratch == 1 ? 1 : 0;
        (index ? device.m_lIlluminationActiveState : device.m_lIlluminationInactiveState) = value;
        device.SetLEDLevel(index, value);
        if (device.m_bIlluminationEnabled && device.m_lZonePropertyScratch == 0)
            device.ApplyControlBarIllumination();
        return 1;
    }
    case 0x1D0000:
        if (value != device.m_lIlluminationScaleParam)
        {
            device.m_lIlluminationScaleParam = value;
            device.ApplyIlluminationScale();
        }
        return 1;
    case 0x240000:
        device.m_bZoomFeaturesEnabled = value;
        return 1;
    case 0x260000:
        if (!osd)
            return 0;
        osd->SelectAppProfile(value, 0);
        return 1;
    case 0x270000:
        return device.Beep(identifier, value);
    case 0x280000:
        if (!osd)
            return 0;
        osd->DeleteAppProfile(value);
        return 1;
    case 0x290000:
        if (!osd || !(osd->m_ulOSDSupported & 0x1))
            return 0;
        device.m_bAppProfileHold = value;
        if (value)
            device.SetButtonMode(false);
        else
        {
            // The focused application's profile is applied again at the next tracking run.
            osd->m_lAppliedProfile = COSDManager::kNoAppProfile;
            osd->m_bResolvePending = 1;
        }
        return 1;
    case 0x5D0000:
        // The edge-pull zones follow the feature item only on later systems than this one.
        device.m_ulFilterStateItem = static_cast<uint32_t>(value);
        if (device.GetDevice())
            device.GetDevice()->SetProperty(CManagedPointingDevice::kFeatureSwitchItem, value);
        return 1;
    case 0x20070000:
    case 0x200A0000:
    {
        device.EndAllZoneGestures();
        const uint32_t mask = identifier == 0x20070000 ? 0xFFFFu : 0xFFFF0000u;
        const uint32_t bits = identifier == 0x20070000 ? (static_cast<uint32_t>(value) & 0xFFFF)
                                                       : (static_cast<uint32_t>(value) << 16);
        for (int32_t* field : {&device.m_lTouchInjectionGestureMask, &device.m_lConfiguredTouchInjectionGestureMask})
            *field = static_cast<int32_t>((static_cast<uint32_t>(*field) & ~mask) | bits);
        return 1;
    }
    case 0x20300000:
        device.m_bEnableTouchInjectionAction = value;
        if (!value)
            device.m_lTouchInjectionGestureMask = device.m_lConfiguredTouchInjectionGestureMask;
        return 1;
    default:
        break;
    }
    if (identifier >= CManagedPointingDevice::kFirstButtonMacroItem &&
        identifier <= CManagedPointingDevice::kLastButtonMacroItem)
        return device.SaveButtonMacro(identifier);
    answered = false;
    return 0;
}

// Applies v to a zone row whose zones exist and have ended their gestures; 0 when refused.
static int WriteZoneRow(CManagedPointingDevice& device, const SZoneRow& row, const SRowZones& zones, int32_t v)
{
    const uint32_t bits = static_cast<uint32_t>(v);
    CZone* zone = zones.first ? zones.first : zones.second;
    auto* slider = dynamic_cast<CSliderZone*>(zone);
    auto* region = dynamic_cast<CRegionZone*>(zone);
    const auto setFlags = [](CZone* z, uint32_t flags) { z->SetUserZoneFlags(flags, 1); };
    const auto switchBits = [&](CZone* z, uint32_t mask, bool on) {
        if (z)
            setFlags(z, WithBits(z->QueryUserZoneFlags(), mask, on));
    };
    switch (row.value)
    {
    case EValue::Flags:
        setFlags(zone, bits);
        return 1;
    case EValue::AnyBits:
    case EValue::AllBits:
    case EValue::MultiFingerBit:
        switchBits(zone, row.bits, v != 0);
        return 1;
    case EValue::NotBit:
        switchBits(zone, row.bits, v == 0);
        return 1;
    case EValue::EnableSwitch:
        // Only the switch changes: a value such as 2 or -1 must not spill into the other bits.
        switchBits(zone, kEnabledBit, v != 0);
        return 1;
    case EValue::Width:
        if (!slider)
            return 0;
        slider->SetEdgeWidth(v);
        return 1;
    case EValue::Scale:
        if (!slider)
            return 0;
        slider->SetSliderScale(bits);
        return 1;
    case EValue::Friction:
        for (CZone* z : {zones.first, zones.second})
            if (auto* s = dynamic_cast<CSliderZone*>(z))
                s->SetSliderFriction(v);
        return 1;
    case EValue::ConfigFlagsEx:
        for (CZone* z : {zones.first, zones.second})
        {
            if (!z)
                continue;
            z->SetConfigFlagsEx(bits);
            switchBits(z, kConfigFlagsExSwitchBit, (v & 1) != 0);
        }
        return 1;
    case EValue::Reverse:
    {
        auto* first = dynamic_cast<CSliderZone*>(zones.first);
        auto* second = dynamic_cast<CSliderZone*>(zones.second);
        if (!first || !second)
            return 0;
        for (CSliderZone* s : {first, second})
            v == 1 ? s->SetReverseBit() : s->ClearReverseBit();
        return 1;
    }
    case EValue::Circular:
        switchBits(zones.first, row.bits, v != 0);
        switchBits(zones.second, row.bits, v != 0);
        return device.GetZoneProperty(row.identifier, 0) == (v != 0 ? 1 : 0) ? 1 : 0;
    case EValue::SliderAction:
        zone->SetActionType(v == kSliderActionValue ? kScrollActionType : kPluginActionType);
        return 1;
    case EValue::ActionType:
        zone->SetActionType(bits);
        return 1;
    case EValue::PalmIndex:
        // An index outside the table changes nothing and is still taken.
        if (bits < kPalmSensitivityLevels)
            zone->SetPalmSensitivityIndex(bits);
        return 1;
    case EValue::PinchScale:
        if (auto* pinch = dynamic_cast<CPinchZone*>(zone))
        {
            pinch->SetPinchScale(bits);
            return 1;
        }
        return 0;
    case EValue::StickScale:
        if (auto* stick = dynamic_cast<CStickScrollZone*>(zone))
        {
            stick->SetSliderScale(bits);
            return 1;
        }
        return 0;
    case EValue::GlassWidth:
    case EValue::GlassHeight:
    case EValue::ZoomIndex:
    {
        auto* magnifier = dynamic_cast<CMagnifierZone*>(zone);
        if (!magnifier)
            return 0;
        if (row.value == EValue::GlassWidth)
            magnifier->SetGlassWidth(bits);
        else if (row.value == EValue::GlassHeight)
            magnifier->SetGlassHeight(bits);
        else
            magnifier->SetZoomIndex(bits);
        return 1;
    }
    case EValue::LoX:
    case EValue::HiX:
    case EValue::LoY:
    case EValue::HiY:
    case EValue::CenterX:
    case EValue::CenterY:
    case EValue::Radius:
        if (!region)
            return 0;
        switch (row.value)
        {
        case EValue::LoX: region->SetLoX(v); break;
        case EValue::HiX: region->SetHiX(v); break;
        case EValue::LoY: region->SetLoY(v); break;
        case EValue::HiY: region->SetHiY(v); break;
        case EValue::CenterX: region->SetCenterX(v); break;
        case EValue::CenterY: region->SetCenterY(v); break;
        default: region->SetRadius(v); break;
        }
        return 1;
    case EValue::FingerDistance:
        if (auto* band = dynamic_cast<CVeltrap2FScrollZone*>(zone))
        {
            band->SetFingerDistanceMil(bits);
            return 1;
        }
        return 0;
    case EValue::EdgeDistance:
        if (auto* band = dynamic_cast<CVeltrapScrollZone*>(zone))
        {
            band->SetEdgeDistance(v);
            return 1;
        }
        return 0;
    case EValue::Timeout:
        if (auto* group = dynamic_cast<CVeltrapStartingZoneGroup*>(zone))
        {
            group->SetTimeout(bits);
            return 1;
        }
        return 0;
    case EValue::EdgePullX:
    case EValue::EdgePullY:
    {
        const int32_t units = device.GetProperty(row.value == EValue::EdgePullX
                                                     ? CManagedPointingDevice::kUnitsPerInchXProperty
                                                     : CManagedPointingDevice::kUnitsPerInchYProperty);
        if (!slider || units <= 0)
            return 0;
        slider->SetEdgeWidth(RoundedDivide(static_cast<int64_t>(v) * kMicrometresPerInch, units));
        return 1;
    }
    case EValue::Associated:
        switchBits(zone, kEnabledBit, v == 0);
        return 1;
    case EValue::CustomZone:
        return 1;
    }
    return 0;
}

int CManagedPointingDevice::SetZoneProperty(uint32_t identifier, int32_t value)
{
    if (identifier & 0xFFFF)
        return 0;
    bool answered = false;
    const int result = WriteDeviceValue(*this, identifier, value, answered);
    if (answered)
        return result;
    const SZoneRow* row = FindRow(identifier);
    if (identifier == 0xD0000 || identifier == 0xE0000)
    {
        const uint32_t v = static_cast<uint32_t>(value);
        if (identifier == 0xD0000)
        {
            // Each nibble group is replaced only by one of its own valid values.
            uint32_t mode = static_cast<uint32_t>(m_lPegletMode);
            const uint32_t low = v & 0xF, high = v & 0xF000, third = v & 0xF00, second = v & 0xF0;
            if (low == 1 || low == 2 || low == 4)
                mode = (mode & ~0xFu) | low;
            if (high == 0x1000 || high == 0x2000 || high == 0x4000)
                mode = (mode & ~0xF000u) | high;
            if (third == 0x100 || third == 0x200 || third == 0x400 || third == 0x800)
                mode = (mode & ~0xF00u) | third;
            if (second == 0x10 || second == 0x20 || second == 0x40 || second == 0x80)
                mode = (mode & ~0xF0u) | second;
            SetStickModeValue(static_cast<int32_t>(mode), 0);
        }
        else
        {
            const uint32_t high = v & 0xF0, low = v & 0xF;
            const uint32_t function = ((high == 0x10 || high == 0x20 || high == 0x40) ? high : 0) |
                                      ((low == 1 || low == 2) ? low : 0);
            SetStickModeValue(0, static_cast<int32_t>(function & 0xFF));
        }
    }
    else
    {
        if (!row)
            return 0;
        if (row->value == EValue::CustomZone)
            return 1;
        SRowZones zones;
        if (row->value == EValue::Associated)
        {
            auto* group = dynamic_cast<CVeltrapStartingZoneGroup*>(ResolveZone(*this, kGroup));
            Node* position = nullptr;
            for (CZone* child = group ? group->GetFirst(&position) : nullptr; child && !zones.first;
                 child = group->GetNext(&position))
                if (child->IsAssociatedWith(identifier))
                    zones.first = child;
        }
        else
        {
            zones.first = ResolveZone(*this, row->zone);
            zones.second = ResolveZone(*this, row->second);
        }
        if (!zones.Any())
            return 0;
        if (row->value == EValue::Reverse && !(zones.first && zones.second))
            return 0;
        if (row->value == EValue::MultiFingerBit && !m_bMultiFingerGestures && !m_bMultiFingerReport)
            return 0;
        const bool edgePull = row->value == EValue::EdgePullX || row->value == EValue::EdgePullY;
        if (edgePull && GetProperty(row->value == EValue::EdgePullX ? kUnitsPerInchXProperty : kUnitsPerInchYProperty) <= 0)
            return 0;
        for (CZone* zone : {zones.first, zones.second})
            if (zone)
                EndZoneGesture(zone);
        if (!WriteZoneRow(*this, *row, zones, value))
            return 0;
    }
    int32_t wants = 0;
    Node* position = nullptr;
    for (CZone* zone = GetFirst(&position); zone; zone = GetNext(&position))
        if (zone->WantsMultiFingerGestures())
            wants = 1;
    m_lZonesWantMultiFingerGestures = wants;
    return 1;
}

// ---- The list: by device handle ----

int32_t CManagedPointingDeviceList::GetZoneProperty(int32_t handle, int64_t itemWord)
{
    Record("GetZoneProperty " + std::to_string(handle) + " " + std::to_string(itemWord));
    CManagedPointingDevice* device = FindByHandle(handle);
    return device ? device->GetZoneProperty(static_cast<uint32_t>(itemWord), 0) : -1;
}

int32_t CManagedPointingDeviceList::GetZonePropertyDefault(int32_t handle, int64_t itemWord)
{
    Record("GetZonePropertyDefault " + std::to_string(handle) + " " + std::to_string(itemWord));
    CManagedPointingDevice* device = FindByHandle(handle);
    return device ? device->GetZoneProperty(static_cast<uint32_t>(itemWord), 1) : -1;
}

int CManagedPointingDeviceList::SetZoneProperty(int32_t handle, int64_t itemWord, int32_t value)
{
    Record("SetZoneProperty " + std::to_string(handle) + " " + std::to_string(itemWord) + " " + std::to_string(value));
    CManagedPointingDevice* device = FindByHandle(handle);
    return device ? device->SetZoneProperty(static_cast<uint32_t>(itemWord), value) : 0;
}
