// A described slider: one numeric setting on a horizontal scale, written on every movement and
// passed on to the controls linked to it (a text showing the number, a picture following the
// position, another slider). A scale whose "Max range" is below its "Min range" runs the other way
// round. The warning slider marks a selection range on its scale and switches its linked controls
// off while its value is not 0.
#pragma once

#include "QelCtrl.h"
#include "QelVisibleCtrl.h"

#include <wx/slider.h>

class wxFocusEvent;
class wxScrollEvent;

class CQelSlider : public wxSlider, public CQelCtrl, public CQelVisibleCtrl
{
public:
    static constexpr uint32_t kType = 11;

    // Reads "Min range", "Max range", "Frequency", "ControlStyle" and the display factor.
    CQelSlider(CRegistryKey* key, CQelCtlMgr* manager);
    ~CQelSlider() override;

    int ReadValue(CSettingsProps* settings) override;
    int LoadValue(CSettingsProps* settings) override;
    int StoreValue(CSettingsProps* settings) override;
    int LoadDefault(CSettingsProps* settings) override;
    int CreateWindow(wxWindow* parent) override;
    int UpdateEnableState() override;
    // The control base's Show, which loads the value, is the one callers mean.
    using CQelCtrl::Show;
    void ValueToWindow() override;
    // 2: forced disable; 3 with a value: the value, the window left as it is.
    void OnLinkNotify(int code, void* value) override;
    wxWindow* GetWindow() override;
    void SetFocus() override;
    int IsEnabled() override;

    void OnScroll(wxScrollEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void ConnectEvents();

    // The ends of the scale, compared as unsigned numbers.
    uint32_t GetLow() const;
    uint32_t GetHigh() const;
    bool IsInverted() const { return m_dwMaxRange < m_dwMinRange; }
    // A setting value to a window position and back: the same reflection for an inverted scale.
    int32_t Mapped(int32_t value) const;
    // The entry a linked picture shows for the value; 0 on a scale without a frequency.
    uint32_t PictureIndex(int32_t value) const;
    // The number a linked text shows for the value.
    int32_t Shown(int32_t value) const;

    // The toolkit's slider keeps no selection on every platform: the marked range lives here.
    void SetSelection(int start, int end) override;
    int GetSelStart() const override { return m_iSelStart; }
    int GetSelEnd() const override { return m_iSelEnd; }

    uint32_t m_dwMinRange = 0;
    uint32_t m_dwMaxRange = 0;
    uint32_t m_dwFrequency = 0;
    uint32_t m_dwControlStyle = 0;
    int32_t m_lFactorNumerator = 0;
    int32_t m_lFactorDenominator = 1;
    int m_bWindowCreated = 0;
    // No selection: the start above the end.
    int m_iSelStart = 1;
    int m_iSelEnd = 0;

protected:
    // Steps 1 to 4 of the creation with that style; 1 when the window exists.
    int CreateSliderWindow(wxWindow* parent, long olderStyle);
    // Tick marks every frequency positions; none for a frequency of 0.
    void SetTicks(uint32_t frequency);
    // The ends the toolkit's window runs between: the stored ends, in signed order.
    void WindowRange(int* low, int* high) const;
    // The page of a frequency: the frequency itself, 1 for none (the toolkit asserts on a drag
    // with a page of 0) or for one beyond the toolkit's integers.
    static int PageStep(uint32_t frequency);
    // Line and page steps of at least 1 (a drag asserts with either at 0).
    void KeepStepsPositive();
    // The failure report, the hidden start and the events.
    void FinishCreation(wxWindow* parent);
    void NotifyLinked(bool warning);
    // A read mapped from the setting's value to the window's position; 1 without a setting.
    int LoadMapped(CSettingsProps* settings, bool defaults);
};

class CQelWarningSlider : public CQelSlider
{
public:
    static constexpr uint32_t kType = 15;

    // Reads "SelRangeLow" too.
    CQelWarningSlider(CRegistryKey* key, CQelCtlMgr* manager);

    int CreateWindow(wxWindow* parent) override;
    void ValueToWindow() override;

    uint32_t m_dwSelRangeLow = 6;
};
