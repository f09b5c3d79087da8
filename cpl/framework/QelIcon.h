// A described icon: a small picture of a "Path" list, chosen by a linked control or cycled by clicks.
#pragma once

#include "QelBitmap.h"

class CQelIcon : public wxStaticBitmap, public CQelCtrl, public CQelVisibleCtrl
{
public:
    static constexpr uint32_t kType = 28;
    static constexpr uint32_t kDefaultStyle = 4;

    // Reads "IconButtonAction", the window style (the same value, default 4) and "Path".
    CQelIcon(CRegistryKey* key, CQelCtlMgr* manager);
    ~CQelIcon() override;

    int CreateWindow(wxWindow* parent) override;
    int UpdateEnableState() override;
    void OnLinkNotify(int code, void* value) override;
    wxWindow* GetWindow() override;

    // Shows image n of the list and sets the click counter to the entry after it; a number outside
    // the list is ignored.
    void SetImage(int32_t n);
    void OnClick();
    void OnLButtonClk(wxMouseEvent& event);
    void OnLButtonDblClk(wxMouseEvent& event);

    uint32_t m_dwIconButtonAction = 0;
    uint32_t m_dwWindowStyle = kDefaultStyle;
    std::vector<std::wstring> m_Paths;
    int32_t m_lCurrentEntry = -1;
    int32_t m_lClickCounter = 0;
    wxBitmap m_Bitmap;

private:
    bool m_bCreated = false;
};
