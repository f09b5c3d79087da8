#include "QelCtlMgr.h"

#include "QelBitmap.h"
#include "QelButton.h"
#include "QelCheckBox.h"
#include "QelComboBox.h"
#include "QelCornerZoneCtrl.h"
#include "QelCtrl.h"
#include "QelCtrlListEntry.h"
#include "QelDescription.h"
#include "QelDialog.h"
#include "QelEdgeZoneCtrl.h"
#include "QelGroupBox.h"
#include "QelIcon.h"
#include "QelListBox.h"
#include "QelOriginationZone.h"
#include "QelRadioButton.h"
#include "QelScrollZoneCtrl.h"
#include "QelSlider.h"
#include "QelStatic.h"
#include "QelStaticLink.h"
#include "QelVisibleCtrl.h"
#include "RavlinCplApp.h"
#include "RegistryKey.h"

#include <wx/window.h>

#include <algorithm>
#include <cwchar>
#include <memory>
#include <utility>

const wchar_t* const CQelCtlMgr::s_pszPanelKey = L"Software\\Qelvaro\\RavlinCpl";
const std::vector<CQelCtlMgr::SControlType>* CQelCtlMgr::s_pControlTypesOverride = nullptr;
uint32_t CQelCtlMgr::s_dwCheckingControlSettingsFlag = 0;

namespace
{
template <class T>
CQelCtrl* Make(CRegistryKey* key, CQelCtlMgr* manager)
{
    return new T(key, manager);
}

// Every type the descriptions may name. A class not in the program yet has no maker, so its type
// makes nothing until the class is added here. Types 17 and 38 make no control: the manager
// handles them itself.
const std::vector<CQelCtlMgr::SControlType> s_ControlTypes = {
    {1, &Make<CQelButton>},              // CQelButton
    {2, &Make<CQelCheckBox>},            // CQelCheckBox
    {3, &Make<CQelComboBox>},            // CQelComboBox
    {6, &Make<CQelGroupBox>},            // CQelGroupBox
    {8, &Make<CQelListBox>},             // CQelListBox
    {10, &Make<CQelRadioButton>},        // CQelRadioButton
    {11, &Make<CQelSlider>},             // CQelSlider
    {12, &Make<CQelStatic>},             // CQelStatic
    {14, &Make<CQelCtrlListEntry>},      // CQelCtrlListEntry
    {15, &Make<CQelWarningSlider>},      // CQelWarningSlider
    {16, &Make<CQelEdgeZoneCtrl>},       // CQelEdgeZoneCtrl
    {19, &Make<CQelBitmap>},             // CQelBitmap
    {20, &Make<CQelEdgeZoneVertCtrl>},   // CQelEdgeZoneVertCtrl
    {21, &Make<CQelScrollZoneCtrl>},     // CQelScrollZoneCtrl
    {22, &Make<CQelScrollZoneVertCtrl>}, // CQelScrollZoneVertCtrl
    {23, &Make<CQelTapCornerZoneCtrl>},  // CQelTapCornerZoneCtrl
    {25, &Make<CQelRoundEdgeZoneCtrl>},  // CQelRoundEdgeZoneCtrl
    {26, &Make<CQelRoundScrollZoneCtrl>}, // CQelRoundScrollZoneCtrl
    {27, &Make<CQelRoundCornerZoneCtrl>}, // CQelRoundCornerZoneCtrl
    {28, &Make<CQelIcon>},               // CQelIcon
    {30, &Make<CQelStaticLink>},         // CQelStaticLink
    {34, &Make<CQelOriginationZone>},    // CQelOriginationZone
    {35, &Make<CQelEdgeRegionZone>},     // CQelEdgeRegionZone
    {40, &Make<CQelCornerZoneCtrl>},     // CQelCornerZoneCtrl
};

// Types whose controls hold controls of their own: combo boxes, list boxes and pictures.
bool HoldsChildren(uint32_t type)
{
    return type == CQelCtrl::kTypeComboBox || type == CQelCtrl::kTypeListBox || type == 19;
}

std::wstring ReadText(CRegistryKey* key, const wchar_t* name)
{
    std::unique_ptr<wchar_t[]> buffer(new wchar_t[kDescriptionTextBytes / sizeof(wchar_t)]());
    return GetDescriptionString(key, name, buffer.get(), kDescriptionTextBytes, L"");
}

uint32_t RawDWORD(CRegistryEx& key, const wchar_t* name)
{
    uint32_t value = 0;
    const uint32_t none = 0;
    key.GetDWORD(name, &value, &none);
    return value;
}

template <class Visit>
void ForEachChild(CQelCtrl* parent, Visit visit)
{
    if (!parent)
        return;
    CQelList<CQelCtrl>::Node* position = nullptr;
    for (CQelCtrl* child = parent->m_Children.GetFirst(&position); child; child = parent->m_Children.GetNext(&position))
        visit(child);
}
}  // namespace

