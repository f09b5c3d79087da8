#include "QelSlider.h"

#include "QelCtrlSettings.h"
#include "QelDescription.h"
#include "QelStandardCtrl.h"

#include <wx/event.h>

#include <algorithm>

namespace
{
constexpr uint32_t kTypeRadioButton = 10;
constexpr uint32_t kTypeSlider = 11;
constexpr uint32_t kTypeStaticText = 12;
constexpr uint32_t kTypeListEntry = 14;
constexpr uint32_t kTypePicture = 19;
constexpr uint32_t kTypeOriginationPicture = 34;
}  // namespace

CQelSlider::CQelSlider(CRegistryKey* key, CQelCtlMgr* manager) : CQelCtrl(key, manager), CQelVisibleCtrl(key)
{
    m_dwMinRange = GetDescriptionDWORD(key, L"Min range", 0);
    m_dwMaxRange = GetDescriptionDWORD(key, L"Max range", 0);
    m_dwFrequency = GetDescriptionDWORD(key, L"Frequency", 0);
    m_dwControlStyle = GetDescriptionDWORD(key, L"ControlStyle", 0);
    m_lFactorNumerator = static_cast<int32_t>(GetDescriptionDWORD(key, L"DisplayValueFactorNumerator", 0));
    m_lFactorDenominator = static_cast<int32_t>(GetDescriptionDWORD(key, L"DisplayValueFactorDenominator", 1));
}

CQelSlider::~CQelSlider() = default;

uint32_t CQelSlider::GetLow() const
{
    return std::min(m_dwMinRange, m_dwMaxRange);
}

uint32_t CQelSlider::GetHigh() const
{
    return std::max(m_dwMinRange, m_dwMaxRange);
}

int32_t CQelSlider::Mapped(int32_t value) const
{
    if (!IsInverted())
        return value;
    return static_cast<int32_t>(m_dwMinRange + m_dwMaxRange - static_cast<uint32_t>(value));
}

uint32_t CQelSlider::PictureIndex(int32_t value) const
{
    if (!m_dwFrequency)
        return 0;
    return (static_cast<uint32_t>(value) - GetLow()) / m_dwFrequency;
}

int32_t CQelSlider::Shown(int32_t value) const
{
    if (!m_lFactorNumerator || !m_lFactorDenominator)
        return value;
    // Wraps as 32-bit arithmetic does; the one quotient that overflows (minimum over -1) wraps too.
    const int32_t product = static_cast<int32_t>(static_cast<uint32_t>(value) * static_cast<uint32_t>(m_lFactorNumerator));
    if (m_lFactorDenominator == -1)
        return static_cast<int32_t>(0u - static_cast<uint32_t>(product));
    return product / m_lFactorDenominator;
}

void CQelSlider::SetTicks(uint32_t frequency)
{
    // The toolkit marks ticks from the low end in steps of the frequency: a step of 0 never ends.
    if (frequency && frequency <= static_cast<uint32_t>(INT32_MAX))
        SetTickFreq(static_cast<int>(frequency));
}

void CQelSlider::WindowRange(int* low, int* high) const
{
    // The toolkit takes signed ends in order: ends that cross as signed numbers (-5 and 5, whose
    // unsigned order is the other way) give the window the stored pair in signed order.
    const int first = static_cast<int>(GetLow());
    const int second = static_cast<int>(GetHigh());
    *low = std::min(first, second);
    *high = std::max(first, second);
}

int CQelSlider::PageStep(uint32_t frequency)
{
    // A page of 0 makes the toolkit assert on every drag of the thumb; no frequency pages by 1.
    if (frequency == 0 || frequency > static_cast<uint32_t>(INT32_MAX))
        return 1;
    return static_cast<int>(frequency);
}

void CQelSlider::KeepStepsPositive()
{
    if (GetLineSize() <= 0)
        SetLineSize(1);
    if (GetPageSize() <= 0)
        SetPageSize(1);
}

