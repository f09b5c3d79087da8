#include "QelTreeCtrl.h"

#include "DBusEnhClient.h"
#include "ImageMgr.h"
#include "Localizer.h"
#include "QelCheckBox.h"
#include "QelCtlMgr.h"
#include "QelCtrlListEntry.h"
#include "QelDescription.h"
#include "QelDialog.h"
#include "RavlinCplApp.h"
#include "RegistryEx.h"

#include <wx/bitmap.h>
#include <wx/imaglist.h>
#include <wx/settings.h>

namespace
{
// The UI styles of the tree with check boxes.
constexpr int kTreeStyles[] = {8, 9, 13};
// The check-box type and the two entries of "CheckboxWidget" before the image ids.
constexpr uint32_t kTypeCheckBox = 2;
constexpr size_t kCheckboxWidgetCount = 14;
constexpr size_t kFirstCheckboxImageEntry = 2;

// "16*s 0 1935 ...": s is the small icon's width in sixteenths, so 16*s is that width.
std::vector<int32_t> DefaultCheckboxWidget()
{
    const int smallIcon = wxSystemSettings::GetMetric(wxSYS_SMALLICON_X);
    const int32_t size = static_cast<int32_t>(16 * (smallIcon / 16.0));
    return {size, 0, 1935, 1936, 1937, 1938, 1939, 1940, 1971, 1972, 1973, 1974, 1975, 1976};
}

// A bitmap of the size, fully transparent, for an image that is missing.
wxBitmap EmptyImage(const wxSize& size)
{
    wxImage image(size.x, size.y);
    image.InitAlpha();
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            image.SetAlpha(x, y, 0);
    return wxBitmap(image);
}

// The part of the picture from (x, y) of that size; none when the picture does not hold it.
wxBitmap Cut(const wxBitmap& picture, int x, int y, int width, int height)
{
    if (!picture.IsOk() || width <= 0 || height <= 0 || x + width > picture.GetWidth() ||
        y + height > picture.GetHeight())
        return wxBitmap();
    return picture.GetSubBitmap(wxRect(x, y, width, height));
}

std::vector<int32_t> ReadIntList(CRegistryKey* key, const wchar_t* name)
{
    std::vector<int32_t> list;
    GetDescriptionIntList(key, name, L' ', list);
    return list;
}

std::wstring ReadText(CRegistryKey* key, const wchar_t* name)
{
    std::vector<wchar_t> buffer(kDescriptionShortTextBytes / sizeof(wchar_t), L'\0');
    return GetDescriptionString(key, name, buffer.data(), kDescriptionShortTextBytes, L"");
}
}  // namespace

CQelTreeCtrl::CQelTreeCtrl()
{
    if (CDBusEnhClient* client = CDBusEnhClient::s_pInstance)
        m_bDaemonRunning = client->FindWindow() ? 1 : 0;
}

CQelTreeCtrl::~CQelTreeCtrl() = default;

bool CQelTreeCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
{
    if (!wxTreeCtrl::Create(parent, id, position, size, style))
        return false;
    const wxWindowID own = GetId();
    Bind(wxEVT_TREE_ITEM_EXPANDED, &CQelTreeCtrl::OnItemExpanded, this, own);
    Bind(wxEVT_TREE_SEL_CHANGED, &CQelTreeCtrl::OnSelChange, this, own);
    Bind(wxEVT_SET_FOCUS, &CQelTreeCtrl::OnSetFocus, this);
    Bind(wxEVT_LEFT_DOWN, &CQelTreeCtrl::OnLButtonDown, this);
    Bind(wxEVT_LEFT_DCLICK, &CQelTreeCtrl::OnLButtonDblClk, this);
    Bind(wxEVT_KEY_DOWN, &CQelTreeCtrl::OnKeyDown, this);
    Bind(wxEVT_CHAR, &CQelTreeCtrl::OnKeyUp, this);
    return true;
}

