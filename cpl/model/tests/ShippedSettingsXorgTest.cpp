// Every setting of the mapping's own rows that a shipped device kind has (the emulated pad as the
// maker's one-finger touchpad, its multi-finger touchpad and clickpad, and an OEM pointing stick,
// each behind the built driver module in a real headless Xorg) stands on a page of the shipped
// descriptions for that kind, unless another row's control there sets the same, its write reaches
// nothing the device has, or what it sets does nothing on the shipped devices (each such row says
// why). The shipped descriptions' own form is checked too: the pages' room, keys, pictures and help
// topics. The harnesses are composed without the driver library.
#include "EmulatedPS2Touchpad.h"
#include "HeadlessXorg.h"
#include "MachineHives.h"
#include "ModelOnBusFixture.h"
#include "PointingDevice.h"
#include "RegistryHive.h"
#include "SettingsProps.h"

#include <cctype>
#include <algorithm>
#include <cstring>
#include <cstdio>
#include <iterator>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <vector>
#include <sstream>

namespace
{
// The ids of the mapping's rows whose get, set or default differ in kind (124 rows, 179 ids).
const uint32_t kRowIds[] = {
    0x01000322, 0x0100038C, 0x0100038D, 0x01000395, 0x01000396, 0x01000397, 0x01000398, 0x0100039B, 0x0100039E,
    0x010003A7, 0x010003B0, 0x010003A8, 0x010003B5, 0x010003A9, 0x010003B4, 0x010003B8, 0x010003BB, 0x010003CB,
    0x010003F4, 0x010003F5, 0x01000417, 0x010003FB, 0x010003FC, 0x010003FD, 0x0100040F, 0x010004BD, 0x0100050F,
    0x0100056F, 0x01000570, 0x01000BC5, 0x01000BD7, 0x01000BDD, 0x01000BDF, 0x01000C21, 0x01000DB4, 0x01000DD6,
    0x01000DD7, 0x01000E04, 0x01000E5E, 0x01000E5F, 0x01000E60, 0x01000E62, 0x010004B6, 0x010004B7, 0x010004B8,
    0x01000391, 0x01000393, 0x010003A1, 0x01000BBD, 0x01000BBE, 0x01000BD5, 0x01000427, 0x010004C1, 0x01000BE2,
    0x01000BE3, 0x01000BE0, 0x01000BE1, 0x01000E63, 0x0100056C, 0x0100056D, 0x0100056E, 0x01000E11, 0x01000E02,
    0x01000E03, 0x01000510, 0x01000511, 0x01000E5B, 0x01000BDA, 0x01000BDB, 0x01000536, 0x0100055A, 0x0100055C,
    0x0100039D, 0x01000E6B, 0x01000BC0, 0x01000DC0, 0x01000DFC, 0x01000E18, 0x01000DD0, 0x01000DFB, 0x01000E6D,
    0x01000E0A, 0x01000C20, 0x01000561, 0x01000562, 0x01000563, 0x01000568, 0x01000564, 0x01000565, 0x01000566,
    0x01000567, 0x01000537, 0x0100055D, 0x01000538, 0x01000DE3, 0x01000BC3, 0x01000BCA, 0x01000E19, 0x040003AC,
    0x040003F7, 0x040003AE, 0x040003F6, 0x04000E08, 0x04000E09, 0x01000DFF, 0x01000BBF, 0x01000BC1, 0x01000E17,
    0x01000BCD, 0x01000DCB, 0x01000DCC, 0x01000BCC, 0x01000DC2, 0x01000C23, 0x01000DE0, 0x01000DCF, 0x01000C1E,
    0x01000C1F, 0x01000BB8, 0x01000E61, 0x01000C2A, 0x01000DD2, 0x01000C2B, 0x01000C2C, 0x01000E6E, 0x010003AA,
    0x010003AB, 0x01000414, 0x010003CD, 0x010003CE, 0x01000E05, 0x01000E0F, 0x01000E65, 0x01000E69, 0x01000E66,
    0x01000E6A, 0x010004BA, 0x010004BB, 0x010004BC, 0x010004E3, 0x010004E4, 0x010004E5, 0x010004EE, 0x010004EF,
    0x010004F0, 0x010004DE, 0x0100055E, 0x010004ED, 0x01000BDC, 0x01000E6F, 0x01000416, 0x010004C2, 0x01000BC6,
    0x01000424, 0x01000DB0, 0x01000DAE, 0x01000BC4, 0x01000DAD, 0x01000DF8, 0x010004F1, 0x01000DEA, 0x01000BE5,
    0x01000BFE, 0x01000BFF, 0x01000C00, 0x01000C01, 0x01000C02, 0x01000C03, 0x01000C04, 0x01000C05, 0x01000C06,
    0x01000C07, 0x01000C08, 0x01000C09, 0x01000C0A, 0x01000C0B, 0x01000C0C, 0x01000C0D, 0x01000DB1,
};
static_assert(sizeof kRowIds / sizeof kRowIds[0] == 179, "the mapping's own rows");

// What becomes of a row of the mapping that a shipped device kind has but no shipped page shows.
enum EFate
{
    // Another row's control sets the same item or items; that row stands on a page.
    eThrough,
    // Its set writes only an item of its own number, which no device has: its write fails, and a
    // control on it could only show the value.
    eWritesNothing,
    // What it would set does nothing on the shipped devices, or is kept elsewhere; why says which.
    eNothingToSet,
};

struct SRowFate
{
    uint32_t id;
    EFate fate;
    uint32_t through;  // eThrough: the row whose control stands on a page
    const char* why;
};

const char* const kDesktop = "a system-wide mouse setting of the desktop that this system does not reach";
const char* const kNoZoneFilter =
    "the edge-region, button-tap and typing zone filters have no zone in the shipped data (and the stick filter no "
    "motion threshold): their switches, rectangles and time-outs change nothing";
const char* const kCircle = "a circle of the origination and other zone filters: the shipped data's origination zone is a "
                            "rectangle, and no filter has a circle zone";
const char* const kDaemonGroup = "a daemon-held group: the daemon answers its read with -1, stores nothing and refuses or "
                                 "ignores its write";
const char* const kMainWindow = "the device's on and off state: the main window's Enable and Disable set it and ask first "
                                "when it is the only device, which a live control in the dialog would not";

const SRowFate kTouchpadFates[] = {
    {0x010003A7, eThrough, 0x0100039E, "the tap bit of the gesture word"},
    {0x010003B0, eThrough, 0x0100039E, "the tap bit of the gesture word"},
    {0x010003B5, eThrough, 0x010003A8, "the drag bit of the gesture word"},
    {0x010003B4, eThrough, 0x010003A8, "the drag bit of the gesture word, inverted"},
    {0x0100056F, eThrough, 0x010003A9, "the locking-drag bit of the gesture word"},
    {0x01000570, eThrough, 0x010003A9, "the locking-drag bit of the gesture word, inverted"},
    {0x01000E04, eThrough, 0x01000E0A, "the edge zones' reverse item, which Reverse sets with the two-finger zones'"},
    {0x01000E05, eThrough, 0x01000E0A, "Reverse, inverted"},
    {0x010003CE, eThrough, 0x010003CD, "edge motion's off bit, inverted"},
    {0x01000414, eThrough, 0x010003AA, "edge motion while dragging, without clearing the always bit"},
    {0x01000DC0, eThrough, 0x01000BC0, "the edge zones' scale (and a left slider's, which no shipped device has)"},
    {0x01000DFC, eThrough, 0x01000BC0, "the edge zones' scale"},
    {0x01000E18, eThrough, 0x01000BC0, "the edge zones' scale"},
    {0x01000DFB, eThrough, 0x01000BC0, "the two-finger zones' scale"},
    {0x01000DD0, eThrough, 0x01000BC0, "the two-finger zones' scale"},
    {0x01000E19, eThrough, 0x01000BC3, "the strips' width and height"},
    {0x01000BC1, eThrough, 0x01000BCD, "bit 0x2 of the edge zones' flags"},
    {0x01000E17, eThrough, 0x01000BCD, "bit 0x2 of the edge zones' flags"},
    {0x01000DCC, eThrough, 0x01000BCD, "bit 0x2 of the two-finger zones' flags"},
    {0x01000DC2, eThrough, 0x01000BCC, "circular scrolling, inverted"},
    {0x01000C23, eThrough, 0x01000BBB, "the edge zones' switches, which the vertical and horizontal boxes set"},
    {0x01000DE0, eThrough, 0x01000BBB, "the edge zones' switches, which the vertical and horizontal boxes set"},
    {0x01000BB8, eThrough, 0x01000BBB, "a left slider's switch (no shipped device has one), then the edge zones'"},
    {0x01000E61, eThrough, 0x01000BBB, "the edge zones' and the two-finger zones' switches as one number"},
    {0x010004E3, eThrough, 0x010004BA, "the strips' width below its default (and a left slider's)"},
    {0x010004E4, eThrough, 0x010004BB, "the strips' width at its default (and a left slider's)"},
    {0x010004E5, eThrough, 0x010004BC, "the strips' width above its default (and a left slider's)"},
    {0x010004DE, eThrough, 0x010003A2, "the top-left corner's action 32, the combo box's Device on/off"},
    {0x0100055E, eThrough, 0x010003A2, "the top-left corner's action 32, the combo box's Device on/off"},
    {0x0100055D, eThrough, 0x01000537, "the origination rectangle, then the edge-region and typing zones' (which have none)"},
    {0x0100055C, eThrough, 0x01000E63, "the origination time-out, then the edge-region and typing zones' (which have no zone)"},
    {0x01000E6F, eThrough, 0x0100056D, "the three-finger press's action"},
    {0x01000E11, eThrough, 0x0100056E, "the bottom-right corner click's action"},
    {0x01000397, eWritesNothing, 0, "the touch threshold, set by Touch sensitivity"},
    {0x01000398, eWritesNothing, 0, "the touch threshold, set by Touch sensitivity"},
    {0x0100039B, eWritesNothing, 0, "the palm check level, set by Palm check"},
    {0x010003F4, eWritesNothing, 0, "a capability bit"},
    {0x0100040F, eWritesNothing, 0, "a constant 1"},
    {0x01000BDD, eWritesNothing, 0, "the device's disabled state"},
    {0x01000E5F, eWritesNothing, 0, "the horizontal strip's height, set on the Scrolling areas picture"},
    {0x01000E60, eWritesNothing, 0, "the vertical strip's width, set on the Scrolling areas picture"},
    {0x01000E62, eWritesNothing, 0, "the right edge-motion border, set on the Edge motion picture"},
    {0x01000E65, eWritesNothing, 0, "the handedness, set by Right-handed buttons"},
    {0x01000E66, eWritesNothing, 0, "the handedness, set by Right-handed buttons"},
    {0x01000E69, eWritesNothing, 0, "the handedness, set by Right-handed buttons"},
    {0x01000E6A, eWritesNothing, 0, "the handedness, set by Right-handed buttons"},
    {0x01000BC5, eNothingToSet, 0, "the edge finder zone's switch: its action (the frame action) is never armed here"},
    {0x01000BD7, eNothingToSet, 0, "the back-and-forward zone, which the daemon builds only with BackForwardFeature"},
    {0x01000DB4, eNothingToSet, 0, "deletes an application profile of the on-screen display: a command with nothing to show"},
    {0x01000BE5, eNothingToSet, 0, "selects an application profile of the on-screen display by number: its read answers -1"},
    {0x01000DB1, eNothingToSet, 0, "makes the device beep: a notification with nothing to show"},
    {0x01000BBD, eNothingToSet, 0, "bit 0x8 of the scroll action's configuration, which the daemon only stores and reports"},
    {0x01000BBE, eNothingToSet, 0, "bit 0x8 of the scroll action's configuration, which the daemon only stores and reports"},
    {0x010004C1, eNothingToSet, 0, "the tray icon choice, also stored in the user's settings at once (before OK or Apply): "
                                   "the Tray icon page sets the choice"},
    {0x01000536, eNothingToSet, 0, kNoZoneFilter},
    {0x0100055A, eNothingToSet, 0, kNoZoneFilter},
    {0x01000538, eNothingToSet, 0, kNoZoneFilter},
    {0x01000561, eNothingToSet, 0, kCircle},
    {0x01000562, eNothingToSet, 0, kCircle},
    {0x01000563, eNothingToSet, 0, kCircle},
    {0x01000564, eNothingToSet, 0, kCircle},
    {0x01000565, eNothingToSet, 0, kCircle},
    {0x01000566, eNothingToSet, 0, kCircle},
    {0x01000567, eNothingToSet, 0, kCircle},
    {0x01000568, eNothingToSet, 0, kCircle},
    {0x04000E08, eNothingToSet, 0, "the edge-pull zones' widths: the daemon builds edge-pull zones only on later systems"},
    {0x010004EE, eNothingToSet, 0, "a left slider's width: no shipped device has a left slider zone"},
    {0x010004EF, eNothingToSet, 0, "a left slider's width: no shipped device has a left slider zone"},
    {0x010004F0, eNothingToSet, 0, "a left slider's width: no shipped device has a left slider zone"},
    {0x010004ED, eNothingToSet, 0, "binds the daemon's action 27 to the middle button, which the shipped catalogue lacks"},
    {0x01000BDC, eNothingToSet, 0, "binds the daemon's action 35 to the middle button, which the shipped catalogue lacks"},
    {0x01000416, eNothingToSet, 0, kDesktop},
    {0x01000BC6, eNothingToSet, 0, kDesktop},
    {0x01000424, eNothingToSet, 0, kDesktop},
    {0x01000BC4, eNothingToSet, 0, kDesktop},
    {0x01000DAD, eNothingToSet, 0, kDesktop},
    {0x01000DAE, eNothingToSet, 0, kDesktop},
    {0x01000DB0, eNothingToSet, 0, kDesktop},
    {0x01000DF8, eNothingToSet, 0, "the panel's own view state; its set writes nothing"},
    {0x010004F1, eNothingToSet, 0, "a flag of the dialog's settings bridge that nothing reads"},
    {0x01000BDA, eNothingToSet, 0, kMainWindow},
    {0x01000BDB, eNothingToSet, 0, kMainWindow},
    {0x01000510, eNothingToSet, 0, kMainWindow},
    {0x01000511, eNothingToSet, 0, kMainWindow},
    {0x01000BFE, eNothingToSet, 0, kDaemonGroup},
    {0x01000BFF, eNothingToSet, 0, kDaemonGroup},
    {0x01000C00, eNothingToSet, 0, kDaemonGroup},
    {0x01000C01, eNothingToSet, 0, kDaemonGroup},
    {0x01000C02, eNothingToSet, 0, kDaemonGroup},
    {0x01000C03, eNothingToSet, 0, kDaemonGroup},
    {0x01000C04, eNothingToSet, 0, kDaemonGroup},
    {0x01000C05, eNothingToSet, 0, kDaemonGroup},
    {0x01000C06, eNothingToSet, 0, kDaemonGroup},
    {0x01000C07, eNothingToSet, 0, kDaemonGroup},
    {0x01000C08, eNothingToSet, 0, kDaemonGroup},
    {0x01000C09, eNothingToSet, 0, kDaemonGroup},
    {0x01000C0A, eNothingToSet, 0, kDaemonGroup},
    {0x01000C0B, eNothingToSet, 0, kDaemonGroup},
    {0x01000C0C, eNothingToSet, 0, kDaemonGroup},
    {0x01000C0D, eNothingToSet, 0, kDaemonGroup},
    {0x01000C2A, eNothingToSet, 0, "its read needs the three-finger vertical zone, which no shipped device has, and answers 0 "
                                   "whatever the switch"},
    {0x01000DD2, eNothingToSet, 0, "the four-finger zones, which no shipped device has"},
    {0x01000DE3, eNothingToSet, 0, "the starting zone group's child, which no shipped device has"},
    {0x01000E6E, eNothingToSet, 0, "the device's feature switch item, which the daemon follows only in the tree styles"},
    {0x01000DFF, eNothingToSet, 0, "the clickpad's right-button area: the edge-region picture, its only control, exchanges a "
                                   "rectangle in the record's first two words, the row its size in words 7 and 8 or 10 and "
                                   "11, so a picture on it would show and store a wrong area"},
};

const SRowFate kStickFates[] = {
    {0x0100039E, eThrough, 0x010003A7, "the press-to-select bit of the gesture word"},
    {0x010003B0, eThrough, 0x010003A7, "the press-to-select bit of the gesture word"},
    {0x010003B5, eThrough, 0x010003A8, "the press-and-drag bit of the gesture word"},
    {0x010003B4, eThrough, 0x010003A8, "the press-and-drag bit of the gesture word, inverted"},
    {0x010003CB, eThrough, 0x01000322, "press to select as a right click, inverted"},
    {0x01000397, eWritesNothing, 0, "the sensitivity, set by Sensitivity"},
    {0x01000398, eWritesNothing, 0, "the sensitivity, set by Sensitivity"},
    {0x0100039B, eWritesNothing, 0, "the palm check level"},
    {0x0100040F, eWritesNothing, 0, "a constant 1"},
    {0x01000BDD, eWritesNothing, 0, "the device's disabled state"},
    {0x010003A9, eNothingToSet, 0, "bit 2 of the gesture word, which the stick's filter does not act on"},
    {0x0100056F, eNothingToSet, 0, "bit 2 of the gesture word, which the stick's filter does not act on"},
    {0x01000570, eNothingToSet, 0, "bit 2 of the gesture word, which the stick's filter does not act on"},
    {0x0100050F, eNothingToSet, 0, "bit 8 of the gesture word, which the stick's filter does not act on"},
    {0x010003A1, eNothingToSet, 0, "corner taps: the stick's filter keeps no second gesture word"},
    {0x0100039D, eNothingToSet, 0, "palm check: a stick's palm detection is off (its configuration word is 0)"},
    {0x01000536, eNothingToSet, 0, "the zone filters answer nothing on a stick"},
    {0x0100055A, eNothingToSet, 0, "the zone filters answer nothing on a stick"},
    {0x0100055C, eNothingToSet, 0, "the zone filters answer nothing on a stick"},
    {0x01000537, eNothingToSet, 0, "the zone filters answer nothing on a stick"},
    {0x0100055D, eNothingToSet, 0, "the zone filters answer nothing on a stick"},
    {0x01000538, eNothingToSet, 0, "the zone filters answer nothing on a stick"},
    {0x01000561, eNothingToSet, 0, "the zone filters answer nothing on a stick"},
    {0x01000562, eNothingToSet, 0, "the zone filters answer nothing on a stick"},
    {0x01000563, eNothingToSet, 0, "the zone filters answer nothing on a stick"},
    {0x01000564, eNothingToSet, 0, "the zone filters answer nothing on a stick"},
    {0x01000565, eNothingToSet, 0, "the zone filters answer nothing on a stick"},
    {0x01000566, eNothingToSet, 0, "the zone filters answer nothing on a stick"},
    {0x01000567, eNothingToSet, 0, "the zone filters answer nothing on a stick"},
    {0x01000568, eNothingToSet, 0, "the zone filters answer nothing on a stick"},
    {0x010004BA, eNothingToSet, 0, "the scrolling strips' width: a stick has no strips"},
    {0x010004BB, eNothingToSet, 0, "the scrolling strips' width: a stick has no strips"},
    {0x010004BC, eNothingToSet, 0, "the scrolling strips' width: a stick has no strips"},
    {0x010004ED, eNothingToSet, 0, "binds the daemon's action 27 to the middle button, which the shipped catalogue lacks"},
    {0x010004C1, eNothingToSet, 0, "the tray icon choice, also stored in the user's settings at once (before OK or Apply): "
                                   "the Tray icon page sets the choice"},
    {0x01000416, eNothingToSet, 0, kDesktop},
    {0x01000BC6, eNothingToSet, 0, kDesktop},
    {0x01000424, eNothingToSet, 0, kDesktop},
    {0x010004F1, eNothingToSet, 0, "a flag of the dialog's settings bridge that nothing reads"},
    {0x01000BDA, eNothingToSet, 0, kMainWindow},
    {0x01000BDB, eNothingToSet, 0, kMainWindow},
};

struct SProfile
{
    const char* name;
    std::function<void(CEmulatedPS2Touchpad&)> make;
    const char* descriptionKey;  // below HKLM, as the settings dialog chooses it for the kind
    std::map<uint32_t, SRowFate> fates;
};

std::map<uint32_t, SRowFate> Fates(const SRowFate* first, const SRowFate* last)
{
    std::map<uint32_t, SRowFate> fates;
    for (const SRowFate* fate = first; fate != last; ++fate)
        fates.emplace(fate->id, *fate);
    return fates;
}
const std::map<uint32_t, SRowFate> kTouchpadRowFates = Fates(std::begin(kTouchpadFates), std::end(kTouchpadFates));
const std::map<uint32_t, SRowFate> kStickRowFates = Fates(std::begin(kStickFates), std::end(kStickFates));

const SProfile kProfiles[] = {
    {"one-finger touchpad", [](CEmulatedPS2Touchpad& pad) { pad.SetOneFingerTouchpad(); }, "Controls", kTouchpadRowFates},
    {"multi-finger touchpad", [](CEmulatedPS2Touchpad& pad) { pad.SetMultiFingerTouchpad(); }, "Controls", kTouchpadRowFates},
    {"clickpad", [](CEmulatedPS2Touchpad& pad) { pad.SetClickpad(); }, "Controls", kTouchpadRowFates},
    {"pointing stick",
     [](CEmulatedPS2Touchpad& pad) {
         pad.SetQueryReply(0, CEmulatedPS2Touchpad::IdentifyReply(0x00, 0, 0));
         pad.SetStickIdentity(0x01, 0x0E);
     },
     "NubletControls", kStickRowFates},
};

// The settings of the shipped descriptions below one description key that a page shows: every
// control key with an "Ioctl" below a tree entry of the key, except hidden ones.
std::set<uint32_t> ShippedPageSettings(const std::string& descriptionKey)
{
    const std::string prefix = "HKLM,Software\\Qelvaro\\RavlinCpl\\" + descriptionKey + "\\";
    std::map<std::string, uint32_t> ioctls;
    std::set<std::string> hidden;
    std::ifstream inf(ShippedInfPath());
    std::string line;
    while (std::getline(inf, line))
    {
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::stringstream fields(line.substr(prefix.size()));
        std::string path, name, type, value;
        std::getline(fields, path, ',');
        std::getline(fields, name, ',');
        std::getline(fields, type, ',');
        std::getline(fields, value);
        if (name == "Ioctl")
            ioctls[path] = static_cast<uint32_t>(std::stoul(value, nullptr, 0));
        else if (name == "Visibility" && (std::stoul(value, nullptr, 0) & 0x04))
            hidden.insert(path);
    }
    std::set<uint32_t> shown;
    for (const auto& [path, id] : ioctls)
    {
        bool isHidden = false;
        for (const std::string& key : hidden)
            isHidden = isHidden || path == key || path.compare(0, key.size() + 1, key + "\\") == 0;
        // A page is a tree entry: the control stands at least one level below the description key.
        if (!isHidden && path.find('\\') != std::string::npos)
            shown.insert(id);
    }
    return shown;
}

// Every value of every key below the panel's description key, as the shipped INF holds them.
std::map<std::string, std::map<std::string, std::string>> ShippedDescriptionValues(const std::string& descriptionKey)
{
    const std::string prefix = "HKLM,Software\\Qelvaro\\RavlinCpl\\" + descriptionKey + "\\";
    std::map<std::string, std::map<std::string, std::string>> keys;
    std::ifstream inf(ShippedInfPath());
    std::string line;
    while (std::getline(inf, line))
    {
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::stringstream fields(line.substr(prefix.size()));
        std::string path, name, type, value;
        std::getline(fields, path, ',');
        std::getline(fields, name, ',');
        std::getline(fields, type, ',');
        std::getline(fields, value);
        keys[path][name] = value;
    }
    return keys;
}

// The help topics of each language section of the shipped help file.
std::vector<std::set<int>> ShippedHelpTopics()
{
    std::ifstream help(QEL_SHIPPED_HELP_FILE);
    std::vector<std::set<int>> sections(1);
    std::string line;
    const std::string marker = "##HelpTopicID=";
    while (std::getline(help, line))
    {
        if (line.compare(0, marker.size(), marker) == 0)
            sections.back().insert(std::stoi(line.substr(marker.size())));
        else if (line.rfind("##EndOfLanguageSection", 0) == 0)
            sections.emplace_back();
    }
    sections.pop_back();
    return sections;
}

// The shipped style (2) opens the settings dialog whose pages stand right of the tree and above
// the help pane: every control of every page lies there, and every page and control has a help
// topic that each language of the help file holds.
TEST(ShippedDescriptionsTest, EveryPageFitsAboveTheHelpPaneAndHasItsHelpTopicInEveryLanguage)
{
    const std::vector<std::set<int>> languages = ShippedHelpTopics();
    ASSERT_EQ(2u, languages.size());
    for (const char* root : {"Controls", "Controls3", "NubletControls", "ButtonControls"})
    {
        const auto keys = ShippedDescriptionValues(root);
        ASSERT_FALSE(keys.empty()) << root;
        int pages = 0;
        for (const auto& [path, values] : keys)
        {
            SCOPED_TRACE(std::string(root) + "\\" + path);
            const int type = values.count("Type") ? std::stoi(values.at("Type"), nullptr, 0) : 0;
            // No hidden help window or other sub-dialog: the help pane shows the help.
            EXPECT_NE(17, type);
            if (type == 14)
                ++pages;
            if (values.count("HelpID") == 0)
            {
                EXPECT_EQ(0, type) << "a page or control without help";
                continue;
            }
            const int topic = std::stoi(values.at("HelpID"), nullptr, 0);
            for (const std::set<int>& topics : languages)
                EXPECT_EQ(1u, topics.count(topic)) << "topic " << topic;
            if (type == 14)
                continue;
            const int left = std::stoi(values.at("Left")), top = std::stoi(values.at("Top"));
            const int right = left + std::stoi(values.at("Width")), bottom = top + std::stoi(values.at("Height"));
            EXPECT_GE(left, 209);
            EXPECT_LE(right, 584);
            EXPECT_GE(top, 20);
            EXPECT_LE(bottom, 200);
        }
        EXPECT_GE(pages, 1) << root;
    }
}

// The tree entries below a description key (the pages) and, for each, its controls' values.
std::map<std::string, std::map<std::string, std::map<std::string, std::string>>> ShippedPages(const std::string& root)
{
    const auto keys = ShippedDescriptionValues(root);
    std::map<std::string, std::map<std::string, std::map<std::string, std::string>>> pages;
    for (const auto& [path, values] : keys)
    {
        const size_t slash = path.find('\\');
        if (slash != std::string::npos)
            pages[path.substr(0, slash)][path.substr(slash + 1)] = values;
    }
    return pages;
}

// The key letter a caption gives with its first single '&', upper case; 0 without one.
char Mnemonic(const std::string& caption)
{
    for (size_t i = 0; i + 1 < caption.size(); ++i)
    {
        if (caption[i] != '&')
            continue;
        if (caption[i + 1] == '&')
        {
            ++i;
            continue;
        }
        return static_cast<char>(std::toupper(static_cast<unsigned char>(caption[i + 1])));
    }
    return 0;
}

// On every page the key letters of its controls differ from each other and from those of the
// dialog's own buttons (OK, Cancel, Apply, Defaults), so that Alt and a letter reaches one control;
// no two controls of a page overlap (a group box holds what lies inside its frame); and every page
// with a picture of the touchpad says in a text beside it what the picture shows and how to use it.
TEST(ShippedDescriptionsTest, EachPagesKeysAreItsOwnItsControlsApartAndItsPictureCaptioned)
{
    const std::set<int> pictures = {16, 20, 21, 22, 23, 25, 26, 27, 34, 35, 40};
    for (const char* root : {"Controls", "Controls3", "NubletControls", "ButtonControls"})
        for (const auto& [page, controls] : ShippedPages(root))
        {
            SCOPED_TRACE(std::string(root) + "\\" + page);
            std::map<char, std::string> keys = {{'O', "OK"}, {'C', "Cancel"}, {'A', "Apply"}, {'D', "Defaults"}};
            bool picture = false, captioned = false;
            struct SBox
            {
                std::string name;
                int type, left, top, right, bottom;
            };
            std::vector<SBox> boxes;
            for (const auto& [name, values] : controls)
            {
                const int type = values.count("Type") ? std::stoi(values.at("Type"), nullptr, 0) : 0;
                const std::string caption = values.count("_Caption") ? values.at("_Caption") : std::string();
                if (const char key = Mnemonic(caption))
                {
                    EXPECT_TRUE(keys.emplace(key, name).second)
                        << name << " takes " << key << ", the key of " << keys[key];
                }
                picture = picture || pictures.count(type) != 0;
                captioned = captioned || (type == 12 && caption.size() > 40);
                if (values.count("Left"))
                {
                    const int left = std::stoi(values.at("Left")), top = std::stoi(values.at("Top"));
                    boxes.push_back(
                        {name, type, left, top, left + std::stoi(values.at("Width")), top + std::stoi(values.at("Height"))});
                }
            }
            if (picture)
            {
                EXPECT_TRUE(captioned) << "a picture page says what its picture is and how to use it";
            }
            for (size_t i = 0; i < boxes.size(); ++i)
                for (size_t j = i + 1; j < boxes.size(); ++j)
                {
                    const SBox& a = boxes[i];
                    const SBox& b = boxes[j];
                    // Combo boxes drop their list over what lies below them.
                    if (a.type == 3 || b.type == 3 || a.type == 6 || b.type == 6)
                        continue;
                    const bool overlap = std::min(a.right, b.right) > std::max(a.left, b.left) &&
                                         std::min(a.bottom, b.bottom) > std::max(a.top, b.top);
                    EXPECT_FALSE(overlap) << a.name << " and " << b.name;
                }
        }
}

// The daemon's own plug-in's actions in the shipped catalogue are numbered by the daemon's action
// codes, and each is named for what that code does: a zone bound to "Minimize" minimizes.
TEST(ShippedDescriptionsTest, TheDaemonsPlugInActionsAreNamedForTheCodesTheyRun)
{
    const std::string prefix = "HKLM,SOFTWARE\\Qelvaro\\RavlinPlugIns\\Ravlin\\";
    std::map<int, std::string> names;
    std::ifstream inf(ShippedInfPath());
    std::string line;
    while (std::getline(inf, line))
        if (line.compare(0, prefix.size(), prefix) == 0 && line.find(",ShortName,0,") != std::string::npos)
            names[std::stoi(line.substr(prefix.size()))] = line.substr(line.rfind(",0,\"") + 4, std::string::npos);
    const std::map<int, std::string> expected = {
        {1, "Minimize\""}, {2, "Restore\""}, {3, "Maximize\""}, {5, "Launch\""}, {16, "Web page\""}};
    EXPECT_EQ(expected, names);
}

class ShippedSettingsXorgTest : public ModelOnBusTest, public ::testing::WithParamInterface<SProfile>
{
protected:
    void SetUp() override
    {
        std::string why;
        if (!CHeadlessXorg::CanRun(&why))
            GTEST_SKIP() << why;
        PanelTextRootTest::SetUp();
        std::string error;
        ASSERT_TRUE(GenerateMachineHives(&error)) << error;
        ASSERT_EQ(1, CRegistryHive::InitHive(nullptr, eRegistryCpl, nullptr));
        ASSERT_TRUE(m_Bus.Start(&error)) << error;
        GetParam().make(m_Pad);
        SXorgOptions options;
        options.moduleFolder = QELVARO_XMODULE_DIR;
        options.inputDevices.push_back(SXorgInputDevice::Ravlin("Touchpad", m_Pad.SlavePath()));
        options.startMilliseconds = 30000;
        ASSERT_TRUE(m_Xorg.Start(options, &error)) << error;
        AttachApi(m_Xorg.DisplayName());
    }
    void StopServers() override { m_Xorg.Stop(); }

