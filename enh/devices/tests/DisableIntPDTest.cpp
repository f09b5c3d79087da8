// The internal-device feature against the driver's slots as a test sets them up: which devices
// count as internal, the two rules with their offered bits, the quiet bit and the tray, the
// user's switch, the machine's answer for the panel, and devices that cannot be asked.
#include "DeviceHiveTest.h"
#include "DisableIntPDIfExtPnpPDPresent.h"
#include "EngineDouble.h"
#include "TrayAction.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
constexpr int kType = 0x10000102;
constexpr int kConnection = 0x10000103;
constexpr int kSubKind = 0x10000107;
constexpr int kDisabled = CDisableIntPDIfExtPnpPDPresent::kDisabledItem;

class DisableIntPDTest : public ManagedDeviceHiveTest
{
protected:
    void SetUp() override
    {
        ManagedDeviceHiveTest::SetUp();
        m_pTray = dynamic_cast<CTrayAction*>(m_Engine.GetAction(CTrayAction::kType));
        ASSERT_NE(nullptr, m_pTray);
        // The internal devices: a touchpad in compatibility mode, sticks and a control bar on the
        // other internal connections. A compatibility-mode pad of sub-kind 15, a USB touchpad and
        // an unknown connection are not internal.
        Put(0, 2, 2, 0);
        Put(1, 4, 4, 0);
        Put(2, 5, 5, 0);
        Put(3, 8, 6, 0);
        Put(4, 2, 2, 15);
        Put(5, 2, 3, 15);
        Put(6, 5, 1, 0);
    }
    CRecordingQelAPI& Api() { return m_Engine.Api(); }
    SDeviceSlot& Put(int handle, int type, int connection, int subKind)
    {
        SDeviceSlot& slot = Api().Slot(handle);
        slot.values[kType] = type;
        slot.values[kConnection] = connection;
        slot.values[kSubKind] = subKind;
        return slot;
    }
    // The disabled item of every slot that has one.
    std::map<int, int> Disabled()
    {
        std::map<int, int> disabled;
        for (const auto& [handle, slot] : Api().Slots())
            if (slot.values.count(kDisabled))
                disabled[handle] = slot.values.at(kDisabled);
        return disabled;
    }
    static std::map<int, int> Internal(int value) { return {{0, value}, {1, value}, {2, value}, {3, value}}; }

    CEngineDouble m_Engine;
    CTrayAction* m_pTray = nullptr;
    CDisableIntPDIfExtPnpPDPresent m_Feature;
};
}  // namespace

TEST_F(DisableIntPDTest, AnExternalMouseSwitchesTheInternalDevicesOffAndItsLeavingOnAgain)
{
    m_Engine.m_ulOnOffNotificationFlags = 1;
    m_Feature.SetFeature(0x33);
    Put(7, 3, 3, 0);
    m_Feature.Apply();
    EXPECT_EQ(Internal(1), Disabled());
    ASSERT_EQ(1u, m_pTray->m_Notifications.size());
    EXPECT_EQ(1u, std::get<0>(m_pTray->m_Notifications[0]));
    EXPECT_EQ(10u, std::get<1>(m_pTray->m_Notifications[0]));

    // Nothing to change: no notification, the temporary icon ends.
    const uint32_t redraws = m_pTray->GetTemporaryIconEnds();
    m_Feature.Apply();
    EXPECT_EQ(1u, m_pTray->m_Notifications.size());
    EXPECT_EQ(redraws + 1, m_pTray->GetTemporaryIconEnds());

    Api().RemoveSlot(7);
    m_Feature.Apply();
    EXPECT_EQ(Internal(0), Disabled());
    EXPECT_EQ(1u, m_pTray->m_Notifications.size());
    EXPECT_EQ(redraws + 2, m_pTray->GetTemporaryIconEnds());

    // The other notification kind without the engine's flag.
    m_Engine.m_ulOnOffNotificationFlags = 0;
    Put(7, 6, 3, 0);
    m_Feature.Apply();
    ASSERT_EQ(2u, m_pTray->m_Notifications.size());
    EXPECT_EQ(3u, std::get<0>(m_pTray->m_Notifications[1]));
}