bool CQelTreeCtrl::IsTreeStyle(int uiStyle)
{
    for (const int style : kTreeStyles)
        if (uiStyle == style)
            return true;
    return false;
}

bool CQelTreeCtrl::InTreeStyle()
{
    return IsTreeStyle(GetCplUIStyle());
}

void CQelTreeCtrl::LoadStyle(CRegistryKey* description)
{
    if (!InTreeStyle())
        return;
    m_bHasCheckboxes = GetDescriptionDWORD(description, L"TreeHasCheckboxes", 1) ? 1 : 0;
    m_aCheckboxWidget = ReadIntList(description, L"CheckboxWidget");
    if (m_aCheckboxWidget.size() < kCheckboxWidgetCount)
        m_aCheckboxWidget = DefaultCheckboxWidget();
    m_dwTreeItemStyle = GetDescriptionDWORD(description, L"TreeItemStyle", 0);
    m_aHelpWidget = ReadIntList(description, L"HelpWidget");
    m_aSettingsWidget = ReadIntList(description, L"SettingsWidget");
    m_aExpanderWidget = ReadIntList(description, L"ExpanderWidget");
    m_dwTreeBkColorScheme = GetDescriptionDWORD(description, L"TreeBkColorScheme", 0);
    m_dwTreeBkGradientType = GetDescriptionDWORD(description, L"TreeBkGradientType", 0);
    m_strToolTipFirstStringSeparator = ReadText(description, L"ToolTipFirstStringSeparator");
    m_strToolTipPreStringSeparator = ReadText(description, L"ToolTipPreStringSeparator");
    m_strToolTipPostStringSeparator = ReadText(description, L"ToolTipPostStringSeparator");
    m_dwToolTipMaxWidth = GetDescriptionDWORD(description, L"ToolTipMaxWidth", 0);
}

void CQelTreeCtrl::AddItems(CQelCtrl* control)
{
    if (!control)
        return;
    wxTreeItemId parentItem;
    if (control->m_pParent)
        parentItem = ItemOf(dynamic_cast<CQelCtrlListEntry*>(control));
    else
        parentItem = GetRootItem().IsOk() ? GetRootItem() : AddRoot("TVI_ROOT");
    if (!parentItem.IsOk())
        return;
    CQelList<CQelCtrl>::Node* position = nullptr;
    for (CQelCtrl* child = control->m_Children.GetFirst(&position); child;
         child = control->m_Children.GetNext(&position))
    {
        CQelCtrlListEntry* entry = dynamic_cast<CQelCtrlListEntry*>(child);
        if (child->m_dwType != CQelCtrl::kTypeListEntry || control->m_dwType != CQelCtrl::kTypeListEntry ||
            !child->m_bSupported || !entry || !HasVisibleContent(child))
            continue;
        const wxTreeItemId item = AppendItem(parentItem, entry->GetCaption(child), -1, -1, new CQelTreeItemData(child));
        entry->m_pTreeItem = item.GetID();
        if (child->m_dwConfigFlags & kExpandFlags)
            m_aExpandItems.push_back(item);
        AddItems(child);
    }
}

bool CQelTreeCtrl::HasVisibleContent(CQelCtrl* entry)
{
    if (!entry)
        return false;
    if (entry->m_pSubDialog && entry->m_pSubDialog->m_pRoot && HasVisibleContent(entry->m_pSubDialog->m_pRoot))
        return true;
    if (entry->m_bIgnoreVisibility)
        return true;
    CQelList<CQelCtrl>::Node* position = nullptr;
    for (CQelCtrl* child = entry->m_Children.GetFirst(&position); child; child = entry->m_Children.GetNext(&position))
    {
        const bool visible =
            child->m_dwType == CQelCtrl::kTypeListEntry ? HasVisibleContent(child) : child->IsVisibleContent() != 0;
        if (visible)
            return true;
    }
    return false;
}

