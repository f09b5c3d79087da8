// The zone factory: one zone of a factory type, made with the type's class, name, device-mode
// mask, region, scale and action flags, added to the device's zone list, initialised and
// configured from the device's zone configuration chain.
#include "ManagedPointingDevice.h"

#include "CharsRecogZone.h"
#include "MagnifierZone.h"
#include "MultiFingerTapZone.h"
#include "PinchZone.h"
#include "RegistryKey.h"
#include "SliderZone.h"
#include "TheaterPadConfigZone.h"
#include "TouchInjection.h"
#include "TwistZone.h"
#include "VeltrapZones.h"

namespace
{
enum EZoneClass
{
    eSlider,
    ePinch,
    eTwist,
    eCharsRecog,
    eMagnifier,
    eVeltrapGroup,
    eVeltrapScroll,
    eVeltrap2FScroll,
    eStickInMotion,
    eTheaterPad,
    eMultiFingerTap,
    eTouchInjection,
};

// A bound as stored: the value and how it is referenced (16 leaves it open).
struct SBound
{
    int32_t value;
    uint32_t flags;
};

constexpr SBound kOpen = {0, CRegionZone::kBoundOpen};
constexpr SBound kBorder = {0, 0};
constexpr SBound kAbsolute0 = {0, CRegionZone::kBoundAbsolute};
constexpr SBound kAbsolute4095 = {4095, CRegionZone::kBoundAbsolute};
constexpr uint32_t kNoScale = 0;

enum EDeviceKind
{
    eAnyDevice,
    eControlBarOnly,
    eOtherThanControlBar,
};

struct SFactoryRow
{
    uint32_t type;
    EDeviceKind kind;
    const wchar_t* name;
    EZoneClass zoneClass;
    uint32_t mode;
    uint32_t initType;
    SBound loX, hiX, loY, hiY;
    uint32_t scale;
    uint32_t actionFlags;
    uint32_t mask;
};

// Type 19's name depends on the sensor; the row holds the name of an imaging sensor.
const SFactoryRow kFactory[] = {
    {1, eAnyDevice, L"Vertical Scrolling", eSlider, 1, 1, {-268, 6}, kOpen, kOpen, kOpen, 128, 12, 0x4020},
    {2, eAnyDevice, L"Horizontal Scrolling", eSlider, 1, 2, kOpen, kOpen, kOpen, {268, 6}, 128, 4, 0x8020},
    {3, eAnyDevice, L"2FVertical Scrolling", eSlider, 1, 3, kOpen, kOpen, kOpen, kOpen, 128, 12, 7},
    {4, eAnyDevice, L"2FHorizontal Scrolling", eSlider, 1, 4, kOpen, kOpen, kOpen, kOpen, 128, 4, 7},
    {5, eAnyDevice, L"3FVertical Scrolling", eSlider, 1, 5, kOpen, kOpen, kOpen, kOpen, 128, 12, 0x103},
    {6, eAnyDevice, L"3FHorizontal Scrolling", eSlider, 1, 6, kOpen, kOpen, kOpen, kOpen, 128, 4, 0x103},
    {7, eAnyDevice, L"4FVertical Scrolling", eSlider, 1, 7, kOpen, kOpen, kOpen, kOpen, 128, 12, 0x13},
    {8, eAnyDevice, L"4FHorizontal Scrolling", eSlider, 1, 8, kOpen, kOpen, kOpen, kOpen, 128, 4, 0x13},
    {9, eAnyDevice, L"Volume Zone", eSlider, 2, 9, {-268, 6}, kBorder, kBorder, {-268, 0}, 512, 12, 0},
    {10, eAnyDevice, L"BackForward", eSlider, 1, 10, kBorder, kBorder, {-268, 6}, kBorder, 256, 4, 0},
    {11, eAnyDevice, L"Left Slider Zone", eSlider, 1, 11, kOpen, {268, 6}, kOpen, kOpen, 256, 0x400C, 10},
    {12, eControlBarOnly, L"Slider0 Zone", eSlider, 2, 14, kAbsolute0, kAbsolute4095, kAbsolute0, kAbsolute4095, 512, 0x84, 0},
    {12, eOtherThanControlBar, L"Slider0 Zone", eSlider, 2, 12, {2650, 1}, {4650, 1}, {2000, 1}, {3800, 1}, 512, 12, 0},
    {13, eControlBarOnly, L"Slider1 Zone", eSlider, 2, 15, kAbsolute0, kAbsolute4095, kAbsolute0, kAbsolute4095, 512, 0x8C, 0},
    {13, eOtherThanControlBar, L"Slider1 Zone", eSlider, 2, 13, {1024, 1}, {5888, 1}, {1024, 1}, {1700, 1}, 512, 4, 0},
    {18, eAnyDevice, L"Pinch", ePinch, 1, 18, kBorder, kBorder, kBorder, kBorder, 512, 4, 0x203},
    {19, eAnyDevice, L"Free Twist", eTwist, 1, 19, kBorder, kBorder, kBorder, kBorder, 256, 4, 0xB},
    {20, eAnyDevice, L"Character Recognition", eCharsRecog, 1, 20, kBorder, kBorder, kBorder, kBorder, kNoScale, 64, 0},
    {25, eAnyDevice, L"Extended Zone", eSlider, 1, 25, kOpen, kOpen, kOpen, kOpen, 128, 0, 0},
    {26, eAnyDevice, L"Magnifier", eMagnifier, 1, 26, kBorder, kBorder, kBorder, kBorder, kNoScale, 0, 0},
    {27, eAnyDevice, L"Veltrap Group\\Starting Zone Group", eVeltrapGroup, 1, 27, kOpen, kOpen, kOpen, kOpen, kNoScale, 0, 0},
    {28, eAnyDevice, L"Veltrap Group\\HScroll Zone", eVeltrapScroll, 1, 28, {0, 4}, kOpen, kOpen, kOpen, kNoScale, 0, 0},
    {29, eAnyDevice, L"Veltrap Group\\VScroll Zone", eVeltrapScroll, 1, 29, kOpen, kOpen, kOpen, {0, 4}, kNoScale, 0, 0},
    {30, eAnyDevice, L"Veltrap Group\\2FHScroll Zone", eVeltrap2FScroll, 1, 30, kOpen, kOpen, kOpen, kOpen, kNoScale, 0, 0},
    {31, eAnyDevice, L"Veltrap Group\\2FVScroll Zone", eVeltrap2FScroll, 1, 31, kOpen, kOpen, kOpen, kOpen, kNoScale, 0, 0},
    {32, eAnyDevice, L"Veltrap Group\\StickInMotion Zone", eStickInMotion, 1, 32, kOpen, kOpen, kOpen, kOpen, kNoScale, 0, 0},
    {33, eAnyDevice, L"Theater Pad\\Movie Zone", eTheaterPad, 1, 33, kOpen, kOpen, kOpen, kOpen, kNoScale, 0, 0},
    {34, eAnyDevice, L"Theater Pad\\Music Zone", eTheaterPad, 1, 34, kOpen, kOpen, kOpen, kOpen, kNoScale, 0, 0},
    {35, eAnyDevice, L"MultiFinger Tap", eMultiFingerTap, 1, 35, kBorder, kBorder, kBorder, kBorder, kNoScale, 64, 3},
    {36, eControlBarOnly, L"Extended Slider0 Zone", eSlider, 2, 36, kAbsolute0, kAbsolute4095, kAbsolute0, kAbsolute4095, 512, 0x84, 0},
    {37, eAnyDevice, L"Touch Injection", eTouchInjection, 1, 37, kBorder, kBorder, kBorder, kBorder, kNoScale, 0, 0},
    {38, eAnyDevice, L"Right Edge Pull", eSlider, 1, 38, {-5000, 2}, kOpen, {5000, 4}, {-5000, 4}, 128, 4, 0x800},
    {39, eAnyDevice, L"Right Edge Pull Extended Zone", eSlider, 1, 39, kOpen, kOpen, kOpen, kOpen, 128, 12, 0},
    {40, eAnyDevice, L"Left Edge Pull", eSlider, 1, 40, kOpen, {5000, 2}, {5000, 4}, {-5000, 4}, 128, 0x4004, 0x800},
    {41, eAnyDevice, L"Top Edge Pull", eSlider, 1, 41, {5000, 4}, {-5000, 4}, {-5000, 2}, kOpen, 128, 0x400C, 0x800},
    {42, eAnyDevice, L"Bottom Edge Pull", eSlider, 1, 42, {5000, 4}, {-5000, 4}, kOpen, {5000, 2}, 128, 12, 0x800},
};

const SFactoryRow* FindRow(uint32_t type, bool controlBar)
{
    for (const SFactoryRow& row : kFactory)
    {
        if (row.type != type)
            continue;
        if ((row.kind == eControlBarOnly && !controlBar) || (row.kind == eOtherThanControlBar && controlBar))
            continue;
        return &row;
    }
    return nullptr;
}

CZone* MakeZone(const SFactoryRow& row, CManagedPointingDevice* device, const wchar_t* name, uint32_t action)
{
    switch (row.zoneClass)
    {
    case eSlider:
        return new CSliderZone(device, name, action, row.mode);
    case ePinch:
        return new CPinchZone(device, name, action, row.mode);
    case eTwist:
        return new CTwistZone(device, name, action, row.mode);
    case eCharsRecog:
        return new CCharsRecogZone(device, name, action, row.mode);
    case eMagnifier:
        return new CMagnifierZone(device, name, action, row.mode);
    case eVeltrapGroup:
        return new CVeltrapStartingZoneGroup(device, name, action, row.mode);
    case eVeltrapScroll:
        return new CVeltrapScrollZone(device, name, action, row.mode);
    case eVeltrap2FScroll:
        return new CVeltrap2FScrollZone(device, name, action, row.mode);
    case eStickInMotion:
        return new CStickInMotionZone(device, name, action, row.mode);
    case eTheaterPad:
        return new CTheaterPadConfigZone(device, name, action, row.mode);
    case eMultiFingerTap:
        return new CMultiFingerTapZone(device, name, action, row.mode);
    case eTouchInjection:
        return new CTouchInjectionZone(device, name, action, row.mode);
    }
    return nullptr;
}

// The class's own Configure: a slider's takes its scale and does the slider's own set-up (its
// custom-zone identifiers and the circular-scroll detector's shape, centre, step and resolution);
// pinch and twist zones take their scale first. Then the region zone's Configure (with the shape:
// the starting group's as stored, else a rectangle), or the zone's for a zone without a region.
int ConfigureZone(CZone* zone, const SFactoryRow& row, uint32_t action, CMultiLevelRegistryKey& chain, uint32_t shape)
{
    const SZoneFlags flags = CZone::GetDefaultFlags(row.initType);
    if (auto* slider = dynamic_cast<CSliderZone*>(zone))
        return slider->Configure(row.loX.value, row.loX.flags, row.hiX.value, row.hiX.flags, row.loY.value, flags,
                                 row.loY.flags, row.hiY.value, row.hiY.flags, row.actionFlags, row.mask, 0, action,
                                 &chain, shape, 0, row.scale);
    if (auto* pinch = dynamic_cast<CPinchZone*>(zone))
        pinch->SetPinchScale(row.scale);
    else if (auto* twist = dynamic_cast<CTwistZone*>(zone))
        twist->SetTwistScale(row.scale);
    auto* region = dynamic_cast<CRegionZone*>(zone);
    if (!region)
        return zone->Configure(row.actionFlags, row.mask, 0, action, &chain, flags, 0);
    const auto configure = [&](auto* target) {
        return target->Configure(row.loX.value, row.loX.flags, row.hiX.value, row.hiX.flags, row.loY.value, flags,
                                 row.loY.flags, row.hiY.value, row.hiY.flags, row.actionFlags, row.mask, 0, action,
                                 &chain, shape, 0);
    };
    // Character recognition also configures its library; touch injection takes no action flags; pinch
    // and twist zones read their custom-zone values; the starting-zone group builds its children.
    if (auto* group = dynamic_cast<CVeltrapStartingZoneGroup*>(zone))
        return configure(group);
    if (auto* chars = dynamic_cast<CCharsRecogZone*>(zone))
        return configure(chars);
    if (auto* touch = dynamic_cast<CTouchInjectionZone*>(zone))
        return configure(touch);
    if (auto* pinch = dynamic_cast<CPinchZone*>(zone))
        return configure(pinch);
    if (auto* twist = dynamic_cast<CTwistZone*>(zone))
        return configure(twist);
    return configure(region);
}
}  // namespace