void PlaceAfterInTabOrder(wxWindow* window, wxWindow* previous)
{
    wxWindow* parent = window->GetParent();
    if (!parent || window == previous)
        return;
    if (previous && previous->GetParent() == parent)
    {
        window->MoveAfterInTabOrder(previous);
        return;
    }
    if (previous && previous != parent)
        return;
    wxWindow* first = parent->GetChildren().GetFirst()->GetData();
    if (first != window)
        window->MoveBeforeInTabOrder(first);
}

const std::vector<CQelCtlMgr::SControlType>& CQelCtlMgr::ControlTypes()
{
    return s_ControlTypes;
}

CQelCtlMgr::PfnMakeControl CQelCtlMgr::MakerOf(uint32_t type)
{
    for (const SControlType& row : s_pControlTypesOverride ? *s_pControlTypesOverride : s_ControlTypes)
        if (row.dwType == type)
            return row.pfnMake;
    return nullptr;
}

CQelCtlMgr::CQelCtlMgr(const wchar_t* keyPath)
{
    CRegistryKey key;
    key.Open(HKEY_LOCAL_MACHINE, keyPath ? keyPath : CQelCtrl::s_pszInvalidKey, 0, 0, 0);
    m_pRoot = new CQelCtrlListEntry(&key, this);
}

CQelCtlMgr::~CQelCtlMgr()
{
    delete m_pRoot;
}

int CQelCtlMgr::BuildControls()
{
    BuildChildren(m_pRoot, 0);
    for (const auto& [control, id] : m_PlainDependencies)
        if (CQelCtrl* target = FindControl(id))
            target->m_LinkedCtrls.push_back(control);
    for (const auto& [control, id] : m_GroupDependencies)
        if (CQelCtrl* target = FindControl(id))
            target->m_DependentCtrls.push_back(control);
    for (const auto& [control, id] : m_PrmActionDependencies)
        if (CQelCtrl* target = FindControl(id))
            target->m_PrmActionDepCtrls.push_back(control);
    return 1;
}

void CQelCtlMgr::Reserved()
{
}

void CQelCtlMgr::OnPageSelected(CQelCtrl* /*control*/)
{
}

CQelCtrl* CQelCtlMgr::FindControl(uint32_t id) const
{
    const auto found = m_IdentifierMap.find(id);
    return found == m_IdentifierMap.end() ? nullptr : found->second;
}

