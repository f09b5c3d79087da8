#include "RavlinCplApp.h"

wxDEFINE_EVENT(wxEVT_WINDOWS_MSG, wxCommandEvent);

CRavlinCplApp& GetCplApp()
{
    static CRavlinCplApp application;
    return application;
}
