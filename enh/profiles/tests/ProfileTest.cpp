// One profile and its files: the path it is made from, its save and its apply over the user's
// hive files, and the user it belongs to.
#include "ProfileFixture.h"

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// What a forked child found: one line per fact, read back by the parent.
std::string RunAsUser(uid_t uid, const std::function<std::string()>& body)
{
    int channel[2];
    if (pipe(channel) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == 0)
    {
        close(channel[0]);
        std::string answer = seteuid(uid) == 0 ? body() : "seteuid failed";
        const bool sent = WriteAll(channel[1], answer);
        _exit(sent ? 0 : 1);
    }
    close(channel[1]);
    std::string answer;
    char block[256];
    ssize_t got;
    while ((got = read(channel[0], block, sizeof block)) > 0)
        answer.append(block, static_cast<size_t>(got));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return answer;
}

// A user id the password database does not know.
uid_t UnknownUid()
{
    for (uid_t uid = 54321; uid < 64000; ++uid)
        if (!getpwuid(uid))
            return uid;
    return 0;
}
}  // namespace

TEST_F(ProfileTest, APathGivesNameAndPathWithoutTheExtensionOfItsLastComponentOnly)
{
    struct SCase
    {
        const wchar_t* given;
        const wchar_t* path;
        const wchar_t* name;
    };
    const SCase cases[] = {
        {L"/p/a.b/c", L"/p/a.b/c", L"c"},
        {L"/p/a.b/c.qel", L"/p/a.b/c", L"c"},
        {L"dir\\sub\\User1.qel", L"dir/sub/User1", L"User1"},
        {L"/p/User2.qel.bak", L"/p/User2.qel", L"User2.qel"},
        {L"a.b", L"a", L"a"},
        {L"plain", L"plain", L"plain"},
    };
    for (const SCase& c : cases)
    {
        CProfile profile(CProfile::kUser, L"d", c.given);
        EXPECT_EQ(c.path, profile.GetPath()) << Narrow(c.given);
        EXPECT_EQ(c.name, profile.GetName()) << Narrow(c.given);
        EXPECT_EQ(Wide(m_sEnhanceHive), profile.GetEnhanceHiveFile());
        EXPECT_EQ(Wide(m_sKernelHive), profile.GetKernelHiveFile());
    }
}

TEST_F(ProfileTest, ASaveWhoseCopyFailsAnswers0AndKeepsAProfileSavedEarlierAsItWas)
{
    std::filesystem::create_directories(m_sProfileDirectory);
    CProfile profile(CProfile::kUser, L"Desk", Wide(m_sProfileDirectory + "/UserDesk"));
    // No kernel hive yet: nothing is written.
    ASSERT_TRUE(WriteUserHiveFile(m_sEnhanceHive, {{"SOFTWARE\\QELVARO\\RAVLINENH\\SHOWTIPS", 1}}));
    EXPECT_EQ(0, profile.Save());
    EXPECT_TRUE(Entries(m_sProfileDirectory).empty());
    EXPECT_EQ(0, profile.Exists());

    WriteUserHives(1);
    ASSERT_EQ(1, profile.Save());
    const std::string saved = ReadWholeFile(m_sProfileDirectory + "/UserDesk.enhance");
    // Saving over it while the kernel hive cannot be read leaves all three files as they were.
    WriteUserHives(2);
    std::filesystem::remove(m_sKernelHive);
    EXPECT_EQ(0, profile.Save());
    EXPECT_EQ((std::vector<std::string>{"UserDesk.enhance", "UserDesk.kernel", "UserDesk.qel"}),
              Entries(m_sProfileDirectory));
    EXPECT_EQ(saved, ReadWholeFile(m_sProfileDirectory + "/UserDesk.enhance"));
    EXPECT_EQ(ProfileText("Desk"), ReadWholeFile(m_sProfileDirectory + "/UserDesk.qel"));

    // A profile file that cannot be created: 0 with nothing written.
    CProfile nowhere(CProfile::kUser, L"Gone", Wide(m_sUserDirectory + "/missing/UserGone"));
    WriteUserHives(3);
    EXPECT_EQ(0, nowhere.Save());
    EXPECT_FALSE(FileExists(m_sUserDirectory + "/missing"));
}

