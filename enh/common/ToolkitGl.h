// The toolkit without a GL driver. GTK picks GL visuals when it opens the display, which loads the
// system's GL driver (under the dummy X server Mesa's software rasteriser and its LLVM, some 50 MB
// resident), although neither the daemon nor the control panel draws with GL. With "GDK_GL" set to
// "disable" before the toolkit starts it loads none; a value the user set is kept. Once the
// toolkit has started the environment is the user's again, so that the programs the daemon or the
// panel start draw as they would without them.
#pragma once

// Before the toolkit starts (a static initialiser of the program, before any thread).
void KeepToolkitOffGl();
// Once the toolkit has opened the display: takes back what KeepToolkitOffGl set.
void RestoreToolkitEnvironment();
