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

// The shown message box of the title, or null.
inline GtkWidget* ShownMessageBox(const std::string& title)
{
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* node = windows; node && !found; node = node->next)
    {
        GtkWidget* widget = GTK_WIDGET(node->data);
        if (!GTK_IS_MESSAGE_DIALOG(widget) || !gtk_widget_get_visible(widget))
            continue;
        const gchar* shown = gtk_window_get_title(GTK_WINDOW(widget));
        if (shown && title == shown)
            found = widget;
    }
    g_list_free(windows);
    return found;
}

// The shown message box of the title: its text, or false when none shows. With answer, the box is
// answered with that response.
inline bool FindMessageBox(const std::string& title, std::string* text = nullptr, int answer = 0)
{
    GtkWidget* widget = ShownMessageBox(title);
    if (!widget)
        return false;
    if (text)
    {
        gchar* primary = nullptr;
        g_object_get(widget, "text", &primary, nullptr);
        *text = primary ? primary : "";
        g_free(primary);
    }
    if (answer != 0)
        gtk_dialog_response(GTK_DIALOG(widget), answer);
    return true;
}

// Records the answer a message box gets, whoever gives it: 0 until it is answered.
class CBoxAnswerWatch
{
public:
    // Watches the box (a GtkMessageDialog); false without one.
    bool Watch(GtkWidget* box)
    {
        if (!box)
            return false;
        m_pBox = box;
        g_object_add_weak_pointer(G_OBJECT(box), reinterpret_cast<gpointer*>(&m_pBox));
        m_lHandler = g_signal_connect(box, "response", G_CALLBACK(&CBoxAnswerWatch::OnResponse), this);
        return true;
    }
    ~CBoxAnswerWatch()
    {
        if (!m_pBox)
            return;
        g_signal_handler_disconnect(m_pBox, m_lHandler);
        g_object_remove_weak_pointer(G_OBJECT(m_pBox), reinterpret_cast<gpointer*>(&m_pBox));
    }
    CBoxAnswerWatch() = default;
    CBoxAnswerWatch(const CBoxAnswerWatch&) = delete;
    CBoxAnswerWatch& operator=(const CBoxAnswerWatch&) = delete;

    int Answer() const { return m_lAnswer; }
    // Answers the box when nothing has yet, so that no box is left waiting; whether it had to.
    bool AnswerIfWaiting(int response)
    {
        if (m_lAnswer != 0 || !m_pBox)
            return false;
        gtk_dialog_response(GTK_DIALOG(m_pBox), response);
        return true;
    }

private:
    static void OnResponse(GtkDialog*, gint response, gpointer self)
    {
        CBoxAnswerWatch* watch = static_cast<CBoxAnswerWatch*>(self);
        if (watch->m_lAnswer == 0)
            watch->m_lAnswer = response;
    }

    GtkWidget* m_pBox = nullptr;
    gulong m_lHandler = 0;
    int m_lAnswer = 0;
};

// The shown top-level window of the class, or null.
template <typename T>
T* FindShownWindow()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (T* found = dynamic_cast<T*>(window); found && found->IsShown())
            return found;
    return nullptr;
}