TEST_F(ProfileTest, ApplyPutsBothCopiesInPlaceOrNeitherOfThem)
{
    std::filesystem::create_directories(m_sProfileDirectory);
    WriteUserHives(7);
    const std::string enhance7 = ReadWholeFile(m_sEnhanceHive);
    const std::string kernel7 = ReadWholeFile(m_sKernelHive);
    CProfile profile(CProfile::kUser, L"Seven", Wide(m_sProfileDirectory + "/UserSeven"));
    ASSERT_EQ(1, profile.Save());
    WriteUserHives(8);
    const std::string enhance8 = ReadWholeFile(m_sEnhanceHive);
    const std::string kernel8 = ReadWholeFile(m_sKernelHive);
    ASSERT_NE(enhance7, enhance8);

    // The kernel copy cannot be made beside its hive file: the enhancement hive stays too.
    std::filesystem::create_directory(m_sKernelHive + ".tmp");
    EXPECT_EQ(0, profile.Apply());
    EXPECT_EQ(enhance8, ReadWholeFile(m_sEnhanceHive));
    EXPECT_EQ(kernel8, ReadWholeFile(m_sKernelHive));
    EXPECT_FALSE(FileExists(m_sEnhanceHive + ".tmp"));
    std::filesystem::remove(m_sKernelHive + ".tmp");

    EXPECT_EQ(1, profile.Apply());
    EXPECT_EQ(enhance7, ReadWholeFile(m_sEnhanceHive));
    EXPECT_EQ(kernel7, ReadWholeFile(m_sKernelHive));
    EXPECT_FALSE(FileExists(m_sEnhanceHive + ".tmp"));
    EXPECT_FALSE(FileExists(m_sKernelHive + ".tmp"));
    // The applied hive still loads through the store.
    ASSERT_EQ(1, CRegistryHive::InitHive(m_Account.name.c_str(), eRegistryEnhance, m_sEnhanceHive.c_str()));
    uint32_t tips = 0;
    EXPECT_TRUE(CRegistryHive::s_pcRegistryHive->GetDWORD(HKEY_CURRENT_USER, "SOFTWARE\\QELVARO\\RAVLINENH\\SHOWTIPS", tips));
    EXPECT_EQ(7u, tips);

    // A copy that vanished since the profile was listed empties no hive file.
    for (const char* extension : {".kernel", ".enhance"})
    {
        WriteUserHives(9);
        const std::string copy = m_sProfileDirectory + "/UserSeven" + extension;
        const std::string kept = ReadWholeFile(copy);
        std::filesystem::remove(copy);
        EXPECT_EQ(0, profile.Apply()) << extension;
        EXPECT_NE(enhance7, ReadWholeFile(m_sEnhanceHive)) << extension;
        EXPECT_NE(kernel7, ReadWholeFile(m_sKernelHive)) << extension;
        WriteWholeFile(copy, kept);
    }
}

TEST_F(ProfileTest, TheHiveFilesAreThoseOfTheEffectiveUserAndAnUnknownUserSavesAndAppliesNothing)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "changing the effective user needs root";
    const struct passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nullptr, nobody);
    const std::string suffix = "nobody." + std::to_string(nobody->pw_uid);
    const std::string asNobody = RunAsUser(nobody->pw_uid, [] {
        CProfile profile(CProfile::kUser, L"d", L"/p/User1");
        return NarrowLow8(profile.GetEnhanceHiveFile()) + "\n" + NarrowLow8(profile.GetKernelHiveFile());
    });
    const std::string base = QelvaroPath("/var/lib/Qelvaro") + "/" + suffix;
    EXPECT_EQ(base + "/HKCU-Enhance-" + suffix + "\n" + base + "/HKCU-Kernel-" + suffix, asNobody);

    WriteUserHives(4);
    const std::string profileBase = m_sUserDirectory + "/UserLost";
    WriteProfileFiles(m_sUserDirectory, "UserLost", ProfileText("Lost"));
    const uid_t unknown = UnknownUid();
    ASSERT_NE(0u, unknown);
    const std::string asUnknown = RunAsUser(unknown, [&] {
        CProfile profile(CProfile::kUser, L"Lost", WidenUnsigned(profileBase));
        CProfileManager manager;
        return "[" + NarrowLow8(profile.GetEnhanceHiveFile()) + "][" + NarrowLow8(profile.GetKernelHiveFile()) + "][" +
               NarrowLow8(manager.GetUserProfileDirectory()) + "] save " + std::to_string(profile.Save()) +
               " apply " + std::to_string(profile.Apply());
    });
    EXPECT_EQ("[][][] save 0 apply 0", asUnknown);
    EXPECT_EQ("enhance of UserLost", ReadWholeFile(profileBase + ".enhance"));
    EXPECT_NE("enhance of UserLost", ReadWholeFile(m_sEnhanceHive));
}
