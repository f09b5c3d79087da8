// The device tables from the real device API: this test program exports the device object's
// constructor and the daemon client as the programs do, and the driver core runs in a second process
// with a touchpad at 0 and a stick at 1 behind the kernel D-Bus server on a private bus.
#include "ExportsFixture.h"
#include "HostedDriverClient.h"
#include "QelDevice.h"
#include "RavlinAPI.h"

#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace
{
const int kStick = 3;

size_t OpenDescriptors()
{
    size_t count = 0;
    if (DIR* folder = opendir("/proc/self/fd"))
    {
        while (readdir(folder))
            ++count;
        closedir(folder);
    }
    return count;
}

size_t BlockMappings()
{
    // The kernel shows the resolved path: the file's own name is compared.
    const std::string path = SharedMemoryPath();
    const std::string name = path.substr(path.rfind('/'));
    std::ifstream maps("/proc/self/maps");
    size_t count = 0;
    for (std::string line; std::getline(maps, line);)
        if (line.size() >= name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0)
            ++count;
    return count;
}

class ExportsHostTest : public ExportsFixture
{
protected:
    void SetUp() override
    {
        ExportsFixture::SetUp();
        std::string error;
        ASSERT_TRUE(m_Client.Start(error, 2, {kStick})) << error;
        const std::string defaults = "SOFTWARE\\Qelvaro\\Ravlin\\Defaults";
        LoadHive(CatalogueAction("Zoom", 1, 0xFFFFFFFF, 1) + HiveText(defaults, "LeftButtonPlugInID", "Zoom") +
                 HiveNumber(defaults, "LeftButtonPlugInActionID", 1));
        Attach();
    }
    void TearDown() override
    {
        m_Client.Stop();
        ExportsFixture::TearDown();
    }

    CHostedDriverClient m_Client;
};
}  // namespace

TEST_F(ExportsHostTest, UpdateTPListTakesTheDevicesAndLeavesTheOtherTablesUnused)
{
    ASSERT_EQ(1, GetNumPlugIns());
    UseTable(3);
    ASSERT_EQ(1, SetActivePlugIn(3, TP_ZoneID_RightButton, 0));
    ASSERT_EQ(1, UpdateTPList(0));

    // Each table with the type and name the device object reads for it.
    for (int device : {0, 1})
    {
        const CTouchPadPlugIns* table = FindTPPlugIns(device);
        ASSERT_NE(nullptr, table) << device;
        CLinuxQelDevice check;
        ASSERT_EQ(S_OK, check.Select(device));
        int type = 0;
        ASSERT_EQ(S_OK, check.GetProperty(0x10000102, &type));
        // The hosted devices have no name: the table's stays empty.
        char name[256] = "";
        int size = sizeof(name);
        const std::wstring expected =
            check.GetStringProperty(0x10000603, name, &size) == S_OK ? CharToTstring(name).substr(0, 31) : L"";
        EXPECT_NE(0, type);
        EXPECT_EQ(static_cast<uint32_t>(type), table->m_dwDeviceType) << device;
        EXPECT_EQ(expected, table->m_szDeviceName) << device;
        EXPECT_EQ(0, GetActivePlugIn(device, TP_ZoneID_LeftButton)) << device;
    }
    EXPECT_NE(FindTPPlugIns(0)->m_dwDeviceType, FindTPPlugIns(1)->m_dwDeviceType);

    // No device at 3: the table keeps its bindings, but nothing reaches them.
    const CTouchPadPlugIns& old = g_pSharedVariables->m_TouchPads[3];
    EXPECT_EQ(-1, old.m_nDevice);
    EXPECT_EQ(TP_ZoneID_RightButton, old.m_ZoneMaps[6].m_ActivePlugIn.m_eZone);
    for (int device : {2, 3, 9})
        EXPECT_EQ(nullptr, FindTPPlugIns(device)) << device;
    tagPOINT point = {1, 1};
    const TP_ZoneID right = TP_ZoneID_RightButton;
    EXPECT_EQ(-1, GetActivePlugIn(3, right));
    EXPECT_EQ(-1, GetActivePlugInDefault(3, TP_ZoneID_LeftButton));
    EXPECT_EQ(0, SetActivePlugIn(3, right, 0xFFFFFFFF));
    EXPECT_EQ(0, SendPlugInEvent(3, right, 1));
    EXPECT_EQ(0, RegisterActionHandle(3, right, 5));
    EXPECT_EQ(0u, GetActionHandle(3, right));
    EXPECT_EQ(0, IsPlugInConfigurable(3, right));
    EXPECT_EQ(0, ConfigurePlugIn(3, right, nullptr));
    EXPECT_EQ(0, ConfigurePlugInDefaults(3, right, nullptr));
    EXPECT_EQ(-1, GetPlugInActionIDA(3, right, "Zoom"));
    EXPECT_EQ(-1, FindAndGetCustomZoneProperty(3, &point, kTap, ECustomZoneProperty_ZoneID));
    EXPECT_EQ(0, IsPlugInValidOnDevice(0, 3));
    EXPECT_EQ(-1, ReInitZonesA(3, 8, ""));
    EXPECT_EQ(1, IsPlugInValidOnDevice(0, 0));

    // The start flag starts what the tables bound.
    ASSERT_EQ(1, RegisterPlugIn("Zoom", kOwnCallback, 0));
    ASSERT_EQ(1, UpdateTPList(1));
    EXPECT_EQ(Messages({{PLUGIN_MSG_START, TP_ZoneID_LeftButton, 1}, {PLUGIN_MSG_START, TP_ZoneID_LeftButton, 0x10001}}),
              TakeCalls());
}

