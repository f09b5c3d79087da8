// The texts that LoadStrings copies into the map stay intact after the string manager has closed
// the library: this binary carries the string manager compiled with the address sanitizer, which
// reports any read of freed or unmapped library memory.
#include "StringMgr.h"

#include "Languages.h"
#include "StringMgrTestUtil.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>

class StringMgrAsanTest : public TempRootTest
{
};

TEST_F(StringMgrAsanTest, TextsAreIntactAfterTheLibraryIsClosed)
{
    const std::string directory = RavlinEnhResourceDir();
    CopyFileTo(std::string(QEL_UITEXT_STAGING_CPL_DIR) + "/libuitextUS.so", directory + "/libuitextUS.so");
    CopyFileTo(QEL_UITEXT_TEST_TABLE_LIB, directory + "/libuitextXT.so");
    unsetenv("QELLANG");
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "en_US.UTF-8", 1);

    CStringMgr* manager = CStringMgr::GetInstance();
    manager->LoadLangResources(directory);
    ASSERT_FALSE(IsLibraryLoaded(directory + "/libuitextUS.so"));
    ASSERT_FALSE(manager->empty());
    const std::string usLine = UiLanguageLine(*FindUiLanguage("US"));
    EXPECT_EQ(std::wstring(usLine.begin(), usLine.end()), manager->LoadString(6));

    // Read every character of every text, and copy them around, after the close.
    size_t characters = 0;
    for (const auto& entry : *manager)
    {
        const std::wstring copy = manager->LoadString(entry.first);
        for (wchar_t wc : entry.second)
            characters += wc != 0;
        EXPECT_EQ(entry.second, copy);
    }
    EXPECT_GT(characters, 0u);

    CStringMgr other;
    other.LoadResourceFile(directory + "/libuitextXT.so");
    ASSERT_FALSE(IsLibraryLoaded(directory + "/libuitextXT.so"));
    EXPECT_EQ(L"First line\nsecond line", other.LoadString(1));
    for (const auto& entry : other)
        EXPECT_EQ(entry.second, std::wstring(entry.second.c_str()));
    // Replacing the whole map frees the old texts through the program's allocator.
    other.LoadResourceFile(directory + "/libuitextUS.so");
    EXPECT_EQ(manager->LoadString(6), other.LoadString(6));
    unsetenv("LANG");
}
