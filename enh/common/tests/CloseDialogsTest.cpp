// Closing dialogs by a list of titles on real windows under Xvfb: every titled top-level window
// below the window goes, whatever its parent, and a native message box waiting over one of them is
// answered so that its caller returns.
#include "CloseDialogs.h"
#include "Localizer.h"
#include "WinEmu.h"

#include "WindowTestSupport.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/weakref.h>

namespace
{
class CloseDialogsTest : public WindowTest
{
};

TEST_F(CloseDialogsTest, EveryListedTitleBelowTheWindowClosesAndOthersStay)
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "Owner");
    wxDialog* other = new wxDialog(frame, wxID_ANY, "Other");
    struct SWindow
    {
        const char* title;
        wxWindow* parent;
        bool closes;
    };
    const SWindow windows[] = {
        {"Warning", frame, true},
        {"Error", other, true},  // a dialog of a dialog
        {"Errors", frame, false},
        {"", frame, false},
    };
    std::vector<wxWeakRef<wxDialog>> made;
    for (const SWindow& entry : windows)
    {
        wxDialog* dialog = new wxDialog(entry.parent, wxID_ANY, entry.title);
        dialog->Show();
        made.emplace_back(dialog);
    }
    other->Show();
    PumpGuiEvents();

    CloseDialogsWithTitle(HwndOf(frame), {"Warning", "Error", "Restore All Defaults"});
    PumpGuiEvents();
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(windows[i].closes, !made[i] || !made[i]->IsShown()) << windows[i].title;
    EXPECT_TRUE(other->IsShown());

    // Nothing asked, nothing closed; a missing window is no fault.
    CloseDialogsWithTitle(HwndOf(frame), {});
    CloseDialogsWithTitle(nullptr, {"Other"});
    EXPECT_TRUE(other->IsShown());
    frame->Destroy();
    PumpGuiEvents();
}

TEST_F(CloseDialogsTest, ANativeBoxOverADescendantIsAnsweredAndItsCallerGoesOn)
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "Owner");
    frame->Show();
    wxDialog* inner = new wxDialog(frame, wxID_ANY, "Inner");
    inner->Show();
    PumpGuiEvents();
    wxTheApp->CallAfter([frame] { CloseDialogsWithTitle(HwndOf(frame), {"Error"}); });
    // Returns only once the box was answered; a close answers as Cancel would, not as OK.
    const int answer = QelMessageBox(HwndOf(inner), L"Something failed.", L"Error", wxOK | wxCANCEL);
    EXPECT_EQ(5101, answer);
    frame->Destroy();
    PumpGuiEvents();
}
}  // namespace
