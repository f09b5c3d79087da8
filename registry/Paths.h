// Fixed file-system locations of the suite and the one resolver they all pass through.
#pragma once

#include <string>

// Machine hive files (HKLM) and their cache paths, one pair per hive kind.
extern const char* const pszLINUX_FILE_REGISTRY_HKLM_ENHANCE;
extern const char* const pszLINUX_FILE_REGISTRY_HKLM_ENHANCE_CACHE;
extern const char* const pszLINUX_FILE_REGISTRY_HKLM_KERNEL;
extern const char* const pszLINUX_FILE_REGISTRY_HKLM_KERNEL_CACHE;
extern const char* const pszLINUX_FILE_REGISTRY_HK_CPL;
extern const char* const pszLINUX_FILE_REGISTRY_HK_CPL_CACHE;
extern const char* const pszLINUX_FILE_ANDROID_REGISTRY_HKLM_ALL;
extern const char* const pszLINUX_FILE_ANDROID_REGISTRY_HKLM_ALL_CACHE;
// Marker file holding the checksum of the all-in-one machine hive.
extern const char* const pszLINUX_FILE_ANDROID_REGISTRY_HKLM_ALL_MARKSUCCESS;
// Base directory of the per-user hive directories.
extern const char* const pszLINUX_FILE_USER_DIR;
// Installation folder and the private bus socket.
extern const char* const pszQELVARO_INSTALL_DIR;
extern const char* const pszQELVARO_BUS_SOCKET;

// Name of the environment variable that relocates every fixed path under another root.
extern const char* const pszQELVARO_ROOT_VARIABLE;

// The root prefix named by QELVARO_ROOT, without a trailing slash; empty when unset.
std::string QelvaroRoot();

// Maps a fixed absolute path ("/opt/Qelvaro/...", "/tmp/...", "/sys/...") to the path used on this
// run: unchanged when QELVARO_ROOT is unset or empty, else the root put in front. Relative paths
// are never changed. Apply it once, where a fixed path enters the code, never to a path that a
// caller handed in.
std::string QelvaroPath(const std::string& fixedPath);
