// The names under which a device's settings are stored, taken from its configuration key name
// ("QelTouchPadPS2_01", "$OEM$TouchPad^v2^PS2"): the driver, the plug-in library and the daemon
// all build their key levels from them.
#pragma once

#include <initializer_list>
#include <string>

struct SDeviceKeyNames
{
    std::wstring tokenFree;    // the name without its first "$...$" and then its first "^...^"
    std::wstring className;    // "ControlBar", "TouchPad", "Nublet", "Stick" or the token-free name
    std::wstring shortName;    // the token-free name without its port suffix: the base name
    std::wstring kindWord;     // the first of the four kinds the base name holds, else the base name
    std::wstring port;         // "PS2", "COM", "USB", "RMIHID", or empty when none is recognised
    std::wstring kindAndPort;  // the kind word followed by the port
    std::wstring dollarPart;   // the text that stood between the first two "$"
    std::wstring caretPart;    // the text that stood between the first two "^" of what was left
};
SDeviceKeyNames GetDeviceKeyNames(const wchar_t* deviceName);

// Joins key path components with "\", leaving empty ones out with their separator.
std::wstring JoinKeyPath(std::initializer_list<std::wstring> components);
