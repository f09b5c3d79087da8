// Fixed file-system locations of the suite and the one resolver they all pass through.
#pragma once

#include <string>

// Constants of the header, not globals of a library: a program and the shared libraries it loads
// each carry the registry, and a global of the same name in two of them would be one object twice.

// Machine hive files (HKLM) and their cache paths, one pair per hive kind.
constexpr const char* pszLINUX_FILE_REGISTRY_HKLM_ENHANCE = "/opt/Qelvaro/HKLM_User";
constexpr const char* pszLINUX_FILE_REGISTRY_HKLM_ENHANCE_CACHE = "/opt/Qelvaro/HKLM_User";
constexpr const char* pszLINUX_FILE_REGISTRY_HKLM_KERNEL = "/opt/Qelvaro/HKLM_Kernel";
constexpr const char* pszLINUX_FILE_REGISTRY_HKLM_KERNEL_CACHE = "/opt/Qelvaro/HKLM_Kernel";
constexpr const char* pszLINUX_FILE_REGISTRY_HK_CPL = "/opt/Qelvaro/HKLM_User";
constexpr const char* pszLINUX_FILE_REGISTRY_HK_CPL_CACHE = "/opt/Qelvaro/HKLM_User";
constexpr const char* pszLINUX_FILE_ANDROID_REGISTRY_HKLM_ALL = "/opt/Qelvaro/HKLM_All";
constexpr const char* pszLINUX_FILE_ANDROID_REGISTRY_HKLM_ALL_CACHE = "/opt/Qelvaro/HKLM_All";
// Marker file holding the checksum of the all-in-one machine hive.
constexpr const char* pszLINUX_FILE_ANDROID_REGISTRY_HKLM_ALL_MARKSUCCESS = "/opt/Qelvaro/SuccessCopy";
// Base directory of the per-user hive directories.
constexpr const char* pszLINUX_FILE_USER_DIR = "/var/lib/Qelvaro";
// Installation folder and the private bus socket.
constexpr const char* pszQELVARO_INSTALL_DIR = "/opt/Qelvaro";
constexpr const char* pszQELVARO_BUS_SOCKET = "/var/run/dbus/qelvaro_bus_socket";

// Name of the environment variable that relocates every fixed path under another root.
constexpr const char* pszQELVARO_ROOT_VARIABLE = "QELVARO_ROOT";

// The root prefix named by QELVARO_ROOT, without a trailing slash; empty when unset.
std::string QelvaroRoot();

// Maps a fixed absolute path ("/opt/Qelvaro/...", "/tmp/...", "/sys/...") to the path used on this
// run: unchanged when QELVARO_ROOT is unset or empty, else the root put in front. Relative paths
// are never changed. Apply it once, where a fixed path enters the code, never to a path that a
// caller handed in.
std::string QelvaroPath(const std::string& fixedPath);
