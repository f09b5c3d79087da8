#include "Features.h"

#include "TouchpadAPI.h"

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace
{
// The device's disable switch: non-zero means disabled.
const int kPropertyDisable = 0x10000171;

const int kPropertyOneFingerVertical = 0x1000016D;
const int kPropertyOneFingerHorizontal = 0x1000016E;
const int kPropertyTwoFingerVertical = 0x10000184;
const int kPropertyTwoFingerHorizontal = 0x10000185;
// Daemon-held: the reversed scrolling direction, kept in two places.
const int kPropertyReverseScroll = 0x200B0000;
const int kPropertyReverseScrollDaemon = 0x410000;

const int kPropertyTapFlags = 0x1000010E;

// The ten daemon-held veltrap levels, then the driver's own threshold.
const int kVeltrapLevels[] = {0x4E0000, 0x4F0000, 0x500000, 0x510000, 0x520000,
                              0x530000, 0x540000, 0x550000, 0x560000, 0x570000};
const int kItemVeltrapThreshold = 0x01000132;

const int kPropertyRimdriftMode = 0x10000110;
const int kItemRimdriftTop = 0x0100021E;
const int kItemRimdriftBottom = 0x0100021F;
const int kItemRimdriftLeft = 0x0100021C;
const int kItemRimdriftRight = 0x0100021D;

const int kItemMomentum = 0x010002A4;
const int kItemMomentumGlide = 0x010002A5;
const int kPropertyBounce = 0x1E0000;

// The driver's pointer speed, which the control panel's pointer-speed slider sets: 64 to 1024, with
// 256 the speed of the finger itself.
const int kItemPointerMotionSpeed = 0x0100029C;
const int kSensitivitySteps = 10;

struct STapZone
{
    const char* name;
    const char* help;
    int width;
    int height;
};

const STapZone kTapZones[] = {
    {"bottomright", "[width] [height] Set Bottom Right Zone Size", 0x1000012D, 0x1000012E},
    {"bottomleft", "[width] [height] Set Bottom Left Zone Size", 0x1000012F, 0x10000130},
    {"topright", "[width] [height] Set Top Right Zone Size", 0x1000012B, 0x1000012C},
    {"topleft", "[width] [height] Set Top Left Zone Size", 0x10000129, 0x1000012A},
};

CTPOption* HelpOption(const char* help = "Print Option Help")
{
    return new CTPOption("help", help, OptHelp);
}

// The flag set of a scrolling direction, then its region (one-finger only) and speed values. The
// speed is the scrolling zone's scale, which a touchpad's zone caps at 256.
void AddScrollValues(CTPFeature& feature, int regionProperty, const char* regionHelp, int speedProperty,
                     const char* speedHelp)
{
    if (regionHelp)
        feature.AddOption(new CTPOption("region", regionHelp, OptValue, regionProperty, 0, 0, 1400));
    feature.AddOption(new CTPOption("speed", speedHelp, OptValue, speedProperty, 0, 0, 256));
}

// Puts the values read before a command's writes back, last written first, after a write failed:
// a command that fails leaves the device as it found it. The failure recorded keeps its reason
// unless a value could not be put back, which is then what the failure says.
void PutBack(CTPOption& option, const std::vector<std::pair<int, int>>& written)
{
    CTouchpadAPI* api = CTouchpadAPI::Instance();
    bool all = true;
    for (auto it = written.rbegin(); it != written.rend(); ++it)
        all = api->SetProperty(it->first, it->second) && all;
    if (!all)
        CTPFailure::Device(option.Path() + ": a value changed before the failure could not be put back (" +
                           api->LastFailure() + ")");
}
}  // namespace

int SensitivityToPointerSpeed(int sensitivity)
{
    // Evenly from 64 at 1 to 1024 at 10, on the multiples of 16 that the driver keeps as given.
    const int speed = 64 + ((sensitivity - 1) * 960 + (kSensitivitySteps - 1) / 2) / (kSensitivitySteps - 1);
    return (speed + 8) & ~15;
}

