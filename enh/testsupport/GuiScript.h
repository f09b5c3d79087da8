// Steps run one after another on the GUI thread while modal dialogs and message boxes nest their
// loops: each step is tried on a timer until it reports done, so a step can wait for a window to
// show before acting on it. Message boxes are GTK's own dialogs, found and answered by title.
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CGuiScript
{
public:
    // A step: true once done; false to be tried again on the next tick.
    using Step = std::function<bool()>;

    explicit CGuiScript(std::vector<Step> steps, std::chrono::seconds bound = std::chrono::seconds(30))
        : m_Steps(std::move(steps)), m_Deadline(std::chrono::steady_clock::now() + bound)
    {
        Schedule();
    }
    ~CGuiScript()
    {
        for (auto& timer : m_Timers)
            timer->Stop();
    }

    bool Finished() const { return m_Next == m_Steps.size(); }
    // The step that did not finish in time, or -1.
    int Stuck() const { return m_lStuck; }

private:
    // A fresh timer for every tick: GLib does not fire a timer again while its own tick is still
    // running, which it is while a step stays inside a modal loop.
    void Schedule()
    {
        m_Timers.push_back(std::make_unique<wxTimer>());
        m_Timers.back()->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
        m_Timers.back()->StartOnce(15);
    }

    void Tick()
    {
        if (Finished())
            return;
        if (std::chrono::steady_clock::now() > m_Deadline)
        {
            m_lStuck = static_cast<int>(m_Next);
            // Let the test end: every modal dialog still up is left.
            for (wxWindow* window : wxTopLevelWindows)
                if (wxDialog* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal())
                    dialog->EndModal(wxID_CANCEL);
            return;
        }
        // A step may open a modal dialog or box and stay inside its loop: the next steps run from the
        // ticks of that loop. A step that is not done yet opens nothing and is tried again.
        Schedule();
        const size_t index = m_Next++;
        if (!m_Steps[index]())
            m_Next = index;
    }

    std::vector<Step> m_Steps;
    size_t m_Next = 0;
    int m_lStuck = -1;
    std::chrono::steady_clock::time_point m_Deadline;
    std::vector<std::unique_ptr<wxTimer>> m_Timers;
};

// The shown message box of the title: its text, or false when none shows. With answer, the box is
// answered with that response.
inline bool FindMessageBox(const std::string& title, std::string* text = nullptr, int answer = 0)
{
    bool found = false;
    GList* windows = gtk_window_list_toplevels();
    for (GList* node = windows; node && !found; node = node->next)
    {
        GtkWidget* widget = GTK_WIDGET(node->data);
        if (!GTK_IS_MESSAGE_DIALOG(widget) || !gtk_widget_get_visible(widget))
            continue;
        const gchar* shown = gtk_window_get_title(GTK_WINDOW(widget));
        if (!shown || title != shown)
            continue;
        found = true;
        if (text)
        {
            gchar* primary = nullptr;
            g_object_get(widget, "text", &primary, nullptr);
            *text = primary ? primary : "";
            g_free(primary);
        }
        if (answer != 0)
            gtk_dialog_response(GTK_DIALOG(widget), answer);
    }
    g_list_free(windows);
    return found;
}

// The shown top-level window of the class, or null.
template <typename T>
T* FindShownWindow()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (T* found = dynamic_cast<T*>(window); found && found->IsShown())
            return found;
    return nullptr;
}
