// Answers the first message box GTK shows under Xvfb, from a timer of the GUI loop that the box's
// own modal loop runs: for tests of what a box says and of the code that waits for its answer.
#pragma once

#include <gtk/gtk.h>
#include <wx/timer.h>

#include <chrono>
#include <string>

// Answers the first message dialog GTK shows with the response, remembering what it showed; gives up
// after the time-out (the box then stays and the test's time-out ends it).
class CMessageBoxAnswer
{
public:
    explicit CMessageBoxAnswer(GtkResponseType response) : m_Response(response)
    {
        m_Started = std::chrono::steady_clock::now();
        m_Timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Answer(); });
        m_Timer.Start(10);
    }

    // The box's text ("text|secondary text"), its title and kind.
    std::string m_Text;
    std::string m_Title;
    GtkMessageType m_Type = GTK_MESSAGE_OTHER;
    bool m_Answered = false;

private:
    void Answer()
    {
        if (std::chrono::steady_clock::now() - m_Started > std::chrono::seconds(30))
        {
            m_Timer.Stop();
            return;
        }
        GList* windows = gtk_window_list_toplevels();
        for (GList* node = windows; node; node = node->next)
        {
            GtkWidget* widget = GTK_WIDGET(node->data);
            if (!GTK_IS_MESSAGE_DIALOG(widget) || !gtk_widget_get_visible(widget))
                continue;
            gchar* text = nullptr;
            gchar* secondary = nullptr;
            g_object_get(widget, "text", &text, "secondary-text", &secondary, nullptr);
            m_Text = std::string(text ? text : "") + "|" + (secondary ? secondary : "");
            const gchar* title = gtk_window_get_title(GTK_WINDOW(widget));
            m_Title = title ? title : "";
            g_object_get(widget, "message-type", &m_Type, nullptr);
            g_free(text);
            g_free(secondary);
            m_Timer.Stop();
            m_Answered = true;
            gtk_dialog_response(GTK_DIALOG(widget), m_Response);
            break;
        }
        g_list_free(windows);
    }

    GtkResponseType m_Response;
    std::chrono::steady_clock::time_point m_Started;
    wxTimer m_Timer;
};