void CQelSlider::SetSelection(int start, int end)
{
    m_iSelStart = start;
    m_iSelEnd = end;
    wxSlider::SetSelection(start, end);
}

int CQelSlider::LoadMapped(CSettingsProps* settings, bool defaults)
{
    int result = 1;
    if (!m_dwIoctl)
        Value() = 1;
    else
    {
        result = defaults ? QelCtrlSettings::GetDefaultValue(settings, m_dwIoctl, &m_Record.m_Value, nullptr)
                          : QelCtrlSettings::GetValue(settings, m_dwIoctl, &m_Record.m_Value, nullptr);
        Value() = Mapped(Value());
    }
    ValueToWindow();
    return result;
}

int CQelSlider::LoadValue(CSettingsProps* settings)
{
    return LoadMapped(settings, false);
}

int CQelSlider::LoadDefault(CSettingsProps* settings)
{
    return LoadMapped(settings, true);
}

int CQelSlider::ReadValue(CSettingsProps* settings)
{
    const int result = CQelCtrl::ReadValue(settings);
    if (m_dwIoctl)
        Value() = Mapped(Value());
    return result;
}

int CQelSlider::StoreValue(CSettingsProps* settings)
{
    if (!m_dwIoctl)
        return 0;
    SCtrlValue copy = m_Record.m_Value;
    copy.w[0] = Mapped(copy.w[0]);
    const int result = QelCtrlSettings::SetValue(settings, m_dwIoctl, &copy, nullptr);
    ValueToWindow();
    return result;
}

int CQelSlider::CreateSliderWindow(wxWindow* parent, long olderStyle)
{
    if (!m_bSupported)
        return 0;
    const int id = s_iNextId++;
    const RECT rect = CQelVisibleCtrl::GetRect();
    int low = 0;
    int high = 0;
    WindowRange(&low, &high);
    m_bWindowCreated = Create(parent, id, 0, low, high, wxPoint(rect.left, rect.top),
                              wxSize(rect.right - rect.left, rect.bottom - rect.top), QelStandardCtrl::SliderStyle(olderStyle),
                              wxDefaultValidator, wxSliderNameStr)
                           ? 1
                           : 0;
    return m_bWindowCreated;
}

void CQelSlider::FinishCreation(wxWindow* parent)
{
    if (!m_bWindowCreated)
        QelStandardCtrl::ReportCreateFailure(parent);
    CQelCtrl::Show(0);
    ConnectEvents();
}

int CQelSlider::CreateWindow(wxWindow* parent)
{
    if (!m_bSupported)
        return 0;
    if (CreateSliderWindow(parent, m_dwControlStyle ? m_dwControlStyle : QelStandardCtrl::kSliderDefaultStyle))
    {
        int low = 0;
        int high = 0;
        WindowRange(&low, &high);
        SetRange(low, high);
        SetTicks(m_dwFrequency);
        SetLineSize(1);
        SetPageSize(PageStep(m_dwFrequency));
    }
    FinishCreation(parent);
    return m_bWindowCreated;
}

void CQelSlider::ConnectEvents()
{
    if (!m_bWindowCreated)
        return;
    const int id = GetId();
    for (const wxEventType type : {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
                                   wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK,
                                   wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED})
        Bind(wxEventTypeTag<wxScrollEvent>(type), &CQelSlider::OnScroll, this, id);
    Bind(wxEVT_SET_FOCUS, &CQelSlider::OnSetFocus, this, id);
}

int CQelSlider::UpdateEnableState()
{
    const int usable = EvaluateDependencies();
    if (m_bWindowCreated)
        Enable(!(m_dwVisibility & kVisibilityNoValue) && usable);
    LoadValue(m_pSettings);
    return usable;
}

void CQelSlider::ValueToWindow()
{
    if (m_bWindowCreated)
        wxSlider::SetValue(Value());
    NotifyLinked(false);
}

