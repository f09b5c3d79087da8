// What the standard controls (buttons, check boxes, radio buttons, sliders) share: the styles their
// descriptions give in the toolkit's older numbering, the help shown when one takes the focus, and
// the opaque id a control hands on as the sender of a write or a daemon message.
#pragma once

#include <cstdint>

class CQelCtrl;
class wxFocusEvent;
class wxWindow;

namespace QelStandardCtrl
{
// The older numbering's two-state check box style, and its radio button group style.
constexpr long kCheckBoxTwoStateStyle = 0x84;
constexpr long kRadioGroupStyle = 0x84;
constexpr long kRadioPlainStyle = 0x80;
// Ticks under a horizontal scale.
constexpr long kSliderDefaultStyle = 0x214;
// The flag bit a control sets in a picture entry it sends to a picture.
constexpr uint32_t kPictureEntryFlag = 0x10000000;

// The toolkit's styles for those of the older numbering: a check box's two-state box, a radio
// button's group start, a slider's orientation, ticks, labels and sides. Bits without a meaning
// for that kind of window are dropped.
long CheckBoxStyle(long olderStyle);
long RadioButtonStyle(long olderStyle);
long SliderStyle(long olderStyle);

// A focus event that names the window which lost the focus shows the control's help topic in the
// owning dialog's help pane, when the control's help is of kind 5. The event goes on.
void ShowHelpOnFocus(CQelCtrl* control, wxFocusEvent& event);

// A fresh id, unique in the process and never an address; a control keeps the one it was given.
uint64_t NextSenderId();

// "Cannot create control", caption "Error", OK only.
void ReportCreateFailure(wxWindow* owner);
}  // namespace QelStandardCtrl
