// Program names that a shell would read as more than a name: a blank, command substitutions, '&',
// '|', '>', quotes and a line break (each of the injecting ones would run "touch" or redirect into
// the marker, a relative name, in the shell's folder), and characters beyond ASCII, two of whose
// low bytes are '"' and '`'. Tests of every road by which a path becomes part of a command line.
#pragma once

#include <string>
#include <vector>

// The file an injected command would make in the folder the shell runs in.
constexpr const char* kInjectedMarker = "qelinjected";

struct SProgramNameCase
{
    const char* what;
    std::string name;  // a file name: UTF-8 bytes, no '/'
};

inline std::vector<SProgramNameCase> ProgramNameCases()
{
    const std::string marker = kInjectedMarker;
    return {
        {"a blank", "probe one"},
        {"a command substitution", "probe$(touch " + marker + ")"},
        {"a backquote", "probe`touch " + marker + "`"},
        {"an ampersand", "probe&touch " + marker},
        {"a pipe", "probe|touch " + marker},
        {"a redirection", "probe>" + marker},
        {"a single quote", "it's"},
        {"double quotes", "say \"hi\""},
        {"a line break", "probe\ntouch " + marker},
        {"e acute", "\xC3\xA9"},
        {"Japanese", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"U+0122, low byte '\"'", "\xC4\xA2"},
        {"U+0160, low byte '`'", "\xC5\xA0"},
    };
}

// The body of a script that writes the path it was started under ($0) to the record file, whole.
inline std::string ArgumentZeroRecorderBody(const std::string& record)
{
    return "printf '%s' \"$0\" > '" + record + ".tmp' && mv '" + record + ".tmp' '" + record + "'\n";
}