CZone* CManagedPointingDevice::CreateZone(CMultiLevelRegistryKey& chain, uint32_t type, uint32_t action)
{
    const SFactoryRow* row = FindRow(type, IsControlBar() != 0);
    if (!row)
        return nullptr;
    const wchar_t* name = row->name;
    if (type == 19 && !HasImagingSensor())
        name = L"Twist";
    // The palm-rejection bands, the stick-in-motion, theater-pad and touch-injection zones bind no
    // action of the caller's; the multi-finger tap zone always the plug-in action.
    if ((type >= 28 && type <= 34) || type == 37)
        action = 0;
    else if (type == 35)
        action = 2;
    uint32_t shape = CRegionZone::kRectangle;
    if (type == 27)
    {
        const uint32_t none = 0;
        chain.GetDWORD(L"Shape", &shape, &none, name);
    }

    CZone* zone = Add(MakeZone(*row, this, name, action));
    if (!zone)
        return nullptr;
    const int initialised = zone->Initialize(row->initType);
    const int built = initialised && ConfigureZone(zone, *row, action, chain, shape);
    if (type == 18)
        m_pPinchZone = built ? static_cast<CPinchZone*>(zone) : nullptr;
    else if (type == 19)
        m_pTwistZone = built ? static_cast<CTwistZone*>(zone) : nullptr;
    // The edge-pull snapshots take the zone as built once it is initialised, configured or not.
    if (initialised && (type == 38 || type == 40 || type == 41))
    {
        CRegionZone& snapshot = type == 38 ? m_RightEdgePullSnapshot : type == 40 ? m_LeftEdgePullSnapshot : m_TopEdgePullSnapshot;
        snapshot.CopyFrom(*static_cast<CRegionZone*>(zone));
    }
    if (!built)
        return nullptr;
    zone->SetZoneType(type);
    return zone;
}