int PointerSpeedToSensitivity(int speed)
{
    int nearest = 1;
    for (int step = 2; step <= kSensitivitySteps; ++step)
        if (std::abs(SensitivityToPointerSpeed(step) - speed) < std::abs(SensitivityToPointerSpeed(nearest) - speed))
            nearest = step;
    return nearest;
}

CTouchPadControl::CTouchPadControl() : CTPFeature("touchpad", "Touchpad Settings")
{
    AddOption(HelpOption());
    AddOption(new CTPOption("enable", "Enable Touchpad", OptFixedValue, kPropertyDisable, 0));
    AddOption(new CTPOption("disable", "Disable Touchpad", OptFixedValue, kPropertyDisable, 1));
    AddOption(new CTPOption("status", "Get Touchpad Status", OptCallback, 0, 0, 0, -1, GetTouchpadStatus));
}

int CTouchPadControl::GetTouchpadStatus(CTPOption* option)
{
    if (option->RefuseExtraWords(0, "it takes none"))
        return 4;
    int value = 0;
    if (!option->GetValue(kPropertyDisable, &value))
        return 1;
    std::fputs(value != 0 ? "disabled\n" : "enabled\n", stdout);
    return 0;
}

CTPVertHorizScrollFeature::CTPVertHorizScrollFeature(const std::string& name, const std::string& displayName,
                                                     uint32_t mask, bool twoFinger)
    : CTPFeature(name, displayName)
{
    const Callback change = twoFinger ? Set2FVertHorizScrollingFlags : Set1FVertHorizScrollingFlags;
    AddOption(HelpOption());
    AddOption(new CTPOption("enable", "Enable " + displayName, OptCallback, 0, mask, 0, -1, change));
    AddOption(new CTPOption("disable", "Disable " + displayName, OptCallback, 0, mask, 0, -1, change));
    AddOption(new CTPOption("status", "Status of " + displayName, OptStatus,
                            twoFinger ? kPropertyTwoFingerVertical : kPropertyOneFingerVertical, mask));
}

int CTPVertHorizScrollFeature::Set1FVertHorizScrollingFlags(CTPOption* option)
{
    return SetVertHorizScrollingFlags(option, false);
}

int CTPVertHorizScrollFeature::Set2FVertHorizScrollingFlags(CTPOption* option)
{
    return SetVertHorizScrollingFlags(option, true);
}

int CTPVertHorizScrollFeature::SetVertHorizScrollingFlags(CTPOption* option, bool twoFinger)
{
    if (option->RefuseExtraWords(0, "it takes none"))
        return 4;
    const std::string name = option->GetName();
    if (name != "enable" && name != "disable")
        return CTPFailure::Usage(1, option->Path() + " neither enables nor disables");
    const bool set = name == "enable";
    const uint32_t mask = option->GetMaskOrValue();
    // A device may have one direction's zone only: the flag is set where a zone takes it.
    const bool vertical =
        option->ChangeBits(twoFinger ? kPropertyTwoFingerVertical : kPropertyOneFingerVertical, mask, set);
    const bool horizontal =
        option->ChangeBits(twoFinger ? kPropertyTwoFingerHorizontal : kPropertyOneFingerHorizontal, mask, set);
    return vertical || horizontal ? 0 : 1;
}

CTPFVerticalScroll::CTPFVerticalScroll()
    : CTPFeature("vert", "Vertical Scroll", "One Finger Vertical Scroll Settings", kPropertyOneFingerVertical, 0x1)
{
    AddScrollValues(*this, 0x1000017E, "[value] Set the Vertical Scroll Region Size", 0x1000017F,
                    "[value] Set the Vertical Scroll Speed");
}

CTPFHorizontalScroll::CTPFHorizontalScroll()
    : CTPFeature("horiz", "Horizontal Scroll", "One Finger Horizontal Scroll Settings", kPropertyOneFingerHorizontal,
                 0x1)
{
    AddScrollValues(*this, 0x10000180, "[value] Set the Horizontal Scroll Region Size", 0x10000181,
                    "[value] Set the Horizontal Scroll Speed");
}

CTPF2FingerVerticalScroll::CTPF2FingerVerticalScroll()
    : CTPFeature("vert", "Two Finger Vertical Scroll", "Two Finger Vertical Scroll Settings",
                 kPropertyTwoFingerVertical, 0x1)
{
    AddScrollValues(*this, 0, nullptr, 0x10000187, "[value] Set the Two Finger Vertical Scroll Speed");
}

