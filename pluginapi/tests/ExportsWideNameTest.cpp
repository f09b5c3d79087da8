// The wide forms of the exports narrow a name into a bounded buffer: a null name and one of 512
// characters or more give the function's failure value and reach nothing. Also run under the
// address sanitizer, with the library's sources compiled into the test.
#include "ExportsFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class ExportsWideNameTest : public ExportsFixture
{
protected:
    void SetUp() override
    {
        ExportsFixture::SetUp();
        LoadHive(CatalogueAction("Zoom", 1, 0x3));
        Attach();
        UseTable(0);
        ASSERT_EQ(1, GetNumPlugIns());
        ASSERT_EQ(1, SetActivePlugIn(0, TP_ZoneID_LeftButton, 0));
    }
};
}  // namespace

TEST_F(ExportsWideNameTest, NullNamesGiveTheFailureValue)
{
    EXPECT_EQ(0, RegisterPlugInW(nullptr, kOwnCallback, 1));
    EXPECT_EQ(-1, GetPlugInHandleW(nullptr, 1));
    EXPECT_EQ(-1, GetPlugInActionIDW(0, TP_ZoneID_LeftButton, nullptr));
    EXPECT_EQ(-1, ReInitZonesW(0, 0, nullptr));
    EXPECT_EQ(-1, ReInitZonesAtDisplayChangeW(0, 0, nullptr, 1));
    EXPECT_TRUE(g_Calls.empty());
}

TEST_F(ExportsWideNameTest, NamesUpTo511CharactersPassAndLongerOnesAreRefused)
{
    // The low byte of each character: 0x15A narrows to 'Z'.
    EXPECT_EQ(0, GetPlugInHandleW(L"\u015Aoom", 1));
    EXPECT_EQ(1, GetPlugInActionIDW(0, TP_ZoneID_LeftButton, L"\u017Aoo\u016D"));
    EXPECT_EQ(1, RegisterPlugInW(L"\u015Aoom", kOwnCallback, 1));
    EXPECT_EQ(Messages({{PLUGIN_MSG_START, TP_ZoneID_LeftButton, 1}}), TakeCalls());

    const std::wstring longest(511, L'a');
    ASSERT_EQ(1, ReInitZonesW(0, 0, longest.c_str()));
    EXPECT_EQ(longest, g_pSharedVariables->m_TouchPads[0].m_szConfigName);
    EXPECT_EQ(1, ReInitZonesAtDisplayChangeW(0, 0, L"Area", 2));
    for (size_t length : {512u, 520u, 100000u})
    {
        const std::wstring name(length, L'Z');
        EXPECT_EQ(-1, ReInitZonesW(0, 0, name.c_str())) << length;
        EXPECT_EQ(-1, ReInitZonesAtDisplayChangeW(0, 0, name.c_str(), 1)) << length;
        EXPECT_EQ(0, RegisterPlugInW(name.c_str(), kOwnCallback, 1)) << length;
        EXPECT_EQ(-1, GetPlugInHandleW(name.c_str(), 1)) << length;
        EXPECT_EQ(-1, GetPlugInActionIDW(0, TP_ZoneID_LeftButton, name.c_str())) << length;
    }
    EXPECT_STREQ(L"Area", g_pSharedVariables->m_TouchPads[0].m_szConfigName);
    // A name that ends exactly at the end of its memory is read no further than its terminator.
    std::unique_ptr<wchar_t[]> exact(new wchar_t[512]);
    std::wmemset(exact.get(), L'a', 511);
    exact[511] = L'\0';
    EXPECT_EQ(1, RegisterPlugInW(exact.get(), kOwnCallback, 0));
    EXPECT_TRUE(g_Calls.empty());
}
