#include "FeatureSupport.h"

#include "PointingDevice.h"
#include "RegistryKey.h"

#include <algorithm>

namespace
{
using T = EFeatureTest;

// A single setting id.
constexpr SFeatureRule One(uint32_t id, T test, uint32_t item = 0, uint32_t item2 = 0)
{
    return {id, id, test, item, item2};
}
constexpr SFeatureRule Run(uint32_t first, uint32_t last, T test, uint32_t item = 0, uint32_t item2 = 0)
{
    return {first, last, test, item, item2};
}

// Item lists of the composite settings.
const uint32_t kZoneItems[] = {0x100021C, 0x100021D, 0x100021E, 0x100021F, 0x10002DF};
const uint32_t kButtonAreaItems[] = {0x1000010E, 0x10000129, 0x1000012A, 0x1000012B, 0x1000012C,
                                     0x1000012D, 0x1000012E, 0x1000012F, 0x10000130};
const uint32_t kPressureItems[] = {0x1000160, 0x1000161, 0x1000162};
struct SItemList
{
    const uint32_t* items;
    size_t count;
};
const SItemList kItemLists[] = {{kZoneItems, 5}, {kButtonAreaItems, 9}, {kPressureItems, 3}};

// The settings grouped by the test that decides them; every id not listed is decided by
// valid(id). The extra-button families list their members 1 to 8 from the family's first id.
const SFeatureRule kRules[] = {
    One(0x100013B, T::Valid, 0x1000010E), One(0x1000212, T::Valid, 0x1000010E), One(0x1000215, T::Valid, 0x1000010E),
    One(0x1000218, T::Valid, 0x1000010E), One(0x100021B, T::Valid, 0x1000010E),
    Run(0x100039E, 0x10003A1, T::Valid, 0x1000010E), Run(0x10003A6, 0x10003A9, T::Valid, 0x1000010E),
    Run(0x10003AF, 0x10003B2, T::Valid, 0x1000010E), Run(0x10003B4, 0x10003B5, T::Valid, 0x1000010E),
    One(0x10003CC, T::Valid, 0x1000010E), One(0x100050F, T::Valid, 0x1000010E),
    Run(0x100056F, 0x1000570, T::Valid, 0x1000010E),

    One(0x1000221, T::SecondButton), One(0x1000387, T::SecondButton), One(0x10004EB, T::SecondButton),

    Run(0x1000225, 0x1000226, T::NonZero, 0x10000145), Run(0x1000389, 0x100038A, T::NonZero, 0x10000145),
    Run(0x10003C6, 0x10003C7, T::NonZero, 0x10000145), Run(0x1000418, 0x1000419, T::NonZero, 0x10000145),
    Run(0x100041B, 0x100041C, T::NonZero, 0x10000145), Run(0x10000139, 0x1000013A, T::NonZero, 0x10000145),

    One(0x1000234, T::Valid, 0x1000015B), One(0x10003F8, T::Valid, 0x1000015B), One(0x1000015B, T::Valid, 0x1000015B),
    One(0x1000235, T::Valid, 0x1000015C), One(0x10003F9, T::Valid, 0x1000015C), One(0x1000015C, T::Valid, 0x1000015C),

    Run(0x100029F, 0x10002A5, T::TouchPad), One(0x100038B, T::TouchPad), One(0x10003C5, T::TouchPad),
    Run(0x10004C4, 0x10004C6, T::TouchPad), Run(0x10004DC, 0x10004E6, T::TouchPad),
    Run(0x10004EE, 0x10004F0, T::TouchPad), Run(0x1000510, 0x1000511, T::TouchPad), One(0x100054A, T::TouchPad),
    Run(0x1000550, 0x1000551, T::TouchPad), Run(0x1000555, 0x1000556, T::TouchPad), One(0x100055E, T::TouchPad),

    One(0x1000385, T::Always), One(0x10003BA, T::Always), Run(0x1000402, 0x1000403, T::Always),
    One(0x100040F, T::Always), Run(0x100041D, 0x1000423, T::Always), Run(0x1000427, 0x1000428, T::Always),
    Run(0x10004B9, 0x10004BC, T::Always), One(0x10004C1, T::Always), One(0x10004ED, T::Always),

    One(0x1000386, T::Valid, 0x10000135), One(0x10004E8, T::Valid, 0x10000135),
    One(0x1000388, T::Valid, 0x10000136), One(0x10004E9, T::Valid, 0x10000136),
    Run(0x100038C, 0x100038D, T::ClickForce),
    Run(0x100038E, 0x100038F, T::Valid, 0x10000110), Run(0x10003AA, 0x10003AB, T::Valid, 0x10000110),
    Run(0x10003CD, 0x10003CE, T::Valid, 0x10000110), One(0x1000414, T::Valid, 0x10000110),
    Run(0x1000390, 0x1000391, T::Valid, 0x100015E),
    Run(0x1000392, 0x1000393, T::Valid, 0x100015F),
    Run(0x1000394, 0x1000396, T::Valid, 0x1000010D),
    Run(0x1000397, 0x1000398, T::Valid, 0x10000128), One(0x100039A, T::Valid, 0x10000128),
    One(0x1000399, T::NonZero, 0x10000146), One(0x100039C, T::NonZero, 0x10000146),
    Run(0x10003CF, 0x10003F3, T::NonZero, 0x10000146),
    One(0x100039B, T::Valid, 0x1000132), One(0x100039D, T::Valid, 0x1000132), One(0x1000401, T::Valid, 0x1000132),
    One(0x10003A2, T::Valid, 0x10000131), One(0x10003A3, T::Valid, 0x10000132),
    One(0x10003A4, T::Valid, 0x10000134), One(0x10003A5, T::Valid, 0x10000133),
    Run(0x10003B6, 0x10003B7, T::Valid, 0x1000321),
    One(0x10003BB, T::Never),
    Run(0x10003C8, 0x10003CA, T::Valid, 0x30000D3),
    One(0x10003CB, T::Valid, 0x1000322),
    One(0x10003F4, T::Caps2Bit, 0x1), One(0x10003F5, T::Caps2Bit, 0x2), One(0x1000417, T::Caps2Bit, 0x10),
    Run(0x10003FA, 0x10003FB, T::CapsBit, 0x400000), Run(0x10003FD, 0x1000400, T::CapsBit, 0x400000),
    One(0x10004C0, T::CapsBit, 0x400000),
    One(0x10003FC, T::NoButtonSwitches),
    Run(0x1000404, 0x1000405, T::OutputIsNotStick), Run(0x1000408, 0x100040B, T::OutputIsNotStick),
    Run(0x1000406, 0x1000407, T::Stick), Run(0x100040D, 0x100040E, T::Stick), One(0x1000412, T::Stick),
    One(0x100040C, T::OutputIsNot, 8), Run(0x1000410, 0x1000411, T::OutputIsNot, 8),
    One(0x1000415, T::TypeIs, 5),
    One(0x100041A, T::Zero, 0x10000145),
    Run(0x1000425, 0x1000426, T::SecondButtonOnly),
    Run(0x1000429, 0x100042A, T::Zero, 0x10000144),
    Run(0x100042B, 0x100042E, T::NonZero, 0x10000144),
    Run(0x100042F, 0x1000433, T::OutputIs, 13),
    Run(0x1000434, 0x10004B5, T::OutputIs13OrControlBar),
    Run(0x10004BD, 0x10004BF, T::NonZero, 0x10000174),
    One(0x10004C3, T::ControlBar), Run(0x10004C7, 0x10004DA, T::ControlBar), One(0x1000BDF, T::ControlBar),
    One(0x1000BE2, T::ControlBar),
    One(0x10004E7, T::TouchPadNonZero, 0x10000146), One(0x1000502, T::TouchPadNonZero, 0x10000146),
    One(0x100053F, T::TouchPadNonZero, 0x10000146), Run(0x1000557, 0x1000558, T::TouchPadNonZero, 0x10000146),
    One(0x10004EC, T::NoSecondButton),
    One(0x1000514, T::NoButton), One(0x100051B, T::NoButton), Run(0x1000523, 0x1000525, T::NoButton),
    One(0x1000529, T::NoButton), Run(0x100052D, 0x1000530, T::NoButton), One(0x100053D, T::NoButton),
    One(0x1000515, T::NoButtonValid, 0x1000019C), One(0x1000518, T::NoButtonValid, 0x1000019C),
    One(0x1000526, T::NoButtonValid, 0x1000019C),
    One(0x1000516, T::NoButtonValid, 0x1000019D), One(0x1000519, T::NoButtonValid, 0x1000019D),
    One(0x1000527, T::NoButtonValid, 0x1000019D), One(0x100056C, T::NoButtonValid, 0x1000019D),
    One(0x1000517, T::NoButtonValid, 0x1000019E), One(0x100051A, T::NoButtonValid, 0x1000019E),
    One(0x1000528, T::NoButtonValid, 0x1000019E), One(0x100056D, T::NoButtonValid, 0x1000019E),
    One(0x100051C, T::NoButtonValid, 0x10000135), One(0x100051F, T::NoButtonValid, 0x10000135),
    One(0x100052A, T::NoButtonValid, 0x10000135),
    One(0x100051D, T::NoButtonValid, 0x10000136), One(0x1000520, T::NoButtonValid, 0x10000136),
    One(0x100052B, T::NoButtonValid, 0x10000136),
    One(0x100051E, T::NoButtonNonZero, 0x10000144), One(0x1000521, T::NoButtonNonZero, 0x10000144),
    One(0x100052C, T::NoButtonNonZero, 0x10000144),
    One(0x1000535, T::Valid, 0x1000018C), One(0x1000536, T::Valid, 0x1000018B),
    One(0x1000537, T::ValidBoth, 0x10000192, 0x10000193), Run(0x100055C, 0x100055D, T::ValidBoth, 0x10000192, 0x10000193),
    One(0x1000538, T::ValidBoth, 0x1000018E, 0x1000018F),
    One(0x100053B, T::Valid, 0x1000342),
    One(0x1000540, T::Valid, 0x10000196),
    Run(0x100054C, 0x100054E, T::TouchPadNonZero, 0x100001A2),
    One(0x100054F, T::ExtraButtonValid), One(0x1000554, T::ExtraButtonValid),
    One(0x1000552, T::PhysicalClick),
    One(0x1000553, T::NoButtonClickOff),
    One(0x1000559, T::NoButtonClickOn),
    Run(0x100055A, 0x100055B, T::Valid, 0x100036D),
    One(0x100055F, T::ContactFilter),
    One(0x1000561, T::Valid, 0x1000160), One(0x1000562, T::Valid, 0x1000161),
    Run(0x1000563, 0x1000567, T::ValidBoth, 0x1000162, 0x1000163),
    One(0x1000568, T::ValidList, 2, 0),
    One(0x1000569, T::Valid, 0x1000245), One(0x100056A, T::Valid, 0x10002E4),
    Run(0x1000BE0, 0x1000BE1, T::TypeIs, 8),
    One(0x1000E10, T::CapsBit, 0x800),
    One(0x40003AC, T::ValidList, 0, 0x11), One(0x40003F7, T::ValidList, 0, 0x2),
    One(0x40003AE, T::ValidList, 1, 0x11), One(0x40003F6, T::ValidList, 1, 0x2),
    One(0x40003C4, T::ValidBoth, 0x100021E, 0x100021F),

    // Extra buttons 1 to 8; the fourth member of three families has a rule of its own.
    Run(0x1000227, 0x1000229, T::ExtraButton, 0x1000227), One(0x100022A, T::FourthExtraButton),
    Run(0x100022B, 0x100022E, T::ExtraButton, 0x1000227),
    Run(0x10003BC, 0x10003BE, T::ExtraButton, 0x10003BC), One(0x10003BF, T::FourthExtraButton),
    Run(0x10003C0, 0x10003C3, T::ExtraButton, 0x10003BC),
    Run(0x1000542, 0x1000549, T::ExtraButton, 0x1000542),
    Run(0x1000013B, 0x1000013D, T::ExtraButton, 0x1000013B), One(0x1000013E, T::FourthExtraButton),
    Run(0x1000013F, 0x10000142, T::ExtraButton, 0x1000013B),
    One(0x100056E, T::FourthExtraButton),
};

// The control description whose Ioctl value decides the contact filter's extra tests: the first
// of these keys that exists.
const wchar_t* const kContactFilterKeys[] = {
    L"Software\\qelvaro\\RavlinCpl\\Controls\\AContactFilter Group",
    L"Software\\qelvaro\\RavlinCpl\\Controls\\7Advanced\\Tactwell",
    L"Software\\qelvaro\\RavlinCpl\\Controls\\3Additional Features\\1AContactFilter Group",
};
const uint32_t kContactFilterGroup = 0x100054B;

bool InContactFilterGroup()
{
    for (const wchar_t* path : kContactFilterKeys)
    {
        CRegistryKey key;
        if (!key.Open(HKEY_LOCAL_MACHINE, path, 0, 0, 0))
            continue;
        uint32_t ioctl = 0;
        return key.GetDWORD(L"Ioctl", &ioctl) && ioctl == kContactFilterGroup;
    }
    return false;
}
}  // namespace