CTPF2FingerHorizontalScroll::CTPF2FingerHorizontalScroll()
    : CTPFeature("horiz", "Two Finger Horizontal Scroll", "Two Finger Horizontal Scroll Settings",
                 kPropertyTwoFingerHorizontal, 0x1)
{
    AddScrollValues(*this, 0, nullptr, 0x10000188, "[value] Set the Two Finger Horizontal Scroll Speed");
}

CTPFScroll::CTPFScroll() : CTPFeature("scroll", "Common and One Finger Scrolling Settings")
{
    AddOption(new CTPFVerticalScroll);
    AddOption(new CTPFHorizontalScroll);
    AddOption(new CTPVertHorizScrollFeature("vortan", "Vortan Scrolling", 0x10, false));
    AddOption(new CTPVertHorizScrollFeature("rimdrift", "Rimdrift with Scrolling", 0x2, false));
    AddOption(new CTPVertHorizScrollFeature("coasting", "Coasting with Scrolling", 0x4, false));
    AddOption(new CTPOption("reverse", "Reverse Scrolling Direction", OptCallback, 0, 0, 0, -1,
                            ReverseScrollingDirection));
}

int CTPFScroll::ReverseScrollingDirection(CTPOption* option)
{
    CTPArgList* args = CTPArgList::Instance();
    if (!args->HasMore())
        return CTPFailure::Usage(4, option->Path() + " needs \"enable\" or \"disable\"");
    if (option->RefuseExtraWords(1, "it takes enable or disable"))
        return 4;
    const std::string word = args->Current();
    int value = 0;
    if (word == "enable")
        value = 1;
    else if (word != "disable")
        return CTPFailure::Usage(2, option->Path() + ": " + QuoteWord(word) + " is neither \"enable\" nor \"disable\"");
    // One-finger and two-finger zones each keep the direction; a device without the two-finger ones
    // takes it in the first place only.
    const int first = option->SetValue(kPropertyReverseScroll, value);
    const int second = option->SetValue(kPropertyReverseScrollDaemon, value);
    return first == 0 || second == 0 ? 0 : 1;
}

CTPF2FScroll::CTPF2FScroll() : CTPFeature("2fscroll", "Two Finger Scrolling Settings")
{
    AddOption(new CTPF2FingerVerticalScroll);
    AddOption(new CTPF2FingerHorizontalScroll);
    AddOption(new CTPVertHorizScrollFeature("rimdrift", "Rimdrift with Scrolling", 0x2, true));
    AddOption(new CTPVertHorizScrollFeature("coasting", "Coasting with Scrolling", 0x4, true));
}

CTPFPinch::CTPFPinch() : CTPFeature("pinch", "Pinch", "Pinch Settings", 0x1000017B, 0x1) {}

CTPFButtons::CTPFButtons() : CTPFeature("buttons", "Buttons", "Button Settings", 0x010000ED, 0x1) {}

CTPFDrag::CTPFDrag() : CTPFeature("drag", "Drag", "Tap and Hold Drag Settings", kPropertyTapFlags, 0x2) {}

CTPFLockingDrag::CTPFLockingDrag()
    : CTPFeature("lockdrag", "Locking Drag", "Locking Drag Settings", kPropertyTapFlags, 0x4)
{
}

CTPFTapZoneSizes::CTPFTapZoneSizes() : CTPFeature("zonesizes", "Set Tap Zone Sizes")
{
    for (const STapZone& zone : kTapZones)
        AddOption(new CTPOption(zone.name, zone.help, OptCallback, 0, 0, 0, 2000, SetTapZoneSize));
}

