#include "QelStandardCtrl.h"

#include "Localizer.h"
#include "QelCtrl.h"
#include "QelDialog.h"
#include "WinEmu.h"

#include <wx/checkbox.h>
#include <wx/event.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/toplevel.h>

#include <atomic>

namespace QelStandardCtrl
{
namespace
{
// Older numbering of the slider's bits.
constexpr long kOldSliderHorizontal = 0x0004;
constexpr long kOldSliderVertical = 0x0008;
constexpr long kOldSliderTicks = 0x0010;
constexpr long kOldSliderLabels = 0x0020;
constexpr long kOldSliderLeft = 0x0040;
constexpr long kOldSliderTop = 0x0080;
constexpr long kOldSliderRight = 0x0100;
constexpr long kOldSliderBottom = 0x0200;
constexpr long kOldSliderBoth = 0x0400;
constexpr long kOldSliderSelRange = 0x0800;
constexpr long kOldSliderInverse = 0x1000;
// The radio button's group start in the older numbering.
constexpr long kOldRadioGroup = 0x04;
}  // namespace

long CheckBoxStyle(long olderStyle)
{
    // The older two-state bit is the low 0x04 of 0x84; no described box has a third state.
    return (olderStyle & 0x04) ? wxCHK_2STATE : 0;
}

long RadioButtonStyle(long olderStyle)
{
    return (olderStyle & kOldRadioGroup) ? wxRB_GROUP : 0;
}

long SliderStyle(long olderStyle)
{
    struct SBit
    {
        long older;
        long now;
    };
    static const SBit s_Bits[] = {
        {kOldSliderHorizontal, wxSL_HORIZONTAL}, {kOldSliderVertical, wxSL_VERTICAL},
        {kOldSliderTicks, wxSL_AUTOTICKS},       {kOldSliderLabels, wxSL_LABELS},
        {kOldSliderLeft, wxSL_LEFT},             {kOldSliderTop, wxSL_TOP},
        {kOldSliderRight, wxSL_RIGHT},           {kOldSliderBottom, wxSL_BOTTOM},
        {kOldSliderBoth, wxSL_BOTH},             {kOldSliderSelRange, wxSL_SELRANGE},
        {kOldSliderInverse, wxSL_INVERSE},
    };
    long style = 0;
    for (const SBit& bit : s_Bits)
        if (olderStyle & bit.older)
            style |= bit.now;
    return style;
}

void ShowHelpOnFocus(CQelCtrl* control, wxFocusEvent& event)
{
    event.Skip();
    if (!control || !event.GetWindow() || control->m_dwHelpKind != 5)
        return;
    wxWindow* window = control->GetWindow();
    CQelDialog* dialog = window ? dynamic_cast<CQelDialog*>(wxGetTopLevelParent(window)) : nullptr;
    if (dialog)
        ShowControlHelp(dialog, control);
}

uint64_t NextSenderId()
{
    static std::atomic<uint64_t> s_Next{1};
    return s_Next.fetch_add(1);
}

void ReportCreateFailure(wxWindow* owner)
{
    QelMessageBox(HwndOf(owner), L"Cannot create control", L"Error", wxOK);
}
}  // namespace QelStandardCtrl
