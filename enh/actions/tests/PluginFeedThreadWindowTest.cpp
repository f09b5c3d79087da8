// The plug-in action reached from a feed thread, with the application's wx loop under Xvfb: window
// work (the configuration dialogs) is handed to the GUI thread in the order asked, while injected
// keys go out on the calling thread at once.
#include "EnhAppEngineTest.h"
#include "GuiLocker.h"
#include "ManagedPointingDevice.h"
#include "PluginAction.h"
#include "RecordingActionServices.h"
#include "ScriptedDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int kHandle = 3;

struct SOpened
{
    uint32_t zone;
    int32_t dialogId;
    std::thread::id thread;
};
std::vector<SOpened> g_Opened;

int RecordDialog(CPluginAction&, const CPluginAction::SConfigDialogRequest& request)
{
    g_Opened.push_back({request.zone, request.dialogId, std::this_thread::get_id()});
    return 1;
}

class PluginFeedThreadWindowTest : public EnhAppEngineTest
{
protected:
    void SetUp() override
    {
        EnhAppEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        CScriptedDevice* object = CScriptedDevice::Create();
        object->m_Values[CManagedPointingDevice::kHandleProperty] = kHandle;
        object->m_Values[CManagedPointingDevice::kTypeProperty] = CManagedPointingDevice::kTouchPadType;
        m_pEngine->GetDeviceList().Add(new CManagedPointingDevice(object));
        m_Action.SetServices(&m_Services);
        m_pfnOpener = CPluginAction::s_pfnOpenConfigDialog;
        CPluginAction::s_pfnOpenConfigDialog = &RecordDialog;
        g_Opened.clear();
    }
    void TearDown() override
    {
        CPluginAction::s_pfnOpenConfigDialog = m_pfnOpener;
        EnhAppEngineTest::TearDown();
    }

    CPluginAction m_Action;
    CRecordingActionServices m_Services;
    CPluginAction::ConfigDialogOpener m_pfnOpener = nullptr;
};
}  // namespace

TEST_F(PluginFeedThreadWindowTest, DialogsGoToTheGuiThreadInOrderAndKeysGoOutAtOnce)
{
    const std::thread::id gui = std::this_thread::get_id();
    std::vector<std::string> keys;
    ASSERT_TRUE(RunGuiLoopWhile([&] {
        // A feed thread holds the GUI lock while the plug-in library calls in.
        wxGuiLocker locker;
        EXPECT_EQ(1, m_Action.ConfigureAction(kHandle, 0x1, 57, false));
        EXPECT_EQ(1, m_Action.ConfigureAction(kHandle, 0x2, 28, false));
        EXPECT_EQ(1, m_Action.ConfigureAction(kHandle, 0x4, 16, false));
        EXPECT_EQ(1, m_Action.RunAction(kHandle, 0x1, 22, true));
        keys = m_Services.Take();
    }));
    EXPECT_EQ((std::vector<std::string>{"down 0xFFE4", "down 0xFFC1", "up 0xFFC1", "up 0xFFE4"}), keys);
    ASSERT_TRUE(RunGuiLoopUntil([] { return g_Opened.size() >= 3; }, 20000));
    ASSERT_EQ(3u, g_Opened.size());
    const uint32_t zones[] = {0x1, 0x2, 0x4};
    const int32_t dialogs[] = {1023, 101, 112};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(zones[i], g_Opened[i].zone);
        EXPECT_EQ(dialogs[i], g_Opened[i].dialogId);
        EXPECT_EQ(gui, g_Opened[i].thread);
    }
}
