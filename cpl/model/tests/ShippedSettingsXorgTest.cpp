// Every setting of the mapping's own rows that a shipped device kind has (the emulated pad as the
// maker's one-finger touchpad, its multi-finger touchpad and clickpad, and an OEM pointing stick,
// each behind the built driver module in a real headless Xorg) stands on a page of the shipped
// descriptions for that kind; the rows no shipped kind has are the ones the descriptions may leave
// out. The harnesses are composed without the driver library.
#include "EmulatedPS2Touchpad.h"
#include "HeadlessXorg.h"
#include "MachineHives.h"
#include "ModelOnBusFixture.h"
#include "PointingDevice.h"
#include "RegistryHive.h"
#include "SettingsProps.h"

#include <cctype>
#include <cstdio>
#include <iterator>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <vector>
#include <sstream>

namespace
{
// The ids of the mapping's rows whose get, set or default differ in kind (124 rows, 179 ids).
const uint32_t kRowIds[] = {
    0x01000322, 0x0100038C, 0x0100038D, 0x01000395, 0x01000396, 0x01000397, 0x01000398, 0x0100039B, 0x0100039E,
    0x010003A7, 0x010003B0, 0x010003A8, 0x010003B5, 0x010003A9, 0x010003B4, 0x010003B8, 0x010003BB, 0x010003CB,
    0x010003F4, 0x010003F5, 0x01000417, 0x010003FB, 0x010003FC, 0x010003FD, 0x0100040F, 0x010004BD, 0x0100050F,
    0x0100056F, 0x01000570, 0x01000BC5, 0x01000BD7, 0x01000BDD, 0x01000BDF, 0x01000C21, 0x01000DB4, 0x01000DD6,
    0x01000DD7, 0x01000E04, 0x01000E5E, 0x01000E5F, 0x01000E60, 0x01000E62, 0x010004B6, 0x010004B7, 0x010004B8,
    0x01000391, 0x01000393, 0x010003A1, 0x01000BBD, 0x01000BBE, 0x01000BD5, 0x01000427, 0x010004C1, 0x01000BE2,
    0x01000BE3, 0x01000BE0, 0x01000BE1, 0x01000E63, 0x0100056C, 0x0100056D, 0x0100056E, 0x01000E11, 0x01000E02,
    0x01000E03, 0x01000510, 0x01000511, 0x01000E5B, 0x01000BDA, 0x01000BDB, 0x01000536, 0x0100055A, 0x0100055C,
    0x0100039D, 0x01000E6B, 0x01000BC0, 0x01000DC0, 0x01000DFC, 0x01000E18, 0x01000DD0, 0x01000DFB, 0x01000E6D,
    0x01000E0A, 0x01000C20, 0x01000561, 0x01000562, 0x01000563, 0x01000568, 0x01000564, 0x01000565, 0x01000566,
    0x01000567, 0x01000537, 0x0100055D, 0x01000538, 0x01000DE3, 0x01000BC3, 0x01000BCA, 0x01000E19, 0x040003AC,
    0x040003F7, 0x040003AE, 0x040003F6, 0x04000E08, 0x04000E09, 0x01000DFF, 0x01000BBF, 0x01000BC1, 0x01000E17,
    0x01000BCD, 0x01000DCB, 0x01000DCC, 0x01000BCC, 0x01000DC2, 0x01000C23, 0x01000DE0, 0x01000DCF, 0x01000C1E,
    0x01000C1F, 0x01000BB8, 0x01000E61, 0x01000C2A, 0x01000DD2, 0x01000C2B, 0x01000C2C, 0x01000E6E, 0x010003AA,
    0x010003AB, 0x01000414, 0x010003CD, 0x010003CE, 0x01000E05, 0x01000E0F, 0x01000E65, 0x01000E69, 0x01000E66,
    0x01000E6A, 0x010004BA, 0x010004BB, 0x010004BC, 0x010004E3, 0x010004E4, 0x010004E5, 0x010004EE, 0x010004EF,
    0x010004F0, 0x010004DE, 0x0100055E, 0x010004ED, 0x01000BDC, 0x01000E6F, 0x01000416, 0x010004C2, 0x01000BC6,
    0x01000424, 0x01000DB0, 0x01000DAE, 0x01000BC4, 0x01000DAD, 0x01000DF8, 0x010004F1, 0x01000DEA, 0x01000BE5,
    0x01000BFE, 0x01000BFF, 0x01000C00, 0x01000C01, 0x01000C02, 0x01000C03, 0x01000C04, 0x01000C05, 0x01000C06,
    0x01000C07, 0x01000C08, 0x01000C09, 0x01000C0A, 0x01000C0B, 0x01000C0C, 0x01000C0D, 0x01000DB1,
};
static_assert(sizeof kRowIds / sizeof kRowIds[0] == 179, "the mapping's own rows");

// Rows the shipped devices have that no page shows yet, by description key: each is to get a control
// with a label a user knows (a row that gets one leaves its list).
const uint32_t kTouchpadRowsWithoutPage[] = {
    0x0100038C, 0x0100038D, 0x01000391, 0x01000393, 0x01000395, 0x01000396, 0x01000397, 0x01000398, 0x0100039B,
    0x010003A1, 0x010003A7, 0x010003B0, 0x010003B4, 0x010003B5, 0x010003CE, 0x010003F4, 0x0100040F, 0x01000414,
    0x01000416, 0x01000424, 0x01000427, 0x010004BA, 0x010004BB, 0x010004BC, 0x010004C1, 0x010004C2, 0x010004DE,
    0x010004E3, 0x010004E4, 0x010004E5, 0x010004ED, 0x010004EE, 0x010004EF, 0x010004F0, 0x010004F1, 0x0100050F,
    0x01000510, 0x01000511, 0x01000536, 0x01000538, 0x0100055A, 0x0100055C, 0x0100055D, 0x0100055E, 0x01000561,
    0x01000562, 0x01000563, 0x01000564, 0x01000565, 0x01000566, 0x01000567, 0x01000568, 0x0100056C, 0x0100056D,
    0x0100056E, 0x0100056F, 0x01000570, 0x01000BB8, 0x01000BBD, 0x01000BBE, 0x01000BBF, 0x01000BC1, 0x01000BC4,
    0x01000BC5, 0x01000BC6, 0x01000BCD, 0x01000BD5, 0x01000BD7, 0x01000BDA, 0x01000BDB, 0x01000BDC, 0x01000BDD,
    0x01000BE5, 0x01000BFE, 0x01000BFF, 0x01000C00, 0x01000C01, 0x01000C02, 0x01000C03, 0x01000C04, 0x01000C05,
    0x01000C06, 0x01000C07, 0x01000C08, 0x01000C09, 0x01000C0A, 0x01000C0B, 0x01000C0C, 0x01000C0D, 0x01000C21,
    0x01000C23, 0x01000C2A, 0x01000DB1, 0x01000DB4, 0x01000DC0, 0x01000DC2, 0x01000DCB, 0x01000DCC, 0x01000DD0,
    0x01000DD2, 0x01000DE0, 0x01000DE3, 0x01000DF8, 0x01000DFB, 0x01000DFC, 0x01000DFF, 0x01000E02, 0x01000E03,
    0x01000E04, 0x01000E05, 0x01000E11, 0x01000E17, 0x01000E18, 0x01000E19, 0x01000E5F, 0x01000E60, 0x01000E61,
    0x01000E62, 0x01000E63, 0x01000E65, 0x01000E66, 0x01000E69, 0x01000E6A, 0x01000E6E, 0x01000E6F, 0x04000E08,
};
const uint32_t kStickRowsWithoutPage[] = {
    0x01000322, 0x01000397, 0x01000398, 0x0100039B, 0x0100039D, 0x0100039E, 0x010003A1, 0x010003A8, 0x010003A9,
    0x010003B0, 0x010003B4, 0x010003B5, 0x010003CB, 0x0100040F, 0x01000416, 0x01000424, 0x01000427, 0x010004BA,
    0x010004BB, 0x010004BC, 0x010004C1, 0x010004C2, 0x010004ED, 0x010004F1, 0x0100050F, 0x01000536, 0x01000537,
    0x01000538, 0x0100055A, 0x0100055C, 0x0100055D, 0x01000561, 0x01000562, 0x01000563, 0x01000564, 0x01000565,
    0x01000566, 0x01000567, 0x01000568, 0x0100056F, 0x01000570, 0x01000BC6, 0x01000BD5, 0x01000BDA, 0x01000BDB,
    0x01000BDD,
};

struct SProfile
{
    const char* name;
    std::function<void(CEmulatedPS2Touchpad&)> make;
    const char* descriptionKey;  // below HKLM, as the settings dialog chooses it for the kind
    std::set<uint32_t> withoutPage;
};

const std::set<uint32_t> kTouchpadWithoutPage(std::begin(kTouchpadRowsWithoutPage), std::end(kTouchpadRowsWithoutPage));
const std::set<uint32_t> kStickWithoutPage(std::begin(kStickRowsWithoutPage), std::end(kStickRowsWithoutPage));

const SProfile kProfiles[] = {
    {"one-finger touchpad", [](CEmulatedPS2Touchpad& pad) { pad.SetOneFingerTouchpad(); }, "Controls", kTouchpadWithoutPage},
    {"multi-finger touchpad", [](CEmulatedPS2Touchpad& pad) { pad.SetMultiFingerTouchpad(); }, "Controls", kTouchpadWithoutPage},
    {"clickpad", [](CEmulatedPS2Touchpad& pad) { pad.SetClickpad(); }, "Controls", kTouchpadWithoutPage},
    {"pointing stick",
     [](CEmulatedPS2Touchpad& pad) {
         pad.SetQueryReply(0, CEmulatedPS2Touchpad::IdentifyReply(0x00, 0, 0));
         pad.SetStickIdentity(0x01, 0x0E);
     },
     "NubletControls", kStickWithoutPage},
};

// The settings of the shipped descriptions below one description key that a page shows: every
// control key with an "Ioctl" below a tree entry of the key, except hidden ones.
std::set<uint32_t> ShippedPageSettings(const std::string& descriptionKey)
{
    const std::string prefix = "HKLM,Software\\Qelvaro\\RavlinCpl\\" + descriptionKey + "\\";
    std::map<std::string, uint32_t> ioctls;
    std::set<std::string> hidden;
    std::ifstream inf(ShippedInfPath());
    std::string line;
    while (std::getline(inf, line))
    {
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::stringstream fields(line.substr(prefix.size()));
        std::string path, name, type, value;
        std::getline(fields, path, ',');
        std::getline(fields, name, ',');
        std::getline(fields, type, ',');
        std::getline(fields, value);
        if (name == "Ioctl")
            ioctls[path] = static_cast<uint32_t>(std::stoul(value, nullptr, 0));
        else if (name == "Visibility" && (std::stoul(value, nullptr, 0) & 0x04))
            hidden.insert(path);
    }
    std::set<uint32_t> shown;
    for (const auto& [path, id] : ioctls)
    {
        bool isHidden = false;
        for (const std::string& key : hidden)
            isHidden = isHidden || path == key || path.compare(0, key.size() + 1, key + "\\") == 0;
        // A page is a tree entry: the control stands at least one level below the description key.
        if (!isHidden && path.find('\\') != std::string::npos)
            shown.insert(id);
    }
    return shown;
}

// Every value of every key below the panel's description key, as the shipped INF holds them.
std::map<std::string, std::map<std::string, std::string>> ShippedDescriptionValues(const std::string& descriptionKey)
{
    const std::string prefix = "HKLM,Software\\Qelvaro\\RavlinCpl\\" + descriptionKey + "\\";
    std::map<std::string, std::map<std::string, std::string>> keys;
    std::ifstream inf(ShippedInfPath());
    std::string line;
    while (std::getline(inf, line))
    {
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::stringstream fields(line.substr(prefix.size()));
        std::string path, name, type, value;
        std::getline(fields, path, ',');
        std::getline(fields, name, ',');
        std::getline(fields, type, ',');
        std::getline(fields, value);
        keys[path][name] = value;
    }
    return keys;
}

// The help topics of each language section of the shipped help file.
std::vector<std::set<int>> ShippedHelpTopics()
{
    std::ifstream help(QEL_SHIPPED_HELP_FILE);
    std::vector<std::set<int>> sections(1);
    std::string line;
    const std::string marker = "##HelpTopicID=";
    while (std::getline(help, line))
    {
        if (line.compare(0, marker.size(), marker) == 0)
            sections.back().insert(std::stoi(line.substr(marker.size())));
        else if (line.rfind("##EndOfLanguageSection", 0) == 0)
            sections.emplace_back();
    }
    sections.pop_back();
    return sections;
}

// The shipped style (2) opens the settings dialog whose pages stand right of the tree and above
// the help pane: every control of every page lies there, and every page and control has a help
// topic that each language of the help file holds.
TEST(ShippedDescriptionsTest, EveryPageFitsAboveTheHelpPaneAndHasItsHelpTopicInEveryLanguage)
{
    const std::vector<std::set<int>> languages = ShippedHelpTopics();
    ASSERT_EQ(2u, languages.size());
    for (const char* root : {"Controls", "Controls3", "NubletControls", "ButtonControls"})
    {
        const auto keys = ShippedDescriptionValues(root);
        ASSERT_FALSE(keys.empty()) << root;
        int pages = 0;
        for (const auto& [path, values] : keys)
        {
            SCOPED_TRACE(std::string(root) + "\\" + path);
            const int type = values.count("Type") ? std::stoi(values.at("Type"), nullptr, 0) : 0;
            // No hidden help window or other sub-dialog: the help pane shows the help.
            EXPECT_NE(17, type);
            if (type == 14)
                ++pages;
            if (values.count("HelpID") == 0)
            {
                EXPECT_EQ(0, type) << "a page or control without help";
                continue;
            }
            const int topic = std::stoi(values.at("HelpID"), nullptr, 0);
            for (const std::set<int>& topics : languages)
                EXPECT_EQ(1u, topics.count(topic)) << "topic " << topic;
            if (type == 14)
                continue;
            const int left = std::stoi(values.at("Left")), top = std::stoi(values.at("Top"));
            const int right = left + std::stoi(values.at("Width")), bottom = top + std::stoi(values.at("Height"));
            EXPECT_GE(left, 209);
            EXPECT_LE(right, 584);
            EXPECT_GE(top, 20);
            EXPECT_LE(bottom, 200);
        }
        EXPECT_GE(pages, 1) << root;
    }
}

// The daemon's own plug-in's actions in the shipped catalogue are numbered by the daemon's action
// codes, and each is named for what that code does: a zone bound to "Minimize" minimizes.
TEST(ShippedDescriptionsTest, TheDaemonsPlugInActionsAreNamedForTheCodesTheyRun)
{
    const std::string prefix = "HKLM,SOFTWARE\\Qelvaro\\RavlinPlugIns\\Ravlin\\";
    std::map<int, std::string> names;
    std::ifstream inf(ShippedInfPath());
    std::string line;
    while (std::getline(inf, line))
        if (line.compare(0, prefix.size(), prefix) == 0 && line.find(",ShortName,0,") != std::string::npos)
            names[std::stoi(line.substr(prefix.size()))] = line.substr(line.rfind(",0,\"") + 4, std::string::npos);
    const std::map<int, std::string> expected = {
        {1, "Minimize\""}, {2, "Restore\""}, {3, "Maximize\""}, {5, "Launch\""}, {16, "Web page\""}};
    EXPECT_EQ(expected, names);
}

class ShippedSettingsXorgTest : public ModelOnBusTest, public ::testing::WithParamInterface<SProfile>
{
protected:
    void SetUp() override
    {
        std::string why;
        if (!CHeadlessXorg::CanRun(&why))
            GTEST_SKIP() << why;
        PanelTextRootTest::SetUp();
        std::string error;
        ASSERT_TRUE(GenerateMachineHives(&error)) << error;
        ASSERT_EQ(1, CRegistryHive::InitHive(nullptr, eRegistryCpl, nullptr));
        ASSERT_TRUE(m_Bus.Start(&error)) << error;
        GetParam().make(m_Pad);
        SXorgOptions options;
        options.moduleFolder = QELVARO_XMODULE_DIR;
        options.inputDevices.push_back(SXorgInputDevice::Ravlin("Touchpad", m_Pad.SlavePath()));
        options.startMilliseconds = 30000;
        ASSERT_TRUE(m_Xorg.Start(options, &error)) << error;
        AttachApi(m_Xorg.DisplayName());
    }
    void StopServers() override { m_Xorg.Stop(); }

