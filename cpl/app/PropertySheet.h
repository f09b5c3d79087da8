// The panel's tabbed dialog: a notebook of pages above a row of buttons (context help when asked
// for, OK, Cancel, Apply), and the base of its pages. Every page hears of OK, Cancel and page
// changes, in notebook order.
#pragma once

#include "WinEmu.h"

#include <wx/dialog.h>
#include <wx/panel.h>

#include <cstdint>

class wxBookCtrlEvent;
class wxButton;
class wxNotebook;

// A request for help on a control, as the pages' context help gets it.
struct HELPINFO
{
    uint32_t cbSize;
    int32_t iContextType;
    int32_t iCtrlId;
    HWND hItemHandle;
    uint64_t dwContextId;
    int32_t MousePos[2];
};
static_assert(sizeof(HELPINFO) == 40, "the help request record is 40 bytes");

class CPropertyPage : public wxPanel
{
public:
    CPropertyPage(wxWindow* parent, wxWindowID id = wxID_ANY);
    ~CPropertyPage() override = default;

    // Cancel on the sheet: OnReset.
    virtual void OnCancel();
    // OK or Apply on the sheet.
    virtual void OnOK();
    virtual void OnReset();
    // The page becomes, or stops being, the selected one. 1.
    virtual int OnSetActive();
    virtual int OnKillActive();
    virtual void UpdateControls(int reason);
    virtual int OnCommand(int command, int parameter);
    virtual int OnHelpInfo(HELPINFO* info);
    virtual int InitPage();

    // The page's UpdateControls(0), then an immediate repaint. 1.
    static int RefreshPage(CPropertyPage* page);
};

// The child of window with the identifier gets the label; the child, or none without one.
wxWindow* SetChildLabel(wxWindow* window, int id, const wxString& text);

class CPropertySheet : public wxDialog
{
public:
    static constexpr int kNotebookId = 6000;
    static constexpr int kOkId = 5100;
    static constexpr int kCancelId = 5101;
    static constexpr int kApplyId = 5102;
    // Option: a context-help button before the others.
    static constexpr long kContextHelpButton = 0x400;

    CPropertySheet(wxWindow* parent, wxWindowID id, long options);

    // Adds the page with the tab text (no image), selected when select is set; the notebook's answer.
    bool AddPage(CPropertyPage* page, const wxString& text, bool select);
    // Takes the page out of the notebook without deleting it.
    void RemovePage(size_t index);
    // The page at index; none when there is none or it is no CPropertyPage.
    CPropertyPage* GetPage(size_t index);
    size_t GetPageCount() const;
    // Fits the dialog to its sizer, keeps that as the smallest size and centres it on the screen.
    void FitAndCentre(int direction);

    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnApply(wxCommandEvent& event);
    void OnPageChange(wxBookCtrlEvent& event);
    void OnRaiseup(wxCommandEvent& event);

    wxNotebook* GetNotebook() const { return m_pNotebook; }
    wxButton* GetApplyButton() const { return m_pApply; }

private:
    // Ends the sheet after OK or Cancel: the modal loop with the button's id; else hidden when it
    // has a parent; else destroyed.
    void EndSheet(int id);

    wxNotebook* m_pNotebook;
    wxButton* m_pApply;

    wxDECLARE_EVENT_TABLE();
};