const std::vector<SFeatureRule>& FeatureRules()
{
    static const std::vector<SFeatureRule> rules = [] {
        std::vector<SFeatureRule> sorted(std::begin(kRules), std::end(kRules));
        std::sort(sorted.begin(), sorted.end(),
                  [](const SFeatureRule& a, const SFeatureRule& b) { return a.first < b.first; });
        return sorted;
    }();
    return rules;
}

const SFeatureRule* FindFeatureRule(uint32_t setting)
{
    const std::vector<SFeatureRule>& rules = FeatureRules();
    auto after = std::upper_bound(rules.begin(), rules.end(), setting,
                                  [](uint32_t id, const SFeatureRule& rule) { return id < rule.first; });
    if (after == rules.begin())
        return nullptr;
    const SFeatureRule& rule = *(after - 1);
    return setting <= rule.last ? &rule : nullptr;
}

bool CPointingDevice::IsFeatureSupported(uint32_t setting) const
{
    if (m_lHandle == -1)
        return false;
    const SFeatureRule* rule = FindFeatureRule(setting);
    if (!rule)
        return IsValid(setting);
    const uint32_t caps = static_cast<uint32_t>(Property(0x10000D5));
    const auto bitsOf = [this](uint32_t id) { return static_cast<uint32_t>(Property(id)); };
    const int32_t type = Type();
    const bool padOrStick = type == 2 || type == 5;
    switch (rule->test)
    {
    case T::Always:
        return true;
    case T::Never:
        return false;
    case T::Valid:
        return IsValid(rule->item);
    case T::ValidBoth:
        return IsValid(rule->item) && IsValid(rule->item2);
    case T::ValidList:
    {
        const SItemList& list = kItemLists[rule->item];
        for (size_t i = 0; i < list.count; ++i)
            if (!IsValid(list.items[i]))
                return false;
        return rule->item2 == 0 || (bitsOf(0x10000105) & rule->item2) != 0;
    }
    case T::NonZero:
        return Property(rule->item) != 0;
    case T::Zero:
        return Property(rule->item) == 0;
    case T::TouchPad:
        return IsTouchPad();
    case T::TouchPadNonZero:
        return IsTouchPad() && Property(rule->item) != 0;
    case T::Stick:
        return IsNubletDevice();
    case T::TypeIs:
        return type == static_cast<int32_t>(rule->item);
    case T::ControlBar:
        return type == 8 || type == 9;
    case T::CapsBit:
        return (caps & rule->item) != 0;
    case T::Caps2Bit:
        return (bitsOf(0x10000105) & rule->item) != 0;
    case T::OutputIs:
        return Property(0x10000107) == static_cast<int32_t>(rule->item);
    case T::OutputIsNot:
        return Property(0x10000107) != static_cast<int32_t>(rule->item);
    case T::OutputIsNotStick:
        return Property(0x10000107) != 8 && IsNubletDevice();
    case T::OutputIs13OrControlBar:
        return Property(0x10000107) == 13 || type == 8 || type == 9;
    case T::NoButton:
        return IsNoButtonTouchPad();
    case T::NoButtonValid:
        return IsNoButtonTouchPad() && IsValid(rule->item);
    case T::NoButtonNonZero:
        return IsNoButtonTouchPad() && Property(rule->item) != 0;
    case T::NoButtonSwitches:
        return Property(0x10000107) != 13 && !IsNoButtonTouchPad() && (caps & 0x400000) != 0;
    case T::SecondButton:
        return Property(0x10000144) != 0 || type == 4 || (padOrStick && Property(0x10000137) != 0);
    case T::SecondButtonOnly:
        return padOrStick && Property(0x10000137) != 0 && Property(0x10000144) == 0;
    case T::NoSecondButton:
        return Property(0x10000144) == 0 && (!padOrStick || Property(0x10000137) == 0);
    case T::ClickForce:
        return IsValid(0x10000110) && (!IsNoButtonTouchPad() || Property(0x100001BD) != 0);
    case T::ExtraButton:
        return Property(0x10000143) >= static_cast<int32_t>(setting - rule->item + 1);
    case T::FourthExtraButton:
        return Property(0x100025A) != 0 ? IsValid(0x1000013E) : Property(0x10000143) >= 4;
    case T::ExtraButtonValid:
        return Property(0x100025A) != 0 && IsValid(0x1000013E);
    case T::PhysicalClick:
        return !IsNoButtonTouchPad() || (bitsOf(0x1000241) & 0x1) != 0;
    case T::NoButtonClickOff:
        return IsNoButtonTouchPad() && (bitsOf(0x1000241) & 0x1) == 0;
    case T::NoButtonClickOn:
        return IsNoButtonTouchPad() && (bitsOf(0x1000241) & 0x1) != 0;
    case T::ContactFilter:
        if (!IsValid(0x1000132))
            return false;
        return !InContactFilterGroup() || ((caps & 0x800) == 0 && Property(0x1000375) == 0);
    }
    return false;
}
