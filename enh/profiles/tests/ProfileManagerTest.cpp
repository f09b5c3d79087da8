// The daemon's list of profiles: created profiles, the reader of profile files, the installation's
// profiles in the machine hive, the order of the list, the profile switch and the current profile.
#include "ProfileFixture.h"

#include "StringMgr.h"

#include <regex>

namespace
{
const std::wstring kEnhKey = L"Software\\Qelvaro\\RavlinEnh";

std::vector<std::wstring> Descriptions(const std::vector<CProfile*>& list)
{
    std::vector<std::wstring> texts;
    for (const CProfile* profile : list)
        texts.push_back(profile->GetDescription());
    return texts;
}
}  // namespace

class ProfileManagerTest : public ProfileTest
{
protected:
    // Profiles on, so that the manager makes its directory.
    std::unique_ptr<CProfileManager> ProfilesOn()
    {
        SetValue(HKEY_LOCAL_MACHINE, kEnhKey, L"MultipleProfiles", 1);
        return std::make_unique<CProfileManager>();
    }
    std::string CurrentProfileFile() const { return m_sProfileDirectory + "/CurrentProfileName"; }
    // The profile listed under the name, or null.
    static CProfile* Listed(const CProfileManager& manager, const std::wstring& name)
    {
        for (CProfile* profile : manager.GetProfileList())
            if (profile->GetName() == name)
                return profile;
        return nullptr;
    }
};

TEST_F(ProfileManagerTest, ACreatedProfileSavesItsDescriptionAndBothHiveCopiesUnderAUuidName)
{
    std::unique_ptr<CProfileManager> manager = ProfilesOn();
    EXPECT_EQ(Wide(m_sProfileDirectory), manager->GetUserProfileDirectory());
    WriteUserHives(5);

    CProfile* profile = manager->CreateProfile(L"D", CProfile::kUser, true);
    ASSERT_NE(nullptr, profile);
    const std::string name = Narrow(profile->GetName());
    EXPECT_TRUE(std::regex_match(name, std::regex("User[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")))
        << name;
    EXPECT_EQ(profile, manager->GetCurrentProfile());
    EXPECT_EQ(name, ReadWholeFile(CurrentProfileFile()));
    // Not written until saved.
    EXPECT_EQ(0, profile->Exists());
    ASSERT_EQ(1, profile->Save());

    const std::string base = m_sProfileDirectory + name;
    EXPECT_EQ("LinuxVersion=1.0\nOverwrite=1\nDescription=D\n", ReadWholeFile(base + ".qel"));
    EXPECT_EQ(0600u, Mode(base + ".qel"));
    EXPECT_EQ(ReadWholeFile(m_sEnhanceHive), ReadWholeFile(base + ".enhance"));
    EXPECT_EQ(ReadWholeFile(m_sKernelHive), ReadWholeFile(base + ".kernel"));
    EXPECT_EQ((std::vector<std::string>{"CurrentProfileName", name + ".enhance", name + ".kernel", name + ".qel"}),
              Entries(m_sProfileDirectory));
    EXPECT_EQ(1, profile->Exists());

    // A fixed profile is "OEM" and still the user's to write.
    CProfile* fixed = manager->CreateProfile(L"F", CProfile::kFixed, false);
    EXPECT_TRUE(std::regex_match(Narrow(fixed->GetName()), std::regex("OEM[0-9a-f-]{36}")));
    EXPECT_EQ(Wide(m_sProfileDirectory + "/") + fixed->GetName(), fixed->GetPath());
    EXPECT_EQ(profile, manager->GetCurrentProfile());

    // Both are found again by a new reading, the current one too; a profile read from its file
    // is a user profile, whatever its name.
    ASSERT_EQ(1, fixed->Save());
    CProfileManager again;
    again.Reload();
    EXPECT_EQ((std::vector<std::wstring>{L"D", L"F"}), Descriptions(again.GetProfileList()));
    EXPECT_EQ(CProfile::kUser, again.GetProfileList()[1]->GetType());
    ASSERT_NE(nullptr, again.GetCurrentProfile());
    EXPECT_EQ(Wide(name), again.GetCurrentProfile()->GetName());
}

