// The user-interface texts in a fuzz program: the string manager filled from the text table a
// language library is made of, so that no language library has to be built or loaded.
#pragma once

// The control panel's US English texts (strings/tables/US.txt).
bool LoadPanelTexts();
// The daemon's US English texts (strings/enh/US.txt with its identifier list).
bool LoadDaemonTextTable();
