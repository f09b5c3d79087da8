// Helpers of the string manager's and the language libraries' tests.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Runs body in a forked child and returns the text it produced (the child's environment and
// statics never reach the parent). A child that crashes or exits abnormally yields "<child failed>".
std::string RunInChild(const std::function<std::string()>& body);

// One locale variable of a case: the value, or null for unset.
typedef std::pair<const char*, const char*> SEnvSetting;

// In a child: QELLANG, LC_ALL, LC_MESSAGES and LANG unset, then the given settings applied, then
// body run.
std::string RunWithLocale(const std::vector<SEnvSetting>& settings, const std::function<std::string()>& body);

// Copies a file (a built language library) to a path, creating its parent folders.
void CopyFileTo(const std::string& from, const std::string& to);

// Whether the library at path is loaded in this process (dlopen with RTLD_NOLOAD).
bool IsLibraryLoaded(const std::string& path);

// Output of a shell command (stdout and stderr), and its exit status.
std::string RunCommand(const std::string& command, int* status = nullptr);

// Narrow form of a wide text for test messages (code points above 0x7F as \u{...}).
std::string Printable(const std::wstring& text);
