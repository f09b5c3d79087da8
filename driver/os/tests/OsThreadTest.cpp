#include "OsThread.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class CWorker : public CosThread
{
public:
    void ThreadFunction() override { m_Ran.push_back(GetWorkCode()); }
    std::vector<uint32_t> m_Ran;
};

struct SWorkRequest
{
    uint32_t delay;
    uint32_t flags;
    uint32_t workCode;
    int answer;
};

TEST(ThreadTest, OnlyImmediateWorkRunsOnTheCallersThread)
{
    const SWorkRequest requests[] = {
        {0, 0, 7, 1},
        {12500, 6, 1, 0},
        {2000000, 6, 0, 0},
        {40000, 2, 0, 0},
        {0, 2, 3, 0},
        {5, 0, 3, 0},
    };
    for (const SWorkRequest& request : requests)
    {
        CWorker worker;
        EXPECT_EQ(request.answer, worker.ScheduleThread(request.delay, static_cast<EThreadFlags>(request.flags), request.workCode))
            << request.delay << "/" << request.flags;
        if (request.answer)
            EXPECT_EQ(std::vector<uint32_t>{request.workCode}, worker.m_Ran);
        else
            EXPECT_TRUE(worker.m_Ran.empty());
    }
}
}  // namespace
