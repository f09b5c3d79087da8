// What the configuration dialogs' tests share: xdotool on the application's display, script steps,
// clicks as the toolkit delivers them, window texts, and GTK's file chooser found and answered.
#pragma once

#include "GuiScript.h"
#include "Localizer.h"
#include "WinEmu.h"

#include "ChildProcess.h"

#include <wx/window.h>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

inline std::wstring TextOf(int32_t textId)
{
    return LoadResourceString(textId).ToStdWstring();
}

// The title, value or label of the window.
inline std::wstring Label(wxWindow* window)
{
    wchar_t buffer[512] = {};
    GetWindowText(HwndOf(window), buffer, 512);
    return buffer;
}

// xdotool on the application's display: whether it ran.
inline bool Xdotool(std::vector<std::string> arguments, std::string* output = nullptr)
{
    arguments.insert(arguments.begin(), FindProgram("xdotool"));
    std::string text;
    const bool ran = RunProgram(arguments, &text) == 0;
    EXPECT_TRUE(ran) << text;
    if (output)
        *output = text;
    return ran;
}

inline CGuiScript::Step Act(std::function<void()> action)
{
    return [action] {
        action();
        return true;
    };
}

// A click on the button as the toolkit delivers it.
inline void Click(wxWindow* dialog, int32_t id)
{
    wxWindow* button = dialog->FindWindow(id);
    ASSERT_NE(nullptr, button);
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

// A real click of the pointer in the middle of the control, through xdotool.
inline void PointerClick(wxWindow* dialog, int32_t id)
{
    wxWindow* control = dialog->FindWindow(id);
    ASSERT_NE(nullptr, control);
    const wxRect place = control->GetScreenRect();
    Xdotool({"mousemove", std::to_string(place.x + place.width / 2), std::to_string(place.y + place.height / 2),
             "click", "1"});
}

// The shown file chooser of GTK, or null.
inline GtkWidget* ShownFileChooser()
{
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* node = windows; node && !found; node = node->next)
    {
        GtkWidget* widget = GTK_WIDGET(node->data);
        if (GTK_IS_FILE_CHOOSER_DIALOG(widget) && gtk_widget_get_visible(widget))
            found = widget;
    }
    g_list_free(windows);
    return found;
}

// What the file chooser showed.
struct SChooserSeen
{
    std::string title;
    std::vector<std::string> filters;
};

// Answers the file chooser: the path chosen and accepted, or cancelled for an empty path.
inline CGuiScript::Step AnswerFileChooser(const std::string& path, SChooserSeen* seen)
{
    auto asked = std::make_shared<bool>(false);
    return [=] {
        GtkWidget* chooser = ShownFileChooser();
        if (!chooser)
            return false;
        if (seen && seen->title.empty())
        {
            seen->title = gtk_window_get_title(GTK_WINDOW(chooser));
            GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(chooser));
            for (GSList* node = filters; node; node = node->next)
                seen->filters.push_back(gtk_file_filter_get_name(GTK_FILE_FILTER(node->data)));
            g_slist_free(filters);
        }
        if (path.empty())
        {
            gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
            return true;
        }
        // The chooser takes the file once it has read the folder.
        gchar* now = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
        const bool chosen = now && path == now;
        g_free(now);
        if (!chosen)
        {
            if (!*asked)
                gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(chooser), path.c_str());
            *asked = true;
            return false;
        }
        gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
        return true;
    };
}
