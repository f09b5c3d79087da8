// Which control settings exist on a device: the whole rule table against a scripted device object,
// and the contact-filter setting's control description in the machine hive.
#include "FeatureSupport.h"
#include "PanelDeviceDouble.h"
#include "PanelTextRoot.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
const int kType = 0x10000102;
const int kCaps = 0x10000D5;
const int kCaps2 = 0x10000105;
const int kOutput = 0x10000107;
const int kExtra = 0x10000143;

typedef std::map<int, int> Values;
const Values kPad = {{kType, 2}};
const Values kNoButtonPad = {{kType, 2}, {kCaps, 0x8}};

Values With(Values values, const Values& more)
{
    for (const auto& value : more)
        values[value.first] = value.second;
    return values;
}

bool Supported(uint32_t setting, const Values& values, const std::set<int>& valid, int32_t handle = 0)
{
    CPanelDeviceDouble* device = CPanelDeviceDouble::Create();
    device->m_Values = values;
    device->m_Valid = valid;
    CPointingDevice entry(device);
    entry.m_lHandle = handle;
    return entry.IsFeatureSupported(setting);
}

TEST(FeatureSupportTest, TheRulesAreOrderedAndDoNotOverlap)
{
    const std::vector<SFeatureRule>& rules = FeatureRules();
    ASSERT_FALSE(rules.empty());
    for (size_t i = 0; i < rules.size(); ++i)
    {
        EXPECT_LE(rules[i].first, rules[i].last) << std::hex << rules[i].first;
        if (i > 0)
        {
            EXPECT_LT(rules[i - 1].last, rules[i].first) << std::hex << rules[i].first;
        }
    }
    EXPECT_EQ(nullptr, FindFeatureRule(0));
    EXPECT_EQ(nullptr, FindFeatureRule(0xFFFFFFFF));
    EXPECT_EQ(nullptr, FindFeatureRule(0x10003B3)) << "between two runs";
}