void CQelTreeCtrl::ExpandInitialItems()
{
    for (const wxTreeItemId& item : m_aExpandItems)
        if (item.IsOk())
            Expand(item);
}

void CQelTreeCtrl::BuildImageList()
{
    if (!m_bHasCheckboxes)
        return;
    if (m_aCheckboxWidget.size() < kCheckboxWidgetCount)
        m_aCheckboxWidget = DefaultCheckboxWidget();
    CImageMgr* images = CImageMgr::GetInstance();
    std::vector<wxBitmap> parts;
    wxSize size;
    for (size_t entry = kFirstCheckboxImageEntry; entry < kCheckboxWidgetCount; ++entry)
    {
        wxBitmap picture;
        images->LoadImage(static_cast<uint32_t>(m_aCheckboxWidget[entry]), picture);
        const int inset = kCheckBoxImageInset;
        parts.push_back(picture.IsOk() ? Cut(picture, inset, inset, picture.GetWidth() - inset,
                                               picture.GetHeight() - inset)
                                       : wxBitmap());
        if (size == wxSize() && parts.back().IsOk())
            size = parts.back().GetSize();
    }
    // Without any picture the list still has its thirteen images, all empty, in the usual size.
    if (size == wxSize())
        size = wxSize(16, 16);
    wxBitmap empty;
    images->LoadImage(kNoCheckBoxImageId, empty);
    parts.push_back(Cut(empty, 0, 0, size.x, size.y));

    wxImageList* list = new wxImageList(size.x, size.y, true, kImageCount);
    for (const wxBitmap& part : parts)
        list->Add(part.IsOk() && part.GetSize() == size ? part : EmptyImage(size));
    AssignImageList(list);
    if (GetRootItem().IsOk())
        SetItemImages(GetRootItem());
}

void CQelTreeCtrl::SetItemImages(const wxTreeItemId& item)
{
    if (!item.IsOk())
        return;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(item, cookie); child.IsOk(); child = GetNextChild(item, cookie))
    {
        const int image = GetItemCheckBox(child) ? ImageOfState(GetCheckState(child)) : kNoCheckBoxImage;
        SetItemImage(child, image);
        if (ItemHasChildren(child))
            SetItemImages(child);
    }
}

void CQelTreeCtrl::RefreshItemImages()
{
    if (InTreeStyle() && GetImageList() && GetRootItem().IsOk())
        SetItemImages(GetRootItem());
}

int CQelTreeCtrl::ExpandItem(const wxTreeItemId& item, int how)
{
    if (!item.IsOk())
        return 0;
    switch (how)
    {
    case 1:
        Collapse(item);
        return 1;
    case 2:
        Expand(item);
        return 1;
    case 3:
        Toggle(item);
        return 1;
    }
    return 0;
}

CQelCtrl* CQelTreeCtrl::GetItemControl(const wxTreeItemId& item) const
{
    if (!item.IsOk())
        return nullptr;
    const CQelTreeItemData* data = dynamic_cast<const CQelTreeItemData*>(GetItemData(item));
    return data ? data->GetControl() : nullptr;
}

CQelCheckBox* CQelTreeCtrl::GetItemCheckBox(const wxTreeItemId& item) const
{
    CQelCtrl* control = GetItemControl(item);
    if (!control)
        return nullptr;
    CQelList<CQelCtrl>::Node* position = nullptr;
    for (CQelCtrl* child = control->m_Children.GetFirst(&position); child;
         child = control->m_Children.GetNext(&position))
        if (child->m_dwType == kTypeCheckBox)
            return dynamic_cast<CQelCheckBox*>(child);
    return nullptr;
}

bool CQelTreeCtrl::IsCheckBoxDisabled(CQelCheckBox* box)
{
    return (box->m_dwVisibility & CQelCtrl::kVisibilityNoValue) || !box->EvaluateDependencies();
}

