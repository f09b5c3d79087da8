// The control panel's application object as the rest of the panel reads it: the interface style
// of the device whose settings dialog opened last and the navigation tree's option, and the event
// type of the window messages the settings model posts to its pages.
#pragma once

#include <wx/event.h>

class CRavlinCplApp
{
public:
    // Until a settings dialog sets it: the ordinary style.
    int m_nUIStyle = 2;
    int m_nTreeOption = 0;
};

// The process's application object.
CRavlinCplApp& GetCplApp();

// Window messages for the panel's pages: the event's id is the message, its integer the value.
wxDECLARE_EVENT(wxEVT_WINDOWS_MSG, wxCommandEvent);
