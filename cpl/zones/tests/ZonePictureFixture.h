// A zone picture of a test kind with one tracker, described in the test's root and created in a
// frame of its own, on a real settings model and device objects over the in-process driver
// stand-in: a touchpad (handle 0) whose sensor and bezel rectangles and resolutions the test sets.
#pragma once

#include "DescriptionFixture.h"
#include "FakeDriver.h"
#include "MachineHives.h"
#include "QelCtlMgr.h"
#include "QelCtrlListEntry.h"
#include "QelZoneCtrl.h"
#include "QelZoneTracker.h"
#include "RegistryHive.h"
#include "SettingsProps.h"

#include <wx/frame.h>

#include <memory>
#include <string>
#include <vector>

// A picture kind with one tracker whose eight handles are its Tab order.
class CTestZoneCtrl : public CQelZoneCtrl
{
public:
    CTestZoneCtrl(CRegistryKey* key, CQelCtlMgr* manager)
        : CQelZoneCtrl(key, manager), m_Tracker(CQelZoneTracker::rectNULL, CRectTracker::kStyleHandlesOutside)
    {
    }

    CQelZoneTracker* FindTracker(const POINT& point) override
    {
        RECT hit;
        m_Tracker.GetHitRect(hit);
        return PtInRect(&hit, point) ? &m_Tracker : nullptr;
    }
    void DrawZones(wxDC&, const RECT&) override {}
    void SetPadRect(const RECT& pad) override { m_PadRects.push_back(pad); }
    void GetGuideRect(RECT& rect) override { rect = m_Tracker.m_rcTrack; }
    int ListHandles(SZoneHandle* entries, int max) override
    {
        if (max < m_nListed)
            return -1;
        for (int i = 0; i < m_nListed; ++i)
            entries[i] = {i, &m_Tracker};
        return m_nListed;
    }
    void OnTrackerChanged() override { ++m_nChanges; }
    int AttachSettings(CSettingsProps* settings) override
    {
        m_pSettings = settings;
        m_bSupported = 1;
        return 1;
    }
    int LoadValue(CSettingsProps*) override { return 1; }
    int StoreValue(CSettingsProps*) override { return 1; }

    CQelZoneTracker m_Tracker;
    // How many of the tracker's handles ListHandles lists.
    int m_nListed = 8;
    std::vector<RECT> m_PadRects;
    int m_nChanges = 0;
};

// The machine data that infreg makes of the shipped INF, as the panel's hive.
inline void LoadShippedDescriptions()
{
    std::string error;
    ASSERT_TRUE(GenerateMachineHives(&error)) << error;
    ASSERT_EQ(1, CRegistryHive::InitHive(nullptr, eRegistryCpl, nullptr));
}
// The controls on the pages of a built manager's root, page by page.
inline std::vector<CQelCtrl*> ControlsOnPages(CQelCtlMgr& manager)
{
    std::vector<CQelCtrl*> controls;
    CQelList<CQelCtrl>::Node* pages = nullptr;
    for (CQelCtrl* page = manager.m_pRoot->m_Children.GetFirst(&pages); page;
         page = manager.m_pRoot->m_Children.GetNext(&pages))
    {
        CQelList<CQelCtrl>::Node* position = nullptr;
        for (CQelCtrl* control = page->m_Children.GetFirst(&position); control;
             control = page->m_Children.GetNext(&position))
            controls.push_back(control);
    }
    return controls;
}

// The driver items behind the device properties of the pad geometry.
constexpr uint32_t kItemSensorXMin = 0x010001F4;
constexpr uint32_t kItemUnitsPerInchX = 0x010001F8;
constexpr uint32_t kItemBezelXMin = 0x010001FA;

struct SSensorRect
{
    int32_t xMin, yMin, xMax, yMax;
};

class ZonePictureTest : public DescriptionTest
{
protected:
    void SetUp() override
    {
        DescriptionTest::SetUp();
        if (IsSkipped())
            return;
        m_Driver.deviceTypes[0] = 2;
        m_Driver.CreateQueues(0, 64);
    }
    void TearDown() override
    {
        // The picture leaves the model's packet-handler list while the model is there.
        if (m_pFrame)
            m_pFrame->Destroy();
        PumpGuiEvents();
        m_pManager.reset();
        m_pSettings.reset();
        CQelAPI::ProcessDetach(nullptr);
        DescriptionTest::TearDown();
    }

    // The touchpad's rectangles (sensor, bezel) and its units per inch in X and Y.
    void SetPad(const SSensorRect& sensor, const SSensorRect& bezel, int32_t xPerInch = 1000, int32_t yPerInch = 1000)
    {
        const int32_t sensorSides[] = {sensor.xMin, sensor.yMin, sensor.xMax, sensor.yMax};
        const int32_t bezelSides[] = {bezel.xMin, bezel.yMin, bezel.xMax, bezel.yMax};
        for (uint32_t i = 0; i < 4; ++i)
        {
            m_Driver.SetValue(0, kItemSensorXMin + i, static_cast<uint32_t>(sensorSides[i]));
            m_Driver.SetValue(0, kItemBezelXMin + i, static_cast<uint32_t>(bezelSides[i]));
        }
        m_Driver.SetValue(0, kItemUnitsPerInchX, static_cast<uint32_t>(xPerInch));
        m_Driver.SetValue(0, kItemUnitsPerInchX + 1, static_cast<uint32_t>(yPerInch));
    }
    // The frame and its pictures go, then the settings model, so that the next Create reads the
    // device afresh.
    void Reopen()
    {
        if (m_pFrame)
            m_pFrame->Destroy();
        m_pFrame = nullptr;
        PumpGuiEvents();
        m_pManager.reset();
        m_pSettings.reset();
    }
    // The settings model of the touchpad and a manager with it.
    void Open()
    {
        m_pSettings.reset(new CSettingsProps(0, nullptr, 0));
        m_pManager.reset(new CQelCtlMgr(kTestRootW));
        m_pManager->m_pSettings = m_pSettings.get();
    }
    // The picture described by lines under the test root's "Zone" (its place and any further
    // values), attached to the settings and created in a frame; null when it was not created.
    CTestZoneCtrl* Create(int32_t left, int32_t top, int32_t width, int32_t height, const std::string& more = "")
    {
        Describe(Place(Sub("Zone"), left, top, width, height) + more);
        if (!m_pSettings)
            Open();
        if (!m_pFrame)
            m_pFrame = new wxFrame(nullptr, wxID_ANY, "zones", wxPoint(0, 0), wxSize(600, 500));
        CTestZoneCtrl* picture = new CTestZoneCtrl(Key("Zone").get(), m_pManager.get());
        picture->AttachSettings(m_pSettings.get());
        if (!picture->CreateWindow(m_pFrame))
        {
            delete picture;
            return nullptr;
        }
        return picture;
    }

    CFakeDriver m_Driver;
    std::unique_ptr<CSettingsProps> m_pSettings;
    std::unique_ptr<CQelCtlMgr> m_pManager;
    wxFrame* m_pFrame = nullptr;
};
