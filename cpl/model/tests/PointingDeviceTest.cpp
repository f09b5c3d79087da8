// The panel's device entry over a scripted device object: kinds, state, buttons, the operations the
// zone pictures call, and the packets it hands the panel model.
#include "PanelDeviceDouble.h"
#include "PanelTextRoot.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
const int kType = 0x10000102;
const int kCaps = 0x10000D5;
const int kButtonsPresent = 0x10000ED;

class PointingDeviceTest : public ::testing::Test
{
protected:
    // An entry over a fresh scripted device object with these properties and this handle.
    CPointingDevice& Entry(const std::map<int, int>& values, int32_t handle = 0, int32_t buddy = 0)
    {
        m_pDevice = CPanelDeviceDouble::Create();
        m_pDevice->m_Values = values;
        m_pEntry.reset(new CPointingDevice(m_pDevice));
        m_pEntry->m_lHandle = handle;
        m_pEntry->m_lBuddy = buddy;
        return *m_pEntry;
    }

    CPanelDeviceDouble* m_pDevice = nullptr;  // owned by the entry
    std::unique_ptr<CPointingDevice> m_pEntry;
};

TEST_F(PointingDeviceTest, ANewEntryHasItsOwnDeviceObjectAndNoHandle)
{
    CPointingDevice entry;
    EXPECT_NE(nullptr, entry.Get());
    EXPECT_EQ(-1, entry.m_lHandle);
    EXPECT_EQ(0, entry.m_lBuddy);
    EXPECT_EQ(nullptr, entry.m_pOwner);
    EXPECT_EQ(nullptr, entry.m_pPartner);
    EXPECT_EQ(-1, entry.m_lSlot);
    EXPECT_FALSE(entry.IsTouchPad());
}

TEST_F(PointingDeviceTest, KindsFollowTheDeviceTypeOnceAHandleIsSelected)
{
    const struct
    {
        int type;
        bool touchpad, stickOnly, stick;
        int controlBar;
    } cases[] = {
        {0, false, false, false, 0}, {1, false, false, false, 0}, {2, true, false, false, 0},
        {4, false, false, true, 0},  {5, false, true, true, 0},   {8, false, false, false, 1},
        {9, false, false, false, 1}, {11, false, false, false, 0},
    };
    for (const auto& c : cases)
    {
        CPointingDevice& entry = Entry({{kType, c.type}});
        EXPECT_EQ(c.touchpad, entry.IsTouchPad()) << c.type;
        EXPECT_EQ(c.stickOnly, entry.IsNubletOnly()) << c.type;
        EXPECT_EQ(c.stick, entry.IsNubletDevice()) << c.type;
        EXPECT_EQ(c.controlBar, entry.IsControlBarDevice()) << c.type;
        entry.m_lHandle = -1;
        EXPECT_FALSE(entry.IsTouchPad() || entry.IsNubletOnly() || entry.IsNubletDevice()) << c.type;
        EXPECT_EQ(0, entry.IsControlBarDevice()) << c.type;
    }
    EXPECT_TRUE(Entry({{kType, 2}, {kCaps, 0x8}}).IsNoButtonTouchPad());
    EXPECT_FALSE(Entry({{kType, 5}, {kCaps, 0x8}}).IsNoButtonTouchPad());
    EXPECT_FALSE(Entry({{kType, 2}, {kCaps, 0x8}}, -1).IsNoButtonTouchPad());
}

TEST_F(PointingDeviceTest, CapsBit0800AnswersTheBitItselfWithOrWithoutAHandle)
{
    EXPECT_EQ(0x800u, Entry({{kCaps, 0xFFF}}).HasCapsBit0800());
    EXPECT_EQ(0x800u, Entry({{kCaps, 0x800}}, -1).HasCapsBit0800());
    EXPECT_EQ(0u, Entry({{kCaps, 0x7FF}}).HasCapsBit0800());
    EXPECT_EQ(0u, Entry({}).HasCapsBit0800());
    EXPECT_EQ(0u, CPointingDevice(nullptr).HasCapsBit0800());
}

