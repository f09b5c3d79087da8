// The layout checker for the authors of control descriptions: with bit 0 of "CheckControlSettings"
// set, a described dialog's top-level controls are looked at for overlapping rectangles and for
// keyboard mnemonics that are missing, extra, mismatched, duplicated or reserved in any supported
// language. Findings go to the debug-output hook; the first one of the process also shows an alert.
#pragma once

#include "QelList.h"

#include <wx/string.h>

#include <cstdint>
#include <map>

class CQelCtrl;

// Kinds of mnemonic findings.
constexpr int kMnemonicMissing = 0;
constexpr int kMnemonicExtra = 1;
constexpr int kMnemonicMismatched = 2;
constexpr int kMnemonicDuplicated = 3;
constexpr int kMnemonicReserved = 5;

// Texts whose mnemonics every described dialog's own buttons take: "&Apply", "&Defaults", "Cancel".
constexpr uint32_t kApplyButtonText = 1463;
constexpr uint32_t kDefaultsButtonText = 130;
constexpr uint32_t kCancelButtonText = 1464;
// Captions above this identifier must not use the diagnostic controls' hotkeys 'I' and 'X'.
constexpr uint32_t kLastCaptionWithDiagnosticHotkey = 140;

// Caption text identifier -> its mnemonic character (0: none), in identifier order.
typedef std::map<uint16_t, wchar_t> MnemonicMap;

// Where the findings go. The panel has no debug channel, so the program leaves it unset and the
// texts are dropped; tests set it to collect them.
typedef void (*PfnCheckerDebugOutput)(const wxString& text);
extern PfnCheckerDebugOutput g_pfnCheckerDebugOutput;
void CheckerDebugOutput(const wxString& text);

// Set once the alert has been shown; the process shows it no more.
extern int g_bCheckerAlertShown;
void ShowCheckerAlert();

// "\" and the key name of each control from the root down to this one.
wxString GetControlPath(const CQelCtrl* control);

// The overlap finding of a pair, or an empty text when the pair may overlap or does not.
wxString CheckOverlapPair(CQelCtrl* first, CQelCtrl* second);

// The mnemonics of the controls' captions in language, then those of the dialog's own buttons;
// reserved hotkeys are reported as the map is built.
MnemonicMap BuildMnemonicMap(CQelList<CQelCtrl>& children, uint16_t language);
// Reports what map (of language) lacks, adds or changes against the default language's map.
void CompareMnemonicMaps(const MnemonicMap& map, const MnemonicMap& defaults, uint16_t language);
// Reports every pair of the map's identifiers whose mnemonics are the same letter.
void FindDuplicateMnemonics(const MnemonicMap& map, uint16_t language);
// Formats a mnemonic finding of that kind, shows the alert and hands the text to the hook.
void ReportMnemonicFinding(int kind, uint16_t language, uint32_t firstId, uint32_t secondId, wchar_t firstChar,
                           wchar_t secondChar);
// The finding text alone; empty for an unknown kind.
wxString FormatMnemonicFinding(int kind, uint16_t language, uint32_t firstId, uint32_t secondId, wchar_t firstChar,
                               wchar_t secondChar);