CQelCtrl* CQelCtlMgr::CreateControl(CQelCtrl* parent, const wchar_t* name)
{
    if (!parent || !name)
        return nullptr;
    const std::wstring path = parent->m_Record.m_strKeyPath + L"\\" + name;
    CRegistryKey key;
    key.Open(HKEY_LOCAL_MACHINE, path.c_str(), 0, 0, 0);
    const uint32_t type = GetDescriptionDWORD(&key, L"Type", 0);

    if (PfnMakeControl make = MakerOf(type))
    {
        CQelCtrl* control = make(&key, this);
        if (!control)
            return nullptr;
        control->m_dwType = type;
        control->AttachSettings(m_pSettings);
        if (!control->m_bSupported)
        {
            delete control;
            return nullptr;
        }
        m_IdentifierMap.emplace(control->m_dwIoctl, control);
        ParseDependencies(ReadText(&key, L"Dependencies").c_str(), control, kParseDependencies);
        ParseDependencies(ReadText(&key, L"PrmActionDep").c_str(), control, kParsePrmActionDep);
        control->m_pParent = parent;
        // A parent whose children carry no values of their own.
        if (parent->m_dwVisibility & CQelCtrl::kVisibilityChildrenValueless)
            control->m_dwVisibility = type == CQelCtrl::kTypeListEntry ? 2 : 1;
        return control;
    }

    if (type == kTypeDialog)
    {
        const uint32_t dialogType = GetDescriptionDWORD(&key, L"DialogType", 0);
        const uint32_t visibility = GetDescriptionDWORD(&key, L"Visibility", 0);
        if (visibility & (CQelCtrl::kVisibilityHidden | CQelCtrl::kVisibilityEntrySkipped))
            return nullptr;
        wxWindow* owner = dynamic_cast<CQelDialog*>(this);
        if (dialogType & kDialogTypeSubDialog)
        {
            CQelDialog* dialog = new CQelDialog(m_pSettings, path.c_str(), owner, CQelDialog::kSubDialogTemplate);
            parent->m_pSubDialog = dialog;
            m_SubDialogs.push_back(dialog);
        }
        else if ((dialogType & kDialogTypeHelp) && !CQelDialog::s_pRTFHelpDialog)
        {
            CQelDialog::s_pRTFHelpDialog = new CQelDialog(m_pSettings, path.c_str(), owner, CQelDialog::kHelpDialogTemplate);
        }
        return nullptr;
    }

    if (type == kTypeGeometry)
    {
        const int style = GetCplUIStyle();
        if (style == 8 || style == 9 || style == 13)
        {
            m_lLeft = static_cast<int32_t>(GetDescriptionDWORD(&key, L"Left", 0));
            m_lTop = static_cast<int32_t>(GetDescriptionDWORD(&key, L"Top", 0));
            m_lWidth = static_cast<int32_t>(GetDescriptionDWORD(&key, L"Width", 0));
            m_lHeight = static_cast<int32_t>(GetDescriptionDWORD(&key, L"Height", 0));
        }
    }
    return nullptr;
}

void CQelCtlMgr::BuildChildren(CQelCtrl* parent, int hidden)
{
    if (!parent)
        return;
    CRegistryEx key;
    if (!key.Open(HKEY_LOCAL_MACHINE, parent->m_Record.m_strKeyPath.c_str(), 0))
        return;

    struct SEntry
    {
        CQelCtrlListEntry* control;
        std::wstring name;
    };
    std::vector<SEntry> entries;
    std::vector<std::pair<CQelCtrl*, uint32_t>> visible;
    std::vector<CQelCtrl*> others;

    constexpr uint32_t kNameCharacters = 4096;
    std::unique_ptr<wchar_t[]> name(new wchar_t[kNameCharacters]());
    key.StartEnumerating();
    while (key.EnumerateNextKey(name.get(), kNameCharacters))
    {
        CRegistryEx subkey;
        subkey.Open(HKEY_LOCAL_MACHINE, (parent->m_Record.m_strKeyPath + L"\\" + name.get()).c_str(), 0);
        const uint32_t type = RawDWORD(subkey, L"Type");
        if (type == CQelCtrl::kTypeListEntry)
        {
            // An entry its description leaves out, unless told to build it anyway.
            if (!RawDWORD(subkey, L"IgnoreVisibility") && (RawDWORD(subkey, L"Visibility") & CQelCtrl::kVisibilityEntrySkipped))
                continue;
            CQelCtrl* control = CreateControl(parent, name.get());
            CQelCtrlListEntry* entry = dynamic_cast<CQelCtrlListEntry*>(control);
            if (!entry)
            {
                // A table that makes some other class for type 14.
                if (control)
                    others.push_back(control);
                continue;
            }
            if (hidden)
                entry->m_dwVisibility |= CQelCtrl::kVisibilityHiddenSubtree;
            BuildChildren(entry, entry->m_dwVisibility & CQelCtrl::kVisibilityHiddenSubtree);
            entries.push_back({entry, name.get()});
            continue;
        }
        CQelCtrl* control = CreateControl(parent, name.get());
        if (!control)
            continue;
        if (hidden)
            control->m_dwVisibility |= CQelCtrl::kVisibilityHiddenSubtree;
        if (HoldsChildren(control->m_dwType))
            BuildChildren(control, hidden);
        if (CQelVisibleCtrl* placed = dynamic_cast<CQelVisibleCtrl*>(control))
            visible.emplace_back(control, static_cast<uint32_t>(placed->GetTabStopIndex()));
        else
            others.push_back(control);
    }

    // Orders compared unsigned, so that -1 (none given) comes last.
    std::stable_sort(entries.begin(), entries.end(), [](const SEntry& a, const SEntry& b) {
        if (a.control->GetTreeOrder() != b.control->GetTreeOrder())
            return a.control->GetTreeOrder() < b.control->GetTreeOrder();
        return a.name < b.name;
    });
    for (const SEntry& entry : entries)
        AddChild(parent, entry.control);
    std::stable_sort(visible.begin(), visible.end(),
                     [](const std::pair<CQelCtrl*, uint32_t>& a, const std::pair<CQelCtrl*, uint32_t>& b) {
                         return a.second < b.second;
                     });
    for (const auto& control : visible)
        AddChild(parent, control.first);
    for (CQelCtrl* control : others)
        AddChild(parent, control);

    if (parent->m_pSubDialog && parent->m_pSubDialog->m_pRoot)
    {
        const std::vector<std::wstring>& files = parent->m_pSubDialog->m_pRoot->m_VideoFiles;
        parent->m_VideoFiles.insert(parent->m_VideoFiles.end(), files.begin(), files.end());
    }
}

