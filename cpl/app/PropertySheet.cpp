#include "PropertySheet.h"

#include "RavlinCplApp.h"

#include <wx/button.h>
#include <wx/cshelp.h>
#include <wx/notebook.h>
#include <wx/sizer.h>

wxBEGIN_EVENT_TABLE(CPropertySheet, wxDialog)
    EVT_NOTEBOOK_PAGE_CHANGED(CPropertySheet::kNotebookId, CPropertySheet::OnPageChange)
    EVT_BUTTON(CPropertySheet::kOkId, CPropertySheet::OnOK)
    EVT_BUTTON(CPropertySheet::kCancelId, CPropertySheet::OnCancel)
    EVT_BUTTON(CPropertySheet::kApplyId, CPropertySheet::OnApply)
    EVT_COMMAND(wxID_ANY, wxEVT_CPLRAISEUP_MSG, CPropertySheet::OnRaiseup)
wxEND_EVENT_TABLE()

CPropertyPage::CPropertyPage(wxWindow* parent, wxWindowID id) : wxPanel(parent, id) {}

void CPropertyPage::OnCancel()
{
    OnReset();
}

void CPropertyPage::OnOK() {}

void CPropertyPage::OnReset() {}

int CPropertyPage::OnSetActive()
{
    return 1;
}

int CPropertyPage::OnKillActive()
{
    return 1;
}

void CPropertyPage::UpdateControls(int) {}

int CPropertyPage::OnCommand(int, int)
{
    return 1;
}

int CPropertyPage::OnHelpInfo(HELPINFO*)
{
    return 1;
}

int CPropertyPage::InitPage()
{
    return 1;
}

int CPropertyPage::RefreshPage(CPropertyPage* page)
{
    if (!page)
        return 1;
    page->UpdateControls(0);
    page->Refresh();
    page->Update();
    return 1;
}

wxWindow* SetChildLabel(wxWindow* window, int id, const wxString& text)
{
    wxWindow* child = window ? window->FindWindow(id) : nullptr;
    if (child)
        child->SetLabel(text);
    return child;
}

CPropertySheet::CPropertySheet(wxWindow* parent, wxWindowID id, long options)
    : wxDialog(parent, id, "Properties", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    wxBoxSizer* outer = new wxBoxSizer(wxVERTICAL);
    wxBoxSizer* inner = new wxBoxSizer(wxVERTICAL);
    m_pNotebook = new wxNotebook(this, kNotebookId, wxDefaultPosition, wxDefaultSize, wxCLIP_CHILDREN);
    // Expanding already fills the space: an alignment would be ignored.
    inner->Add(m_pNotebook, 1, wxEXPAND | wxALL, 5);

    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    // A row centres only across itself.
    const int buttonFlags = wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT;
    if (options & kContextHelpButton)
        buttons->Add(new wxContextHelpButton(this, wxID_CONTEXT_HELP), 0, buttonFlags, 3);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, kOkId), 0, buttonFlags, 3);
    buttons->Add(new wxButton(this, kCancelId), 0, buttonFlags, 3);
    m_pApply = new wxButton(this, kApplyId);
    buttons->Add(m_pApply, 0, buttonFlags, 3);
    m_pApply->Disable();

    inner->Add(buttons, 0, wxEXPAND | wxALL, 2);
    outer->Add(inner, 1, wxEXPAND | wxALL, 2);
    SetSizer(outer);
}

bool CPropertySheet::AddPage(CPropertyPage* page, const wxString& text, bool select)
{
    return m_pNotebook->AddPage(page, text, select);
}

void CPropertySheet::RemovePage(size_t index)
{
    m_pNotebook->RemovePage(index);
}

CPropertyPage* CPropertySheet::GetPage(size_t index)
{
    if (index >= m_pNotebook->GetPageCount())
        return nullptr;
    return dynamic_cast<CPropertyPage*>(m_pNotebook->GetPage(index));
}

size_t CPropertySheet::GetPageCount() const
{
    return m_pNotebook->GetPageCount();
}

void CPropertySheet::FitAndCentre(int direction)
{
    GetSizer()->Fit(this);
    SetMinSize(GetSize());
    CentreOnScreen(direction);
}

void CPropertySheet::EndSheet(int id)
{
    if (IsModal())
        EndModal(id);
    else if (GetParent())
        Hide();
    else
        Destroy();
}

void CPropertySheet::OnOK(wxCommandEvent&)
{
    for (size_t index = 0; index < GetPageCount(); ++index)
        if (CPropertyPage* page = GetPage(index))
            page->OnOK();
    EndSheet(kOkId);
}

void CPropertySheet::OnCancel(wxCommandEvent&)
{
    for (size_t index = 0; index < GetPageCount(); ++index)
        if (CPropertyPage* page = GetPage(index))
            page->OnCancel();
    EndSheet(kCancelId);
}

void CPropertySheet::OnApply(wxCommandEvent&)
{
    for (size_t index = 0; index < GetPageCount(); ++index)
        if (CPropertyPage* page = GetPage(index))
            page->OnOK();
    m_pApply->Disable();
}

void CPropertySheet::OnPageChange(wxBookCtrlEvent& event)
{
    // Only the sheet's own notebook; a notebook on a page sends its own changes up here too.
    if (event.GetEventObject() != m_pNotebook)
    {
        event.Skip();
        return;
    }
    const int previous = event.GetOldSelection();
    if (previous != wxNOT_FOUND)
        if (CPropertyPage* page = GetPage(static_cast<size_t>(previous)))
            page->OnKillActive();
    const int current = event.GetSelection();
    if (current != wxNOT_FOUND)
        if (CPropertyPage* page = GetPage(static_cast<size_t>(current)))
            page->OnSetActive();
}

void CPropertySheet::OnRaiseup(wxCommandEvent&)
{
    Show();
    Raise();
}
