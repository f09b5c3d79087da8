// The rows of the setting table that bind the system's own plug-in actions to a device's zones,
// against the plug-in library attached in this process with a catalogue of the system's actions in
// the test's root: the bindings they make and clear, the items they write beside them, and what
// they do when the program's table lacks the library's entries.
#include "ExportsFixture.h"
#include "SettingsMappingFixture.h"

#include <gtest/gtest.h>

namespace
{
const uint32_t kMiddleButton = 4;
const uint32_t kTopLeft = 0x1000000;

class SettingsMappingPlugInTest : public SettingsMappingTestOn<ExportsFixture>
{
protected:
    // The catalogue holds the system's actions given; the pad with handle 1 uses table 1.
    void Start(std::initializer_list<uint32_t> actions)
    {
        // A catalogue that earlier bridges of this process read goes; this root's is read afresh.
        delete g_pPlugInList;
        g_pPlugInList = nullptr;
        std::string catalogue;
        for (uint32_t action : actions)
            catalogue += CatalogueAction("Ravlin", action, 0xFFFFFFFF);
        LoadHive(catalogue);
        Attach();
        UseTable(1);
        OpenPad({{0x10000138, 0}, {0x10000131, 1}, {0x1000019E, 0}});
        ASSERT_EQ(static_cast<int>(actions.size()), GetNumPlugIns());
    }
    int Ordinal(uint32_t action) { return GetPlugInHandleW(L"Ravlin", action); }
    int Bound(uint32_t zone) { return GetActivePlugIn(1, static_cast<TP_ZoneID>(zone)); }
    int32_t Read(uint32_t id)
    {
        SCtrlValue record = Record(-9);
        EXPECT_EQ(1, Get(id, record));
        return record.w[0];
    }
};

TEST_F(SettingsMappingPlugInTest, MiddleButtonBindsTheSystemsAction27)
{
    Start({11, 27, 35});
    EXPECT_EQ(0, Read(0x010004ED)) << "nothing bound";
    EXPECT_EQ(1, Set(0x010004ED, 1));
    EXPECT_EQ(Ordinal(27), Bound(kMiddleButton));
    EXPECT_EQ((Writes{{0x10000138, 0}}), TakeWrites(m_pPrimary));
    EXPECT_EQ(1, Read(0x010004ED));
    // Bound, but with the button's own mode set it does not count.
    m_pPrimary->m_Values[0x10000138] = 2;
    EXPECT_EQ(0, Read(0x010004ED));

    EXPECT_EQ(1, Set(0x010004ED, 0));
    EXPECT_EQ(-1, Bound(kMiddleButton));
    EXPECT_EQ((Writes{{0x10000138, 4}}), TakeWrites(m_pPrimary));
    // The default asks for the zone's default binding, of which there is none.
    SCtrlValue record = Record(-9);
    EXPECT_EQ(1, Default(0x010004ED, record));
    EXPECT_EQ(0, record.w[0]);

    // Action 35 the same way, without an item beside it.
    EXPECT_EQ(0, Read(0x01000BDC));
    EXPECT_EQ(1, Set(0x01000BDC, 1));
    EXPECT_EQ(Ordinal(35), Bound(kMiddleButton));
    EXPECT_EQ(1, Read(0x01000BDC));
    EXPECT_EQ(0, Read(0x010004ED));
    EXPECT_EQ(1, Set(0x01000BDC, 0));
    EXPECT_EQ(-1, Bound(kMiddleButton));
    EXPECT_TRUE(m_pPrimary->m_Writes.empty());
}

TEST_F(SettingsMappingPlugInTest, WithoutAction27SwitchingOnClearsTheBinding)
{
    Start({11, 35});
    ASSERT_EQ(-1, Ordinal(27));
    ASSERT_EQ(1, SetActivePlugIn(1, kMiddleButton, static_cast<uint32_t>(Ordinal(11))));
    EXPECT_EQ(1, Set(0x010004ED, 1));
    EXPECT_EQ(-1, Bound(kMiddleButton));
    EXPECT_EQ((Writes{{0x10000138, 4}}), m_pPrimary->m_Writes);
}

TEST_F(SettingsMappingPlugInTest, CornerModeAndTheMiddleButtonsUse)
{
    Start({11, 27});
    // Off binds the system's action 11 to the top-left corner; on clears it for the corner's mode.
    EXPECT_EQ(1, Set(0x0100055E, 0));
    EXPECT_EQ(Ordinal(11), Bound(kTopLeft));
    EXPECT_EQ(0, Read(0x0100055E));
    EXPECT_EQ(1, Set(0x0100055E, 1));
    EXPECT_EQ(-1, Bound(kTopLeft));
    EXPECT_EQ(1, Read(0x010004DE));
    // The other row's off only sets the mode.
    EXPECT_EQ(1, Set(0x010004DE, 0));
    EXPECT_EQ(-1, Bound(kTopLeft));
    EXPECT_EQ((Writes{{0x10000131, 0}, {0x10000131, 0x20}, {0x10000131, 1}}), TakeWrites(m_pPrimary));

    // The middle button is in use by its mode or by any binding.
    EXPECT_EQ(0, Read(0x01000E6F));
    EXPECT_EQ(1, Set(0x01000E6F, 1));
    EXPECT_EQ((Writes{{0x1000019E, 4}}), TakeWrites(m_pPrimary)) << "no binding: the mode";
    m_pPrimary->m_Values[0x1000019E] = 0;
    ASSERT_EQ(1, SetActivePlugIn(1, kMiddleButton, static_cast<uint32_t>(Ordinal(27))));
    EXPECT_EQ(1, Read(0x01000E6F));
    EXPECT_EQ(1, Set(0x01000E6F, 1));
    EXPECT_EQ((Writes{{0x1000019E, 0}}), TakeWrites(m_pPrimary)) << "bound: no mode";
    EXPECT_EQ(1, Set(0x01000E6F, 0));
    EXPECT_EQ(-1, Bound(kMiddleButton));
    EXPECT_EQ((Writes{{0x1000019E, 0}}), TakeWrites(m_pPrimary));
}

TEST_F(SettingsMappingPlugInTest, WithoutTheLibrarysEntriesTheRowsSkipTheirCalls)
{
    Start({11, 27, 35});
    m_pBridge->RavlinAPI().ReleaseLibrary();
    ASSERT_EQ(nullptr, m_pBridge->RavlinAPI().EntryPoint(22));

    // Missing entries count as 0: the bound ordinal and the action's ordinal agree.
    EXPECT_EQ(1, Read(0x010004ED));
    EXPECT_EQ(1, Read(0x01000BDC));
    EXPECT_EQ(1, Read(0x01000E6F));
    // The sets that answer with the binding fail; the others write their items and succeed.
    EXPECT_EQ(0, Set(0x010004ED, 1));
    EXPECT_EQ(0, Set(0x01000BDC, 1));
    EXPECT_EQ(1, Set(0x01000E6F, 1));
    EXPECT_EQ(1, Set(0x010004DE, 1));
    EXPECT_EQ(1, Set(0x0100055E, 0));
    EXPECT_EQ((Writes{{0x10000138, 0}, {0x1000019E, 0}, {0x10000131, 0x20}, {0x10000131, 0}}), m_pPrimary->m_Writes);
    // Nothing reached the library.
    EXPECT_EQ(-1, Bound(kMiddleButton));
    EXPECT_EQ(-1, Bound(kTopLeft));
}
}  // namespace
