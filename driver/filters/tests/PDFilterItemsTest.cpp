#include "FilterFixture.h"

#include <algorithm>
#include <cctype>

namespace
{
const uint32_t kSettingAttribute = 7 | 4 << 16;
const uint32_t kReadOnlyAttribute = 5 | 4 << 16;

enum EItemKind
{
    eRangeChecked,  // button actions, the enable flag and the chording flag: 128 and up is out of range
    eUnchecked,     // any value
    eKeyItem,       // any value, kept in the device
};

struct SItemCase
{
    uint32_t item;
    uint32_t defaultValue;
    EItemKind kind;
};

const SItemCase kItems[] = {
    {ITEM_LEFT_BUTTON_ACTION, 1, eRangeChecked},
    {ITEM_MIDDLE_BUTTON_ACTION, 4, eRangeChecked},
    {ITEM_RIGHT_BUTTON_ACTION, 2, eRangeChecked},
    {ITEM_UP_BUTTON_ACTION, 1, eRangeChecked},
    {ITEM_DOWN_BUTTON_ACTION, 1, eRangeChecked},
    {ITEM_BUTTON4_ACTION, 8, eRangeChecked},
    {ITEM_BUTTON5_ACTION, 16, eRangeChecked},
    {ITEM_EXBUTTON1_ACTION, 1, eRangeChecked},
    {ITEM_EXBUTTON1_ACTION + 3, 1, eRangeChecked},
    {ITEM_EXBUTTON1_ACTION + 7, 1, eRangeChecked},
    {ITEM_ENABLE_BUTTON_ACTION, 1, eRangeChecked},
    {ITEM_HAS_BOTH_BUTTON_FEATURE, 0, eRangeChecked},
    {ITEM_RIGHT_HANDED, 1, eUnchecked},
    {ITEM_MOTION_ROTATION_ANGLE, 0, eUnchecked},
    {ITEM_ENABLE_KEY, 0, eKeyItem},
    {ITEM_DISABLE_KEY, 0, eKeyItem},
    {ITEM_PSEUDO_SUSPEND_ENABLE_KEY, 0, eKeyItem},
    {ITEM_PSEUDO_SUSPEND_DISABLE_KEY, 0, eKeyItem},
    {ITEM_HOTKEY_ENABLE_MASK, 0x7070707, eKeyItem},
};

uint32_t DeviceField(CPointingDevice& device, uint32_t item)
{
    switch (item)
    {
    case ITEM_ENABLE_KEY:
        return device.m_ulEnableKey;
    case ITEM_DISABLE_KEY:
        return device.m_ulDisableKey;
    case ITEM_PSEUDO_SUSPEND_ENABLE_KEY:
        return device.m_ulPseudoSuspendEnableKey;
    case ITEM_PSEUDO_SUSPEND_DISABLE_KEY:
        return device.m_ulPseudoSuspendDisableKey;
    default:
        return device.m_ulHotkeyEnableMask;
    }
}

TEST_F(FilterTest, ItemsAnswerAttributesDefaultsAndValuesThroughTheDispatcher)
{
    AddDevice();
    ASSERT_EQ(API_SUCCESS, LoadState());
    for (const SItemCase& c : kItems)
    {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(kSettingAttribute, Read(c.item, API_REQUEST_ATTRIBUTES));
        EXPECT_EQ(c.defaultValue, Read(c.item, API_REQUEST_GET_DEFAULTS));
        EXPECT_EQ(c.defaultValue, Read(c.item));

        // 127 is the largest button action; the unchecked items take anything.
        const uint32_t value = c.kind == eRangeChecked ? 127 : 0xFFFFFFF0;
        ASSERT_EQ(API_SUCCESS, Set(c.item, value));
        EXPECT_EQ(value, Read(c.item));
        if (c.kind == eKeyItem)
        {
            EXPECT_EQ(value, DeviceField(Device(), c.item));
        }
        // The defaults stay what the store says.
        EXPECT_EQ(c.defaultValue, Read(c.item, API_REQUEST_GET_DEFAULTS));

        // 128 is out of range for the checked items: refused, and nothing is set.
        const uint32_t status = Set(c.item, 128);
        EXPECT_EQ(c.kind == eRangeChecked ? API_E_OUT_OF_RANGE : API_SUCCESS, status);
        EXPECT_EQ(c.kind == eRangeChecked ? value : 128u, Read(c.item));
        EXPECT_EQ(c.kind == eRangeChecked ? (kSettingAttribute | API_ATTRIBUTE_OUT_OF_RANGE) : kSettingAttribute,
                  Request(API_REQUEST_ATTRIBUTES, {c.item}, {128}) == API_SUCCESS ? m_Output[1] : 0);

        // A set without its value.
        EXPECT_EQ(API_E_MISSING_VALUE, Request(API_REQUEST_SET, {c.item}, {}, 0));
    }
}

TEST_F(FilterTest, ARequestWithOneValueOutOfRangeSetsNothing)
{
    AddDevice();
    EXPECT_EQ(API_E_OUT_OF_RANGE,
              Request(API_REQUEST_SET, {ITEM_LEFT_BUTTON_ACTION, ITEM_ENABLE_KEY, ITEM_MIDDLE_BUTTON_ACTION}, {2, 9, 200}, 0));
    EXPECT_EQ(1u, Read(ITEM_LEFT_BUTTON_ACTION));
    EXPECT_EQ(0u, Device().m_ulEnableKey);
    ASSERT_EQ(API_SUCCESS,
              Request(API_REQUEST_SET, {ITEM_LEFT_BUTTON_ACTION, ITEM_ENABLE_KEY, ITEM_MIDDLE_BUTTON_ACTION}, {2, 9, 16}, 0));
    EXPECT_EQ(2u, Read(ITEM_LEFT_BUTTON_ACTION));
    EXPECT_EQ(9u, Device().m_ulEnableKey);
    EXPECT_EQ(16u, Read(ITEM_MIDDLE_BUTTON_ACTION));
}

TEST_F(FilterTest, ReadOnlyItemsAnswerTheExtendedButtonsOfTheDevice)
{
    SDeviceSetup setup;
    setup.extCaps1 = 0x100 | 0x5000;
    AddDevice(setup);
    AddDevice();
    EXPECT_EQ(0x1000u, Read(ITEM_CAPABILITIES));
    EXPECT_EQ(5u, Read(ITEM_EXTENDED_BUTTON_COUNT));
    EXPECT_EQ(0u, Read(ITEM_FILTER_READ_ONLY_ZERO));
    for (uint32_t item : {ITEM_CAPABILITIES, ITEM_EXTENDED_BUTTON_COUNT, ITEM_FILTER_READ_ONLY_ZERO})
    {
        SCOPED_TRACE(item);
        EXPECT_EQ(kReadOnlyAttribute, Read(item, API_REQUEST_ATTRIBUTES));
        EXPECT_EQ(API_E_NOT_WRITABLE, Set(item, 1));
    }

    // A device without extended buttons.
    m_ulSlot = 1;
    EXPECT_EQ(0u, Read(ITEM_CAPABILITIES));
    EXPECT_EQ(0u, Read(ITEM_EXTENDED_BUTTON_COUNT));
}

TEST_F(FilterTest, AnItemTheFilterDoesNotKnowReachesThePalmDetector)
{
    AddDevice();
    // Known neither to the filter nor to the palm detector and its zone filters.
    const uint32_t item = 0x1000FFE;
    CAPI api(m_pDriver);
    uint32_t access = 0;
    EXPECT_EQ(0x10u, Filter().APIValidateItem(&api, item, access, API_REQUEST_SET));
    EXPECT_EQ(API_E_NOT_SUPPORTED, Filter().APIGetItem(&api, item, eCurrentState));
    EXPECT_EQ(API_E_NOT_SUPPORTED, Filter().APISetItem(&api, item));

    // Through the pointing device: known to nobody, so neither readable nor writable.
    EXPECT_EQ(0x10u | 4 << 16, Read(item, API_REQUEST_ATTRIBUTES));
    EXPECT_EQ(API_E_NOT_READABLE, Read(item));
    EXPECT_EQ(API_E_NOT_WRITABLE, Set(item, 1));
}

TEST_F(FilterTest, AnItemTheMachineMakesNotConfigurableIsReadOnly)
{
    AddMachineDWORD("Software\\Qelvaro\\Ravlin\\Configurable", "LeftButtonAction", 0);
    AddDevice();
    ASSERT_EQ(API_SUCCESS, LoadState());
    EXPECT_EQ(kReadOnlyAttribute, Read(ITEM_LEFT_BUTTON_ACTION, API_REQUEST_ATTRIBUTES));
    EXPECT_EQ(API_E_NOT_WRITABLE, Set(ITEM_LEFT_BUTTON_ACTION, 2));
    EXPECT_EQ(API_SUCCESS, Set(ITEM_RIGHT_BUTTON_ACTION, 1));
}

TEST_F(FilterTest, ASetOfTheChordingFlagIsStored)
{
    AddDevice();
    ASSERT_EQ(API_SUCCESS, Set(ITEM_HAS_BOTH_BUTTON_FEATURE, 1));
    EXPECT_EQ(1u, Read(ITEM_HAS_BOTH_BUTTON_FEATURE));
    // Chording now holds a single press back.
    EXPECT_EQ(0u, Relative(0, 0, eRawLeftButton).OSButtons);
}
}  // namespace
