#include "RegistryKey.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
const HKEY HKLM = HKEY_LOCAL_MACHINE;
const HKEY HKCU = HKEY_CURRENT_USER;

// A current hive loaded from hand-written files in the test's own root.
class RegistryKeyTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        m_hkcuPath = Prepare("/var/lib/Qelvaro/u.1/HKCU-Kernel-u.1");
        WriteWholeFile(Prepare("/opt/Qelvaro/HKLM_Kernel"),
                       "HKLM,Software\\Qelvaro\\Ravlin\\Defaults,Speed,0x00010001,0x00000005\n"
                       "HKLM,Software\\Qelvaro\\Ravlin\\Defaults,Name,0x00000000,\"machine\"\n"
                       "HKLM,Software\\Qelvaro\\Ravlin\\Defaults,Blob,0x00000001,\\\n01,02,03\n"
                       "HKLM,Software\\Qelvaro\\Ravlin\\Empty\\Sub,X,0x00010001,0x00000001\n");
        WriteWholeFile(m_hkcuPath, "HKCU,Software\\Qelvaro\\Ravlin,Speed,0x00010001,0x00000009\n");
        ASSERT_EQ(1, CRegistryHive::InitHive(nullptr, eRegistryKernel, m_hkcuPath.c_str()));
    }
    void TearDown() override
    {
        CRegistryKey::s_tsQelUUID.clear();
        delete CRegistryHive::s_pcPrevRegistryHive;
        delete CRegistryHive::s_pcRegistryHive;
        CRegistryHive::s_pcPrevRegistryHive = nullptr;
        CRegistryHive::s_pcRegistryHive = nullptr;
    }

    uint32_t HiveDWORD(HKEY root, const char* key)
    {
        uint32_t value = 0xDEAD;
        CRegistryHive::s_pcRegistryHive->GetDWORD(root, key, value);
        return value;
    }

    std::string m_hkcuPath;
};
}  // namespace

TEST_F(RegistryKeyTest, MatchesOnRootAndPath)
{
    CRegistryKey key(HKCU, L"Software\\Qelvaro", 0);
    CRegistryKey::SRootAndPath same = {HKCU, L"Software\\Qelvaro"};
    CRegistryKey::SRootAndPath otherCase = {HKCU, L"software\\qelvaro"};
    CRegistryKey::SRootAndPath otherRoot = {HKLM, L"Software\\Qelvaro"};
    CRegistryKey::SRootAndPath anyPath = {HKCU, nullptr};
    EXPECT_EQ(1, key.Matches(&same));
    EXPECT_EQ(0, key.Matches(&otherCase));
    EXPECT_EQ(0, key.Matches(&otherRoot));
    EXPECT_EQ(1, key.Matches(&anyPath));
    EXPECT_EQ(0, key.Matches(nullptr));
    CRegistryKey closed;
    CRegistryKey::SRootAndPath none = {nullptr, nullptr};
    EXPECT_EQ(0, closed.Matches(&none));
}