TEST_F(ProfileManagerTest, TheReaderTakesTheFirstDescriptionAfterALinuxVersionLineAndRejectsWhatElseItFinds)
{
    struct SCase
    {
        const char* what;
        std::string text;
        bool listed;
        std::wstring description;
    };
    const std::string longDescription(4083, 'd');  // with "Description=", one whole piece
    const SCase cases[] = {
        {"plain", ProfileText("Plain"), true, L"Plain"},
        {"empty lines first", "\n\nLinuxVersion=2\nDescription=Blank\n", true, L"Blank"},
        {"description with =", "LinuxVersion=1.0\nDescription=a=b=\n", true, L"a=b="},
        {"first description ends it", "LinuxVersion=1.0\nDescription=First\nno equals\nDescription=Second\n", true,
         L"First"},
        {"last line without line feed", "LinuxVersion=1.0\nDescription=Last", true, L"Last"},
        {"carriage returns", "LinuxVersion=1.0\r\nDescription=Crlf\r\n", true, L"Crlf"},
        {"a whole piece", "LinuxVersion=1.0\nDescription=" + longDescription + "\n", true,
         std::wstring(longDescription.begin(), longDescription.end())},
        {"Overwrite first", "Overwrite=1\nLinuxVersion=1.0\nDescription=D\n", false, L""},
        {"= first", "LinuxVersion=1.0\n=1\nDescription=D\n", false, L""},
        {"no =", "LinuxVersion=1.0\nOverwrite\nDescription=D\n", false, L""},
        {"no description", "LinuxVersion=1.0\nOverwrite=1\n", false, L""},
        {"empty", "", false, L""},
        {"long line", "LinuxVersion=1.0\nOverwrite=" + std::string(5000, 'x') + "\nDescription=D\n", false, L""},
        {"binary", std::string("LinuxVersion=1.0\nDescription=\xff\xfe\x00\x01", 22), false, L""},
    };
    std::unique_ptr<CProfileManager> manager = ProfilesOn();
    int index = 0;
    for (const SCase& c : cases)
    {
        const std::string name = "User" + std::to_string(index++);
        WriteProfileFiles(m_sProfileDirectory, name, c.text);
        EXPECT_EQ(c.listed, manager->LoadProfileFile(Wide(name + ".qel"))) << c.what;
        const CProfile* profile = Listed(*manager, Wide(name));
        ASSERT_EQ(c.listed, profile != nullptr) << c.what;
        if (profile)
        {
            EXPECT_EQ(c.description, profile->GetDescription()) << c.what;
            EXPECT_EQ(CProfile::kUser, profile->GetType()) << c.what;
        }
        // A rejected file stays, with its copies.
        EXPECT_EQ(c.text, ReadWholeFile(m_sProfileDirectory + name + ".qel")) << c.what;
        EXPECT_TRUE(FileExists(m_sProfileDirectory + name + ".kernel")) << c.what;
    }

    // A further extension: read, but its profile lacks the files of its path and is not listed.
    WriteWholeFile(m_sProfileDirectory + "UserX.qel.bak", ProfileText("Backup"));
    EXPECT_FALSE(manager->LoadProfileFile(L"UserX.qel.bak"));
    EXPECT_EQ(nullptr, Listed(*manager, L"UserX.qel"));
    EXPECT_TRUE(FileExists(m_sProfileDirectory + "UserX.qel.bak"));
    // Missing and unreadable files.
    EXPECT_FALSE(manager->LoadProfileFile(L"UserNone.qel"));
    std::filesystem::create_directory(m_sProfileDirectory + "UserDir.qel");
    EXPECT_FALSE(manager->LoadProfileFile(L"UserDir.qel"));

    // A complete file of an incomplete profile is not listed, and its files go.
    WriteProfileFiles(m_sProfileDirectory, "UserHalf", ProfileText("Half"));
    std::filesystem::remove(m_sProfileDirectory + "UserHalf.kernel");
    EXPECT_FALSE(manager->LoadProfileFile(L"UserHalf.qel"));
    EXPECT_FALSE(FileExists(m_sProfileDirectory + "UserHalf.qel"));
    EXPECT_FALSE(FileExists(m_sProfileDirectory + "UserHalf.enhance"));
}

