// A described hyperlink: a click opens its address in the desktop's browser, or runs the control's
// command or action.
#pragma once

#include "QelCtrl.h"
#include "QelLabeledCtrl.h"
#include "QelVisibleCtrl.h"

#include <wx/hyperlink.h>

class CQelStaticLink : public wxHyperlinkCtrl, public CQelCtrl, public CQelLabeledCtrl, public CQelVisibleCtrl
{
public:
    static constexpr uint32_t kType = 30;

    // Reads "Alignment", "Style", "InitialPageIndex", "ActionType", "UnderlineLinkStyle",
    // "UnvisitedLinkColor" and "VisitedLinkColor" (colours as 0x00BBGGRR).
    CQelStaticLink(CRegistryKey* key, CQelCtlMgr* manager);
    ~CQelStaticLink() override;

    int CreateWindow(wxWindow* parent) override;
    int UpdateEnableState() override;
    wxWindow* GetWindow() override;

    // Type 0 leaves the click to the toolkit, which opens the address; 1 and 2 run the action.
    void OnClicked(wxHyperlinkEvent& event);

    // The toolkit's alignment style of an "Alignment" value.
    static long AlignmentStyle(uint32_t alignment);

    uint32_t m_dwAlignment = 1;
    uint32_t m_dwStyle = 0;
    uint32_t m_dwInitialPageIndex = 0;
    uint32_t m_dwUnderlineLinkStyle = 0;
    uint32_t m_dwUnvisitedLinkColor = 0xFF0000;
    uint32_t m_dwVisitedLinkColor = 0x800080;

private:
    bool m_bCreated = false;
};