void CQelCtlMgr::ParseDependencies(const wchar_t* text, CQelCtrl* control, int mode)
{
    if (!text || !*text || !control)
        return;
    std::vector<std::wstring> words;
    SplitString(text, L' ', words);
    SQelDependencyGroup group;
    bool operatorSeen = false;
    for (const std::wstring& word : words)
    {
        uint32_t op = 0;
        if (word == L"AND")
            op = CQelCtrl::kOperatorAnd;
        else if (word == L"OR")
            op = CQelCtrl::kOperatorOr;
        else if (word == L"NOT")
            op = CQelCtrl::kOperatorNot;
        if (op)
        {
            if (operatorSeen && mode == kParseDependencies)
                control->m_DependencyGroups.push_back(group);
            group = SQelDependencyGroup();
            group.m_dwOperator = op;
            operatorSeen = true;
            continue;
        }
        // Any other word is an identifier; one that is no number reads as 0.
        const uint32_t id = static_cast<uint32_t>(std::wcstoul(word.c_str(), nullptr, 0));
        if (!operatorSeen)
        {
            if (mode == kParseDependencies)
                m_PlainDependencies.emplace(control, id);
        }
        else if (mode == kParseDependencies)
        {
            group.m_Ids.push_back(id);
            m_GroupDependencies.emplace(control, id);
        }
        else
        {
            control->m_PrmActionDepIds.push_back(id);
            m_PrmActionDependencies.emplace(control, id);
        }
    }
    if (operatorSeen && mode == kParseDependencies)
        control->m_DependencyGroups.push_back(group);
}

void CQelCtlMgr::AddChild(CQelCtrl* parent, CQelCtrl* control)
{
    if (!parent || !control)
        return;
    parent->m_Children.Lock();
    parent->m_Children.Add(control);
    parent->m_Children.Unlock();
    if (control->m_dwVisibility & (CQelCtrl::kVisibilityHidden | CQelCtrl::kVisibilityNoVideoUpward))
        return;
    parent->m_VideoFiles.insert(parent->m_VideoFiles.end(), control->m_VideoFiles.begin(), control->m_VideoFiles.end());
}

void CQelCtlMgr::CreateControlWindows(CQelCtrl* parent, wxWindow* parentWindow, CSettingsProps* settings, int32_t xOffset)
{
    // Read on every call, so a description author sees a change at the next dialog.
    CRegistryEx panel;
    s_dwCheckingControlSettingsFlag = panel.Open(HKEY_LOCAL_MACHINE, s_pszPanelKey, 0) ? RawDWORD(panel, L"CheckControlSettings") : 0;

    ForEachChild(parent, [&](CQelCtrl* control) {
        if (control->m_dwType != CQelCtrl::kTypeListEntry)
        {
            CQelVisibleCtrl* placed = dynamic_cast<CQelVisibleCtrl*>(control);
            if (xOffset && placed)
            {
                RECT rect = placed->GetRect();
                rect.left = static_cast<int32_t>(static_cast<uint32_t>(rect.left) + static_cast<uint32_t>(xOffset));
                rect.right = static_cast<int32_t>(static_cast<uint32_t>(rect.right) + static_cast<uint32_t>(xOffset));
                placed->SetRect(rect);
            }
            control->CreateWindow(parentWindow);
            if (control->m_bSupported)
                control->ReadValue(settings);
            if (control->m_dwVisibility == CQelCtrl::kVisibilityShowAtOnce)
                control->Show(1);
        }
        CreateControlWindows(control, parentWindow, settings, xOffset);
    });
}

