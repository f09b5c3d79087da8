// The shipped INF turned into the machine hives of a fresh root: the daemon's data (cursors, zones)
// reaches the enhancement hive, the kernel hive records the device and the origination filter's
// default zone, no line is left unrouted.
#include "MachineHives.h"

#include "Paths.h"
#include "RegistryEx.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

namespace
{
class MachineHivesTest : public TempRootTest
{
protected:
    void TearDown() override { ForgetRegistryHives(); }
};
}  // namespace

TEST_F(MachineHivesTest, TheShippedInfGivesEachComponentItsLinesAndLeavesNoneOver)
{
    std::string error;
    ASSERT_TRUE(GenerateMachineHives(&error)) << error;

    const std::string key = "HKLM,Software\\Qelvaro\\Ravlin\\Defaults\\ZoneManager\\Origination\\0,";
    EXPECT_EQ("HKLM,System\\CurrentControlSet\\Services\\Ravlin\\Enum,0,0x00000000,\"ACPI\\PNP0F13\"\n" + key +
                  "Shape,0x00010001,0\n" + key + "Operator,0x00010001,0\n" + key +
                  "ZoneSpec,0x00000001,40,06,00,00,CC,10,00,00,74,0E,00,00,8C,0A,00,00\n",
              ReadWholeFile(QelvaroPath(pszLINUX_FILE_REGISTRY_HKLM_KERNEL)));
    EXPECT_EQ("", ReadWholeFile(QelvaroPath("/tmp/HKLM_Unrecognized")));

    ASSERT_TRUE(LoadEnhancementHive());
    CRegistryEx cursor;
    ASSERT_EQ(1, cursor.Open(HKEY_LOCAL_MACHINE, L"Software\\Qelvaro\\RavlinEnh\\BitmapCursors\\148"));
    uint32_t value = 0;
    EXPECT_EQ(1, cursor.GetDWORD(L"BitmapID", &value));
    EXPECT_EQ(1001u, value);
    cursor.Close();
    // The free-scrolling cursor places itself by offsets of its own.
    ASSERT_EQ(1, cursor.Open(HKEY_LOCAL_MACHINE, L"Software\\Qelvaro\\RavlinEnh\\BitmapCursors\\262"));
    EXPECT_EQ(1, cursor.GetDWORD(L"XOffset", &value));
    EXPECT_EQ(8u, value);
    cursor.Close();
    // The zones every device starts from: the right edge scrolls through the scroll action.
    CRegistryEx zone;
    ASSERT_EQ(1, zone.Open(HKEY_LOCAL_MACHINE, L"Software\\Qelvaro\\RavlinEnh\\ZoneConfig\\Defaults\\Vertical Scrolling"));
    EXPECT_EQ(1, zone.GetDWORD(L"ActionType", &value));
    EXPECT_EQ(3u, value);
    EXPECT_EQ(1, zone.GetDWORD(L"UserZoneFlags", &value));
    EXPECT_EQ(21u, value);

    // A second run replaces the files rather than adding to them.
    const std::string first = ReadWholeFile(QelvaroPath(pszLINUX_FILE_REGISTRY_HKLM_ENHANCE));
    ASSERT_TRUE(GenerateMachineHives(&error)) << error;
    EXPECT_EQ(first, ReadWholeFile(QelvaroPath(pszLINUX_FILE_REGISTRY_HKLM_ENHANCE)));
}
