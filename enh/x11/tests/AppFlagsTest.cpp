#include "AppFlags.h"
#include "PlugInHiveFixture.h"
#include "RavlinEnhXlib.h"
#include "XlibTestEnvironment.h"

namespace
{
const char kDatabaseKey[] = "Software\\Qelvaro\\RavlinEnh\\WindowsDatabase";

std::string Row(const std::string& name, const std::string& value, uint32_t number)
{
    return HiveNumber(std::string(kDatabaseKey) + "\\" + name + "\\Linux", value, number);
}

class AppFlagsTest : public XlibWindowTest
{
protected:
    void TearDown() override
    {
        // The table is one for the process: the built-in rows come back for the next test.
        LoadMachineHive(Row("Gnome-terminal", "iFlags", 0x40) + Row("XTerm", "iFlags", 0x40) +
                        Row("Acroread", "iFlags", 0x20000) + VerticalAndHorizontal("Gnome-terminal", -1, -1) +
                        VerticalAndHorizontal("XTerm", -1, -1) + VerticalAndHorizontal("Acroread", -1, -1));
        LoadWindowsDatabase();
        delete CRegistryHive::s_pcPrevRegistryHive;
        delete CRegistryHive::s_pcRegistryHive;
        CRegistryHive::s_pcPrevRegistryHive = nullptr;
        CRegistryHive::s_pcRegistryHive = nullptr;
        XlibWindowTest::TearDown();
    }

    static std::string VerticalAndHorizontal(const std::string& name, int32_t vertical, int32_t horizontal)
    {
        return Row(name, "eVScrollMode", static_cast<uint32_t>(vertical)) +
               Row(name, "eHScrollMode", static_cast<uint32_t>(horizontal));
    }

    void LoadMachineHive(const std::string& lines)
    {
        WriteWholeFile(Prepare("/opt/Qelvaro/HKLM_User"), lines);
        const std::string user = Prepare("/var/lib/Qelvaro/u.1/HKCU-u.1");
        WriteWholeFile(user, "");
        ASSERT_EQ(1, CRegistryHive::InitHive(nullptr, eRegistryEnhance, user.c_str()));
    }

    // Flags of a new window of the class, with both outputs starting at 77.
    uint32_t FlagsOfClass(const std::string& className, int32_t* vertical, int32_t* horizontal)
    {
        *vertical = *horizontal = 77;
        return GetApplicationFlags(MakeWindow(0, className.c_str(), nullptr), vertical, horizontal);
    }
};
}  // namespace

TEST_F(AppFlagsTest, BuiltInRowsByExactClass)
{
    ASSERT_EQ(1, LoadWindowsDatabase());  // no hive at all
    const struct
    {
        std::string className;
        uint32_t flags;
    } cases[] = {
        {"XTerm", 0x40},
        {"xterm", 0},
        {"XTerm2", 0},
        {"Gnome-terminal", 0x40},
        {"Acroread", 0x20000},
        {"HwndWrapper[a;b]", 0x4000},
        {"HwndWrapper", 0x4000},
        {"HwndWrappe", 0},
        {"hwndwrapper[a]", 0},
        {"", 0},
        // Cut to 255 characters before the comparison; no row has such a name.
        {"XTerm" + std::string(295, 'x'), 0},
        {"HwndWrapper" + std::string(289, 'x'), 0x4000},
    };
    for (const auto& c : cases)
    {
        int32_t vertical, horizontal;
        EXPECT_EQ(c.flags, FlagsOfClass(c.className, &vertical, &horizontal)) << c.className;
        // Without the database no row has a scroll mode.
        EXPECT_EQ(77, vertical) << c.className;
        EXPECT_EQ(77, horizontal) << c.className;
    }
    // A window without a class, and window 0, which leaves the outputs alone.
    int32_t vertical = 77, horizontal = 77;
    EXPECT_EQ(0u, GetApplicationFlags(MakeWindow(0, nullptr, nullptr), &vertical, &horizontal));
    EXPECT_EQ(0u, GetApplicationFlags(0, &vertical, &horizontal));
    EXPECT_EQ(77, vertical);
    EXPECT_EQ(77, horizontal);
    // The class of the top-level window counts, and the outputs are optional.
    const Window terminal = MakeWindow(0, "XTerm", nullptr);
    EXPECT_EQ(0x40u, GetApplicationFlags(MakeWindow(terminal, nullptr, nullptr), nullptr, nullptr));
}

TEST_F(AppFlagsTest, WindowDatabaseAdjustsTheRowsItNames)
{
    LoadMachineHive(Row("Acroread", "iFlags", 0x80) + Row("Acroread", "eVScrollMode", 2) +
                    Row("XTerm", "eHScrollMode", 5) + Row("Unknown", "iFlags", 0x100000) +
                    HiveNumber(std::string(kDatabaseKey) + "\\Gnome-terminal", "iFlags", 0x2));
    ASSERT_EQ(1, LoadWindowsDatabase());

    int32_t vertical, horizontal;
    EXPECT_EQ(0x80u, FlagsOfClass("Acroread", &vertical, &horizontal));
    EXPECT_EQ(2, vertical);
    EXPECT_EQ(77, horizontal);

    EXPECT_EQ(0x40u, FlagsOfClass("XTerm", &vertical, &horizontal));
    EXPECT_EQ(77, vertical);
    EXPECT_EQ(5, horizontal);

    // Only the platform's subkey counts, and only named rows exist.
    EXPECT_EQ(0x40u, FlagsOfClass("Gnome-terminal", &vertical, &horizontal));
    EXPECT_EQ(0u, FlagsOfClass("Unknown", &vertical, &horizontal));
    EXPECT_EQ(0x80u, GetApplicationFlags(MakeWindow(0, "Acroread", nullptr), nullptr, nullptr));

    // A hive without the key changes nothing and still answers 1.
    LoadMachineHive(HiveNumber("Software\\Qelvaro\\Other", "iFlags", 1));
    EXPECT_EQ(1, LoadWindowsDatabase());
    EXPECT_EQ(0x80u, FlagsOfClass("Acroread", &vertical, &horizontal));
}