void CQelCtlMgr::ShowTopLevel(CQelCtrl* root)
{
    ForEachChild(root, [](CQelCtrl* control) {
        if (control->m_bSupported &&
            !(control->m_dwVisibility & (CQelCtrl::kVisibilityHidden | CQelCtrl::kVisibilityHiddenSubtree)))
            control->Show(1);
    });
}

void CQelCtlMgr::RestoreDefaults(CQelCtrl* parent, int recursive)
{
    ForEachChild(parent, [&](CQelCtrl* control) {
        if (!control->m_bSupported || (control->m_dwVisibility & (CQelCtrl::kVisibilityNoValue | CQelCtrl::kVisibilityHidden)))
            return;
        if (control->m_bRevertOnlyIfVisible && !control->m_bShown)
        {
            // A hidden control keeps its value; what it holds may still be shown.
        }
        else if (!recursive && !control->m_dwUpdatedWithParent)
        {
            return;
        }
        else
        {
            control->LoadDefault(m_pSettings);
            control->StoreValue(m_pSettings);
            if (CQelDialog* dialog = control->m_pSubDialog)
            {
                if (!dialog->IsDisplayed())
                    dialog->Display(0);
                dialog->OnDefaults();
            }
            control->RefreshDependents();
        }
        if (recursive)
            RestoreDefaults(control, recursive);
    });
}

void CQelCtlMgr::RestoreAllSubDialogDefaults()
{
    for (CQelDialog* dialog : m_SubDialogs)
        dialog->RestoreDefaults(dialog->m_pRoot, 1);
}

void CQelCtlMgr::StoreValues(CQelCtrl* parent)
{
    ForEachChild(parent, [this](CQelCtrl* control) {
        if (!control->m_bSupported || (control->m_dwVisibility & (CQelCtrl::kVisibilityNoValue | CQelCtrl::kVisibilityHidden)))
            return;
        control->m_bStored = 1;
        control->StoreValue(m_pSettings);
        StoreValues(control);
    });
}

void CQelCtlMgr::LoadValues(CQelCtrl* parent)
{
    ForEachChild(parent, [this](CQelCtrl* control) {
        if (!control->m_bSupported || (control->m_dwVisibility & (CQelCtrl::kVisibilityNoValue | CQelCtrl::kVisibilityHidden)))
            return;
        control->m_bLoaded = 1;
        control->LoadValue(m_pSettings);
        LoadValues(control);
    });
}

void CQelCtlMgr::ReloadTopLevel(CQelCtrl* parent)
{
    ForEachChild(parent, [this](CQelCtrl* control) {
        if (!control->m_bSupported)
            return;
        control->LoadValue(m_pSettings);
        control->UpdateEnableState();
    });
}

wxWindow* CQelCtlMgr::SetTabOrder(CQelList<CQelCtrl>& children, wxWindow* previous)
{
    CQelList<CQelCtrl>::Node* position = nullptr;
    for (CQelCtrl* control = children.GetFirst(&position); control; control = children.GetNext(&position))
    {
        wxWindow* window = control->GetWindow();
        if (!window || (control->m_dwVisibility & (CQelCtrl::kVisibilityHidden | CQelCtrl::kVisibilityHiddenSubtree)))
            continue;
        PlaceAfterInTabOrder(window, previous);
        previous = window;
    }
    return previous;
}

wxWindow* CQelCtlMgr::FinishControls(wxWindow* previous)
{
    if (!m_pRoot)
        return previous;
    wxWindow* last = SetTabOrder(m_pRoot->m_Children, previous);
    if (s_dwCheckingControlSettingsFlag & 1)
    {
        CheckOverlaps(m_pRoot->m_Children);
        CheckMnemonics(m_pRoot->m_Children);
    }
    return last;
}
