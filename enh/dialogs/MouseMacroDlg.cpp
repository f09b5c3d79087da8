#include "MouseMacroDlg.h"

#include "Localizer.h"
#include "MacroDialog.h"
#include "PluginAction.h"
#include "RavlinEnhXlib.h"

#include <cstring>
#include <string>

namespace
{
constexpr int32_t kOkButton = 5100;
constexpr int32_t kCancelButton = 5101;
constexpr const wchar_t* kActionName = L"MouseMacro";

void SetText(HWND dialog, int32_t control, uint32_t textId)
{
    ::SetDlgItemText(dialog, control, LoadResourceString(textId).wc_str());
}

// The hardware key code of the keysym in bits 16 to 23; 0 when the keyboard has no such key.
uint32_t KeyExtra(uint32_t keysym, uint32_t flags)
{
    CRavlinEnhXlib* xlib = CRavlinEnhXlib::GetInstance();
    const uint32_t keycode = xlib ? xlib->KeysymToKeycode(keysym) : 0;
    return keycode == 0 ? 0 : (keycode << 16) | flags;
}
}  // namespace

const CMouseMacroDlg::SMouseButton CMouseMacroDlg::kButtons[3] = {
    {kLeftClickText, 0x0002, 0x0004},
    {kMiddleClickText, 0x0020, 0x0040},
    {kRightClickText, 0x0008, 0x0010},
};

CMouseMacroDlg::CMouseMacroDlg(CPluginAction* owner, int32_t device, uint32_t zone)
    : m_lZoneCode(static_cast<int32_t>(zone)),
      m_lDeviceIndex(device),
      m_bShift(0),
      m_bControl(0),
      m_bAlt(0),
      m_pOwner(owner)
{
    SetActionName(kActionName);
    m_lDevice = device;
    m_ulZoneCode = zone;
}

int CMouseMacroDlg::DialogProc(HWND window, uint32_t message, uint64_t wParam, int64_t)
{
    switch (message)
    {
    case WM_INITDIALOG:
        OnInitDialog(window);
        return 0;
    case WM_COMMAND:
        switch (wParam & 0xFFFF)
        {
        case kOkButton:
            OnOk(window);
            return 1;
        case kCancelButton:
            ::EndDialog(window, 0);
            return 1;
        case kHelpCommand:
            ShowItemHelp(kHelpButton, kHelpText);
            return 1;
        default:
            return 0;
        }
    case WM_CLOSE:
        ::EndDialog(window, 0);
        return 1;
    default:
        return 0;
    }
}

int32_t CMouseMacroDlg::CachedFlag(std::wstring* valueText) const
{
    const CPlugInConfigCache::SEntry* entry = nullptr;
    if (m_pOwner)
    {
        const CPlugInConfigCache& cache = m_pOwner->m_ConfigCache;
        entry = cache.GetEntry(cache.Find(m_lDeviceIndex, m_lZoneCode, kActionName));
    }
    if (valueText)
        *valueText = entry ? entry->valueText : std::wstring();
    return entry ? entry->defaults : 0;
}

void CMouseMacroDlg::OnInitDialog(HWND window)
{
    std::wstring valueText;
    const int32_t flag = CachedFlag(&valueText);
    Attach(m_lDeviceIndex, static_cast<uint32_t>(m_lZoneCode), nullptr, kActionName, flag);

    SetWindowTextFromId(window, kTitleText);
    SetText(window, kButtonLabel, kButtonLabelText);
    SetText(window, kKeysLabel, kKeysLabelText);
    SetText(window, kControlCheck, kControlText);
    SetText(window, kShiftCheck, kShiftText);
    SetText(window, kAltCheck, kAltText);
    SetText(window, kDescriptionLabel, kDescriptionText);
    SetText(window, kHelpButton, kHelpButtonText);

    HWND combo = ::GetDlgItem(window, kButtonCombo);
    if (combo)
    {
        for (const SMouseButton& button : kButtons)
        {
            const int64_t index = ::SendCtrlMessage(combo, CB_ADDSTRING, 0,
                                                    reinterpret_cast<int64_t>(LoadResourceString(button.textId).wc_str()));
            ::SendCtrlMessage(combo, CB_SETITEMDATA, static_cast<uint64_t>(index), button.textId);
        }
    }

    if (!valueText.empty() && LoadCount(valueText.c_str(), flag) > 0)
    {
        std::wstring description;
        GetDescription(description);
        ::SetDlgItemText(window, kDescriptionField, description.c_str());
        for (uint32_t index = 0; index < GetCount(); ++index)
        {
            if (TypeOf(index) == kKeyEvent)
            {
                if (!ShowModifier(window, GetKeyCode(index)))
                    ClearModifiers(window);
                continue;
            }
            uint32_t flags = 0;
            std::memcpy(&flags, Event(index) + kMouseFlagsField, sizeof flags);
            int64_t item = 0;
            if (flags == 0x0020 || flags == 0x0040)
                item = 1;
            else if (flags == 0x0008 || flags == 0x0010)
                item = 2;
            ::SendCtrlMessage(combo, CB_SETCURSEL, static_cast<uint64_t>(item), 0);
        }
    }
    else
    {
        ClearModifiers(window);
        ::SendCtrlMessage(combo, CB_SETCURSEL, 0, 0);
    }
    MirrorIfRTL(window);
}