TEST_F(ProfileManagerTest, TheListGivesFixedThenUserThenOtherProfilesEachByDescriptionThenName)
{
    CProfileManager manager;
    struct SEntry
    {
        int32_t type;
        const wchar_t* description;
        const wchar_t* name;
    };
    const SEntry entries[] = {
        {2, L"B", L"User1"}, {2, L"A", L"User2"}, {1, L"Z", L"OEM1"}, {0, L"M", L"User3"},
        {5, L"Hidden", L"User4"}, {2, L"Same", L"UserC"}, {2, L"Same", L"UserA"}, {2, L"Same", L"UserB"},
    };
    for (const SEntry& entry : entries)
        manager.AddProfile(std::make_unique<CProfile>(entry.type, entry.description, std::wstring(L"/p/") + entry.name));
    // A second profile of a listed name is not listed.
    manager.AddProfile(std::make_unique<CProfile>(2, L"Again", L"/p/User1"));

    std::vector<std::wstring> names;
    for (const CProfile* profile : manager.GetProfileList())
        names.push_back(profile->GetName());
    EXPECT_EQ((std::vector<std::wstring>{L"OEM1", L"User2", L"User1", L"UserA", L"UserB", L"UserC", L"User3"}), names);
    EXPECT_EQ((std::vector<std::wstring>{L"Z", L"A", L"B", L"Same", L"Same", L"Same", L"M"}),
              Descriptions(manager.GetProfileList()));
}

TEST_F(ProfileManagerTest, TheInstallationListsItsProfilesInTheMachineHive)
{
    const std::string installDirectory = QelvaroPath("/opt/Qelvaro/Ravlin");
    SetMachineString(L"Software\\Qelvaro\\Ravlin\\Install", L"ProgDir", Wide(installDirectory));
    const std::wstring profiles = CProfileManager::kProfilesKey;
    CStringMgr& texts = *CStringMgr::GetInstance();
    texts[60001] = L"Office";
    texts[60002] = std::wstring(2000, L'o');

    // The store upper-cases key names: the profile's files are named as the key comes back.
    SetMachineString(profiles + L"\\OEMSet", L"Description", L"Fixed");
    SetValue(HKEY_LOCAL_MACHINE, profiles + L"\\OEMSet", L"ProfileType", 1);
    WriteProfileFiles(installDirectory, "OEMSET", ProfileText("ignored"));
    SetValue(HKEY_LOCAL_MACHINE, profiles + L"\\UserOffice", L"ResourceID", 60001);
    SetMachineString(profiles + L"\\UserOffice", L"Description", L"Not this");
    WriteProfileFiles(m_sProfileDirectory, "USEROFFICE", ProfileText("From the file"));
    SetValue(HKEY_LOCAL_MACHINE, profiles + L"\\UserLong", L"ResourceID", 60002);
    SetValue(HKEY_LOCAL_MACHINE, profiles + L"\\UserLong", L"ProfileType", 0);
    WriteProfileFiles(m_sProfileDirectory, "USERLONG", ProfileText("x"));
    // Skipped: no description, a name of another kind, a name too long, an OEM profile whose
    // files are in the user's directory only.
    SetValue(HKEY_LOCAL_MACHINE, profiles + L"\\UserBlank", L"ProfileType", 2);
    WriteProfileFiles(m_sProfileDirectory, "USERBLANK", "no profile file");
    SetMachineString(profiles + L"\\Other", L"Description", L"Other");
    WriteProfileFiles(m_sProfileDirectory, "OTHER", "no profile file");
    SetMachineString(profiles + L"\\User" + std::wstring(44, L'L'), L"Description", L"Too long");
    WriteProfileFiles(m_sProfileDirectory, "USER" + std::string(44, 'L'), "no profile file");
    SetMachineString(profiles + L"\\OEMElsewhere", L"Description", L"Elsewhere");
    WriteProfileFiles(m_sProfileDirectory, "OEMELSEWHERE", "no profile file");
    // Incomplete: not listed, its files deleted.
    SetMachineString(profiles + L"\\UserGone", L"Description", L"Gone");
    WriteProfileFiles(m_sProfileDirectory, "USERGONE", ProfileText("Gone"));
    std::filesystem::remove(m_sProfileDirectory + "USERGONE.kernel");

    std::unique_ptr<CProfileManager> manager = ProfilesOn();
    EXPECT_EQ(Wide(installDirectory), manager->GetInstallDirectory());
    manager->Reload();
    const std::vector<CProfile*> list = manager->GetProfileList();
    ASSERT_EQ(3u, list.size());
    EXPECT_EQ(L"OEMSET", list[0]->GetName());
    EXPECT_EQ(L"Fixed", list[0]->GetDescription());
    EXPECT_EQ(Wide(installDirectory + "/OEMSET"), list[0]->GetPath());
    EXPECT_EQ(L"USEROFFICE", list[1]->GetName());
    EXPECT_EQ(L"Office", list[1]->GetDescription());
    EXPECT_EQ(CProfile::kUser, list[1]->GetType());
    EXPECT_EQ(L"USERLONG", list[2]->GetName());
    EXPECT_EQ(std::wstring(1023, L'o'), list[2]->GetDescription());
    EXPECT_FALSE(FileExists(m_sProfileDirectory + "USERGONE.qel"));
    EXPECT_FALSE(FileExists(m_sProfileDirectory + "USERGONE.enhance"));
    EXPECT_TRUE(FileExists(m_sProfileDirectory + "USERBLANK.kernel"));
    texts.erase(60001);
    texts.erase(60002);
}