int CQelTreeCtrl::GetCheckState(const wxTreeItemId& item)
{
    CQelCheckBox* box = GetItemCheckBox(item);
    if (!box)
        return kCheckDisabledUnchecked;
    const int checked = box->Value() ? 1 : 0;
    return IsCheckBoxDisabled(box) ? kCheckDisabledUnchecked + checked : kCheckUnchecked + checked;
}

int CQelTreeCtrl::IsItemEnabled(const wxTreeItemId& item) const
{
    CQelCheckBox* box = GetItemCheckBox(item);
    if (!box)
        return 1;
    if (IsCheckBoxDisabled(box))
        return 0;
    return box->Value() || GetCplApp().m_nTreeOption ? 1 : 0;
}

int CQelTreeCtrl::ToggleItemCheckBox(const wxTreeItemId& item)
{
    CQelCheckBox* box = GetItemCheckBox(item);
    if (!box || IsCheckBoxDisabled(box))
        return 0;
    box->Value() = box->Value() ? 0 : 1;
    box->SetChecked(box->Value());
    if (GetImageList())
        SetItemImage(item, ImageOfState(GetCheckState(item)));
    return 1;
}

bool CQelTreeCtrl::ClickItemCheckBox(const wxTreeItemId& item)
{
    CQelCheckBox* box = GetItemCheckBox(item);
    if (!box || !ToggleItemCheckBox(item))
        return false;
    // The box's own click handler takes the new state from the box: its tree state or its window.
    wxCommandEvent click(wxEVT_CHECKBOX, box->m_bWindowCreated ? box->GetId() : wxID_ANY);
    box->OnClickedEvent(click);
    return true;
}

int CQelTreeCtrl::ShowItemHelp()
{
    CQelCtrl* control = GetItemControl(GetSelection());
    if (!control)
        return 0;
    control->RunAction(CQelCtrl::kActionHelp, GetParent(), wxString());
    return 1;
}

int CQelTreeCtrl::ImageOfState(int state)
{
    return state + (CLocalizer::IsRTLLanguage() ? kRightToLeftImageOffset : 0);
}

wxTreeItemId CQelTreeCtrl::ItemOf(const CQelCtrlListEntry* entry)
{
    return entry ? wxTreeItemId(entry->m_pTreeItem) : wxTreeItemId();
}

void CQelTreeCtrl::ActivateEntry(CQelCtrl* entry, wxWindow* parent)
{
    if (!entry)
        return;
    if (entry->m_dwActionType == CQelCtrl::kActionConfigurePlugIn)
        entry->RunAction(CQelCtrl::kActionConfigurePlugIn, parent, wxString());
    else
        entry->ShowSubDialog(1);
}

void CQelTreeCtrl::RefreshItem(const wxTreeItemId& item)
{
    wxRect bounds;
    if (item.IsOk() && GetBoundingRect(item, bounds))
        RefreshRect(bounds);
}

wxTreeItemId CQelTreeCtrl::HitTestCheckbox(const wxPoint& point)
{
    if (!m_bHasCheckboxes)
        return wxTreeItemId();
    int flags = 0;
    const wxTreeItemId item = HitTest(point, flags);
    return item.IsOk() && (flags & wxTREE_HITTEST_ONITEMICON) ? item : wxTreeItemId();
}

void CQelTreeCtrl::OnItemExpanded(wxTreeEvent& event)
{
    event.Skip();
    CRegistryEx panel;
    uint32_t expandAndSelect = 0;
    const uint32_t none = 0;
    if (panel.Open(HKEY_LOCAL_MACHINE, CQelCtlMgr::s_pszPanelKey))
        panel.GetDWORD(L"ExpandAndSelect", &expandAndSelect, &none);
    if (expandAndSelect && event.GetItem().IsOk())
        SelectItem(event.GetItem());
}

