// The description readers over the real store: defaults, the "600" variants that always win (the
// display manager never measures the screen), buffers that are too small, and the list splitters.
#include "DescriptionFixture.h"
#include "DisplayMgr.h"

#include <cerrno>
#include <cwchar>

namespace
{
class QelDescriptionTest : public DescriptionTest
{
};

TEST_F(QelDescriptionTest, SmallScreenVariantReplacesThePlainValue)
{
    Describe(DwordLine(Sub("A"), "Width", 300) + DwordLine(Sub("A"), "Width600", 200) +
             DwordLine(Sub("A"), "Height", 40) + TextLine(Sub("A"), "Name", "large") +
             TextLine(Sub("A"), "Name600", "small") + DwordLine(Sub("B"), "Width600", 7));
    ASSERT_EQ(0, CDisplayMgr::Instance().m_iScreenHeight);
    auto a = Key("A");
    auto b = Key("B");
    EXPECT_EQ(200u, GetDescriptionDWORD(a.get(), L"Width", 1));
    EXPECT_EQ(40u, GetDescriptionDWORD(a.get(), L"Height", 1));
    // The variant also stands in for a plain value that is missing.
    EXPECT_EQ(7u, GetDescriptionDWORD(b.get(), L"Width", 1));
    EXPECT_EQ(9u, GetDescriptionDWORD(b.get(), L"Height", 9));
    wchar_t text[32];
    EXPECT_STREQ(L"small", GetDescriptionString(a.get(), L"Name", text, sizeof(text), L"none"));
    EXPECT_STREQ(L"none", GetDescriptionString(b.get(), L"Name", text, sizeof(text), L"none"));
    EXPECT_STREQ(L"", GetDescriptionString(b.get(), L"Name", text, sizeof(text), nullptr));
}

TEST_F(QelDescriptionTest, MissingKeyOrArgumentsGiveTheDefaults)
{
    Describe(DwordLine(Sub("A"), "Width", 300));
    auto missing = Key("Nothing");
    auto a = Key("A");
    EXPECT_FALSE(missing->IsOpen());
    EXPECT_EQ(5u, GetDescriptionDWORD(missing.get(), L"Width", 5));
    EXPECT_EQ(5u, GetDescriptionDWORD(nullptr, L"Width", 5));
    EXPECT_EQ(5u, GetDescriptionDWORD(a.get(), nullptr, 5));

    wchar_t text[8];
    std::wmemcpy(text, L"keep", 5);
    EXPECT_STREQ(L"dflt", GetDescriptionString(missing.get(), L"Name", text, sizeof(text), L"dflt"));
    EXPECT_STREQ(L"", GetDescriptionString(missing.get(), L"Name", text, sizeof(text), nullptr));
    EXPECT_STREQ(L"", GetDescriptionString(a.get(), L"Name", nullptr, sizeof(text), L"dflt"));
    std::wmemcpy(text, L"keep", 5);
    EXPECT_STREQ(L"dflt", GetDescriptionString(a.get(), nullptr, text, sizeof(text), L"dflt"));
}

TEST_F(QelDescriptionTest, DefaultThatDoesNotFitLeavesTheBufferWithEinval)
{
    Describe("");
    auto missing = Key("Nothing");
    // Eight characters of room: seven and the terminator.
    struct SCase
    {
        const wchar_t* def;
        const wchar_t* expected;
        int error;
    };
    const SCase cases[] = {
        {L"seven77", L"seven77", 0},
        {L"eight888", L"keep", EINVAL},
        {L"a default far longer than the buffer", L"keep", EINVAL},
    };
    for (const SCase& c : cases)
    {
        wchar_t text[9] = {};
        std::wmemcpy(text, L"keep", 5);
        text[8] = L'#';  // a guard behind the eight characters the size names
        errno = 0;
        GetDescriptionString(missing.get(), L"Name", text, 8 * sizeof(wchar_t), c.def);
        EXPECT_STREQ(c.expected, text) << c.def;
        EXPECT_EQ(c.error, errno) << c.def;
        EXPECT_EQ(L'#', text[8]) << c.def;
    }
}

TEST_F(QelDescriptionTest, StoredTextLongerThanTheBufferIsNotReadPastIt)
{
    Describe(TextLine(Sub("A"), "Name", "a text of twenty-six chars"));
    auto a = Key("A");
    wchar_t text[9] = {};
    text[8] = L'#';
    GetDescriptionString(a.get(), L"Name", text, 8 * sizeof(wchar_t), L"d");
    EXPECT_EQ(L'#', text[8]);
    EXPECT_LT(std::wcslen(text), 8u);
}

TEST_F(QelDescriptionTest, IntegerListsSkipEmptyWordsAndReadStrayWordsAsZero)
{
    Describe(TextLine(Sub("A"), "Entries", " 3  -7 x12 42 ") + TextLine(Sub("A"), "Empty", ""));
    auto a = Key("A");
    std::vector<int32_t> list = {99};
    GetDescriptionIntList(a.get(), L"Entries", L' ', list);
    EXPECT_EQ((std::vector<int32_t>{3, -7, 0, 42}), list);
    GetDescriptionIntList(a.get(), L"Empty", L' ', list);
    EXPECT_TRUE(list.empty());
    GetDescriptionIntList(Key("Nothing").get(), L"Entries", L' ', list);
    EXPECT_TRUE(list.empty());
}

TEST(QelDescriptionSplitTest, SplittersKeepOnlyNonEmptyRuns)
{
    struct SCase
    {
        const wchar_t* text;
        std::vector<std::wstring> bySpace;
        std::vector<std::wstring> byAnyOf;  // separators " ,;"
    };
    const SCase cases[] = {
        {L"", {}, {}},
        {L"   ", {}, {}},
        {L"a", {L"a"}, {L"a"}},
        {L" a  b ", {L"a", L"b"}, {L"a", L"b"}},
        {L"a,b;c d", {L"a,b;c", L"d"}, {L"a", L"b", L"c", L"d"}},
        {L",,x,,", {L",,x,,"}, {L"x"}},
    };
    for (const SCase& c : cases)
    {
        std::vector<std::wstring> list = {L"stale"};
        SplitString(c.text, L' ', list);
        EXPECT_EQ(c.bySpace, list) << c.text;
        list = {L"stale"};
        EXPECT_EQ(c.byAnyOf.size(), SplitAtAnyOf(c.text, list, L" ,;")) << c.text;
        EXPECT_EQ(c.byAnyOf, list) << c.text;
    }
}
}  // namespace
