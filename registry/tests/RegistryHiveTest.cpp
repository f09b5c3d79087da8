#include "Paths.h"
#include "RegistryHive.h"
#include "TempRoot.h"
#include "UserFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <new>
#include <sys/wait.h>
#include <unistd.h>

// Deletions are observed through the global allocation functions of this test binary.
namespace
{
std::atomic<void*> g_watched{nullptr};
std::atomic<bool> g_watchedFreed{false};

void NoteFree(void* pointer)
{
    if (pointer && pointer == g_watched.load())
        g_watchedFreed = true;
}
}  // namespace

void* operator new(std::size_t size)
{
    if (void* pointer = std::malloc(size ? size : 1))
        return pointer;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void operator delete(void* pointer) noexcept
{
    NoteFree(pointer);
    std::free(pointer);
}
void operator delete[](void* pointer) noexcept { operator delete(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { operator delete(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { operator delete(pointer); }

namespace
{
const HKEY HKLM = HKEY_LOCAL_MACHINE;
const HKEY HKCU = HKEY_CURRENT_USER;

HKEY Handle(intptr_t value) { return reinterpret_cast<HKEY>(value); }

// Each test starts and ends without a process hive.
class RegistryHiveTest : public TempRootTest
{
protected:
    void SetUp() override { ResetStatics(); }
    void TearDown() override { ResetStatics(); }

    static void ResetStatics()
    {
        delete CRegistryHive::s_pcPrevRegistryHive;
        delete CRegistryHive::s_pcRegistryHive;
        CRegistryHive::s_pcPrevRegistryHive = nullptr;
        CRegistryHive::s_pcRegistryHive = nullptr;
    }
};
}  // namespace

TEST(RootHandleTest, Win32Values)
{
    EXPECT_EQ(static_cast<intptr_t>(static_cast<int32_t>(0x80000002u)), reinterpret_cast<intptr_t>(HKLM));
    EXPECT_EQ(static_cast<intptr_t>(static_cast<int32_t>(0x80000001u)), reinterpret_cast<intptr_t>(HKCU));
    EXPECT_TRUE(CRegistryHive::IsHKLM(HKLM));
    EXPECT_TRUE(CRegistryHive::IsHKCU(HKCU));
    EXPECT_FALSE(CRegistryHive::IsHKLM(HKCU));
    EXPECT_FALSE(CRegistryHive::IsHKLM(Handle(0x80000003)));
    EXPECT_FALSE(CRegistryHive::IsHKLM(nullptr));
}

TEST_F(RegistryHiveTest, InitHiveKindsAndPreviousHive)
{
    struct Case
    {
        ERegistryType kind;
        const char* file;
    };
    const Case cases[] = {
        {eRegistryEnhance, "/opt/Qelvaro/HKLM_User"},
        {eRegistryKernel, "/opt/Qelvaro/HKLM_Kernel"},
        {eRegistryCpl, "/opt/Qelvaro/HKLM_User"},
        {eRegistryAll, "/opt/Qelvaro/HKLM_All"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        CRegistryHive::InitHive(nullptr, c.kind, nullptr);
        ASSERT_NE(nullptr, CRegistryHive::s_pcRegistryHive);
        EXPECT_EQ(Root() + c.file, CRegistryHive::s_pcRegistryHive->GetHKLMPath());
        EXPECT_EQ(Root() + c.file, CRegistryHive::s_pcRegistryHive->GetHKLMCachePath());
        EXPECT_EQ("", CRegistryHive::s_pcRegistryHive->GetHKCUPath());
        EXPECT_EQ("", CRegistryHive::s_pcRegistryHive->GetUserName());
    }

    ResetStatics();
    WriteWholeFile(Prepare("/opt/Qelvaro/HKLM_Kernel"), "HKLM,K,V,0x10001,1\n");
    EXPECT_EQ(1, CRegistryHive::InitHive(nullptr, eRegistryKernel, nullptr));
    CRegistryHive* first = CRegistryHive::s_pcRegistryHive;
    EXPECT_EQ(nullptr, CRegistryHive::s_pcPrevRegistryHive);
    EXPECT_NE(nullptr, first->GetValue(HKLM, "K\\V"));

    const std::string userFile = Prepare("/var/lib/Qelvaro/x/HKCU-Kernel-x");
    // A missing user file makes the load report 0, and the hive is current all the same.
    EXPECT_EQ(0, CRegistryHive::InitHive("root", eRegistryKernel, userFile.c_str()));
    CRegistryHive* second = CRegistryHive::s_pcRegistryHive;
    EXPECT_EQ(first, CRegistryHive::s_pcPrevRegistryHive);
    EXPECT_EQ("root", second->GetUserName());
    EXPECT_EQ(userFile, second->GetHKCUPath());  // a path handed in is used as it is

    g_watched = first;
    g_watchedFreed = false;
    EXPECT_EQ(1, CRegistryHive::InitHive(nullptr, eRegistryKernel, nullptr));
    g_watched = nullptr;
    EXPECT_TRUE(g_watchedFreed);
    EXPECT_EQ(second, CRegistryHive::s_pcPrevRegistryHive);
    EXPECT_NE(second, CRegistryHive::s_pcRegistryHive);
    EXPECT_NE(nullptr, CRegistryHive::s_pcRegistryHive);

    // A kind without machine file changes nothing.
    CRegistryHive* third = CRegistryHive::s_pcRegistryHive;
    // A kind outside the enumerators is a value of the type only with a fixed underlying type
    // (which alone lets a number brace-initialise the enum).
    static_assert(ERegistryType{4} == 4, "hive kinds take any 32-bit number");
    EXPECT_EQ(0, CRegistryHive::InitHive(nullptr, static_cast<ERegistryType>(4), nullptr));
    EXPECT_EQ(third, CRegistryHive::s_pcRegistryHive);
    EXPECT_EQ(second, CRegistryHive::s_pcPrevRegistryHive);
}

TEST_F(RegistryHiveTest, LoadEnhancementRegistryForTheEffectiveUser)
{
    SUserAccount me;
    ASSERT_TRUE(LookupEffectiveUser(me));
    std::string expected;
    ASSERT_EQ(1, GenerateUserRegistryFilename(me.name.c_str(), eRegistryEnhance, expected));
    CRegistryHive::LoadEnhancementRegistry();
    ASSERT_NE(nullptr, CRegistryHive::s_pcRegistryHive);
    EXPECT_EQ(me.name, CRegistryHive::s_pcRegistryHive->GetUserName());
    EXPECT_EQ(expected, CRegistryHive::s_pcRegistryHive->GetHKCUPath());
    EXPECT_EQ(Root() + "/opt/Qelvaro/HKLM_User", CRegistryHive::s_pcRegistryHive->GetHKLMPath());
}

TEST_F(RegistryHiveTest, LoadEnhancementRegistryForAnUnknownUser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to take a user id the password database lacks";
    uid_t unknown = 54321;
    while (getpwuid(unknown))
        ++unknown;
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0)
    {
        if (seteuid(unknown) != 0)
            _exit(10);
        CRegistryHive::LoadEnhancementRegistry();
        const CRegistryHive* hive = CRegistryHive::s_pcRegistryHive;
        if (!hive)
            _exit(11);
        if (!hive->GetUserName().empty())
            _exit(12);
        if (!hive->GetHKCUPath().empty())
            _exit(13);
        if (hive->GetHKLMPath() != QelvaroPath("/opt/Qelvaro/HKLM_User"))
            _exit(14);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
}

TEST_F(RegistryHiveTest, LoadFromDiskPrefersTheCacheFile)
{
    const std::string hklm = Prepare("/opt/Qelvaro/HKLM_File");
    const std::string cache = Prepare("/opt/Qelvaro/HKLM_Cache");
    const std::string hkcu = Prepare("/var/lib/Qelvaro/u/HKCU");
    WriteWholeFile(hklm, "HKLM,K,FROMFILE,0x10001,1\n");
    WriteWholeFile(cache, "HKLM,K,FROMCACHE,0x10001,1\n");
    WriteWholeFile(hkcu, "HKCU,K,USER,0x10001,1\n");
    CRegistryHive hive(nullptr, hklm.c_str(), hkcu.c_str(), cache.c_str());
    EXPECT_EQ(1, hive.LoadFromDisk(1));
    EXPECT_NE(nullptr, hive.GetValue(HKLM, "K\\FROMCACHE"));
    EXPECT_EQ(nullptr, hive.GetValue(HKLM, "K\\FROMFILE"));
    EXPECT_NE(nullptr, hive.GetValue(HKCU, "K\\USER"));

    // Without the cache file the HKLM file is read, and without that its temporary file.
    unlink(cache.c_str());
    EXPECT_EQ(1, hive.LoadFromDisk(1));
    EXPECT_NE(nullptr, hive.GetValue(HKLM, "K\\FROMFILE"));
    EXPECT_EQ(nullptr, hive.GetValue(HKLM, "K\\FROMCACHE"));
    rename(hklm.c_str(), (hklm + ".tmp").c_str());
    EXPECT_EQ(1, hive.LoadFromDisk(1));
    EXPECT_NE(nullptr, hive.GetValue(HKLM, "K\\FROMFILE"));
    unlink((hklm + ".tmp").c_str());
    EXPECT_EQ(0, hive.LoadFromDisk(1));
    EXPECT_TRUE(hive.GetMap(HKLM)->empty());
    EXPECT_NE(nullptr, hive.GetValue(HKCU, "K\\USER"));

    // LoadFromDisk(0) reloads HKCU only; unsaved changes of the reloaded maps are dropped.
    hive.SetDWORD(HKLM, "K\\MEMORY", 1);
    hive.SetDWORD(HKCU, "K\\MEMORY", 1);
    EXPECT_EQ(1, hive.LoadFromDisk(0));
    EXPECT_NE(nullptr, hive.GetValue(HKLM, "K\\MEMORY"));
    EXPECT_EQ(nullptr, hive.GetValue(HKCU, "K\\MEMORY"));
    EXPECT_EQ(1, hive.ReInitHive());
    EXPECT_EQ(nullptr, hive.GetValue(HKLM, "K\\MEMORY"));
}

TEST_F(RegistryHiveTest, LoadHiveAndClearHive)
{
    const std::string hklm = Prepare("/opt/Qelvaro/HKLM_File");
    const std::string cache = Prepare("/opt/Qelvaro/HKLM_Cache");
    const std::string other = Prepare("/other/file");
    WriteWholeFile(hklm, "HKLM,K,FROMFILE,0x10001,1\n");
    WriteWholeFile(cache, "HKLM,K,FROMCACHE,0x10001,1\n");
    WriteWholeFile(other, "HKCU,K,OTHER,0x10001,1\nHKLM,K,OTHER,0x10001,1\n");
    CRegistryHive hive(nullptr, hklm.c_str(), nullptr, cache.c_str());
    EXPECT_EQ(1, hive.LoadHive(HKLM, nullptr));  // the HKLM file, not the cache
    EXPECT_NE(nullptr, hive.GetValue(HKLM, "K\\FROMFILE"));
    EXPECT_EQ(1, hive.LoadHive(HKCU, other.c_str()));
    EXPECT_EQ(1u, hive.GetMap(HKCU)->size());
    EXPECT_EQ(1, hive.LoadHive(HKCU, nullptr));  // empty HKCU path: nothing read
    EXPECT_TRUE(hive.GetMap(HKCU)->empty());
    EXPECT_EQ(0, hive.LoadHive(Handle(0x80000003), other.c_str()));
    EXPECT_EQ(0, hive.ClearHive(Handle(0x80000003)));
    EXPECT_EQ(1, hive.ClearHive(HKLM));
    EXPECT_TRUE(hive.GetMap(HKLM)->empty());
}

TEST_F(RegistryHiveTest, StoreModes)
{
    const std::string hklm = Prepare("/opt/Qelvaro/HKLM_File");
    const std::string cache = Prepare("/opt/Qelvaro/HKLM_Cache");
    const std::string hkcu = Prepare("/var/lib/Qelvaro/u/HKCU");
    CRegistryHive noUserFile(nullptr, hklm.c_str(), nullptr, nullptr);
    noUserFile.SetDWORD(HKCU, "K\\A", 1);
    noUserFile.SetDWORD(HKLM, "K\\A", 1);
    EXPECT_EQ(1, noUserFile.StoreToDisk(CRegistryHive::eSaveHiveHKCU));
    EXPECT_FALSE(FileExists(hklm));
    EXPECT_EQ(1, noUserFile.StoreToDisk(CRegistryHive::eSaveHiveHKLM));
    EXPECT_TRUE(FileExists(hklm));
    unlink(hklm.c_str());

    CRegistryHive withCache(nullptr, hklm.c_str(), hkcu.c_str(), cache.c_str());
    withCache.SetDWORD(HKLM, "K\\A", 1);
    withCache.SetDWORD(HKCU, "K\\B", 1);
    EXPECT_EQ(1, withCache.StoreToDisk(CRegistryHive::eSaveHiveHKLM));
    EXPECT_TRUE(FileExists(cache));
    EXPECT_FALSE(FileExists(hklm));
    EXPECT_FALSE(FileExists(hkcu));
    EXPECT_EQ(1, withCache.StoreToDisk(CRegistryHive::eSaveHiveAll));
    EXPECT_EQ("HKCU,K,B,0x00010001,0x00000001\n", ReadWholeFile(hkcu));

    // A failing HKCU write fails the store as a whole, and the HKLM map is still written.
    CRegistryHive badUser(nullptr, hklm.c_str(), (Root() + "/missing/HKCU").c_str(), nullptr);
    badUser.SetDWORD(HKLM, "K\\A", 1);
    EXPECT_EQ(0, badUser.StoreToDisk(CRegistryHive::eSaveHiveHKCU));
    EXPECT_EQ(0, badUser.StoreToDisk(CRegistryHive::eSaveHiveAll));
    EXPECT_TRUE(FileExists(hklm));
}

TEST_F(RegistryHiveTest, ValuesGetSetReplace)
{
    CRegistryHive hive(nullptr, "", nullptr, nullptr);
    EXPECT_EQ(1, hive.SetDWORD(HKLM, "K\\V", 1));
    EXPECT_EQ(1, hive.SetString(HKLM, "K\\V", "now a string"));
    EXPECT_EQ(1u, hive.GetMap(HKLM)->size());
    uint32_t number = 77;
    EXPECT_EQ(0, hive.GetDWORD(HKLM, "K\\V", number));
    EXPECT_EQ(77u, number);

    std::string narrow = "untouched";
    std::wstring wide = L"untouched";
    EXPECT_EQ(1, hive.GetString(HKLM, "K\\V", narrow));
    EXPECT_EQ("now a string", narrow);
    EXPECT_EQ(0, hive.GetString(HKLM, "K\\V", wide));
    EXPECT_EQ(L"untouched", wide);
    EXPECT_EQ(1, hive.SetString(HKLM, "K\\W", L"wide \u00e9"));
    EXPECT_EQ(1, hive.GetString(HKLM, "K\\W", wide));
    EXPECT_EQ(L"wide \u00e9", wide);
    EXPECT_EQ(0, hive.GetString(HKLM, "K\\W", narrow));
    EXPECT_EQ("now a string", narrow);

    uint32_t type = 0;
    int isNarrow = -1;
    EXPECT_EQ(1, hive.GetType(HKLM, "K\\W", type, isNarrow));
    EXPECT_EQ(static_cast<uint32_t>(eRegistryValueString), type);
    EXPECT_EQ(0, isNarrow);
    EXPECT_EQ(1, hive.GetType(HKLM, "K\\V", type, isNarrow));
    EXPECT_EQ(1, isNarrow);
    EXPECT_EQ(0, hive.GetType(HKLM, "K\\ABSENT", type, isNarrow));

    const unsigned char bytes[] = {1, 2, 3, 4, 5};
    EXPECT_EQ(1, hive.SetBinary(HKLM, "K\\B", bytes, 5));
    unsigned char buffer[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    uint32_t size = 4;
    EXPECT_EQ(0, hive.GetBinary(HKLM, "K\\B", buffer, size));
    EXPECT_EQ(5u, size);
    EXPECT_EQ(0xEE, buffer[0]);
    size = sizeof buffer;
    EXPECT_EQ(1, hive.GetBinary(HKLM, "K\\B", buffer, size));
    EXPECT_EQ(5u, size);
    EXPECT_EQ(0, std::memcmp(buffer, bytes, 5));
    EXPECT_EQ(0xEE, buffer[5]);
    size = sizeof buffer;
    EXPECT_EQ(0, hive.GetBinary(HKLM, "K\\V", buffer, size));
    EXPECT_EQ(0, hive.SetBinary(HKLM, "K\\NULL", nullptr, 3));

    EXPECT_EQ(1, hive.SetDWORD(HKLM, "K\\D", 0xFFFFFFFF));
    EXPECT_EQ(1, hive.GetDWORD(HKLM, "K\\D", number));
    EXPECT_EQ(0xFFFFFFFFu, number);
    EXPECT_EQ(nullptr, hive.GetValue(HKCU, "K\\D"));
    EXPECT_EQ(0, hive.SetString(HKLM, "K\\N", static_cast<const char*>(nullptr)));
    EXPECT_EQ(0, hive.SetString(HKLM, "K\\N", static_cast<const wchar_t*>(nullptr)));
}

TEST_F(RegistryHiveTest, OtherRootsGiveZeroEverywhere)
{
    CRegistryHive hive(nullptr, "", nullptr, nullptr);
    hive.SetDWORD(HKLM, "K\\V", 1);
    for (intptr_t raw : {intptr_t(0), intptr_t(0x80000002), intptr_t(0x80000000), intptr_t(0x80000003),
                         static_cast<intptr_t>(static_cast<int32_t>(0x80000003u))})
    {
        SCOPED_TRACE(raw);
        const HKEY root = Handle(raw);
        uint32_t number = 5;
        std::string narrow;
        std::wstring wide;
        unsigned char buffer[4];
        uint32_t size = 4, type = 0;
        int isNarrow = 0;
        EXPECT_EQ(nullptr, hive.GetValue(root, "K\\V"));
        EXPECT_EQ(0, hive.GetDWORD(root, "K\\V", number));
        EXPECT_EQ(0, hive.GetString(root, "K\\V", narrow));
        EXPECT_EQ(0, hive.GetString(root, "K\\V", wide));
        EXPECT_EQ(0, hive.GetBinary(root, "K\\V", buffer, size));
        EXPECT_EQ(0, hive.GetType(root, "K\\V", type, isNarrow));
        EXPECT_EQ(0, hive.SetDWORD(root, "K\\W", 1));
        EXPECT_EQ(0, hive.SetString(root, "K\\W", "x"));
        EXPECT_EQ(0, hive.SetString(root, "K\\W", L"x"));
        EXPECT_EQ(0, hive.SetBinary(root, "K\\W", "x", 1));
        EXPECT_EQ(0, hive.SetValue(root, "K\\W", new CRegistryValue));
        EXPECT_EQ(0, hive.ParseLine(root, "HKLM,K,W,0x10001,1"));
        CRegistryMap::iterator position;
        EXPECT_EQ(0, hive.StartEnumerating(root, "K\\", position));
        EXPECT_EQ(nullptr, hive.GetMap(root));
    }
    EXPECT_EQ(1u, hive.GetMap(HKLM)->size());
    EXPECT_TRUE(hive.GetMap(HKCU)->empty());
}

TEST_F(RegistryHiveTest, DeleteEntryOnlyWhenKeyMatches)
{
    CRegistryHive hive(nullptr, "", nullptr, nullptr);
    hive.SetDWORD(HKCU, "K\\A", 1);
    hive.SetDWORD(HKCU, "K\\B", 2);
    CRegistryMap& map = *hive.GetMap(HKCU);
    EXPECT_EQ(-1, hive.Delete(HKCU, map.find("K\\A"), "K\\B"));
    EXPECT_EQ(2u, map.size());
    EXPECT_EQ(-1, hive.Delete(HKCU, map.end(), "K\\A"));
    EXPECT_EQ(1, hive.Delete(HKCU, map.find("K\\A"), "K\\A"));
    EXPECT_EQ(1u, map.size());
    EXPECT_EQ(nullptr, hive.GetValue(HKCU, "K\\A"));
    hive.SetDWORD(HKCU, "", 3);  // an empty key is never deleted this way
    EXPECT_EQ(-1, hive.Delete(HKCU, map.find(""), ""));
}

TEST_F(RegistryHiveTest, EnumerationSupport)
{
    CRegistryHive hive(nullptr, "", nullptr, nullptr);
    CRegistryMap::iterator position;
    EXPECT_EQ(0, hive.StartEnumerating(HKLM, "KEY\\", position));  // empty map
    for (const char* key : {"KEY\\A", "KEY\\SUB\\B", "KEYA\\C", "KEY-1\\D", "KEY_A\\E"})
        hive.SetDWORD(HKLM, key, 1);

    ASSERT_EQ(1, hive.StartEnumerating(HKLM, "KEY\\", position));
    EXPECT_EQ("KEY\\A", position->first);
    CRegistryHive::_eEnumReturnValue result = CRegistryHive::eEnumNotBelowKey;
    EXPECT_EQ(-1, hive.CheckKey(position, "KEY\\", result));
    EXPECT_EQ(CRegistryHive::eEnumValueOfKey, result);
    ++position;
    EXPECT_EQ(7, hive.CheckKey(position, "KEY\\", result));  // "KEY\SUB\B": backslash at index 7
    EXPECT_EQ(CRegistryHive::eEnumValueInSubkey, result);
    ++position;
    EXPECT_EQ("KEY_A\\E", position->first);
    EXPECT_EQ(-1, hive.CheckKey(position, "KEY\\", result));
    EXPECT_EQ(CRegistryHive::eEnumNotBelowKey, result);
    // A sibling that sorts before the key's own run is outside as well.
    result = CRegistryHive::eEnumValueOfKey;
    EXPECT_EQ(-1, hive.CheckKey(hive.GetMap(HKLM)->find("KEYA\\C"), "KEY\\", result));
    EXPECT_EQ(CRegistryHive::eEnumNotBelowKey, result);

    // No setter makes an entry without a key; one put into the map is outside every key.
    (*hive.GetMap(HKLM))[""].reset(new CRegistryValue);
    position = hive.GetMap(HKLM)->find("");
    result = CRegistryHive::eEnumValueOfKey;
    EXPECT_EQ(-1, hive.CheckKey(position, "", result));
    EXPECT_EQ(CRegistryHive::eEnumNotBelowKey, result);

    CRegistryMap::iterator untouched = hive.GetMap(HKLM)->begin();
    EXPECT_EQ(0, hive.StartEnumerating(HKLM, "~", untouched));
    EXPECT_TRUE(untouched == hive.GetMap(HKLM)->end());
}