TEST(FeatureSupportTest, EachRuleDecidesItsSettings)
{
    const std::set<int> zoneItems = {0x100021C, 0x100021D, 0x100021E, 0x100021F, 0x10002DF};
    const std::set<int> areaItems = {0x1000010E, 0x10000129, 0x1000012A, 0x1000012B, 0x1000012C,
                                     0x1000012D, 0x1000012E, 0x1000012F, 0x10000130};
    std::set<int> areaItemsButOne = areaItems;
    areaItemsButOne.erase(0x10000130);
    const struct
    {
        uint32_t setting;
        Values values;
        std::set<int> valid;
        bool supported;
    } cases[] = {
        // An unlisted id is its own item.
        {0x1000999, {}, {0x1000999}, true},
        {0x1000999, {}, {}, false},
        {0x10000171, {}, {0x10000171}, true},
        // Decided by another item's validity.
        {0x100013B, {}, {0x1000010E}, true},
        {0x100013B, {}, {0x100013B}, false},
        {0x1000570, {}, {0x1000010E}, true},
        {0x1000015B, {}, {0x1000015B}, true},
        {0x10003F8, {}, {}, false},
        {0x1000235, {}, {0x1000015C}, true},
        {0x10004E8, {}, {0x10000135}, true},
        {0x1000388, {}, {0x10000136}, true},
        {0x1000414, {}, {0x10000110}, true},
        {0x1000391, {}, {0x100015E}, true},
        {0x1000393, {}, {0x100015F}, true},
        {0x1000396, {}, {0x1000010D}, true},
        {0x100039A, {}, {0x10000128}, true},
        {0x1000401, {}, {0x1000132}, true},
        {0x10003A2, {}, {0x10000131}, true},
        {0x10003A3, {}, {0x10000132}, true},
        {0x10003A4, {}, {0x10000134}, true},
        {0x10003A4, {}, {0x10000133}, false},
        {0x10003A5, {}, {0x10000133}, true},
        {0x10003B7, {}, {0x1000321}, true},
        {0x10003CA, {}, {0x30000D3}, true},
        {0x10003CB, {}, {0x1000322}, true},
        {0x1000535, {}, {0x1000018C}, true},
        {0x1000536, {}, {0x1000018B}, true},
        {0x100055D, {}, {0x10000192, 0x10000193}, true},
        {0x1000537, {}, {0x10000192}, false},
        {0x1000538, {}, {0x1000018E, 0x1000018F}, true},
        {0x100053B, {}, {0x1000342}, true},
        {0x1000540, {}, {0x10000196}, true},
        {0x100055B, {}, {0x100036D}, true},
        {0x1000561, {}, {0x1000160}, true},
        {0x1000562, {}, {0x1000161}, true},
        {0x1000567, {}, {0x1000162, 0x1000163}, true},
        {0x1000568, {}, {0x1000160, 0x1000161, 0x1000162}, true},
        {0x1000568, {}, {0x1000160, 0x1000161}, false},
        {0x1000569, {}, {0x1000245}, true},
        {0x100056A, {}, {0x10002E4}, true},
        {0x40003C4, {}, {0x100021E, 0x100021F}, true},
        // Composite zone and button-area settings: all items, and the second capability word.
        {0x40003AC, {{kCaps2, 0x10}}, zoneItems, true},
        {0x40003AC, {{kCaps2, 0x2}}, zoneItems, false},
        {0x40003AC, {{kCaps2, 0x1}}, {0x100021C, 0x100021D, 0x100021E, 0x100021F}, false},
        {0x40003F7, {{kCaps2, 0x2}}, zoneItems, true},
        {0x40003AE, {{kCaps2, 0x1}}, areaItems, true},
        {0x40003F6, {{kCaps2, 0x2}}, areaItems, true},
        {0x40003F6, {{kCaps2, 0x2}}, areaItemsButOne, false},
        // Always and never.
        {0x10004ED, {}, {}, true},
        {0x1000385, {}, {}, true},
        {0x10003BB, With(kPad, {{kCaps, -1}}), {0x10003BB}, false},
        // Kinds.
        {0x100055E, kPad, {}, true},
        {0x100055E, {{kType, 5}}, {}, false},
        {0x1000412, {{kType, 4}}, {}, true},
        {0x1000412, kPad, {}, false},
        {0x1000415, {{kType, 5}}, {}, true},
        {0x1000415, {{kType, 4}}, {}, false},
        {0x1000BE2, {{kType, 9}}, {}, true},
        {0x10004C3, {{kType, 8}}, {}, true},
        {0x10004C3, kPad, {}, false},
        {0x1000BE1, {{kType, 8}}, {}, true},
        {0x1000BE1, {{kType, 9}}, {}, false},
        // Items that must be set or clear.
        {0x10000139, {{0x10000145, 1}}, {}, true},
        {0x100041C, {}, {}, false},
        {0x100041A, {}, {}, true},
        {0x100041A, {{0x10000145, 1}}, {}, false},
        {0x10003F3, {{0x10000146, 1}}, {}, true},
        {0x1000429, {}, {}, true},
        {0x100042E, {{0x10000144, 1}}, {}, true},
        {0x10004BD, {{0x10000174, 1}}, {}, true},
        {0x1000558, With(kPad, {{0x10000146, 1}}), {}, true},
        {0x1000558, {{kType, 5}, {0x10000146, 1}}, {}, false},
        {0x100054E, With(kPad, {{0x100001A2, 1}}), {}, true},
        {0x100054E, kPad, {}, false},
        // Capability bits.
        {0x10003F4, {{kCaps2, 0x1}}, {}, true},
        {0x10003F5, {{kCaps2, 0x1}}, {}, false},
        {0x1000417, {{kCaps2, 0x10}}, {}, true},
        {0x10004C0, {{kCaps, 0x400000}}, {}, true},
        {0x10004C0, {}, {}, false},
        {0x1000E10, {{kCaps, 0x800}}, {}, true},
        {0x1000E10, {{kCaps, 0x400000}}, {}, false},
        {0x10003FC, With(kPad, {{kCaps, 0x400000}}), {}, true},
        {0x10003FC, With(kNoButtonPad, {{kCaps, 0x400008}}), {}, false},
        {0x10003FC, With(kPad, {{kCaps, 0x400000}, {kOutput, 13}}), {}, false},
        // The output kind (0x10000107).
        {0x100040C, {}, {}, true},
        {0x100040C, {{kOutput, 8}}, {}, false},
        {0x1000404, {{kType, 5}}, {}, true},
        {0x1000404, {{kType, 5}, {kOutput, 8}}, {}, false},
        {0x1000404, kPad, {}, false},
        {0x100042F, {{kOutput, 13}}, {}, true},
        {0x100042F, {}, {}, false},
        {0x1000434, {{kType, 9}}, {}, true},
        {0x10004B5, {{kOutput, 13}}, {}, true},
        {0x1000434, kPad, {}, false},
        // Second button and its switch.
        {0x1000221, {{0x10000144, 1}}, {}, true},
        {0x1000387, {{kType, 4}}, {}, true},
        {0x10004EB, {{kType, 2}, {0x10000137, 1}}, {}, true},
        {0x10004EB, {{kType, 1}, {0x10000137, 1}}, {}, false},
        {0x1000221, kPad, {}, false},
        {0x1000425, {{kType, 5}, {0x10000137, 1}}, {}, true},
        {0x1000426, {{kType, 5}, {0x10000137, 1}, {0x10000144, 1}}, {}, false},
        {0x10004EC, {}, {}, true},
        {0x10004EC, {{0x10000144, 1}}, {}, false},
        {0x10004EC, With(kPad, {{0x10000137, 1}}), {}, false},
        {0x10004EC, {{kType, 1}, {0x10000137, 1}}, {}, true},
        // Touchpads without buttons.
        {0x1000514, kNoButtonPad, {}, true},
        {0x1000514, kPad, {}, false},
        {0x100053D, kNoButtonPad, {}, true},
        {0x1000552, kPad, {}, true},
        {0x1000552, kNoButtonPad, {}, false},
        {0x1000552, With(kNoButtonPad, {{0x1000241, 1}}), {}, true},
        {0x1000553, kNoButtonPad, {}, true},
        {0x1000553, With(kNoButtonPad, {{0x1000241, 1}}), {}, false},
        {0x1000559, With(kNoButtonPad, {{0x1000241, 1}}), {}, true},
        {0x1000559, kNoButtonPad, {}, false},
        {0x1000515, kNoButtonPad, {0x1000019C}, true},
        {0x1000515, kNoButtonPad, {}, false},
        {0x1000515, kPad, {0x1000019C}, false},
        {0x100056C, kNoButtonPad, {0x1000019D}, true},
        {0x100056D, kNoButtonPad, {0x1000019E}, true},
        {0x100052A, kNoButtonPad, {0x10000135}, true},
        {0x100052B, kNoButtonPad, {0x10000136}, true},
        {0x100052C, With(kNoButtonPad, {{0x10000144, 1}}), {}, true},
        {0x100038C, kPad, {0x10000110}, true},
        {0x100038D, kNoButtonPad, {0x10000110}, false},
        {0x100038D, With(kNoButtonPad, {{0x100001BD, 1}}), {0x10000110}, true},
        {0x100038C, kPad, {}, false},
        // Three extra buttons: members 1 to 3 of each family; the fourth by its own rule.
        {0x1000227, {{kExtra, 3}}, {}, true},
        {0x1000229, {{kExtra, 3}}, {}, true},
        {0x100022B, {{kExtra, 3}}, {}, false},
        {0x100022A, {{kExtra, 3}}, {}, false},
        {0x100022A, {{kExtra, 3}, {0x100025A, 1}}, {0x1000013E}, true},
        {0x100022A, {{kExtra, 3}, {0x100025A, 1}}, {}, false},
        {0x100022A, {{kExtra, 4}}, {}, true},
        {0x10003BF, {{kExtra, 3}, {0x100025A, 1}}, {0x1000013E}, true},
        {0x1000013E, {{kExtra, 4}}, {}, true},
        {0x100056E, {{0x100025A, 1}}, {0x1000013E}, true},
        {0x10003C3, {{kExtra, 8}}, {}, true},
        {0x10003C3, {{kExtra, 7}}, {}, false},
        {0x1000013F, {{kExtra, 5}}, {}, true},
        {0x10000142, {{kExtra, 7}}, {}, false},
        {0x1000545, {{kExtra, 3}, {0x100025A, 1}}, {0x1000013E}, false},
        {0x1000545, {{kExtra, 4}}, {}, true},
        {0x100054F, {{0x100025A, 1}}, {0x1000013E}, true},
        {0x1000554, {{0x100025A, 1}}, {}, false},
        {0x1000554, {}, {0x1000013E}, false},
        // The contact filter without its control description.
        {0x100055F, {{kCaps, 0x800}}, {0x1000132}, true},
        {0x100055F, {}, {}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.supported, Supported(c.setting, c.values, c.valid)) << std::hex << c.setting;
}

TEST(FeatureSupportTest, AnEntryWithoutAHandleSupportsNothing)
{
    // Every item valid and every property non-zero: still nothing, not even the settings that
    // always exist.
    std::set<int> valid;
    Values values = {{kType, 2}};
    for (const SFeatureRule& rule : FeatureRules())
    {
        valid.insert(static_cast<int>(rule.first));
        valid.insert(static_cast<int>(rule.item));
        values[static_cast<int>(rule.item)] = 1;
    }
    for (const SFeatureRule& rule : FeatureRules())
        for (uint32_t setting : {rule.first, rule.last})
            EXPECT_FALSE(Supported(setting, values, valid, -1)) << std::hex << setting;
    EXPECT_FALSE(Supported(0x1000999, values, {0x1000999}, -1));
    EXPECT_TRUE(Supported(0x1000385, {}, {})) << "with a handle the same entry supports them";
    EXPECT_FALSE(CPointingDevice(nullptr).IsFeatureSupported(0x1000385));
}

class ContactFilterTest : public PanelTextRootTest
{
protected:
    static std::wstring Key(const wchar_t* group) { return std::wstring(L"Software\\qelvaro\\RavlinCpl\\Controls\\") + group; }
};

TEST_F(ContactFilterTest, TheFirstDescriptionFoundDecidesTheExtraTests)
{
    const wchar_t* first = L"AContactFilter Group";
    const wchar_t* second = L"7Advanced\\Tactwell";
    const wchar_t* third = L"3Additional Features\\1AContactFilter Group";
    const uint32_t group = 0x100054B;
    const std::set<int> valid = {0x1000132};

    SetMachineValue(Key(third), L"Ioctl", group);
    EXPECT_FALSE(Supported(0x100055F, {{kCaps, 0x800}}, valid)) << "the third key alone";
    EXPECT_FALSE(Supported(0x100055F, {{0x1000375, 1}}, valid));
    EXPECT_TRUE(Supported(0x100055F, {}, valid));

    // The second key exists: its value (another group) decides, not the third's.
    SetMachineValue(Key(second), L"Ioctl", 0x1000132);
    EXPECT_TRUE(Supported(0x100055F, {{kCaps, 0x800}}, valid));

    // The first key exists without the value: it still decides, as another group.
    SetMachineValue(Key(first), L"Other", 1);
    SetMachineValue(Key(second), L"Ioctl", group);
    EXPECT_TRUE(Supported(0x100055F, {{kCaps, 0x800}}, valid));
    SetMachineValue(Key(first), L"Ioctl", group);
    EXPECT_FALSE(Supported(0x100055F, {{kCaps, 0x800}}, valid));
    EXPECT_FALSE(Supported(0x100055F, {}, {})) << "never without its item";
}
}  // namespace