bool CMouseMacroDlg::ShowModifier(HWND window, uint32_t key)
{
    int32_t control = 0;
    if (key == kShiftRKey)
    {
        m_bShift = 1;
        control = kShiftCheck;
    }
    else if (key == kControlRKey)
    {
        m_bControl = 1;
        control = kControlCheck;
    }
    else if (key == kMenuKey)
    {
        m_bAlt = 1;
        control = kAltCheck;
    }
    else
    {
        return false;
    }
    ::SendDlgItemMessage(window, control, BM_SETCHECK, 1, 0);
    return true;
}

void CMouseMacroDlg::ClearModifiers(HWND window)
{
    m_bShift = m_bControl = m_bAlt = 0;
    for (const int32_t control : {kControlCheck, kShiftCheck, kAltCheck})
        ::SendDlgItemMessage(window, control, BM_SETCHECK, 0, 0);
}

bool CMouseMacroDlg::AddModifierEvents(uint8_t down)
{
    if (!m_bShift && !m_bControl && !m_bAlt)
        return false;
    bool added = false;
    const auto add = [this, down, &added](uint32_t key, uint32_t extra, uint8_t shift) {
        const uint32_t before = GetCount();
        added = AddEvent(key, extra, down, shift, 0, kKeyEvent) == before + 1;
    };
    if (m_bAlt)
        add(kMenuKey, KeyExtra(kMenuKey, 0), 0);
    if (m_bControl)
        add(kControlRKey, KeyExtra(kControlRKey, kExtendedKey), 0);
    if (m_bShift)
        add(kShiftRKey, KeyExtra(kShiftRKey, 0), 1);
    return added;
}

void CMouseMacroDlg::StoreDescription()
{
    StoreDescriptionFromField(*this, m_hWnd, kDescriptionField);
}

int CMouseMacroDlg::StoreMacro()
{
    if (m_sActionName.empty())
        return 0;
    StoreDescription();
    std::wstring valueName;
    if (!Save(&valueName) || !m_pOwner)
        return 0;
    return m_pOwner->SetActionParameter(m_lDeviceIndex, static_cast<uint32_t>(m_lZoneCode), valueName.c_str(),
                                        kActionName, 1);
}

void CMouseMacroDlg::OnOk(HWND window)
{
    m_bControl = ::SendDlgItemMessage(window, kControlCheck, BM_GETCHECK, 0, 0) == 1;
    m_bShift = ::SendDlgItemMessage(window, kShiftCheck, BM_GETCHECK, 0, 0) == 1;
    m_bAlt = ::SendDlgItemMessage(window, kAltCheck, BM_GETCHECK, 0, 0) == 1;
    const int64_t selected = ::SendDlgItemMessage(window, kButtonCombo, CB_GETCURSEL, 0, 0);
    const int64_t data =
        selected < 0 ? 0 : ::SendDlgItemMessage(window, kButtonCombo, CB_GETITEMDATA, static_cast<uint64_t>(selected), 0);
    if (selected >= 0 && data != 0)
    {
        Clear();
        const uint32_t marker = 1;
        const uint32_t kind = kMouseMacroKind;
        std::memcpy(m_Data + kFormatMarkerOffset, &marker, sizeof marker);
        std::memcpy(m_Data + kKindOffset, &kind, sizeof kind);
        const bool modifiers = AddModifierEvents(1);
        uint32_t pressFlags = 0;
        uint32_t releaseFlags = 0;
        for (const SMouseButton& button : kButtons)
        {
            if (static_cast<int64_t>(button.textId) == data)
            {
                pressFlags = button.pressFlags;
                releaseFlags = button.releaseFlags;
            }
        }
        const uint32_t before = GetCount();
        const bool click = AddEvent(pressFlags, 0, 0, 0, 0, kMouseEvent) == before + 1;
        if (click)
            AddEvent(releaseFlags, 0, 1, 0, 0, kMouseEvent);
        if (modifiers)
            AddModifierEvents(0);
        // The macro's value and its parameter are stored together or not at all.
        CPluginAction::CParameterStoreScope stores(m_pOwner, m_lDeviceIndex, static_cast<uint32_t>(m_lZoneCode));
        if (click && !StoreMacro())
        {
            ShowStoreRefused(window, kMouseClickWhatText);
            return;
        }
        stores.Keep();
    }
    ::EndDialog(window, 1);
}