void CQelTreeCtrl::OnSelChange(wxTreeEvent& event)
{
    event.Skip();
    if (m_bDaemonRunning && CDBusEnhClient::s_pInstance)
        CDBusEnhClient::s_pInstance->SendMessage(kEnhPageChanged, 0, 0);
    const wxTreeItemId item = event.GetItem();
    if (item == event.GetOldItem())
        return;
    if (m_pActiveCtrl)
        m_pActiveCtrl->ShowChildren(0);
    if (!item.IsOk())
        return;
    m_pActiveCtrl = GetItemControl(item);
    if (!m_pActiveCtrl)
        return;
    m_pActiveCtrl->ShowChildren(1);
    if (m_pActiveCtrl->m_dwHelpKind == kHelpKindOnReach)
        if (CQelDialog* dialog = dynamic_cast<CQelDialog*>(GetParent()))
            ShowControlHelp(dialog, m_pActiveCtrl);
    if (CQelCtlMgr* manager = dynamic_cast<CQelCtlMgr*>(GetParent()))
        manager->OnPageSelected(m_pActiveCtrl);
}

void CQelTreeCtrl::OnSetFocus(wxFocusEvent& event)
{
    event.Skip();
    if (!event.GetWindow())
        return;
    CQelCtrl* control = GetItemControl(GetSelection());
    if (!control || control->m_dwHelpKind != kHelpKindOnReach)
        return;
    if (CQelDialog* dialog = dynamic_cast<CQelDialog*>(GetParent()))
        ShowControlHelp(dialog, control);
}

void CQelTreeCtrl::OnLButtonDown(wxMouseEvent& event)
{
    if (!InTreeStyle())
    {
        event.Skip();
        return;
    }
    SetFocus();
    const wxTreeItemId item = HitTestCheckbox(event.GetPosition());
    if (!item.IsOk())
    {
        event.Skip();
        return;
    }
    SelectItem(item);
    if (ClickItemCheckBox(item))
        RefreshItemImages();
}

void CQelTreeCtrl::OnLButtonDblClk(wxMouseEvent& event)
{
    if (!InTreeStyle())
    {
        event.Skip();
        return;
    }
    SetFocus();
    wxTreeItemId item = HitTestCheckbox(event.GetPosition());
    if (item.IsOk())
    {
        SelectItem(item);
        if (ClickItemCheckBox(item))
            RefreshItemImages();
        return;
    }
    item = HitTest(event.GetPosition());
    if (!item.IsOk())
    {
        event.Skip();
        return;
    }
    CQelCtrl* control = GetItemControl(item);
    if (control && !(control->m_dwConfigFlags & kNoSelectOnDoubleClick))
        SelectItem(item);
    const CQelCtrlListEntry* entry = dynamic_cast<CQelCtrlListEntry*>(control);
    if (!entry || !(entry->m_dwWidgetsToDisplay & CQelCtrlListEntry::kWidgetSettings))
    {
        event.Skip();
        return;
    }
    if (IsItemEnabled(item))
        ActivateEntry(control, GetParent());
}

void CQelTreeCtrl::OnKeyDown(wxKeyEvent& event)
{
    const bool treeStyle = InTreeStyle();
    if (!treeStyle)
        event.Skip();
    switch (event.GetKeyCode())
    {
    case WXK_F1:
    {
        CQelCtrlListEntry* entry = dynamic_cast<CQelCtrlListEntry*>(GetItemControl(GetSelection()));
        if (entry && (entry->m_dwWidgetsToDisplay & CQelCtrlListEntry::kWidgetHelp))
            entry->RunAction(CQelCtrl::kActionHelp, GetParent(), wxString());
        return;
    }
    case WXK_SPACE:
        if (m_bHasCheckboxes)
        {
            ClickItemCheckBox(GetSelection());
            return;
        }
        break;
    }
    if (treeStyle)
        event.Skip();
}

void CQelTreeCtrl::OnKeyUp(wxKeyEvent& event)
{
    if (InTreeStyle() && m_bHasCheckboxes && event.GetKeyCode() == WXK_SPACE)
        return;
    event.Skip();
}
