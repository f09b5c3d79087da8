// The tool's classes in the test's own root over the in-process stand-in for the driver (there is no
// bus at the root's socket, so the device API talks to the stand-in alone); the words of a command
// run through an option with standard output captured.
#pragma once

#include "FakeDriver.h"
#include "TPOption.h"
#include "TempRoot.h"
#include "TouchpadAPI.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct SRun
{
    int status = -1;
    std::string output;
};

inline SRun RunWords(CTPOption& option, const std::vector<std::string>& words)
{
    CTPArgList::Instance()->SetArgs(words);
    testing::internal::CaptureStdout();
    SRun run;
    run.status = option.Execute();
    run.output = testing::internal::GetCapturedStdout();
    return run;
}

class QelControlTest : public TempRootTest
{
protected:
    // The disable switch of the touchpad and the driver item behind it.
    static constexpr int kDisableProperty = 0x10000171;
    static constexpr uint32_t kDisableItem = 0x03000133;

    void SetUp() override
    {
        TempRootTest::SetUp();
        m_Driver.deviceTypes[0] = 2;
    }
    void TearDown() override
    {
        CTouchpadAPI::ReleaseInstance();
        CQelAPI::ProcessDetach(nullptr);
        CTPArgList::Release();
        TempRootTest::TearDown();
    }
    void Select(int device = 0) { CTouchpadAPI::Instance()->SelectDevice(device); }

    CFakeDriver m_Driver;
};