TEST_F(PointingDeviceTest, SetPropertyBitsWritesOnceEvenWhenNothingChanges)
{
    const int id = 0x1000241;
    const struct
    {
        const char* what;
        std::map<int, int> values;
        uint32_t bits;
        bool set;
        int32_t handle;
        bool failWrite;
        int result;
        std::vector<std::pair<int, int>> writes;
    } cases[] = {
        {"set", {{id, 0x5}}, 0x2, true, 0, false, 1, {{id, 0x7}}},
        {"clear", {{id, 0x7}}, 0x2, false, 0, false, 1, {{id, 0x5}}},
        {"clear what is clear", {{id, 0x5}}, 0x2, false, 0, false, 1, {{id, 0x5}}},
        {"unreadable counts as 0", {}, 0x30, true, 0, false, 1, {{id, 0x30}}},
        {"write refused", {{id, 1}}, 0x2, true, 0, true, 0, {}},
        {"no handle", {{id, 1}}, 0x2, true, -1, false, 0, {}},
    };
    for (const auto& c : cases)
    {
        CPointingDevice& entry = Entry(c.values, c.handle);
        if (c.failWrite)
            m_pDevice->m_FailingWrites.insert(id);
        EXPECT_EQ(c.result, entry.SetPropertyBits(id, c.bits, c.set)) << c.what;
        EXPECT_EQ(c.writes, m_pDevice->m_Writes) << c.what;
    }
    CPointingDevice none(nullptr);
    none.m_lHandle = 0;
    EXPECT_EQ(0, none.SetPropertyBits(id, 1, true));
}

TEST_F(PointingDeviceTest, SelectStoresTheHandleOnlyWhenBothCallsSucceed)
{
    CPointingDevice& entry = Entry({}, -1);
    EXPECT_EQ(0, entry.Select(3, &entry));
    EXPECT_EQ(3, entry.m_lHandle);
    EXPECT_EQ((std::vector<std::string>{"Select 3", "Register"}), m_pDevice->m_Calls);
    EXPECT_EQ(&entry, m_pDevice->m_pSink);

    m_pDevice->m_SelectResult = QEL_E_FAIL;
    EXPECT_EQ(QEL_E_FAIL, entry.Select(4, nullptr));
    EXPECT_EQ(3, entry.m_lHandle);
    EXPECT_EQ("Select 4", m_pDevice->m_Calls.back()) << "no sink change after a refused selection";

    m_pDevice->m_SelectResult = 0;
    m_pDevice->m_bFailRegister = true;
    EXPECT_EQ(QEL_E_FAIL, entry.Select(5, &entry));
    EXPECT_EQ(3, entry.m_lHandle);
    EXPECT_EQ(0, entry.Select(6, nullptr)) << "removing the sink does not fail";
    EXPECT_EQ(6, entry.m_lHandle);
    EXPECT_EQ("Unregister", m_pDevice->m_Calls.back());

    CPointingDevice none(nullptr);
    EXPECT_EQ(QEL_E_FAIL, none.Select(0, nullptr));
    EXPECT_EQ(-1, none.m_lHandle);
}

