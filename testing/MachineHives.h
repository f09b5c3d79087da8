// The machine hive files as an installation has them: the built infreg run on the shipped INF
// (data/QelPD.inf) with the default touchpad's identifier, its files written below the current
// QELVARO_ROOT. Tests that need the shipped machine data (the daemon's cursor resources, its
// settings) and the demo call it once their root is set.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// True when infreg wrote every hive file; otherwise *error holds what it printed.
bool GenerateMachineHives(std::string* error = nullptr);

// The shipped INF, as the build found it.
const char* ShippedInfPath();

// The daemon's hive kind (its machine file, HKLM_User, of the current root) as the process's
// current hive; false when it does not load.
bool LoadEnhancementHive();
// Deletes the process's current and previous hives, so that the next test starts without one.
void ForgetRegistryHives();

// Writes a per-user hive file through the store, as the daemon or the driver saves one: the DWORD
// values given as a key path and value name ("SOFTWARE\\QELVARO\\RAVLINENH\\SHOWTIPS", upper case)
// with their numbers. False when the store refuses a value or cannot write the file.
bool WriteUserHiveFile(const std::string& path, const std::vector<std::pair<std::string, uint32_t>>& values);
