#include "TreeButtons.h"

#include "QelCtrl.h"
#include "QelCtrlListEntry.h"
#include "QelTreeCtrl.h"
#include "StringMgr.h"

#include <wx/dcclient.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/log.h>

namespace
{
// The selected item's entry, when the tree has a selection whose control is an entry.
CQelCtrlListEntry* SelectedEntry(CQelTreeCtrl* tree)
{
    if (!tree)
        return nullptr;
    const wxTreeItemId item = tree->GetSelection();
    return item.IsOk() ? dynamic_cast<CQelCtrlListEntry*>(tree->GetItemControl(item)) : nullptr;
}
}  // namespace

CFlatButton::CFlatButton(const wxBitmap& normal, const wxBitmap& hot, wxWindow* parent)
    : m_bmpNormal(normal), m_bmpHot(hot)
{
    Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    Bind(wxEVT_LEFT_DOWN, &CFlatButton::OnLeftClick, this);
    Bind(wxEVT_LEAVE_WINDOW, &CFlatButton::OnMouseLeave, this);
    Bind(wxEVT_ENTER_WINDOW, &CFlatButton::OnMouseEnter, this);
    Bind(wxEVT_PAINT, &CFlatButton::OnPaintEvent, this);
    Bind(wxEVT_ERASE_BACKGROUND, &CFlatButton::OnEraseBackground, this);
    Bind(wxEVT_KILL_FOCUS, &CFlatButton::OnKillFocus, this);
    if (m_bmpNormal.IsOk())
        SetMinSize(m_bmpNormal.GetSize());
}

CFlatButton::~CFlatButton() = default;

void CFlatButton::OnClick()
{
}

bool CFlatButton::IsActive()
{
    return true;
}

void CFlatButton::OnLeftClick(wxMouseEvent& /*event*/)
{
    SetFocus();
    if (IsActive())
        OnClick();
}

void CFlatButton::OnMouseLeave(wxMouseEvent& event)
{
    event.Skip();
    m_bHot = false;
    Refresh(true);
}

void CFlatButton::OnMouseEnter(wxMouseEvent& event)
{
    event.Skip();
    if (!IsActive())
        return;
    m_bHot = true;
    Refresh(true);
}

void CFlatButton::OnKillFocus(wxFocusEvent& event)
{
    event.Skip();
    m_bHot = false;
    Refresh(true);
}

void CFlatButton::OnPaintEvent(wxPaintEvent& /*event*/)
{
    wxPaintDC dc(this);
    const wxBitmap& picture = m_bHot ? m_bmpHot : m_bmpNormal;
    if (!picture.IsOk() || !m_bmpNormal.IsOk())
        return;
    const wxSize window = GetClientSize();
    dc.DrawBitmap(picture, (window.x - m_bmpNormal.GetWidth()) / 2, (window.y - m_bmpNormal.GetHeight()) / 2, true);
}

void CFlatButton::OnEraseBackground(wxEraseEvent& event)
{
    wxDC* dc = event.GetDC();
    if (!dc)
        return;
    dc->SetBackground(*wxTRANSPARENT_BRUSH);
    dc->SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc->SetPen(*wxTRANSPARENT_PEN);
    dc->SetBrush(*wxTRANSPARENT_BRUSH);
    const wxSize size = GetClientSize();
    dc->DrawRectangle(0, 0, size.x, size.y);
}

wxBitmap CFlatButton::LoadResourcePicture(const std::string& relativePath)
{
    const wxString path = wxString::FromUTF8(RavlinCplResourceDir() + "/" + relativePath);
    if (!wxFileExists(path))
        return wxBitmap();
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    // A damaged file gives an empty picture, not a message box.
    wxLogNull quiet;
    wxBitmap picture;
    picture.LoadFile(path, wxBITMAP_TYPE_PNG);
    return picture;
}

QelTreeCtrlButton::QelTreeCtrlButton(const wxBitmap& normal, const wxBitmap& hot, CQelTreeCtrl* tree)
    : CFlatButton(normal, hot, tree), m_pTree(tree)
{
}

void QelTreeCtrlButton::OnClick()
{
}

bool QelTreeCtrlButton::ShouldShow()
{
    return false;
}