int CTPFTapZoneSizes::SetTapZoneSize(CTPOption* option)
{
    CTPArgList* args = CTPArgList::Instance();
    if (option->RefuseExtraWords(2, "it takes a width and a height, or none"))
        return 4;
    std::string width;
    std::string height;
    if (args->HasMore())
    {
        width = args->Current();
        args->Next();
        if (args->HasMore())
        {
            height = args->Current();
            args->Next();
        }
    }
    const std::string name = option->GetName();
    const STapZone* zone = nullptr;
    for (const STapZone& candidate : kTapZones)
        if (name == candidate.name)
            zone = &candidate;
    if (!zone)
        return CTPFailure::Usage(1, option->Path() + " is no tap zone");
    if (width.empty() && height.empty())
    {
        int widthValue = 0;
        int heightValue = 0;
        if (!option->GetValue(zone->width, &widthValue) || !option->GetValue(zone->height, &heightValue))
            return 1;
        std::printf("%d %d\n", widthValue, heightValue);
        return 0;
    }
    // Both words are checked before either is written: a refused height leaves the width as it was.
    int widthValue = 0;
    int heightValue = 0;
    int status = option->CheckValueText(width, &widthValue);
    if (status != 0)
        return status;
    if (height.empty())
        return CTPFailure::Usage(2, option->Path() + ": a height must follow the width");
    status = option->CheckValueText(height, &heightValue);
    if (status != 0)
        return status;
    int oldWidth = 0;
    if (!option->GetValue(zone->width, &oldWidth))
        return 1;
    status = option->SetValue(zone->width, widthValue);
    if (status != 0)
        return status;
    status = option->SetValue(zone->height, heightValue);
    if (status != 0)
        PutBack(*option, {{zone->width, oldWidth}});
    return status;
}

CTPFTapZoneActions::CTPFTapZoneActions() : CTPFeature("zoneactions", "Set Zone Action (Not Yet Implemented)")
{
    AddOption(new CTPOption("list", "List Zone Actions", OptCallback, 0, 0, 0, -1, ListPossibleZoneActions));
    AddOption(new CTPOption("bottomright", "[value] Set Bottom Right Zone Action", OptCallback, 0, 0, 0, -1,
                            SetTapZoneAction));
    AddOption(new CTPOption("bottomleft", "[value] Set Bottom Left Zone Action", OptCallback, 0, 0, 0, -1,
                            SetTapZoneAction));
    AddOption(new CTPOption("topright", "[value] Set Top Right Zone Action", OptCallback, 0, 0, 0, -1,
                            SetTapZoneAction));
    AddOption(new CTPOption("topleft", "[value] Set Top Left Zone Action", OptCallback, 0, 0, 0, -1,
                            SetTapZoneAction));
}

// Zone actions are not configurable from the command line yet: both say so rather than answer done.
int CTPFTapZoneActions::ListPossibleZoneActions(CTPOption* option)
{
    if (option->RefuseExtraWords(0, "it takes none"))
        return 4;
    return CTPFailure::Usage(1, option->Path() + ": zone actions cannot be listed from the command line yet");
}

int CTPFTapZoneActions::SetTapZoneAction(CTPOption* option)
{
    if (option->RefuseExtraWords(1, "it takes one value"))
        return 4;
    return CTPFailure::Usage(1, option->Path() + ": zone actions cannot be set from the command line yet; nothing was "
                                                 "changed");
}

CTPFTap::CTPFTap() : CTPFeature("tap", "Tap", "Tap Settings", kPropertyTapFlags, 0x1)
{
    AddOption(new CTPFDrag);
    AddOption(new CTPFLockingDrag);
    AddOption(new CTPFTapZoneSizes);
    AddOption(new CTPFTapZoneActions);
}

CTPFVeltrap::CTPFVeltrap() : CTPFeature("veltrap", "Veltrap Settings")
{
    AddOption(HelpOption("Veltrap"));
    AddOption(new CTPOption("threshold", "Set the Veltrap Threshold", OptCallback, 0, 0, 0, 7, SetVeltrapThreshold));
}

