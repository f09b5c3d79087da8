// The machine hive files as an installation has them: the built infreg run on the shipped INF
// (data/QelPD.inf) with the default touchpad's identifier, its files written below the current
// QELVARO_ROOT. Tests that need the shipped machine data (the daemon's cursor resources, its
// settings) and the demo call it once their root is set.
#pragma once

#include <string>

// True when infreg wrote every hive file; otherwise *error holds what it printed.
bool GenerateMachineHives(std::string* error = nullptr);

// The shipped INF, as the build found it.
const char* ShippedInfPath();

// The daemon's hive kind (its machine file, HKLM_User, of the current root) as the process's
// current hive; false when it does not load.
bool LoadEnhancementHive();
// Deletes the process's current and previous hives, so that the next test starts without one.
void ForgetRegistryHives();
