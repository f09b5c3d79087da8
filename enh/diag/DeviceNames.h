// The names under which the control panel shows a pointing device and its port, in the user's
// language. The daemon, the control panel and qelcontrol all carry them.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <vector>

class IQelDevice;

// What a name is made of: a panel device's device object (may be none), the handle selected on it
// (-1 for none) and its buddy flag (non-zero for the entry that stands for a device's buttons).
struct SDeviceNameSlot
{
    IQelDevice* device;
    int32_t handle;
    int32_t buddy;
};

// The port's name: "Unknown" without a device object.
wxString GetPointingDevicePortName(const SDeviceNameSlot& slot);
// The device's name in a name format: 0 the long form that names the port, 1 to 6 the touchpad
// rows of the format table, every other value the short form.
wxString GetPointingDeviceDisplayName(const SDeviceNameSlot& slot, int format);

// One value a name template is filled with: a text or a number.
struct SNameArgument
{
    bool isText;
    wxString text;
    int number;
};

// The template filled with the arguments in order. A template comes from a text table or, for a
// control bar, from any identifier a registry value names: it is filled only when its conversions
// are %s for text and %d for number arguments, in the arguments' order (fewer are fine); otherwise
// it is shown as it stands, so that a text with other placeholders never reads an argument as the
// wrong type.
wxString FillNameTemplate(const wxString& text, const std::vector<SNameArgument>& arguments);