const char* const QelTreeCtrlHelpButton::kNormalPicture = "res/Help.png";
const char* const QelTreeCtrlHelpButton::kHotPicture = "res/HelpHot.png";

QelTreeCtrlHelpButton::QelTreeCtrlHelpButton(CQelTreeCtrl* tree)
    : QelTreeCtrlButton(LoadResourcePicture(kNormalPicture), LoadResourcePicture(kHotPicture), tree)
{
}

void QelTreeCtrlHelpButton::OnClick()
{
    CQelCtrlListEntry* entry = SelectedEntry(m_pTree);
    if (entry && (entry->m_dwWidgetsToDisplay & CQelCtrlListEntry::kWidgetHelp))
        entry->RunAction(CQelCtrl::kActionHelp, GetParent(), wxString());
}

bool QelTreeCtrlHelpButton::ShouldShow()
{
    return true;
}

const char* const QelTreeCtrlSettingsButton::kNormalPicture = "res/Settings.png";
const char* const QelTreeCtrlSettingsButton::kHotPicture = "res/SettingsHot.png";

QelTreeCtrlSettingsButton::QelTreeCtrlSettingsButton(CQelTreeCtrl* tree)
    : QelTreeCtrlButton(LoadResourcePicture(kNormalPicture), LoadResourcePicture(kHotPicture), tree)
{
}

void QelTreeCtrlSettingsButton::OnClick()
{
    CQelCtrlListEntry* entry = SelectedEntry(m_pTree);
    if (entry && (entry->m_dwWidgetsToDisplay & CQelCtrlListEntry::kWidgetSettings))
        CQelTreeCtrl::ActivateEntry(entry, m_pTree->GetParent());
}

bool QelTreeCtrlSettingsButton::IsActive()
{
    if (!m_pTree)
        return false;
    const wxTreeItemId item = m_pTree->GetSelection();
    return item.IsOk() && m_pTree->IsItemEnabled(item);
}

bool QelTreeCtrlSettingsButton::ShouldShow()
{
    const CQelCtrlListEntry* entry = SelectedEntry(m_pTree);
    return entry && (entry->m_dwWidgetsToDisplay & CQelCtrlListEntry::kWidgetSettings);
}

QelTreeCtrlButtonDecorator::QelTreeCtrlButtonDecorator() = default;

QelTreeCtrlButtonDecorator::~QelTreeCtrlButtonDecorator() = default;

void QelTreeCtrlButtonDecorator::Attach(CQelTreeCtrl* tree)
{
    m_pTree = tree;
    if (tree)
    {
        const wxWindowID id = tree->GetId();
        tree->Bind(wxEVT_TREE_SEL_CHANGED, &QelTreeCtrlButtonDecorator::OnSelChanged, this, id);
        tree->Bind(wxEVT_TREE_ITEM_EXPANDED, &QelTreeCtrlButtonDecorator::OnItemExpanded, this, id);
        tree->Bind(wxEVT_TREE_ITEM_COLLAPSED, &QelTreeCtrlButtonDecorator::OnItemCollapsed, this, id);
    }
    Reposition();
}

void QelTreeCtrlButtonDecorator::AddButton(QelTreeCtrlButton* button)
{
    if (!button)
        return;
    button->Hide();
    m_aButtons.push_back(button);
}

void QelTreeCtrlButtonDecorator::Reposition()
{
    if (!m_pTree)
        return;
    const wxTreeItemId item = m_pTree->GetSelection();
    wxRect line;
    if (!item.IsOk() || !m_pTree->GetBoundingRect(item, line, false))
        return;
    int width = 0;
    for (QelTreeCtrlButton* button : m_aButtons)
    {
        if (!button->ShouldShow())
        {
            button->Hide();
            continue;
        }
        const wxSize size = button->GetSize();
        width += size.x;
        button->Move(line.width - width, line.y + (line.height - size.y) / 2);
        button->Show();
    }
}

void QelTreeCtrlButtonDecorator::OnSelChanged(wxTreeEvent& event)
{
    Reposition();
    event.Skip();
}

void QelTreeCtrlButtonDecorator::OnItemExpanded(wxTreeEvent& event)
{
    Reposition();
    event.Skip();
}

void QelTreeCtrlButtonDecorator::OnItemCollapsed(wxTreeEvent& event)
{
    Reposition();
    event.Skip();
}