TEST_F(DisableIntPDTest, TheQuietBitOnlyEndsTheTemporaryIcon)
{
    m_Feature.SetFeature(0x37);
    Put(7, 1, 3, 0);
    m_Feature.Apply();
    EXPECT_EQ(Internal(1), Disabled());
    EXPECT_TRUE(m_pTray->m_Notifications.empty());
    EXPECT_EQ(1u, m_pTray->GetTemporaryIconEnds());
}

TEST_F(DisableIntPDTest, ARuleActsOnlyWhenItIsOfferedAndSwitchedOn)
{
    Put(7, 3, 3, 0);
    for (uint32_t feature : {0x11u, 0x10u, 0x20u, 0x01u})
    {
        m_Feature.SetFeature(feature);
        m_Feature.Apply();
        EXPECT_TRUE(Disabled().empty()) << feature;
    }
    // The default offers nothing: switching off changes nothing and applies nothing.
    m_Feature.SetFeature(CDisableIntPDIfExtPnpPDPresent::kDefaultFeature);
    const int finds = Api().m_lFinds;
    m_Feature.SetEnabled(false);
    EXPECT_EQ(17u, m_Feature.GetFeature());
    EXPECT_EQ(finds, Api().m_lFinds);
    // Offered: the user's switch changes the rule and applies at once.
    m_Feature.SetFeature(0x22);
    m_Feature.SetEnabled(true);
    EXPECT_EQ(0x33u, m_Feature.GetFeature());
    EXPECT_EQ(Internal(1), Disabled());
    m_Feature.SetEnabled(false);
    EXPECT_EQ(0x22u, m_Feature.GetFeature());
    EXPECT_EQ(Internal(0), Disabled());
}

TEST_F(DisableIntPDTest, RuleOneNeedsTheDriversReportOrASecondCountingTouchPad)
{
    // Only pad 0 counts as a touchpad so far (4 and 5 are of sub-kind 15).
    m_Feature.SetFeature(0x03);
    m_Feature.Apply();
    EXPECT_FALSE(CDisableIntPDIfExtPnpPDPresent::IsExtPnpPDPresent(&Api()));
    EXPECT_TRUE(Disabled().empty());

    // A second touchpad that cannot be asked is no second one.
    Put(8, 2, 3, 0).refusesSelect = true;
    m_Feature.Apply();
    EXPECT_FALSE(CDisableIntPDIfExtPnpPDPresent::IsExtPnpPDPresent(&Api()));
    EXPECT_TRUE(Disabled().empty());

    Api().Slots()[8].refusesSelect = false;
    EXPECT_TRUE(CDisableIntPDIfExtPnpPDPresent::IsExtPnpPDPresent(&Api()));
    m_Feature.Apply();
    EXPECT_EQ(Internal(1), Disabled());

    // The driver's own report is enough.
    Api().RemoveSlot(8);
    Api().m_Properties[0x10000006] = 1;
    EXPECT_TRUE(CDisableIntPDIfExtPnpPDPresent::IsExtPnpPDPresent(&Api()));
}

TEST_F(DisableIntPDTest, AFailingLookUpEndsTheWalkAndFindsNothing)
{
    Put(7, 3, 3, 0);
    m_Feature.SetFeature(0x33);
    Api().m_bFailFind = true;
    EXPECT_FALSE(CDisableIntPDIfExtPnpPDPresent::IsExtPnpPDPresent(&Api()));
    EXPECT_FALSE(m_Feature.IsExternalDevicePresent(&Api()));
    m_Feature.Apply();
    EXPECT_TRUE(Disabled().empty());
}

TEST_F(DisableIntPDTest, ThePanelReadsTheMachinesBitsForItsTwoItems)
{
    // The shipped default, 17.
    EXPECT_EQ(1, CDisableIntPDIfExtPnpPDPresent::QueryFeature(0xF0000));
    EXPECT_EQ(0, CDisableIntPDIfExtPnpPDPresent::QueryFeature(0x100000));
    EXPECT_EQ(-1, CDisableIntPDIfExtPnpPDPresent::QueryFeature(0x110000));
    SetMachineValue(L"DisableIntPDFeature", 0x22);
    EXPECT_EQ(0, CDisableIntPDIfExtPnpPDPresent::QueryFeature(0xF0000));
    EXPECT_EQ(1, CDisableIntPDIfExtPnpPDPresent::QueryFeature(0x100000));
}
