// One suppressed stroke on a feed thread against the application's real wx loop under Xvfb, the
// engine's real cursor manager with the shipped pictures and the application's window timers:
// the gesture-pending overlay comes and goes on the GUI thread in the order the packets asked,
// and the pinch-and-twist item's reset tick runs there too; another owner's overlay and an
// application that refuses overlays are left alone.
#include "CursorManager.h"
#include "EngineDouble.h"
#include "EnhAppHarness.h"
#include "GuiLocker.h"
#include "MachineHives.h"
#include "ManagedPointingDevice.h"
#include "RavlinEnh.h"
#include "RavlinEnhXlib.h"
#include "RegistryKey.h"
#include "ScriptedDevice.h"
#include "StringMgr.h"
#include "StrokeScript.h"

#include <wx/thread.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

static ::testing::Environment* const g_pApp = ::testing::AddGlobalTestEnvironment(new CEnhAppEnvironment);

namespace
{
// Records on which thread the pinch-and-twist item is written back to 0.
class CThreadCheckingDevice : public CScriptedDevice
{
public:
    static CThreadCheckingDevice* Create()
    {
        CThreadCheckingDevice* device = new CThreadCheckingDevice;
        device->AddRef();
        return device;
    }
    HRESULT SetProperty(int id, int value) override
    {
        if (id == CManagedPointingDevice::kGestureItem && value == 0)
        {
            m_bItemReset = true;
            m_bResetOnGui = wxThread::IsMain();
        }
        return CScriptedDevice::SetProperty(id, value);
    }
    std::atomic<bool> m_bItemReset{false};
    std::atomic<bool> m_bResetOnGui{false};
};
}  // namespace

class StrokeWindowTest : public EnhAppTest
{
protected:
    void SetUp() override
    {
        EnhAppTest::SetUp();
        if (IsSkipped())
            return;
        std::string error;
        ASSERT_TRUE(GenerateMachineHives(&error)) << error;
        ASSERT_TRUE(LoadEnhancementHive());
        LoadBuiltDaemonPictures(QEL_ENH_RESOURCE_STAGING_DIR);
        // The shipped data gives the gesture-pending kind no picture: the vertical sign's resource here.
        CRegistryKey product(HKEY_LOCAL_MACHINE, CCursorManager::kProductKey, 1);
        ASSERT_NE(product.SetDWORD(L"CursorGesturePendingResourceID", 148), 0);
    }
    void TearDown() override
    {
        ForgetRegistryHives();
        EnhAppTest::TearDown();
    }

    // A touchpad over the scripted device object, and a script for it.
    void MakeDevice(CScriptedDevice* scripted)
    {
        scripted->m_Values[CManagedPointingDevice::kTypeProperty] = CManagedPointingDevice::kTouchPadType;
        m_pDevice.reset(new CManagedPointingDevice(scripted));
        m_pScript.reset(new CStrokeScript(*m_pDevice, *scripted));
    }
    // The rows from a feed thread while this thread runs the GUI loop; then more on the feed thread.
    bool RunOnFeedThread(std::initializer_list<SStrokeRow> rows, const std::function<void()>& after = nullptr)
    {
        return RunGuiLoopWhile([&] {
            std::thread feed([&] {
                m_pScript->Run(rows);
                if (after)
                    after();
            });
            feed.join();
        });
    }

    std::unique_ptr<CManagedPointingDevice> m_pDevice;
    std::unique_ptr<CStrokeScript> m_pScript;
};

