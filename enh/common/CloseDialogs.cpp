#include "CloseDialogs.h"

#include "Localizer.h"
#include "WinEmu.h"

#include <wx/toplevel.h>
#include <wx/window.h>

#include <algorithm>

#include <gtk/gtk.h>

namespace
{
// The message boxes are GTK's own dialogs: they are no windows of the toolkit's tree, so they are
// found among GTK's top-level windows by the window they stand over.
void CloseNativeBoxes(HWND owner, const wxString& title)
{
    wxWindow* ownerWindow = WindowOf(owner);
    GtkWidget* ownerWidget = ownerWindow ? static_cast<GtkWidget*>(ownerWindow->GetHandle()) : nullptr;
    if (!ownerWidget)
        return;
    const wxScopedCharBuffer wanted = title.utf8_str();
    GList* windows = gtk_window_list_toplevels();
    for (GList* node = windows; node; node = node->next)
    {
        GtkWindow* candidate = GTK_WINDOW(node->data);
        if (!GTK_IS_MESSAGE_DIALOG(candidate) || !gtk_widget_get_visible(GTK_WIDGET(candidate)))
            continue;
        if (gtk_window_get_transient_for(candidate) != GTK_WINDOW(ownerWidget))
            continue;
        const gchar* shown = gtk_window_get_title(candidate);
        if (!shown || g_strcmp0(shown, wanted.data()) != 0)
            continue;
        // The answer ends the box's loop only once the calls nested in it have returned; the box
        // leaves the screen now, with the window that closes.
        gtk_dialog_response(GTK_DIALOG(candidate), GTK_RESPONSE_DELETE_EVENT);
        gtk_widget_hide(GTK_WIDGET(candidate));
    }
    g_list_free(windows);
}
}  // namespace

void CloseDialogsWithTitle(HWND window, HWND owner, const wxString& title)
{
    if (!window || !IsOnGuiThread(__func__))
        return;
    SCloseWindowByTitle wanted{owner, title};
    EnumChildWindows(window, CloseWindowByTitleProc, reinterpret_cast<intptr_t>(&wanted));
    CloseNativeBoxes(owner, title);
}

namespace
{
void CollectByTitle(wxWindow* window, const std::vector<wxString>& titles, std::vector<wxWindow*>& owners,
                    std::vector<wxWindow*>& matches)
{
    owners.push_back(window);
    if (wxTopLevelWindow* top = dynamic_cast<wxTopLevelWindow*>(window))
        if (!top->GetTitle().empty() && std::find(titles.begin(), titles.end(), top->GetTitle()) != titles.end())
            matches.push_back(top);
    for (wxWindow* child : window->GetChildren())
        CollectByTitle(child, titles, owners, matches);
}
}  // namespace

void CloseDialogsWithTitle(HWND window, const std::vector<wxString>& titles)
{
    wxWindow* start = WindowOf(window);
    if (!start || titles.empty() || !IsOnGuiThread(__func__))
        return;
    // Collected first: a forced close may take windows out of the tree being walked.
    std::vector<wxWindow*> owners;
    std::vector<wxWindow*> matches;
    CollectByTitle(start, titles, owners, matches);
    // The boxes first, while their owners still stand.
    for (wxWindow* owner : owners)
        if (dynamic_cast<wxTopLevelWindow*>(owner))
            for (const wxString& title : titles)
                CloseNativeBoxes(HwndOf(owner), title);
    for (wxWindow* match : matches)
        match->Close(true);
}