TEST_F(ProfileManagerTest, TheProfileSwitchComesFromTheDaemonsKeyOrElseTheOlderProductsAndMakesTheDirectory)
{
    struct SCase
    {
        int enh;      // -1: no value
        int quillet;  // -1: no value
        uint32_t expected;
    };
    const SCase cases[] = {{-1, -1, 0}, {0, 1, 1}, {-1, 1, 1}, {2, 0, 2}, {1, -1, 1}, {0, 0, 0}};
    for (const SCase& c : cases)
    {
        ForgetRegistryHives();
        ASSERT_TRUE(LoadEnhancementHive());
        std::filesystem::remove_all(m_sProfileDirectory);
        if (c.enh >= 0)
            SetValue(HKEY_LOCAL_MACHINE, kEnhKey, L"MultipleProfiles", static_cast<uint32_t>(c.enh));
        if (c.quillet >= 0)
            SetValue(HKEY_LOCAL_MACHINE, L"Software\\Qelvaro\\Quillet", L"MultipleProfiles",
                     static_cast<uint32_t>(c.quillet));
        CProfileManager manager;
        const std::string which = std::to_string(c.enh) + "/" + std::to_string(c.quillet);
        EXPECT_EQ(c.expected, manager.GetMultipleProfiles()) << which;
        EXPECT_EQ(1, manager.GetMayKeepProfiles()) << which;
        EXPECT_EQ(0, manager.GetSettingsChanged()) << which;
        EXPECT_EQ(c.expected != 0, FileExists(m_sProfileDirectory)) << which;
        if (c.expected)
        {
            EXPECT_EQ(0700u, Mode(m_sProfileDirectory)) << which;
        }
        // Made again when it went; never without the switch.
        std::filesystem::remove_all(m_sProfileDirectory);
        EXPECT_EQ(1, manager.EnsureProfileDirectory()) << which;
        EXPECT_EQ(c.expected != 0, FileExists(m_sProfileDirectory)) << which;
    }
}