TEST_F(PointingDeviceTest, DisabledByTheDriversItems)
{
    const struct
    {
        const char* what;
        std::map<int, int> values;
        int32_t buddy;
        bool disabled;
    } cases[] = {
        {"enabled", {}, 0, false},
        {"disabled", {{0x10000171, 1}}, 0, true},
        {"0x3000138", {{0x3000138, 2}}, 0, true},
        {"0x1000139", {{0x1000139, 1}}, 0, true},
        {"buttons present", {{kButtonsPresent, 1}}, 1, false},
        {"buttons absent", {{kButtonsPresent, 0}}, 1, true},
        {"buttons unreadable", {{0x10000171, 0}}, 1, true},
        {"buttons entry ignores the device's switch", {{kButtonsPresent, 1}, {0x10000171, 1}}, 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.disabled, Entry(c.values, 0, c.buddy).IsDisabled()) << c.what;
    CPointingDevice device(nullptr);
    EXPECT_FALSE(device.IsDisabled());
    device.m_lBuddy = 1;
    EXPECT_TRUE(device.IsDisabled());
}

TEST_F(PointingDeviceTest, HasButtons)
{
    CPointingDevice partner(nullptr);
    const struct
    {
        const char* what;
        std::map<int, int> values;
        int32_t handle;
        int32_t buddy;
        bool withPartner;
        bool buttons;
    } cases[] = {
        {"left button", {{kButtonsPresent, 1}, {0x10000135, 1}}, 0, 0, false, true},
        {"control bar button", {{kButtonsPresent, 1}, {0x1000015C, 3}}, -1, 0, false, true},
        {"bit 0 only", {{kButtonsPresent, 1}, {0x10000135, 2}}, 0, 0, false, false},
        {"no buttons item", {{kButtonsPresent, 0}, {0x10000135, 1}}, 0, 0, false, false},
        {"second extra button", {{kButtonsPresent, 1}, {0x10000143, 2}, {0x1000013C, 1}}, 0, 0, false, true},
        {"beyond the extra count", {{kButtonsPresent, 1}, {0x10000143, 1}, {0x1000013C, 1}}, 0, 0, false, false},
        {"huge extra count", {{kButtonsPresent, 1}, {0x10000143, 0x7FFFFFFF}}, 0, 0, false, false},
        {"buttons entry without", {{kButtonsPresent, 0}, {kType, 2}}, 0, 1, false, false},
        {"buttons entry with", {{kButtonsPresent, 1}, {0x10000136, 1}}, 0, 1, false, true},
        {"partner owns the buttons", {{kButtonsPresent, 1}, {0x10000135, 1}, {kType, 1}}, 0, 0, true, false},
        {"touchpad, no pad buttons item", {{kType, 2}, {0x10000186, 0}}, 0, 0, true, true},
        {"touchpad with 0x1000014D", {{kType, 2}, {0x10000186, 1}, {0x1000014D, 1}}, 0, 0, true, true},
        {"touchpad without", {{kType, 2}, {0x10000186, 1}}, 0, 0, true, false},
        {"touchpad unselected", {{kType, 2}}, -1, 0, false, false},
        {"stick", {{kType, 5}}, 0, 0, false, true},
        {"stick without", {{kType, 5}, {0x1000322, 1}}, 0, 0, true, false},
        {"oem stick", {{kType, 4}}, 0, 0, false, false},
    };
    for (const auto& c : cases)
    {
        CPointingDevice& entry = Entry(c.values, c.handle, c.buddy);
        entry.m_pPartner = c.withPartner ? &partner : nullptr;
        EXPECT_EQ(c.buttons, entry.HasButtons()) << c.what;
    }
}

TEST_F(PointingDeviceTest, DeviceEnableItems)
{
    EXPECT_FALSE(Entry({}).TestItem1000362());
    EXPECT_TRUE(Entry({{0x1000362, 2}}).TestItem1000362());
    EXPECT_TRUE(Entry({{0x1000362, 1}, {0x1000241, 0x4}}).TestItem1000241Bit2());
    EXPECT_FALSE(Entry({{0x1000362, 0}, {0x1000241, 0x4}}).TestItem1000241Bit2());
    EXPECT_FALSE(Entry({{0x1000362, 1}, {0x1000241, 0x3}}).TestItem1000241Bit2());
}

TEST_F(PointingDeviceTest, PacketsReachTheModelByKindAndFingerState)
{
    const struct
    {
        const char* what;
        int type;
        int32_t handle;
        int fingerState;
        bool withOwner;
        bool failLoad;
        bool forwarded;
    } cases[] = {
        {"touching pad", 2, 0, 0x2000, true, false, true},
        {"lifted pad", 2, 0, 0x0001, true, false, false},
        {"stick", 5, 1, 0, true, false, true},
        {"control bar", 8, 1, 0, true, false, true},
        {"no handle", 2, -1, 0, true, false, true},
        {"no owner", 2, 0, 0x2000, false, false, false},
        {"nothing to load", 5, 0, 0, true, true, false},
    };
    for (const auto& c : cases)
    {
        CRecordingPanelModel model;
        CPointingDevice& entry = Entry({{kType, c.type}}, c.handle);
        entry.m_pOwner = c.withOwner ? &model : nullptr;
        entry.m_lSlot = 4;
        CQelPacket packet;
        packet.SetProperty(QEL_PACKET_X, 1234);
        packet.SetProperty(QEL_PACKET_FINGER_STATE, c.fingerState);
        m_pDevice->QueuePacket(&packet);
        m_pDevice->m_bFailLoads = c.failLoad;
        EXPECT_EQ(0, entry.OnQelDevicePacket(1)) << c.what;
        EXPECT_EQ(1, m_pDevice->m_lLoads) << c.what;
        const std::vector<std::pair<uint32_t, int>> expected =
            c.forwarded ? std::vector<std::pair<uint32_t, int>>{{4u, 1234}} : std::vector<std::pair<uint32_t, int>>{};
        EXPECT_EQ(expected, model.m_Packets) << c.what;
    }
    CPointingDevice none(nullptr);
    EXPECT_EQ(0, none.OnQelDevicePacket(1));
}

class PointingDeviceNameTest : public PanelTextRootTest
{
};

TEST_F(PointingDeviceNameTest, FormatDeviceNameNamesTheEntry)
{
    CPanelDeviceDouble* device = CPanelDeviceDouble::Create();
    device->m_Values = {{kType, 2}, {0x010000CD, 0x00020002}, {0x10000104, 0x07050000}, {kCaps, 0x8}};
    CPointingDevice entry(device);
    EXPECT_EQ(L"Qelvaro TouchPad V7.5 on PS/2 Port 1", FormatDeviceName(entry, 0).ToStdWstring())
        << "an unselected entry is no Knapdeck";
    entry.m_lHandle = 0;
    EXPECT_EQ(L"Qelvaro Knapdeck V7.5", FormatDeviceName(entry, 1).ToStdWstring());
    entry.m_lBuddy = 1;
    EXPECT_EQ(L"Qelvaro Knapdeck Buttons V7.5 on PS/2 Port 1", FormatDeviceName(entry, 0).ToStdWstring());
}
}  // namespace
