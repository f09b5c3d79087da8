// The control panel's window messages: any message number with any two parameters, as SendMessage
// hands them to the panel's answer on the GUI thread, is answered without harm while settings
// dialogs are announced to the daemon, replaced, closed by the answer and destroyed in any order.
// Only the close request with the announced handle answers 1, it uses the announcement up, and a
// destroyed dialog is never the announced one. The dialogs are window objects without their
// windows (the toolkit has no display here): the close the answer queues reaches them all the same.
// The input is a run of steps: announce, answer a message, run the queued events, destroy a dialog.
#include "FuzzInput.h"
#include "FuzzToolkit.h"

#include "DBusCplServer.h"

#include <wx/app.h>
#include <wx/window.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
constexpr int kDialogs = 2;
constexpr int kMaxSteps = 64;

// A settings dialog's stand-in that counts the closes it gets.
class CDialog : public wxWindow
{
public:
    CDialog() { Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { ++m_iCloses; }); }
    int m_iCloses = 0;
};

void Fail(const char* what)
{
    std::fprintf(stderr, "panel messages: %s\n", what);
    std::abort();
}

// A handle as the daemon hands them back: one of a few, or any number.
uint64_t Handle(CFuzzInput& in)
{
    static const uint64_t kHandles[] = {0, 1, 0x5EEDF00D};
    return in.Flag() ? kHandles[in.Below(2)] : in.Word64();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return StartToolkitWithoutDisplay() ? 0 : 1; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    CFuzzInput in(data, size);
    CDialog* dialogs[kDialogs] = {};
    uint64_t announced = 0;
    for (int step = 0; step < kMaxSteps && !in.Empty(); ++step)
    {
        const int which = static_cast<int>(in.Below(kDialogs - 1));
        switch (in.Below(3))
        {
        case 0:
        {
            // Announce a dialog (made when missing), or none.
            const bool none = in.Flag();
            if (!none && !dialogs[which])
                dialogs[which] = new CDialog;
            announced = Handle(in);
            CDBusCplServer::SetAnnouncedDialog(none ? nullptr : dialogs[which], announced);
            if (none)
                announced = 0;
            break;
        }
        case 1:
        {
            const uint32_t message = in.Flag() ? CDBusCplServer::kCloseMessage : in.Word();
            const uint64_t wParam = in.Flag() ? announced : Handle(in);
            const int64_t lParam = static_cast<int64_t>(in.Word64());
            wxWindow* before = CDBusCplServer::GetAnnouncedDialog();
            const int32_t answer = CDBusCplServer::AnswerMessage(message, wParam, lParam);
            const bool closes = message == CDBusCplServer::kCloseMessage && wParam != 0 && wParam == announced && before;
            if (answer != (closes ? 1 : 0))
                Fail("the answer is not that of a close request with the announced handle");
            if (answer == 1 && CDBusCplServer::GetAnnouncedDialog())
                Fail("a close request answered 1 left the dialog announced");
            if (answer == 1)
                announced = 0;
            break;
        }
        case 2:
            wxTheApp->ProcessPendingEvents();
            break;
        default:
            break;
        }
        if (in.Flag() && dialogs[which])
        {
            // The dialog goes; a close queued for it goes with it.
            wxWindow* gone = dialogs[which];
            delete dialogs[which];
            dialogs[which] = nullptr;
            if (CDBusCplServer::GetAnnouncedDialog() == gone)
                Fail("a destroyed dialog is still the announced one");
            if (!CDBusCplServer::GetAnnouncedDialog())
                announced = 0;
        }
    }
    wxTheApp->ProcessPendingEvents();
    CDBusCplServer::SetAnnouncedDialog(nullptr, 0);
    for (CDialog* dialog : dialogs)
        delete dialog;
    wxTheApp->ProcessPendingEvents();
    return 0;
}
