// What the rest of the panel needs of the application without linking its start-up: the event
// types, made at program load in this order, and the accessor.
#include "RavlinCplApp.h"

wxDEFINE_EVENT(wxEVT_WINDOWS_MSG, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_CPLRAISEUP_MSG, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_CPL_WNDPROC, wxCommandEvent);

// The panel's application object while one exists (set and cleared by it).
CRavlinCplApp* g_pCplApplication = nullptr;

// The application's type information lives with the application (qelcplapp), which programs that
// link this library for the event types alone do not carry: the sanitizer's check of the dynamic
// type (vptr) would need it. GetCplApp serves the panel's own code, where the application object is
// wxApp's instance; GetCplUIStyle checks that it is before it reads it.
__attribute__((no_sanitize("vptr"))) CRavlinCplApp& GetCplApp()
{
    return *static_cast<CRavlinCplApp*>(wxApp::GetInstance());
}

__attribute__((no_sanitize("vptr"))) int GetCplUIStyle()
{
    CRavlinCplApp* application = g_pCplApplication;
    if (!application || wxApp::GetInstance() != application)
        return 2;
    return application->m_nUIStyle;
}
