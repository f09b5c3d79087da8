// What the rest of the panel needs of the application without linking its start-up: the event
// types, made at program load in this order, and the accessor.
#include "RavlinCplApp.h"

wxDEFINE_EVENT(wxEVT_WINDOWS_MSG, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_CPLRAISEUP_MSG, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_CPL_WNDPROC, wxCommandEvent);

CRavlinCplApp& GetCplApp()
{
    return *static_cast<CRavlinCplApp*>(wxApp::GetInstance());
}