TEST_F(ProfileManagerTest, TheCurrentProfileComesFromItsFileWhichOnlyChangesWithTheCurrentProfile)
{
    std::unique_ptr<CProfileManager> manager = ProfilesOn();
    const std::string name47 = "User" + std::string(43, 'n');
    WriteProfileFiles(m_sProfileDirectory, name47, ProfileText("Long name"));
    WriteProfileFiles(m_sProfileDirectory, "UserShort", ProfileText("Short"));

    // At most 47 characters are read, and the file is left as it is.
    WriteWholeFile(CurrentProfileFile(), name47 + "tail");
    manager->Reload();
    ASSERT_NE(nullptr, manager->GetCurrentProfile());
    EXPECT_EQ(Wide(name47), manager->GetCurrentProfile()->GetName());
    EXPECT_EQ(name47 + "tail", ReadWholeFile(CurrentProfileFile()));
    for (const std::string text : {"UserNone", "", "UserSho"})
    {
        WriteWholeFile(CurrentProfileFile(), text);
        manager->Reload();
        EXPECT_EQ(nullptr, manager->GetCurrentProfile()) << text;
        EXPECT_EQ(text, ReadWholeFile(CurrentProfileFile()));
    }

    WriteWholeFile(CurrentProfileFile(), "UserShort");
    manager->Reload();
    CProfile* shortProfile = manager->GetCurrentProfile();
    ASSERT_NE(nullptr, shortProfile);
    EXPECT_EQ(1, manager->SetCurrentProfile(Listed(*manager, Wide(name47))));
    EXPECT_EQ(name47, ReadWholeFile(CurrentProfileFile()));
    // Deleting another profile leaves the current one; deleting the current one empties the file.
    manager->DeleteProfile(shortProfile);
    EXPECT_FALSE(FileExists(m_sProfileDirectory + "UserShort.qel"));
    EXPECT_EQ(name47, ReadWholeFile(CurrentProfileFile()));
    manager->DeleteProfile(manager->GetCurrentProfile());
    EXPECT_EQ(nullptr, manager->GetCurrentProfile());
    EXPECT_EQ("", ReadWholeFile(CurrentProfileFile()));
    EXPECT_TRUE(manager->GetProfileList().empty());
    EXPECT_EQ((std::vector<std::string>{"CurrentProfileName"}), Entries(m_sProfileDirectory));
}

TEST_F(ProfileManagerTest, ProfilesWhoseFilesWentAreDroppedWithTheirOtherFiles)
{
    std::unique_ptr<CProfileManager> manager = ProfilesOn();
    for (const char* name : {"UserA", "UserB", "UserC", "UserD"})
        WriteProfileFiles(m_sProfileDirectory, name, ProfileText(name));

    // Gone before the reading: not listed and not current.
    WriteWholeFile(CurrentProfileFile(), "UserA");
    std::filesystem::remove(m_sProfileDirectory + "UserA.kernel");
    manager->Reload();
    EXPECT_EQ(nullptr, manager->GetCurrentProfile());
    EXPECT_EQ((std::vector<std::wstring>{L"UserB", L"UserC", L"UserD"}), Descriptions(manager->GetProfileList()));
    EXPECT_FALSE(FileExists(m_sProfileDirectory + "UserA.qel"));
    EXPECT_FALSE(FileExists(m_sProfileDirectory + "UserA.enhance"));

    // Gone after it: two neighbours, one of them current, each dropped.
    manager->SetCurrentProfile(Listed(*manager, L"UserC"));
    std::filesystem::remove(m_sProfileDirectory + "UserB.qel");
    std::filesystem::remove(m_sProfileDirectory + "UserC.enhance");
    manager->RemoveIncompleteProfiles();
    EXPECT_EQ((std::vector<std::wstring>{L"UserD"}), Descriptions(manager->GetProfileList()));
    EXPECT_EQ(nullptr, manager->GetCurrentProfile());
    EXPECT_EQ("", ReadWholeFile(CurrentProfileFile()));
    EXPECT_EQ((std::vector<std::string>{"CurrentProfileName", "UserD.enhance", "UserD.kernel", "UserD.qel"}),
              Entries(m_sProfileDirectory));
}