TEST_F(StrokeWindowTest, SuppressedStrokeShowsAndTakesTheOverlayOnTheGuiThreadInOrder)
{
    CRavlinEnh engine;
    CCursorManager& cursors = engine.GetCursorManager();
    ASSERT_EQ(cursors.LoadCursors(), 1);
    ASSERT_NE(cursors.GetCursorEntry(8).pBitmap, nullptr);

    CThreadCheckingDevice* scripted = CThreadCheckingDevice::Create();
    MakeDevice(scripted);
    CManagedPointingDevice& device = *m_pDevice;

    std::atomic<bool> ownedOnFeed{false};
    ASSERT_TRUE(RunOnFeedThread({Touch(0, 1000, 1000, 1), Touch(0, 1000, 1000, 2), Touch(0, 1010, 1000, 2)}, [&] {
        // The manager's state follows at once; its window waits for the GUI thread.
        ownedOnFeed = cursors.GetOwner() == &device && cursors.GetCurrentKind() == 8;
    }));
    ASSERT_TRUE(ownedOnFeed);
    EXPECT_EQ(device.m_bPointerSuppressed, 1);
    ASSERT_TRUE(RunGuiLoopUntil([&] { return cursors.GetOverlayWindow() != nullptr; }));

    // The lift, with the pinch-and-twist item set: the overlay goes, then the reset tick runs.
    device.m_bGestureItemActive = 1;
    ASSERT_TRUE(RunOnFeedThread({Lift()}));
    EXPECT_EQ(device.GetStrokeState(), 0);
    EXPECT_EQ(cursors.GetOwner(), nullptr);
    ASSERT_TRUE(RunGuiLoopUntil([&] { return cursors.GetOverlayWindow() == nullptr && scripted->m_bItemReset; }));
    EXPECT_TRUE(scripted->m_bResetOnGui);
    EXPECT_EQ(device.m_bGestureItemActive, 0);
    EXPECT_EQ(std::count(scripted->m_Calls.begin(), scripted->m_Calls.end(), "Acquire 1"), 1);
    EXPECT_EQ(std::count(scripted->m_Calls.begin(), scripted->m_Calls.end(), "Unacquire"), 1);
    m_pDevice.reset();
}

TEST_F(StrokeWindowTest, TheOverlayIsLeftToItsOwnerAndToApplicationsThatRefuseIt)
{
    CEngineDouble engine;
    CCursorManager& cursors = engine.GetCursorManager();
    ASSERT_EQ(cursors.LoadCursors(), 1);

    CScriptedDevice* scripted = CScriptedDevice::Create();
    MakeDevice(scripted);
    CManagedPointingDevice& device = *m_pDevice;
    auto stroke = [&](std::initializer_list<SStrokeRow> rows) { ASSERT_TRUE(RunOnFeedThread(rows)); };

    // Another owner's overlay stays while the stroke suppresses the pointer.
    int other = 0;
    cursors.SetCursor(&other, 0, 0);
    stroke({Touch(0, 1000, 1000, 1), Touch(0, 1000, 1000, 2)});
    EXPECT_EQ(device.m_bPointerSuppressed, 1);
    EXPECT_EQ(cursors.GetOwner(), &other);
    EXPECT_EQ(cursors.GetCurrentKind(), 0u);
    stroke({Lift()});
    EXPECT_EQ(cursors.GetOwner(), &other);
    cursors.RestoreCursor(&other);

    // An application that refuses the overlay under the focus.
    engine.m_ApplicationFlags[CRavlinEnhXlib::GetInstance()->GetFocusWindow()] = 0x80;
    const int queries = engine.m_lApplicationFlagQueries;
    stroke({Touch(0, 1000, 1000, 1), Touch(0, 1000, 1000, 2)});
    EXPECT_EQ(device.m_bPointerSuppressed, 1);
    EXPECT_EQ(engine.m_lApplicationFlagQueries, queries + 1);
    EXPECT_EQ(cursors.GetOwner(), nullptr);
    stroke({Lift()});
    EXPECT_EQ(std::count(scripted->m_Calls.begin(), scripted->m_Calls.end(), "Acquire 1"), 2);
    EXPECT_EQ(std::count(scripted->m_Calls.begin(), scripted->m_Calls.end(), "Unacquire"), 2);
    m_pDevice.reset();
}