    CEmulatedPS2Touchpad m_Pad;
    CHeadlessXorg m_Xorg;
};

// Every row the device has stands on a page of its description key, or another row's control on a
// page sets what it sets, or it sets nothing the device has: a row whose write only goes to an item
// of its own number fails to write and leaves the value as it was. No row is listed whose control
// has come onto a page, and no list names a row twice or a reason left empty.
TEST_P(ShippedSettingsXorgTest, EveryRowTheDeviceHasIsOnAPageOrSaysWhyNot)
{
    m_pModel.reset(new CQelProps);
    ASSERT_EQ(0, m_pModel->Initialize()) << m_Xorg.LogText();
    ASSERT_GE(m_pModel->m_ulDeviceCount, 1u) << m_Xorg.LogText();
    CPointingDevice* device = m_pModel->GetDevice(0);
    ASSERT_NE(nullptr, device);
    CSettingsProps settings(device->m_lHandle, m_pModel.get(), 0);
    const std::set<uint32_t> shown = ShippedPageSettings(GetParam().descriptionKey);
    std::string onPages, others;
    for (uint32_t id : kRowIds)
    {
        if (!settings.IsSupported(id))
            continue;
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X ", id);
        const auto fate = GetParam().fates.find(id);
        if (fate == GetParam().fates.end())
        {
            onPages += text;
            EXPECT_EQ(1u, shown.count(id)) << GetParam().name << " has " << text << "but no shipped page shows it";
            continue;
        }
        others += text;
        SCOPED_TRACE(std::string(text) + fate->second.why);
        EXPECT_EQ(0u, shown.count(id)) << "on a page now";
        switch (fate->second.fate)
        {
        case eThrough:
            EXPECT_EQ(1u, shown.count(fate->second.through)) << std::hex << fate->second.through;
            EXPECT_TRUE(settings.IsSupported(fate->second.through));
            break;
        case eWritesNothing:
        {
            SCtrlValue before{}, changed{}, after{};
            ASSERT_EQ(1, settings.GetValue(id, &before, nullptr));
            changed = before;
            changed.w[0] = before.w[0] > 1 ? before.w[0] - 1 : 1 - before.w[0];
            EXPECT_EQ(0, settings.SetValue(id, &changed, nullptr));
            ASSERT_EQ(1, settings.GetValue(id, &after, nullptr));
            EXPECT_EQ(before.w[0], after.w[0]);
            break;
        }
        case eNothingToSet:
            EXPECT_GT(std::strlen(fate->second.why), 10u);
            break;
        }
    }
    std::printf("%s: on its pages %s\n  without a control of their own %s\n", GetParam().name, onPages.c_str(),
                others.c_str());
}

// The origination zone that the shipped data gives every device reaches the driver: the rectangle
// setting of the Origination zone page reads it (top, left, width, height in sensor units). A
// stick's zone filters judge nothing, so it has no such page.
TEST_P(ShippedSettingsXorgTest, TheShippedOriginationZoneIsTheDrivers)
{
    m_pModel.reset(new CQelProps);
    ASSERT_EQ(0, m_pModel->Initialize()) << m_Xorg.LogText();
    ASSERT_GE(m_pModel->m_ulDeviceCount, 1u);
    CSettingsProps settings(m_pModel->GetDevice(0)->m_lHandle, m_pModel.get(), 0);
    SCtrlValue zone{};
    ASSERT_EQ(1, settings.GetValue(0x01000537, &zone, nullptr));
    uint16_t halves[4];
    std::memcpy(halves, zone.w, sizeof halves);
    EXPECT_EQ((std::vector<uint16_t>{4300, 1600, 3700, 2700}), std::vector<uint16_t>(halves, halves + 4));
}

// The lists name each row once, each one of the mapping's rows.
TEST(ShippedDescriptionsTest, TheRowsWithoutAControlAreRowsOfTheMappingEachListedOnce)
{
    const std::set<uint32_t> rows(std::begin(kRowIds), std::end(kRowIds));
    for (const auto& [first, last] : {std::make_pair(std::begin(kTouchpadFates), std::end(kTouchpadFates)),
                                      std::make_pair(std::begin(kStickFates), std::end(kStickFates))})
    {
        std::set<uint32_t> seen;
        for (const SRowFate* fate = first; fate != last; ++fate)
        {
            EXPECT_EQ(1u, rows.count(fate->id)) << std::hex << fate->id;
            EXPECT_TRUE(seen.insert(fate->id).second) << std::hex << fate->id << " twice";
            EXPECT_EQ(fate->fate == eThrough, fate->through != 0) << std::hex << fate->id;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ShippedDevices, ShippedSettingsXorgTest, ::testing::ValuesIn(kProfiles),
                         [](const ::testing::TestParamInfo<SProfile>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });
}  // namespace