int CTPFVeltrap::SetVeltrapThreshold(CTPOption* option)
{
    CTPArgList* args = CTPArgList::Instance();
    if (option->RefuseExtraWords(1, "it takes one value or none"))
        return 4;
    if (!args->HasMore())
    {
        int value = 0;
        if (!option->GetValue(kItemVeltrapThreshold, &value))
            return 1;
        std::printf("%d\n", value);
        return 0;
    }
    int value = 0;
    int status = option->CheckValueText(args->Current(), &value);
    if (status != 0)
        return status;
    // The threshold lives in the daemon's zones and in the driver: without the daemon nothing is
    // changed, rather than the driver's part alone.
    int old = 0;
    if (!option->GetValue(kItemVeltrapThreshold, &old))
        return 1;
    CTouchpadAPI* api = CTouchpadAPI::Instance();
    if (!api->DaemonAnswers())
        return CTPFailure::Device(option->Path() + ": cannot change it: " + api->LastFailure() + "; nothing was changed");
    // The driver's threshold first, as it can be put back: the daemon's levels cannot be read.
    status = option->SetValue(kItemVeltrapThreshold, value);
    if (status != 0)
        return status;
    // Every level is attempted: the daemon refuses the levels of zones the device does not have.
    int taken = 0;
    for (int level : kVeltrapLevels)
        taken += api->SetProperty(level, value) ? 1 : 0;
    if (taken == 0)
    {
        CTPFailure::Device(option->Path() + ": the enhancements daemon took it for none of its zones (" +
                           api->LastFailure() + "); the driver's threshold was put back");
        PutBack(*option, {{kItemVeltrapThreshold, old}});
        return 1;
    }
    return 0;
}

CTPFPointerSensitivity::CTPFPointerSensitivity() : CTPFeature("pointer", "Pointer Sensitivity Setting")
{
    AddOption(HelpOption("Pointer Sensitivity"));
    AddOption(new CTPOption("setting", "Set the Pointer Sensitivity", OptCallback, 0, 0, 1, kSensitivitySteps,
                            SetPointerSensitivity));
}

int CTPFPointerSensitivity::SetPointerSensitivity(CTPOption* option)
{
    CTPArgList* args = CTPArgList::Instance();
    if (option->RefuseExtraWords(1, "it takes one value from 1 to 10, or none"))
        return 4;
    if (!args->HasMore())
    {
        int speed = 0;
        if (!option->GetValue(kItemPointerMotionSpeed, &speed))
            return 1;
        std::printf("%d\n", PointerSpeedToSensitivity(speed));
        return 0;
    }
    int sensitivity = 0;
    const int status = option->CheckValueText(args->Current(), &sensitivity);
    if (status != 0)
        return status;
    return option->WriteValue(kItemPointerMotionSpeed, SensitivityToPointerSpeed(sensitivity));
}

CTPFSensitivity::CTPFSensitivity() : CTPFeature("sensitivity", "Sensitivity Settings")
{
    AddOption(new CTPFVeltrap);
    AddOption(new CTPFPointerSensitivity);
    AddOption(new CTPOption("touch", "Set the Touch Sensitivity Threshold", OptValue, 0x10000128, 0, 1, 100));
}

CTPFPointerMotion::CTPFPointerMotion(const std::string& name, const std::string& displayName,
                                     const std::string& help, int property)
    : CTPFeature(name, help)
{
    AddOption(new CTPOption("enable", "Enable " + displayName, OptFixedValue, property, 1, 0, 1));
    AddOption(new CTPOption("disable", "Disable " + displayName, OptFixedValue, property, 0, 0, 1));
    AddOption(new CTPOption("status", "Get status of " + displayName, OptStatus, property, 0x1));
    AddOption(new CTPOption("leftshift", "Use the Left Shift Key as the Modifier Key", OptFixedValue, property, 1));
    AddOption(new CTPOption("rightshift", "Use the Right Shift Key as the Modifier Key", OptFixedValue, property, 2));
    AddOption(new CTPOption("eithershift", "Use Either Shift Key as the Modifier Key", OptFixedValue, property, 3));
    AddOption(
        new CTPOption("leftcontrol", "Use the Left Control Key as the Modifier Key", OptFixedValue, property, 4));
    AddOption(
        new CTPOption("rightcontrol", "Use the Right Control Key as the Modifier Key", OptFixedValue, property, 8));
    AddOption(
        new CTPOption("eithercontrol", "Use Either Control Key as the Modifier Key", OptFixedValue, property, 12));
}

CTPFSlowMotion::CTPFSlowMotion() : CTPFPointerMotion("slow", "Slow Motion", "Slow Motion Settings", 0x0100015E) {}

