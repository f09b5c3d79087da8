// The profiles dialog (dialog 1242): lists the user's setting profiles by description, with the
// new-profile entry last, and loads, saves (over a profile or as a new one) and deletes them. While
// it is shown the engine knows it is open, so that the tray and the daemon's messages open no second
// one. Every way of closing it ends it with OK.
#pragma once

#include "ConfigDialog.h"
#include "ProfileSaveDlg.h"

#include <string>
#include <vector>

class CProfile;
class wxGenericListCtrl;

class CProfilesConfigDlg : public CConfigDialog
{
public:
    static constexpr int32_t kDialogId = 1242;
    static constexpr int32_t kLoadButtonId = 1243;
    static constexpr int32_t kSaveButtonId = 1244;
    static constexpr int32_t kDeleteButtonId = 1245;
    static constexpr int32_t kListId = 1246;
    static constexpr int32_t kHelpButtonId = 264;
    static constexpr int32_t kCloseButtonId = 1277;
    // What ActOnSelection does with the selected profile.
    static constexpr int kLoad = 1;
    static constexpr int kSaveOver = 2;
    static constexpr int kDelete = 3;

    CProfilesConfigDlg();
    // Clears the open mark also when the run was ended from outside the procedure.
    ~CProfilesConfigDlg() override;

    int DialogProc(HWND window, uint32_t message, uint64_t wParam, int64_t lParam) override;

    // Fills the (empty) list: the complete profiles, the current one selected, then the
    // new-profile entry.
    void FillList();
    // Enables the buttons that fit the selection; no profile selected selects the new-profile entry.
    void UpdateButtons();
    // Loads, saves over or deletes the selected profile; 0 and nothing done when the list is out of
    // date. Otherwise the load's result, 1 for a save or a deletion, 0 for a failed save.
    int ActOnSelection(int action);
    // Runs the save dialog and saves over the selected profile or as a new one.
    void OnSave();

    int32_t GetSelected() const { return m_lSelected; }
    const std::wstring& GetSelectedName() const { return m_sSelectedName; }

private:
    void OnInitDialog(HWND window);
    void OnItemChanged(const SListViewNotify* notify);
    void SelectItem(int32_t item);
    void Refill();
    void EnableButton(int32_t id, bool enable);
    void CloseDialog(HWND window);
    void ShowSaveFailure();

    wxGenericListCtrl* m_pList;
    std::vector<CProfile*> m_Profiles;
    int32_t m_lSelected;
    wchar_t m_szDescription[CProfileSaveDlg::kDescriptionChars];
    int32_t m_lListedCount;
    std::wstring m_sSelectedName;
    bool m_bSetOpenMark;
};
