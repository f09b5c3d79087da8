// The settings dialog's time from Settings... to drawn: the dialog of the shipped data (infreg's
// hives of the shipped INF, the shipped help file) made for the multi-finger touchpad, the emulated
// pad behind the built driver module in a headless Xorg, in the style the data selects, built,
// shown at its first page, Pointer speed (with Corner taps the page of most controls: nine), and
// drawn (its first paint handled and the toolkit idle after it). The panel's windows are on an
// Xvfb of the program's own; milliseconds per opening. A main of its own, as the toolkit keeps the
// main thread.
#include "CplAppHarness.h"

#include "DisplayMgr.h"
#include "GlobalSettings.h"
#include "MachineHives.h"
#include "Page.h"
#include "PanelTextRoot.h"
#include "Paths.h"
#include "PointingDevice.h"
#include "QelProps.h"
#include "RegistryHive.h"
#include "RegistryKey.h"
#include "SettingsDlg.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace
{
CQelProps* g_pModel = nullptr;

// The template the shipped "UIStyle" chooses, as the main window's Settings... reads it.
int ShippedTemplate()
{
    uint32_t style = 2;
    CRegistryKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, CDisplayMgr::s_csRegPath, 0, 0, 0))
        key.GetDWORD(L"UIStyle", &style);
    GetCplApp().m_nUIStyle = static_cast<int>(style);
    return CPage::SettingsTemplateFor(static_cast<int>(style));
}

void BM_SettingsDialogFromSettingsToDrawn(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const int32_t handle = g_pModel->GetDevice(0)->m_lHandle;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        std::unique_ptr<CSettingsDlg> dialog(new CSettingsDlg(nullptr, handle, g_pModel, ShippedTemplate(), 0));
        CSettingsDlg* shown = dialog.get();
        bool painted = false;
        Clock::time_point drawn = start;
        shown->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
            painted = true;
            event.Skip();
        });
        shown->Bind(wxEVT_IDLE, [&](wxIdleEvent& event) {
            event.Skip();
            if (!painted || !shown->IsModal())
                return;
            drawn = Clock::now();
            shown->EndModal(wxID_CANCEL);
        });
        shown->Display(1);
        dialog.reset();
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        state.SetIterationTime(std::chrono::duration<double>(drawn - start).count());
    }
}
BENCHMARK(BM_SettingsDialogFromSettingsToDrawn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CCplAppEnvironment environment;
    environment.SetUp();
    std::string why;
    if (!CCplAppEnvironment::App(&why))
    {
        std::fprintf(stderr, "the panel's application did not start: %s\n", why.c_str());
        return 1;
    }
    int result = 0;
    {
        CScopedTempRoot root;
        LoadPanelTextsAndHive(root.Prepare("/opt/Qelvaro/HKLM_User"));
        std::error_code copied;
        std::filesystem::copy_file(std::string(QEL_STAGED_CPL_DIR) + "/RavlinCplHelp.txt",
                                   root.Prepare("/opt/Qelvaro/Ravlin/Cpl/RavlinCplHelp.txt"),
                                   std::filesystem::copy_options::overwrite_existing, copied);
        root.Prepare(pszQELVARO_BUS_SOCKET);
        CXorgTouchpadOnBus driver;
        std::unique_ptr<CQelProps> model;
        if (!GenerateMachineHives(&why) || CRegistryHive::InitHive(nullptr, eRegistryCpl, nullptr) != 1 ||
            !driver.Start(QELVARO_XMODULE_DIR, &why, [](CEmulatedPS2Touchpad& pad) { pad.SetMultiFingerTouchpad(); }))
        {
            std::fprintf(stderr, "no driver on the emulated pad: %s\n", why.c_str());
            result = 1;
        }
        else
        {
            model.reset(new CQelProps);
            if (model->Initialize() != 0 || model->m_ulDeviceCount < 1)
            {
                std::fprintf(stderr, "the panel's model found no device\n");
                result = 1;
            }
        }
        if (result == 0)
        {
            // As the panel's start does: the acceleration controls reach the display.
            CGlobalSettings::ReachDesktop(true);
            g_pModel = model.get();
            benchmark::RunSpecifiedBenchmarks();
            g_pModel = nullptr;
            CGlobalSettings::ReachDesktop(false);
        }
        model.reset();
        GetCplApp().StopServingBus();
        driver.Stop();
    }
    benchmark::Shutdown();
    environment.TearDown();
    return result;
}