    CEmulatedPS2Touchpad m_Pad;
    CHeadlessXorg m_Xorg;
};

TEST_P(ShippedSettingsXorgTest, EveryRowTheDeviceHasStandsOnAShippedPage)
{
    m_pModel.reset(new CQelProps);
    ASSERT_EQ(0, m_pModel->Initialize()) << m_Xorg.LogText();
    ASSERT_GE(m_pModel->m_ulDeviceCount, 1u) << m_Xorg.LogText();
    CPointingDevice* device = m_pModel->GetDevice(0);
    ASSERT_NE(nullptr, device);
    CSettingsProps settings(device->m_lHandle, m_pModel.get(), 0);
    const std::set<uint32_t> shown = ShippedPageSettings(GetParam().descriptionKey);
    std::string supported;
    for (uint32_t id : kRowIds)
    {
        if (!settings.IsSupported(id))
            continue;
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X ", id);
        supported += text;
        if (GetParam().withoutPage.count(id) == 0)
        {
            EXPECT_EQ(1u, shown.count(id)) << GetParam().name << " has " << text << "but no shipped page shows it";
        }
    }
    // A row listed as without a page that now has one leaves the list.
    for (uint32_t id : GetParam().withoutPage)
        EXPECT_EQ(0u, shown.count(id)) << std::hex << "0x" << id << " is on a page now";
    std::printf("%s has the rows %s\n", GetParam().name, supported.c_str());
}

INSTANTIATE_TEST_SUITE_P(ShippedDevices, ShippedSettingsXorgTest, ::testing::ValuesIn(kProfiles),
                         [](const ::testing::TestParamInfo<SProfile>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });
}  // namespace
