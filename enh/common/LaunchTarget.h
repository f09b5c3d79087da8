// Where the control panel opens when the daemon starts it for one page: the tree item
// ("LaunchControlTreeItemName") and the device ("LaunchDeviceHandle") under
// "Software\Qelvaro\RavlinCpl" of the user's enhancement hive file. The daemon writes them into
// that file (not into its own copy of the user's values, whose next store would bring an old target
// back) before it starts the panel; the panel, which keeps no user file of its own, takes them from
// it at its start and clears them there, so that a later start without a target opens its default
// page.
#pragma once

#include <cstdint>
#include <string>

struct SLaunchTarget
{
    std::wstring item;    // the tree item's key name; empty: no target
    uint32_t handle = 0;  // the device's handle; 0xFFFFFFFF when the daemon knew none
};

// The effective user's enhancement hive file; empty when the password database does not know the
// user.
std::string UserEnhancementHiveFile();
// Writes the target into the hive file, keeping every other value of it; false when the file cannot
// be written (the panel then starts on its default page).
bool StoreLaunchTarget(const std::string& file, int32_t handle, const wchar_t* item);
// Reads the target from the hive file and, when it holds one, removes both values from it. False
// when the file holds no target (a file that cannot be read holds none).
bool TakeLaunchTarget(const std::string& file, SLaunchTarget& target);