void CQelSlider::NotifyLinked(bool warning)
{
    int32_t value = Value();
    for (CQelCtrl* linked : m_LinkedCtrls)
    {
        switch (linked->m_dwType)
        {
        case kTypeRadioButton:
            if (!warning && m_dwIoctl)
            {
                SCtrlValue copy = m_Record.m_Value;
                copy.w[0] = Mapped(copy.w[0]);
                QelCtrlSettings::SetValue(m_pSettings, m_dwIoctl, &copy, nullptr);
            }
            break;
        case kTypeSlider:
            linked->OnLinkNotify(3, &value);
            if (warning)
                linked->OnLinkNotify(2, &value);
            break;
        case kTypeStaticText:
        {
            int32_t shown = warning ? value : Shown(value);
            linked->OnLinkNotify(warning ? 2 : 3, &shown);
            break;
        }
        case kTypeListEntry:
        {
            int32_t shown = warning ? value : Shown(value);
            linked->OnLinkNotify(3, &shown);
            break;
        }
        case kTypePicture:
        {
            uint32_t index = PictureIndex(value);
            linked->OnLinkNotify(1, &index);
            break;
        }
        case kTypeOriginationPicture:
            if (warning)
                linked->OnLinkNotify(2, &value);
            break;
        }
    }
}

void CQelSlider::OnLinkNotify(int code, void* value)
{
    if (!value)
        return;
    if (code == 2)
        SetForcedDisable(*static_cast<int32_t*>(value));
    else if (code == 3)
        Value() = *static_cast<int32_t*>(value);
}

wxWindow* CQelSlider::GetWindow()
{
    return m_bWindowCreated ? this : nullptr;
}

void CQelSlider::SetFocus()
{
    if (m_bWindowCreated)
        wxSlider::SetFocus();
}

int CQelSlider::IsEnabled()
{
    return m_bWindowCreated && wxSlider::IsEnabled() ? 1 : 0;
}

void CQelSlider::OnScroll(wxScrollEvent& event)
{
    EnableApplyButtons(GetParent(), 1);
    Value() = event.GetPosition();
    // The toolkit gives a scale of equal ends a second position; it stands for the one value.
    if (GetLow() == GetHigh())
        Value() = static_cast<int32_t>(GetLow());
    ValueToWindow();
    if (m_dwChangeStateModifiedFlagBit && m_pSettings)
        m_pSettings->m_lModified |= static_cast<int32_t>(m_dwChangeStateModifiedFlagBit);
    StoreValue(m_pSettings);
    LoadValue(m_pSettings);
    RefreshDependents();
}

void CQelSlider::OnSetFocus(wxFocusEvent& event)
{
    QelStandardCtrl::ShowHelpOnFocus(this, event);
}

CQelWarningSlider::CQelWarningSlider(CRegistryKey* key, CQelCtlMgr* manager) : CQelSlider(key, manager)
{
    m_dwSelRangeLow = GetDescriptionDWORD(key, L"SelRangeLow", 6);
}

int CQelWarningSlider::CreateWindow(wxWindow* parent)
{
    if (!m_bSupported)
        return 0;
    if (CreateSliderWindow(parent, QelStandardCtrl::kSliderDefaultStyle))
    {
        // In description order; a reversed pair is one the toolkit refuses, so the sorted range stays.
        const int min = static_cast<int>(m_dwMinRange);
        const int max = static_cast<int>(m_dwMaxRange);
        if (min <= max)
            SetRange(min, max);
        SetTicks(m_dwFrequency);
        // Its steps are the toolkit's own, unless they would make a drag assert.
        KeepStepsPositive();
        if (m_dwSelRangeLow != m_dwMaxRange)
            SetSelection(static_cast<int>(m_dwSelRangeLow), max);
    }
    FinishCreation(parent);
    return m_bWindowCreated;
}

void CQelWarningSlider::ValueToWindow()
{
    if (m_bWindowCreated)
        wxSlider::SetValue(Value());
    NotifyLinked(true);
}