TEST_F(RegistryKeyTest, RedirectionUnderInstallationIdentifier)
{
    struct Case
    {
        const wchar_t* path;
        const wchar_t* expected;
    };
    CRegistryKey::s_tsQelUUID = L"ID7";
    const Case cases[] = {
        {L"\\software\\QELVARO\\RavlinPlugIns\\X", L"Software\\Qelvaro\\ID7\\RavlinPlugIns\\X"},
        {L"SOFTWARE\\Qelvaro\\Ravlin\\Defaults", L"Software\\Qelvaro\\ID7\\Ravlin\\Defaults"},
        {L"Software\\Qelvaro", L"Software\\Qelvaro"},
        {L"Software\\Qelvaro\\Other\\X", L"Software\\Qelvaro\\Other\\X"},
        {L"Software\\Elsewhere\\Ravlin", L"Software\\Elsewhere\\Ravlin"},
        {L"System\\CurrentControlSet\\Services\\Ravlin", L"System\\CurrentControlSet\\Services\\Ravlin"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::wstring(c.expected), CRegistryKey::RedirectedPath(c.path)) << c.path;

    CRegistryKey redirected;
    redirected.Open(HKCU, L"Software\\Qelvaro\\Ravlin", 0);
    EXPECT_STREQ(L"Software\\Qelvaro\\ID7\\Ravlin", redirected.GetPath());

    CRegistryKey::s_tsQelUUID.clear();
    EXPECT_EQ(std::wstring(L"\\software\\QELVARO\\RavlinPlugIns\\X"),
              CRegistryKey::RedirectedPath(L"\\software\\QELVARO\\RavlinPlugIns\\X"));
}

TEST_F(RegistryKeyTest, ReadsFallFromFrontToBack)
{
    enum EFront
    {
        eNoFront,
        ePushedFront,
        eUnopenedFront,  // PushLevel drops such a level, so it is linked by hand
    };
    struct Case
    {
        const char* what;
        EFront front;
        HKEY frontRoot;
        const wchar_t* frontPath;
        const wchar_t* back;
        const uint32_t* defaultValue;
        int expectedResult;
        uint32_t expected;
    };
    const uint32_t seven = 7;
    const wchar_t* defaults = L"Software\\Qelvaro\\Ravlin\\Defaults";
    const Case cases[] = {
        {"front open without value, back answers", ePushedFront, HKLM, L"Software\\Qelvaro\\Ravlin\\Empty", defaults,
         nullptr, 1, 5},
        {"front holding the value wins", ePushedFront, HKCU, L"Software\\Qelvaro\\Ravlin", defaults, nullptr, 1, 9},
        {"unopened machine front is skipped", eUnopenedFront, HKLM, L"Software\\Qelvaro\\Missing", defaults, nullptr, 1,
         5},
        {"unopened back with a default", eNoFront, HKLM, nullptr, L"Software\\Qelvaro\\Missing", &seven, 1, 7},
        {"unopened back without a default", eNoFront, HKLM, nullptr, L"Software\\Qelvaro\\Missing", nullptr, 0, 0xEEEE},
    };
    for (const Case& c : cases)
    {
        // The constructor's level stays even when it does not open.
        CMultiLevelRegistryKey key(HKLM, c.back, 0, 0);
        if (c.front == ePushedFront)
        {
            ASSERT_EQ(1, key.PushLevel(c.frontRoot, c.frontPath, 0, 1, 0)) << c.what;
        }
        if (c.front == eUnopenedFront)
        {
            ASSERT_FALSE(key.AddHead(new CRegistryKey(c.frontRoot, c.frontPath, 0))->IsOpen()) << c.what;
        }
        uint32_t value = 0xEEEE;
        EXPECT_EQ(c.expectedResult, key.GetDWORD(L"Speed", &value, c.defaultValue)) << c.what;
        EXPECT_EQ(c.expected, value) << c.what;
    }
}

TEST_F(RegistryKeyTest, StringAndBinaryReadsSeeTheCallersCapacity)
{
    CMultiLevelRegistryKey key(HKLM, L"Software\\Qelvaro\\Ravlin\\Defaults", 0, 0);
    key.PushLevel(HKCU, L"Software\\Qelvaro\\Ravlin", 0, 1, 0);
    wchar_t text[16];
    uint32_t size = sizeof text;
    EXPECT_EQ(1, key.GetString(L"Name", text, &size));
    EXPECT_STREQ(L"machine", text);
    EXPECT_EQ(28u, size);

    uint8_t bytes[8] = {0};
    size = sizeof bytes;
    EXPECT_EQ(1, key.GetBinary(L"Blob", bytes, &size, nullptr, 0));
    EXPECT_EQ(3u, size);
    EXPECT_EQ(3, bytes[2]);

    EXPECT_EQ(0, key.GetString(L"Name", text, nullptr));
    EXPECT_EQ(0, key.GetString(nullptr, text, &size));
    EXPECT_EQ(0, key.GetBinary(L"Blob", nullptr, &size, nullptr, 0));
}

TEST_F(RegistryKeyTest, NoLevelsAnswerWithTheDefault)
{
    CMultiLevelRegistryKey key;
    uint32_t value = 1;
    const uint32_t fallback = 4;
    EXPECT_EQ(1, key.GetDWORD(L"Speed", &value, &fallback));
    EXPECT_EQ(4u, value);
    EXPECT_EQ(0, key.GetDWORD(L"Speed", &value));

    wchar_t text[4];
    uint32_t size = sizeof text;
    EXPECT_EQ(1, key.GetString(L"Name", text, &size, L"abc"));
    EXPECT_STREQ(L"abc", text);
    EXPECT_EQ(16u, size);
    size = 12;
    EXPECT_EQ(0, key.GetString(L"Name", text, &size, L"abc"));

    // A default longer than the caller's buffer is never copied.
    uint8_t buffer[4] = {9, 9, 9, 9};
    const uint8_t longDefault[6] = {1, 2, 3, 4, 5, 6};
    size = sizeof buffer;
    EXPECT_EQ(0, key.GetBinary(L"Blob", buffer, &size, longDefault, sizeof longDefault));
    EXPECT_EQ(6u, size);
    EXPECT_EQ(9, buffer[0]);
    size = sizeof buffer;
    EXPECT_EQ(1, key.GetBinary(L"Blob", buffer, &size, longDefault, 3));
    EXPECT_EQ(3u, size);
    EXPECT_EQ(3, buffer[2]);
    EXPECT_EQ(9, buffer[3]);
    EXPECT_EQ(0, key.GetBinary(L"Blob", buffer, &size, nullptr, 0));

    EXPECT_EQ(0, key.PopLevel(0, 1));
    EXPECT_EQ(0, key.SetDWORD(L"Speed", 1));
    EXPECT_EQ(0, key.IsValid());
}

TEST_F(RegistryKeyTest, WritesGoToTheFrontOrTheFirstUnflaggedLevel)
{
    CMultiLevelRegistryKey key;
    ASSERT_EQ(1, key.PushLevel(HKCU, L"Software\\A", 0, 0, 1));
    ASSERT_EQ(1, key.PushLevel(HKCU, L"Software\\B", 0, 0, 0));
    ASSERT_EQ(1, key.PushLevel(HKCU, L"Software\\C", 0, 0, 0));
    EXPECT_EQ(3, key.GetCount());
    EXPECT_EQ(1, key.IsValid());

    EXPECT_EQ(1, key.SetDWORD(L"V", 11, nullptr, 1));
    EXPECT_EQ(11u, HiveDWORD(HKCU, "SOFTWARE\\B\\V"));
    EXPECT_EQ(0xDEADu, HiveDWORD(HKCU, "SOFTWARE\\A\\V"));
    EXPECT_EQ(1, key.SetDWORD(L"W", 12));
    EXPECT_EQ(12u, HiveDWORD(HKCU, "SOFTWARE\\A\\W"));
    EXPECT_EQ(1, key.SetString(L"S", L"text", L"Sub", 1));
    std::string narrow;
    EXPECT_EQ(1, CRegistryHive::s_pcRegistryHive->GetString(HKCU, "SOFTWARE\\B\\SUB\\S", narrow));
    EXPECT_EQ("text", narrow);

    CMultiLevelRegistryKey flagged;
    flagged.PushLevel(HKCU, L"Software\\A", 0, 0, 1);
    flagged.PushLevel(HKCU, L"Software\\B", 0, 0, 1);
    const size_t before = CRegistryHive::s_pcRegistryHive->GetMap(HKCU)->size();
    EXPECT_EQ(0, flagged.SetDWORD(L"X", 1, nullptr, 1));
    EXPECT_EQ(0, flagged.SetBinary(L"X", "ab", 2, nullptr, 1));
    EXPECT_EQ(before, CRegistryHive::s_pcRegistryHive->GetMap(HKCU)->size());

    // A level that does not open is not kept.
    EXPECT_EQ(0, key.PushLevel(HKLM, L"Software\\Nothing\\Here", 0, 1, 0));
    EXPECT_EQ(3, key.GetCount());

    // Popping with delete removes the key's values from the store.
    EXPECT_EQ(1, key.PopLevel(0, 0));
    EXPECT_EQ(2, key.GetCount());
    EXPECT_EQ(1, key.PopLevel(1, 1));
    EXPECT_EQ(0xDEADu, HiveDWORD(HKCU, "SOFTWARE\\A\\W"));
    EXPECT_EQ(1, key.GetCount());
}

TEST_F(RegistryKeyTest, NullSizeReturnsWithoutTakingTheLock)
{
    CMultiLevelRegistryKey key(HKCU, L"Software\\Qelvaro\\Ravlin", 0, 0);
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::thread holder([&] {
        key.Lock();
        held = true;
        while (!release)
            std::this_thread::yield();
        key.Unlock();
    });
    while (!held)
        std::this_thread::yield();
    wchar_t text[8];
    uint8_t bytes[8];
    EXPECT_EQ(0, key.GetString(L"Speed", text, nullptr));  // would block if it locked
    EXPECT_EQ(0, key.GetBinary(L"Speed", bytes, nullptr, nullptr, 0));
    release = true;
    holder.join();
}

TEST_F(RegistryKeyTest, SeveralThreadsShareOneKey)
{
    CMultiLevelRegistryKey key(HKLM, L"Software\\Qelvaro\\Ravlin\\Defaults", 0, 1);
    key.PushLevel(HKCU, L"Software\\Qelvaro\\Shared", 0, 1, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&key, t] {
            for (uint32_t i = 0; i < 500; ++i)
            {
                key.SetDWORD(L"Counter", i * 4 + t, nullptr, 1);
                uint32_t value = 0;
                key.GetDWORD(L"Counter", &value);
                key.GetDWORD(L"Speed", &value);
            }
        });
    for (auto& thread : threads)
        thread.join();
    uint32_t value = 0;
    EXPECT_EQ(1, key.GetDWORD(L"Counter", &value));
    EXPECT_GE(value, 1996u);
    EXPECT_EQ(1, key.GetDWORD(L"Speed", &value));
    EXPECT_EQ(5u, value);
}