TEST_F(ExportsHostTest, RepeatedUpdatesAddNoDescriptorOrMapping)
{
    ASSERT_EQ(1, UpdateTPList(0));
    const size_t descriptors = OpenDescriptors();
    const size_t mappings = BlockMappings();
    EXPECT_EQ(1u, mappings);
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(1, UpdateTPList(0));
    EXPECT_EQ(descriptors, OpenDescriptors());
    EXPECT_EQ(mappings, BlockMappings());
}

TEST_F(ExportsHostTest, TheDeviceObjectBindsTheLibrarysExportsAndSetsAZoneAction)
{
    ASSERT_EQ(1, UpdateTPList(0));
    CLinuxQelDevice device;
    ASSERT_TRUE(g_RavlinAPI.IsValid());
    for (int position = 0; position < CRavlinAPI::kEntryPoints; ++position)
    {
        const char* name = CRavlinAPI::s_EntryPointNames[position];
        EXPECT_NE(nullptr, g_RavlinAPI.EntryPoint(position)) << name;
        EXPECT_EQ(dlsym(RTLD_DEFAULT, name), g_RavlinAPI.EntryPoint(position)) << name;
    }
    ASSERT_EQ(S_OK, device.Select(1));
    // A zone that only a plug-in serves, and a custom zone.
    for (uint32_t zone : {0x80000u, 0x3010u})
    {
        EXPECT_EQ(-1, GetActivePlugIn(1, static_cast<TP_ZoneID>(zone)));
        ASSERT_EQ(S_OK, device.SetZoneAction(zone, 1, L"zoom")) << std::hex << zone;
        EXPECT_EQ(0, GetActivePlugIn(1, static_cast<TP_ZoneID>(zone))) << std::hex << zone;
        EXPECT_EQ(-1, GetActivePlugIn(0, static_cast<TP_ZoneID>(zone))) << std::hex << zone;
    }
    EXPECT_EQ(QEL_E_FAIL, device.SetZoneAction(0x80000, 7, L"Zoom"));
    EXPECT_EQ(0, GetActivePlugIn(1, static_cast<TP_ZoneID>(0x80000)));
}