CTPFConstrainedMotion::CTPFConstrainedMotion()
    : CTPFPointerMotion("constrain", "Constrained Motion", "Constrained Motion Settings", 0x0100015F)
{
}

CTPFMomentum::CTPFMomentum() : CTPFeature("momentum", "Enable Momentum")
{
    AddOption(new CTPOption("enable", "Enable Momentum", OptFixedValue, kItemMomentum, 1, 0, 1));
    AddOption(new CTPOption("disable", "Disable Momentum", OptFixedValue, kItemMomentum, 0, 0, 1));
    AddOption(new CTPOption("status", "Get status of Momentum", OptStatus, kItemMomentum, 0x1));
    AddOption(new CTPOption("glide", "[value] Set the Glide Distance (Smaller is Longer)", OptValue,
                            kItemMomentumGlide, 0, 1, 10));
    AddOption(new CTPFeature("bounce", "Bounce", "Setting for Bounce", kPropertyBounce, 0x2));
}

CTPFPointing::CTPFPointing() : CTPFeature("pointing", "Pointing Settings")
{
    AddOption(new CTPFSlowMotion);
    AddOption(new CTPFConstrainedMotion);
    AddOption(new CTPFMomentum);
}

CTPFRimdrift::CTPFRimdrift() : CTPFeature("rimdrift", "Settings for Rimdrift")
{
    AddOption(HelpOption());
    AddOption(new CTPOption("none", "Disable Rimdrift", OptSetBits, kPropertyRimdriftMode, 0x8));
    AddOption(new CTPOption("dragging", "Perform Rimdrift only when dragging", OptSetBits, kPropertyRimdriftMode, 0x1));
    AddOption(new CTPOption("pointing", "Perform Rimdrift when dragging and pointing", OptSetBits,
                            kPropertyRimdriftMode, 0x3));
    AddOption(
        new CTPOption("pressure", "Control Speed with Finger Pressure", OptSetBits, kPropertyRimdriftMode, 0x4));
    AddOption(new CTPOption("fixed", "Speed is Fixed", OptClearBits, kPropertyRimdriftMode, 0x4));
    AddOption(new CTPOption("speed", "[value] Set Rimdrift Speed", OptValue, 0x10000111, 0, 40, 400));
    AddOption(new CTPOption("region",
                            "[top border height] [bottom border height] [left border width] [right border width] "
                            "Set the size of the Rimdrift Region",
                            OptCallback, 0, 0, -400, 1500, SetRimdriftRegion));
}

int CTPFRimdrift::SetRimdriftRegion(CTPOption* option)
{
    static const int kBorders[] = {kItemRimdriftTop, kItemRimdriftBottom, kItemRimdriftLeft, kItemRimdriftRight};
    CTPArgList* args = CTPArgList::Instance();
    const int remaining = args->Remaining();
    int values[4] = {};
    if (remaining <= 0)
    {
        // All four are read before any is shown: a failed read prints nothing.
        for (int i = 0; i < 4; ++i)
            if (!option->GetValue(kBorders[i], &values[i]))
                return 1;
        for (int value : values)
            std::printf("%d ", value);
        std::printf("\n");
        return 0;
    }
    if (remaining < 4)
        return CTPFailure::Usage(4, option->Path() + " needs four values (top, bottom, left, right), not " +
                                        std::to_string(remaining));
    if (option->RefuseExtraWords(4, "it takes four values or none"))
        return 4;
    // Every word is checked before any border is written; a word that is not a number or is out of
    // range gives 1, as every failure here does.
    for (int i = 0; i < 4; ++i)
    {
        if (option->CheckValueText(args->Current(), &values[i]) != 0)
            return 1;
        args->Next();
    }
    int old[4] = {};
    for (int i = 0; i < 4; ++i)
        if (!option->GetValue(kBorders[i], &old[i]))
            return 1;
    std::vector<std::pair<int, int>> written;
    for (int i = 0; i < 4; ++i)
    {
        if (option->SetValue(kBorders[i], values[i]) != 0)
        {
            PutBack(*option, written);
            return 1;
        }
        written.push_back({kBorders[i], old[i]});
    }
    return 0;
}
