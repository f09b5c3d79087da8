#include "FakeSysfs.h"
#include "TPDriverFixture.h"

#include <cstring>

namespace
{
const uint32_t kNoValue = 0xFFFFFFFF;

struct SDriverItem
{
    uint32_t item;
    uint32_t attribute;  // flags | size << 16
    uint32_t value;      // what a get writes; kNoValue: nothing
};

TEST_F(TPDriverTest, DriverItemsReadAndReportTheirAttributes)
{
    const SDriverItem items[] = {
        {ITEM_EMPTY_1, 3, kNoValue},
        {ITEM_EMPTY_50, 3, kNoValue},
        {ITEM_EMPTY_51, 3, kNoValue},
        {ITEM_PLACEHOLDER, 3 | 4 << 16, 0},
        {ITEM_INTERFACE_VERSION, 3 | 4 << 16, 0x1020000},
        {ITEM_DRIVER_VERSION, 1 | 4 << 16, 0x11000501},
        {ITEM_NOTIFY_BY_FEEDS, 1 | 4 << 16, 1},
        {ITEM_DEVICE_SLOTS, 1 | 4 << 16, 10},
        {ITEM_DEFAULT_DEVICE, 1 | 4 << 16, 0xFFFFFFFF},
        {ITEM_DEVICES_PRESENT, 1 | 4 << 16, 0},
        {ITEM_FOREIGN_DEVICES, 1 | 4 << 16, 0},
        {ITEM_NOTIFY_APC, 3 | 4 << 16, 0},
        {ITEM_CLIENT_WORD, 3 | 4 << 16, 0},
        {ITEM_UNUSED_96, 3 | 4 << 16, 0},
        {ITEM_CLIENT_MODE, 3 | 4 << 16, 0},
        {ITEM_PS2_DEVICE_TYPE_MAP, 1 | 4 << 16, 0},
        {ITEM_EMULATED_CTRL_KEY, 2 | 4 << 16, kNoValue},
        {ITEM_DRIVER_VERSION_TEXT, 1 | 49 << 16, kNoValue},
    };
    for (const SDriverItem& c : items)
    {
        SCOPED_TRACE(c.item);
        // The write-only item validates only with its value.
        const std::vector<uint32_t> values = c.item == ITEM_EMULATED_CTRL_KEY ? std::vector<uint32_t>{0} : std::vector<uint32_t>{};
        ASSERT_EQ(API_SUCCESS, Request(API_REQUEST_ATTRIBUTES, {c.item}, values));
        EXPECT_EQ(c.attribute, m_Output[0]);
        if (c.value == kNoValue)
            continue;
        ASSERT_EQ(API_SUCCESS, Get({c.item, ITEM_DRIVER_VERSION}));
        EXPECT_EQ(c.value, m_Output[0]);
        EXPECT_EQ(0x11000501u, m_Output[1]);
    }

    // Items 1, 50 and 51 write nothing: the next item's value comes first.
    ASSERT_EQ(API_SUCCESS, Get({ITEM_EMPTY_1, ITEM_EMPTY_50, ITEM_EMPTY_51, ITEM_DEVICE_SLOTS}));
    EXPECT_EQ(10u, m_Output[0]);

    ASSERT_EQ(API_SUCCESS, Request(API_REQUEST_GET, {ITEM_DRIVER_VERSION_TEXT}, {}, 16));
    EXPECT_STREQ("Qelvaro TouchPad Driver Version 17.0.5.1 16Jul13", reinterpret_cast<const char*>(m_Output.data()));
}

TEST_F(TPDriverTest, ReadOnlyItemsRefuseASetAndTheWriteOnlyItemAGet)
{
    for (uint32_t item : {ITEM_DRIVER_VERSION, ITEM_NOTIFY_BY_FEEDS, ITEM_DEVICE_SLOTS, ITEM_DEFAULT_DEVICE,
                          ITEM_DEVICES_PRESENT, ITEM_FOREIGN_DEVICES, ITEM_PS2_DEVICE_TYPE_MAP, ITEM_DRIVER_VERSION_TEXT})
    {
        SCOPED_TRACE(item);
        // The writable item before it stays as it was.
        EXPECT_EQ(API_E_NOT_WRITABLE, Set({ITEM_CLIENT_MODE, item}, {7, 1}));
        EXPECT_EQ(0u, m_pDriver->GetClientModeWord());
    }
    EXPECT_EQ(API_E_NOT_READABLE, Get({ITEM_EMULATED_CTRL_KEY}, {1}));
    EXPECT_EQ(API_E_MISSING_VALUE, Set({ITEM_EMULATED_CTRL_KEY}));
    EXPECT_EQ(0, m_pDriver->HasEmulatedCtrlKey());
}

TEST_F(TPDriverTest, ValueItemsTakeTheirValueInEveryPass)
{
    // Echo items need their value to read; the optional values of the others are consumed too, so
    // every item finds its own.
    ASSERT_EQ(API_SUCCESS, Get({ITEM_PLACEHOLDER, ITEM_ECHO_1, ITEM_INTERFACE_VERSION, ITEM_ECHO_2}, {9, 0x1234, 8, 0x5678}));
    EXPECT_EQ((std::vector<uint32_t>{0, 0x1234, 0x1020000, 0x5678}), std::vector<uint32_t>(m_Output.begin(), m_Output.begin() + 4));
    EXPECT_EQ(API_E_MISSING_VALUE, Get({ITEM_ECHO_1}));
    // A set needs the value of every item that takes one.
    EXPECT_EQ(API_E_MISSING_VALUE, Set({ITEM_PLACEHOLDER}));
    EXPECT_EQ(API_SUCCESS, Set({ITEM_PLACEHOLDER, ITEM_NOTIFY_APC, ITEM_UNUSED_96, ITEM_INTERFACE_VERSION}, {1, 2, 3, 4}));

    ASSERT_EQ(API_SUCCESS, Set({ITEM_CLIENT_MODE}, {1}));
    EXPECT_EQ(1u, m_pDriver->GetClientModeWord());
    EXPECT_EQ(1u, Read(ITEM_CLIENT_MODE));
}

TEST_F(TPDriverTest, ClientWordBelongsToTheCallersConnection)
{
    ASSERT_EQ(API_SUCCESS, Set({ITEM_CLIENT_WORD}, {5}, 1));
    ASSERT_EQ(API_SUCCESS, Set({ITEM_CLIENT_WORD}, {2}, 500));
    EXPECT_EQ(5u, Read(ITEM_CLIENT_WORD, 1));
    EXPECT_EQ(0u, Read(ITEM_CLIENT_WORD, 2));
    EXPECT_EQ(2u, Read(ITEM_CLIENT_WORD, 500));
    EXPECT_EQ(5u, m_pDriver->GetClientWord(1));
}

TEST_F(TPDriverTest, ConnectionHandlesOutsideTheTablesAreRefused)
{
    m_pDriver->QueueDevices({SDeviceScript()});
    m_pDriver->CreatePointingDevice(nullptr, nullptr, nullptr);
    m_pDriver->DeviceLog().clear();
    for (uint32_t connection : {0u, 501u, 0x10000u, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(connection);
        EXPECT_EQ(API_E_MISSING_VALUE, Set({ITEM_CLIENT_WORD, ITEM_CLIENT_MODE}, {1, 1}, connection));
        EXPECT_EQ(API_E_MISSING_VALUE, Get({ITEM_SELECT_DEVICE, kScriptedIdItem}, {0}, connection));
        m_pDriver->SetConnectionPid(connection, 1234);
        EXPECT_EQ(0u, m_pDriver->GetConnectionPid(connection));
        m_pDriver->OnApiClose(connection);
    }
    // Nothing ran: no item, no device call, no notification.
    EXPECT_EQ(0u, m_pDriver->GetClientModeWord());
    EXPECT_TRUE(m_pDriver->DeviceLog().empty());
    EXPECT_TRUE(m_pDriver->Notifications().empty());
    // The edges of the range are connections.
    m_pDriver->SetConnectionPid(500, 77);
    EXPECT_EQ(77u, m_pDriver->GetConnectionPid(500));
}

TEST_F(TPDriverTest, RunningOutOfMemoryAnswersAStatusWord)
{
    SDeviceScript script;
    script.throwOnGet = true;
    AddDevices({script});
    EXPECT_EQ(API_E_OPERATION_FAILED, Get({ITEM_SELECT_DEVICE, kScriptedIdItem}, {0}));
    // The next request is served normally.
    EXPECT_EQ(10u, Read(ITEM_DEVICE_SLOTS));
}

TEST_F(TPDriverTest, ForeignDeviceItemReadsTheMonitorsCount)
{
    CFakeSysfsTree tree;
    tree.AddUsbInputDevice("input7", "02\n", "DRIVER=usbhid\n");
    ASSERT_EQ(1, CosForeignPDMonitor::AddDevice("input7"));
    EXPECT_EQ(1u, Read(ITEM_FOREIGN_DEVICES));
    ASSERT_EQ(1, CosForeignPDMonitor::RemoveDevice("input7"));
    EXPECT_EQ(0u, Read(ITEM_FOREIGN_DEVICES));
}

// --- Device selection ---

TEST_F(TPDriverTest, SelectionSendsTheFollowingItemsToTheDeviceInEveryPass)
{
    AddDevices({SDeviceScript(), SDeviceScript()});
    m_pDriver->DeviceLog().clear();
    ASSERT_EQ(API_SUCCESS, Request(API_REQUEST_SET, {ITEM_SELECT_DEVICE, kScriptedIdItem}, {1, 0}, 4));
    // The get pass of a set returns the values before the set.
    EXPECT_EQ(1u, m_Output[0]);
    EXPECT_EQ(1u, m_Output[1]);
    EXPECT_EQ((std::vector<std::string>{"d1 APIStart", "d1 Validate", "d1 Get", "d1 Set", "d1 APIEnd"}), m_pDriver->DeviceLog());

    // Without a selection a device item has no device.
    EXPECT_EQ(API_E_NO_DEVICE, Get({kScriptedIdItem}));
    EXPECT_EQ(API_E_NO_DEVICE, Request(API_REQUEST_ATTRIBUTES, {kScriptedIdItem}));
}

TEST_F(TPDriverTest, ASecondSelectionFailsBeforeAnythingIsSet)
{
    AddDevices({SDeviceScript(), SDeviceScript()});
    EXPECT_EQ(API_E_DEVICE_SELECTED, Set({ITEM_SELECT_DEVICE, ITEM_CLIENT_MODE, ITEM_SELECT_DEVICE}, {0, 7, 1}));
    EXPECT_EQ(0u, m_pDriver->GetClientModeWord());
}

TEST_F(TPDriverTest, DefaultSelectionPrefersATouchpadThatIsNotProduct15)
{
    SDeviceScript product15;
    product15.productIndex = 15;
    SDeviceScript stick;
    stick.type = edtNublet;
    SDeviceScript plain;
    AddDevices({product15, stick, plain});
    ASSERT_EQ(API_SUCCESS, Get({ITEM_SELECT_DEVICE, kScriptedIdItem}, {0xFFFFFFFE}));
    EXPECT_EQ(2u, m_Output[0]);
    EXPECT_EQ(2u, m_Output[1]);
}

TEST_F(TPDriverTest, NoDeviceOrAParkedOneRefusesTheSelection)
{
    EXPECT_EQ(API_E_NO_DEVICE, Get({ITEM_SELECT_DEVICE}, {0xFFFFFFFE}));
    SDeviceScript parked;
    parked.parked = 1;
    AddDevices({parked});
    EXPECT_EQ(API_E_NO_DEVICE, Get({ITEM_SELECT_DEVICE}, {5}));
    EXPECT_EQ(API_E_NO_DEVICE, Get({ITEM_SELECT_DEVICE}, {0x20000}));
    EXPECT_TRUE(m_pDriver->DeviceLog().empty());

    // The parked device stays selected, so it also gets the end of the request.
    EXPECT_EQ(API_E_NO_DEVICE, Get({ITEM_SELECT_DEVICE, kScriptedIdItem}, {0}));
    EXPECT_EQ((std::vector<std::string>{"d0 APIStart", "d0 APIEnd"}), m_pDriver->DeviceLog());
}
}  // namespace
