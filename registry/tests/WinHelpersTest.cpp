#include "WinHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(WinTextTest, WformatTurnsOnlyPlainPercentS)
{
    struct Case
    {
        const wchar_t* in;
        const wchar_t* out;
    };
    const Case cases[] = {
        {L"%s", L"%ls"},
        {L"a %s b %s", L"a %ls b %ls"},
        {L"%%s", L"%%s"},
        {L"%%%s", L"%%%s"},
        {L"%ls", L"%ls"},
        {L"%5s", L"%5s"},
        {L"%S", L"%S"},
        {L"%d%s%c", L"%d%ls%c"},
        {L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::wstring(c.out), _wformat(c.in)) << c.in;
}

TEST(WinTextTest, NarrowWideConversions)
{
    // A byte of 0x80 or above keeps its value: never a negative unit, and the pair gives it back.
    EXPECT_EQ(L"\u00e9", CharToTstring("\xe9"));
    EXPECT_EQ("\xe9\xff", TCharToString(CharToTstring("\xe9\xff").c_str()));
    EXPECT_EQ(L"", CharToTstring(nullptr));
    std::wstring filled = L"old";
    CharToTstring(filled, "ab");
    EXPECT_EQ(L"ab", filled);
    EXPECT_EQ("\xac", TCharToString(L"\u20ac"));
    EXPECT_EQ("", TCharToString(nullptr));
}

TEST(WinTextTest, PrintAndScanWithWideStrings)
{
    wchar_t buffer[32];
    EXPECT_EQ(8, _stprintf(buffer, L"%s=%d", L"volume", 5));
    EXPECT_STREQ(L"volume=5", buffer);

    // Output longer than the buffer is cut at its capacity, never written past it.
    struct
    {
        wchar_t small[8];
        wchar_t guard[4];
    } layout = {{0}, {L'G', L'G', L'G', 0}};
    EXPECT_LT(_stprintf(layout.small, L"%s", L"much too long for it"), 0);
    EXPECT_EQ(L'\0', layout.small[7]);
    EXPECT_STREQ(L"GGG", layout.guard);
    wchar_t counted[16];
    EXPECT_LT(_stprintf(counted, 4, L"%d", 123456), 0);
    EXPECT_EQ(L'\0', counted[3]);

    wchar_t word[16] = {0};
    int number = 0;
    EXPECT_EQ(2, _stscanf(L"left 42", L"%s %d", word, &number));
    EXPECT_STREQ(L"left", word);
    EXPECT_EQ(42, number);
}

TEST(WinGeometryTest, PtInRectHalfOpen)
{
    const tagRECT rect = {10, 20, 30, 40};
    EXPECT_EQ(1, PtInRect(&rect, {10, 20}));
    EXPECT_EQ(1, PtInRect(&rect, {29, 39}));
    EXPECT_EQ(0, PtInRect(&rect, {30, 25}));
    EXPECT_EQ(0, PtInRect(&rect, {15, 40}));
    EXPECT_EQ(0, PtInRect(&rect, {9, 25}));
    const tagRECT empty = {30, 20, 30, 40};
    const tagRECT inverted = {30, 20, 10, 40};
    for (int x = 0; x < 40; ++x)
    {
        EXPECT_EQ(0, PtInRect(&empty, {x, 25}));
        EXPECT_EQ(0, PtInRect(&inverted, {x, 25}));
    }
    EXPECT_EQ(0, PtInRect(nullptr, {0, 0}));
}

namespace
{
class CountedObject : public IUnknown
{
public:
    explicit CountedObject(std::atomic<int>* deletions) : m_deletions(deletions) {}
    ~CountedObject() override { ++*m_deletions; }
    int32_t Count() const { return m_lRefCount; }

private:
    std::atomic<int>* m_deletions;
};
}  // namespace

TEST(RefCountTest, ReleaseToZeroDeletesOnce)
{
    std::atomic<int> deletions{0};
    auto* object = new CountedObject(&deletions);
    EXPECT_EQ(0, object->Count());
    EXPECT_EQ(1, object->AddRef());
    EXPECT_EQ(2, object->AddRef());
    EXPECT_EQ(1, object->Release());
    EXPECT_EQ(0, deletions.load());
    EXPECT_EQ(0, object->Release());
    EXPECT_EQ(1, deletions.load());
}

TEST(RefCountTest, StormFromSeveralThreads)
{
    std::atomic<int> deletions{0};
    auto* object = new CountedObject(&deletions);
    object->AddRef();  // the test's own reference keeps it alive during the storm
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([object] {
            for (int i = 0; i < 20000; ++i)
            {
                object->AddRef();
                object->Release();
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(0, deletions.load());
    EXPECT_EQ(0, object->Release());
    EXPECT_EQ(1, deletions.load());
}

TEST(CriticalSectionTest, RecursiveLock)
{
    pthread_mutex_t mutex;
    InitializeCriticalSection(&mutex);
    ASSERT_EQ(0, pthread_mutex_lock(&mutex));
    EXPECT_EQ(0, pthread_mutex_trylock(&mutex));  // the holder may lock again
    pthread_mutex_unlock(&mutex);
    pthread_mutex_unlock(&mutex);
    EXPECT_EQ(0, DeleteCriticalSection(&mutex));
    volatile int32_t counter = 5;
    EXPECT_EQ(6, InterlockedIncrement(&counter));
    EXPECT_EQ(5, InterlockedDecrement(&counter));
}
