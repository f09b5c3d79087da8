#include "OsUtil.h"

#include "LinuxEncoding.h"
#include "Paths.h"
#include "RegistryKey.h"
#include "StringUtil.h"
#include "SystemText.h"
#include "UserFiles.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
const wchar_t* const kTrimBlanks = L" \t\n\r";

// How long QelExec waits for the shell's report at most. Exec failures come back at once; only a
// command line that makes the shell itself work for long (a slow command substitution) gets here,
// and it counts as started.
const int kLaunchReportTimeoutMs = 5000;
// The descriptor number through which the launching shell reports a failed exec.
const int kLaunchReportFd = 9;

// The text as the system's bytes, as programs and the file system read their arguments and names;
// false for what has no such form (a character 0 among them): nothing is run or made under a name
// other than the one asked for.
bool NarrowForSystem(const wchar_t* text, size_t length, std::string& out)
{
    return WideToSystem(text, length, out);
}

bool IsBlankText(const wchar_t* text)
{
    for (; *text; ++text)
        if (!std::iswspace(static_cast<wint_t>(*text)))
            return false;
    return true;
}

bool IsAsciiAlnum(wchar_t ch)
{
    return (ch >= L'a' && ch <= L'z') || (ch >= L'A' && ch <= L'Z') || (ch >= L'0' && ch <= L'9');
}

wchar_t AsciiLower(wchar_t ch)
{
    return (ch >= L'A' && ch <= L'Z') ? static_cast<wchar_t>(ch + 32) : ch;
}

bool StartsWithNoCase(const std::wstring& text, size_t from, const wchar_t* prefix)
{
    const size_t length = std::wcslen(prefix);
    if (text.size() - from < length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (AsciiLower(text[from + i]) != AsciiLower(prefix[i]))
            return false;
    return true;
}

// A URL is "scheme://..." or "www....", after leading white space.
bool IsUrl(const std::wstring& target)
{
    size_t start = 0;
    while (start < target.size() && std::iswspace(static_cast<wint_t>(target[start])))
        ++start;
    if (StartsWithNoCase(target, start, L"www."))
        return true;
    size_t end = start;
    while (end < target.size() && IsAsciiAlnum(target[end]))
        ++end;
    return target.compare(end, 3, L"://") == 0;
}

// Whether the command holds a double quote that the shell would read as one: outside the single
// quotes of a shell word (where it is part of a name) and not escaped with a backslash.
bool HasDoubleQuoteOutsideShellWords(const std::wstring& text)
{
    bool single = false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const wchar_t ch = text[i];
        if (single)
            single = ch != L'\'';
        else if (ch == L'\\')
            ++i;
        else if (ch == L'\'')
            single = true;
        else if (ch == L'"')
            return true;
    }
    return false;
}

// The first word of a command that holds double quotes (quotes dropped; a blank inside quotes
// belongs to the word) and the arguments written after it.
void SplitQuotedProgram(const std::wstring& text, std::wstring& program, std::wstring& arguments)
{
    program.clear();
    arguments.clear();
    size_t quotes = 0;
    size_t i = 0;
    for (; i < text.size(); ++i)
    {
        const wchar_t ch = text[i];
        if (ch == L'"')
        {
            ++quotes;
            continue;
        }
        if ((ch == L' ' || ch == L'\t') && quotes % 2 == 0)
            break;
        program += ch;
    }
    if (i < text.size())
        arguments = TrimString(text.substr(i + 1), std::wstring(L" \t"));
}

// Words that, first on a line, the shell runs itself: a line starting with one cannot be handed
// to exec.
const char* const kShellOwnWords[] = {
    "!",     "{",     "}",      "case",     "do",      "done",   "elif",   "else",    "esac", "fi",
    "for",   "if",    "in",     "then",     "until",   "while",  ".",      ":",       "alias", "bg",
    "break", "cd",    "command", "continue", "eval",   "exec",   "exit",   "export",  "fc",   "fg",
    "getopts", "hash", "jobs",  "local",    "read",    "readonly", "return", "set",   "shift", "times",
    "trap",  "type",  "ulimit", "umask",    "unalias", "unset",  "wait",
};

// Whether the shell would run the line as one program with its arguments and redirections: no
// control operator (";", "&", "|", parentheses, a line break, command substitution) outside quotes,
// and a first word that is neither a variable assignment nor one of the shell's own words. Such a
// line can be exec'd, so that a program that cannot be started is known at once.
bool IsOneProgramLine(const std::string& line)
{
    enum { eNone, eSingle, eDouble } quote = eNone;
    bool firstWordDone = false;
    bool firstWordQuoted = false;
    std::string firstWord;
    for (size_t i = 0; i < line.size(); ++i)
    {
        const char c = line[i];
        if (quote == eSingle)
        {
            if (c == '\'')
                quote = eNone;
            continue;
        }
        if (c == '\\')
        {
            ++i;
            if (!firstWordDone)
                firstWordQuoted = true;
            continue;
        }
        if (quote == eDouble)
        {
            if (c == '"')
                quote = eNone;
            else if (c == '`' || (c == '$' && i + 1 < line.size() && line[i + 1] == '('))
                return false;
            continue;
        }
        if (std::strchr(";&|()`\n", c) || (c == '$' && i + 1 < line.size() && line[i + 1] == '('))
            return false;
        if (c == '\'' || c == '"')
        {
            quote = c == '\'' ? eSingle : eDouble;
            if (!firstWordDone)
                firstWordQuoted = true;
            continue;
        }
        const bool blank = c == ' ' || c == '\t';
        if (!firstWordDone)
        {
            if (blank && (!firstWord.empty() || firstWordQuoted))
                firstWordDone = true;
            else if (!blank)
            {
                if (c == '=' && !firstWordQuoted)
                    return false;
                firstWord += c;
            }
        }
    }
    if (quote != eNone)
        return true;  // the shell reports the unterminated quote either way
    if (firstWordQuoted)
        return true;
    for (const char* word : kShellOwnWords)
        if (firstWord == word)
            return false;
    return true;
}

// Starts script with /bin/sh -c, the line as its first argument, and reads what the shell reports
// on kLaunchReportFd.
int RunLaunchScript(const std::string& script, const std::string& line)
{
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return 0;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // dup2 onto the report number leaves that copy open across exec (also when the numbers match).
    posix_spawn_file_actions_adddup2(&actions, report[1], kLaunchReportFd);
    // The program starts with no blocked signals and default dispositions, whatever this process
    // (an X server, a GUI) has set for itself.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    char shellName[] = "sh";
    char option[] = "-c";
    std::vector<char> scriptText(script.begin(), script.end());
    scriptText.push_back('\0');
    std::vector<char> lineText(line.begin(), line.end());
    lineText.push_back('\0');
    char* argv[] = {shellName, option, scriptText.data(), shellName, lineText.data(), nullptr};
    pid_t shell = -1;
    const int spawnError = posix_spawn(&shell, "/bin/sh", &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(report[1]);
    if (spawnError != 0)
    {
        close(report[0]);
        return 0;
    }

    // The outer shell only puts the launch in the background and ends; a command line that does
    // not parse ends it with a non-zero status before anything runs.
    int status = 0;
    pid_t reaped;
    do
        reaped = waitpid(shell, &status, 0);
    while (reaped < 0 && errno == EINTR);
    if (reaped == shell && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
    {
        close(report[0]);
        return 0;
    }

    // The background shell holds the report pipe only in a close-on-exec copy while it execs the
    // program: end of file with nothing written means the exec happened; a failed exec ends the
    // shell through its exit trap, which writes the status first.
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLaunchReportTimeoutMs);
    for (;;)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        pollfd watch = {report[0], POLLIN, 0};
        const int ready = poll(&watch, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[32];
        const ssize_t got = read(report[0], buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
        if (text.find('\n') != std::string::npos || text.size() > 16)
            break;
    }
    close(report[0]);
    if (text.empty())
        return 1;
    return std::strtol(text.c_str(), nullptr, 10) == 0 ? 1 : 0;
}

// Reads the first argument of a process's command line, at most 4097 bytes of it.
bool ReadFirstArgument(uint32_t processId, std::string& argument)
{
    argument.clear();
    const std::string path = QelvaroPath("/proc/" + std::to_string(processId) + "/cmdline");
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[4097];
    size_t total = 0;
    while (total < sizeof(buffer))
    {
        const ssize_t got = read(fd, buffer + total, sizeof(buffer) - total);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        total += static_cast<size_t>(got);
    }
    close(fd);
    argument.assign(buffer, strnlen(buffer, total));
    return true;
}

// Stores at most size - 1 characters of the system text into output.
int StoreWide(const std::string& text, wchar_t* output, uint32_t size)
{
    if (!output || size == 0)
        return 0;
    const std::wstring wide = SystemToWide(text);
    const size_t count = std::min<size_t>(wide.size(), size - 1);
    std::wmemcpy(output, wide.data(), count);
    output[count] = L'\0';
    return count > 0 ? 1 : 0;
}

std::string LastComponent(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The directory part as dirname gives it: "." for a bare name and for "./name".
std::string DirectoryPart(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    while (slash > 0 && path[slash - 1] == '/')
        --slash;
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

int HexDigitValue(wchar_t ch)
{
    if (ch >= L'0' && ch <= L'9')
        return ch - L'0';
    if (ch >= L'a' && ch <= L'f')
        return ch - L'a' + 10;
    if (ch >= L'A' && ch <= L'F')
        return ch - L'A' + 10;
    return 0;
}
}  // namespace

// Items of text between separator characters; runs of separators and empty items are skipped.
std::vector<std::wstring> SplitSkippingEmpty(const std::wstring& text, wchar_t separator)
{
    std::vector<std::wstring> items;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find(separator, start);
        if (end == std::wstring::npos)
            end = text.size();
        if (end > start)
            items.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

// ---- Program and URL launching ----

bool MakeShellWord(const std::wstring& text, std::wstring& word)
{
    word = L"'";
    for (wchar_t ch : text)
    {
        if (ch == 0)
        {
            word.clear();
            return false;
        }
        if (ch == L'\'')
            word += L"'\\''";
        else
            word += ch;
    }
    word += L"'";
    return true;
}

int QelExec(const wchar_t* commandLine, int /*show*/, void* /*processInformation*/)
{
    if (!commandLine)
        return 0;
    const size_t length = std::wcslen(commandLine);
    if (length > kQelMaxExecChars || IsBlankText(commandLine))
        return 0;
    std::string command;
    if (!NarrowForSystem(commandLine, length, command))
        return 0;
    // The line reaches the shell as an argument, never as part of the script, so nothing in it
    // can end the script's own commands; a line that does not parse is refused before anything
    // runs. The line break after it ends it even when it ends in a backslash.
    const char* const prologue = "qel_line=$1\n"
                                 "set --\n"
                                 "/bin/sh -n -c \"$qel_line\" || exit 2\n";
    if (IsOneProgramLine(command))
    {
        // A subshell in the background execs the program with the report pipe closed for it; its
        // exit trap runs only when the exec failed.
        return RunLaunchScript(std::string(prologue) + "(trap 'echo $? >&9' EXIT\n"
                                                       "{ eval \"exec $qel_line\"\n"
                                                       "} 9>&-\n"
                                                       ") &\n",
                               command + "\n");
    }
    // Anything else runs as typed in a background subshell, without the report pipe: started once
    // the shell took it.
    return RunLaunchScript(std::string(prologue) + "(eval \"unset qel_line\n$qel_line\"\n"
                                                   ") 9>&- &\n",
                           command + "\n");
}

int RunAppOrURL(const wchar_t* command, int show, HWND /*window*/, const wchar_t* browser)
{
    if (!command || IsBlankText(command))
        return 0;
    const std::wstring trimmed = TrimString(std::wstring(command), std::wstring(kTrimBlanks));
    std::vector<wchar_t> expanded(kQelCommandBufferChars, L'\0');
    if (!ReplaceEnvVariables(expanded.data(), expanded.size(), trimmed.c_str(), L"%"))
        return 0;
    const std::wstring text(expanded.data());

    const size_t dot = text.rfind(L'.');
    if (dot != std::wstring::npos && text.size() - dot == 4 && StartsWithNoCase(text, dot, L".lnk"))
        DereferenceShellLink(text.c_str(), nullptr, 0, nullptr, 0);

    const bool quoted = HasDoubleQuoteOutsideShellWords(text);
    std::wstring target = text;
    std::wstring arguments;
    if (quoted)
        SplitQuotedProgram(text, target, arguments);
    const bool url = IsUrl(target);
    const std::wstring browserCommand =
        browser ? TrimString(std::wstring(browser), std::wstring(kTrimBlanks)) : std::wstring();

    // A URL or a quoted program path is one argument for the shell, so that '&', ';', "$(" or a
    // blank in it cannot change what runs; configured commands stay shell command lines.
    std::wstring line;
    if (url || quoted)
    {
        std::wstring quotedTarget;
        if (!MakeShellWord(target, quotedTarget))
            return 0;
        if (url && !browserCommand.empty())
            line = browserCommand + L" " + quotedTarget;
        else
            line = arguments.empty() ? quotedTarget : quotedTarget + L" " + arguments;
    }
    else
    {
        line = target;
    }
    return QelExec(line.c_str(), show, nullptr);
}

int ParsingRunAppOrURL(const wchar_t* launchList, int show, HWND window, const wchar_t* browser)
{
    if (!launchList)
        return 0;
    const std::vector<std::wstring> groups = SplitSkippingEmpty(launchList, L'*');
    std::vector<wchar_t> buffer(kQelCommandBufferChars);
    for (const std::wstring& group : groups)
    {
        for (const std::wstring& alternative : SplitSkippingEmpty(group, L'?'))
        {
            const std::vector<std::wstring> parts = SplitSkippingEmpty(alternative, L';');
            if (parts.empty())
                continue;
            std::fill(buffer.begin(), buffer.end(), L'\0');
            if (!GetParsedRegVal(buffer.data(), parts[0].c_str(), L"<", L">", 1))
                break;
            if (RunAppOrURL(buffer.data(), show, window, browser))
                break;
        }
    }
    return groups.empty() ? 0 : 1;
}

int GetParsedRegVal(wchar_t* output, const wchar_t* input, const wchar_t* openMarker, const wchar_t* closeMarker,
                    int backslash)
{
    if (!output || !input)
    {
        errno = EINVAL;
        return 0;
    }
    const wchar_t* open = (openMarker && *openMarker) ? std::wcsstr(input, openMarker) : nullptr;
    if (!open)
    {
        const size_t length = std::wcslen(input);
        if (length >= kQelCommandBufferChars)
        {
            errno = EINVAL;
            return 0;
        }
        std::wmemcpy(output, input, length + 1);
        return 1;
    }

    const std::wstring prefix(input, static_cast<size_t>(open - input));
    const wchar_t* referenceStart = open + std::wcslen(openMarker);
    const wchar_t* close = (closeMarker && *closeMarker) ? std::wcsstr(referenceStart, closeMarker) : nullptr;
    if (!close)
        return 0;
    const std::wstring reference(referenceStart, static_cast<size_t>(close - referenceStart));
    const size_t comma = reference.find(L',');
    if (comma == std::wstring::npos)
        return 0;
    const std::wstring keyPath = reference.substr(0, comma);
    const std::wstring valueName = reference.substr(comma + 1);

    CRegistryKey key(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0);
    if (!key.IsOpen())
        return 0;
    std::wstring value;
    {
        std::vector<wchar_t> text(kQelCommandBufferChars, L'\0');
        uint32_t size = static_cast<uint32_t>(text.size() * sizeof(wchar_t));
        if (key.GetString(valueName.c_str(), text.data(), &size))
            value = text.data();
    }
    if (backslash)
        value += L'\\';

    // A text cut short would launch something else than written: it is refused whole.
    const std::wstring result = prefix + value + (close + std::wcslen(closeMarker));
    if (result.size() >= kQelCommandBufferChars)
    {
        errno = EINVAL;
        return 0;
    }
    std::wmemcpy(output, result.c_str(), result.size() + 1);
    return 1;
}

int ReplaceEnvVariables(wchar_t* output, size_t size, const wchar_t* input, const wchar_t* delimiter)
{
    QelInvalidParameterHandler handler(0);
    if (!output || !input || size == 0)
    {
        errno = EINVAL;
        return 0;
    }
    const std::wstring text(input);
    const std::wstring mark = delimiter ? std::wstring(delimiter) : std::wstring();
    if (mark.empty() || text.find(mark) == std::wstring::npos || text.find(L"http://") != std::wstring::npos ||
        text.find(L"https://") != std::wstring::npos || text.find(L"ftp://") != std::wstring::npos)
    {
        if (text.size() + 1 > size)
        {
            errno = EINVAL;
            return 0;
        }
        std::wmemcpy(output, text.c_str(), text.size() + 1);
        return 1;
    }

    std::wstring result;
    bool fits = true;
    auto append = [&](const std::wstring& piece) {
        if (result.size() + piece.size() + 1 > size)
            fits = false;
        else
            result += piece;
        return fits;
    };
    auto finish = [&](int outcome) {
        std::wmemcpy(output, result.c_str(), result.size() + 1);
        if (!outcome)
            errno = EINVAL;
        return outcome;
    };

    size_t open = text.find(mark);
    if (!append(text.substr(0, open)))
        return finish(0);
    for (;;)
    {
        const size_t nameStart = open + mark.size();
        const size_t close = text.find(mark, nameStart);
        if (close == std::wstring::npos)
            return finish(append(mark + text.substr(nameStart)) ? 1 : 0);

        const std::wstring name = text.substr(nameStart, close - nameStart);
        std::string narrowName;
        const char* value = nullptr;
        if (name.size() <= 4096 && WideToSystem(name, narrowName))
            value = std::getenv(narrowName.c_str());
        if (value && *value)
        {
            const std::wstring wide = SystemToWide(value, strnlen(value, 4095));
            if (result.size() + wide.size() + 2 > size)
                return finish(0);
            result += wide;
        }
        else if (!value)
        {
            if (!append(mark + name + mark))
                return finish(0);
        }

        const size_t after = close + mark.size();
        const size_t next = text.find(mark, after);
        if (next == std::wstring::npos)
        {
            const std::wstring rest = text.substr(after);
            return finish((rest.empty() || append(rest)) ? 1 : 0);
        }
        if (!append(text.substr(after, next - after)))
            return finish(0);
        open = next;
    }
}

int DereferenceShellLink(const wchar_t*, wchar_t*, uint32_t, wchar_t*, uint32_t)
{
    return 0;
}

// ---- Process names ----

int GetExeName(uint32_t processId, wchar_t* output, uint32_t size)
{
    std::string name;
    if (ReadFirstArgument(processId, name))
    {
        name = LastComponent(name);
        const size_t backslash = name.rfind('\\');
        if (backslash != std::string::npos)
            name = name.substr(backslash + 1);
    }
    return StoreWide(name, output, size);
}

int GetFullPathExeName(uint32_t processId, wchar_t* output, uint32_t size)
{
    std::string path;
    ReadFirstArgument(processId, path);
    const std::string program = LastComponent(path);
    if (!program.empty() && DirectoryPart(path) == ".")
    {
        const char* variable = std::getenv("PATH");
        std::vector<std::string> directories;
        TokenizeString(std::string(variable ? variable : ""), directories, ":");
        for (const std::string& directory : directories)
        {
            const std::string candidate = directory + "/" + program;
            struct stat status;
            if (access(candidate.c_str(), X_OK) == 0 && stat(candidate.c_str(), &status) == 0 &&
                S_ISREG(status.st_mode))
            {
                path = candidate;
                break;
            }
        }
    }
    return StoreWide(path, output, size);
}

// ---- Directories ----

int CreateDirectory(const wchar_t* path)
{
    return CreateDirectory(path, 0777);
}

int CreateDirectory(const wchar_t* path, mode_t mode)
{
    if (!path)
        return 0;
    const size_t length = std::wcslen(path);
    std::string narrow;
    if (length >= 4096 || !NarrowForSystem(path, length, narrow))
        return 0;
    return mkdir(narrow.c_str(), mode) == 0 ? 1 : 0;
}

int CreateDirectoryPath(const wchar_t* path)
{
    return CreateDirectoryPath(path, 0777);
}

int CreateDirectoryPath(const wchar_t* path, mode_t mode)
{
    if (!path)
        return 0;
    std::wstring text(path);
    if (text.size() >= 4096)
        return 0;
    std::replace(text.begin(), text.end(), L'\\', L'/');
    const bool absolute = !text.empty() && text[0] == L'/';

    std::wstring current = absolute ? L"/" : L"";
    bool first = true;
    for (const std::wstring& component : SplitSkippingEmpty(text, L'/'))
    {
        if (!first)
            current += L'/';
        current += component;
        first = false;
        struct stat status;
        if (QelStatPath(current.c_str(), &status) == 0)
            continue;
        if (!CreateDirectory(current.c_str(), mode))
            return 0;
    }
    return 1;
}

// ---- Text ----

int _ftprintf(FILE* file, const wchar_t* format, ...)
{
    if (!file || !format)
        return -1;
    const std::wstring converted = _wformat(format);
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vfwprintf(file, converted.c_str(), arguments);
    va_end(arguments);
    return written;
}

int wcscat_s(wchar_t* destination, size_t size, const wchar_t* source)
{
    if (destination && source && size > 0)
    {
        const size_t have = wcsnlen(destination, size);
        const size_t add = std::wcslen(source);
        if (have < size && have + add + 1 <= size)
        {
            std::wmemcpy(destination + have, source, add + 1);
            return 0;
        }
    }
    errno = EINVAL;
    return EINVAL;
}

void AddQuoteToString(wchar_t* text, size_t size)
{
    if (!text)
        return;
    const size_t length = wcsnlen(text, size);
    if (length >= size || length + 3 > size)
        return;
    std::wmemmove(text + 1, text, length);
    text[0] = L'"';
    text[length + 1] = L'"';
    text[length + 2] = L'\0';
}

std::wstring RemoveShortCutFromString(const std::wstring& text)
{
    std::wstring result(text);
    for (size_t i = 0; i < result.size(); ++i)
    {
        if (result[i] != L'&')
            continue;
        if (i + 1 < result.size() && result[i + 1] == L'&')
        {
            ++i;
            continue;
        }
        if (i > 0 && result[i - 1] == L'(' && i + 2 < result.size() && result[i + 2] == L')')
            result.erase(i - 1, 4);
        else
            result.erase(i, 1);
        break;
    }
    return result;
}

std::vector<uint32_t>* GetVectorOfUIntFromString(const wchar_t* text, const wchar_t* delimiters,
                                                 std::vector<uint32_t>* numbers)
{
    if (!numbers)
        return nullptr;
    numbers->clear();
    if (!text)
        return numbers;
    const std::wstring separators = delimiters ? delimiters : L"";
    const std::wstring whole(text);
    size_t start = 0;
    while (start < whole.size())
    {
        size_t end = separators.empty() ? std::wstring::npos : whole.find_first_of(separators, start);
        if (end == std::wstring::npos)
            end = whole.size();
        if (end > start)
        {
            const std::wstring item = whole.substr(start, end - start);
            numbers->push_back(static_cast<uint32_t>(std::wcstoul(item.c_str(), nullptr, 0)));
        }
        start = end + 1;
    }
    return numbers;
}

int ConvertEncoding(const char* to, const char* from, const char* bytes, size_t count, std::wstring& out)
{
    out.clear();
    if (!to || !from || !bytes)
        return 0;
    CLinuxEncoding encoding(to, from);
    return encoding.Convert(bytes, count, out);
}

int ConvertEncoding(const char* to, const char* from, const char* bytes, size_t count, std::string& out)
{
    out.clear();
    if (!to || !from || !bytes)
        return 0;
    CLinuxEncoding encoding(to, from);
    return encoding.Convert(bytes, count, out);
}

// ---- Time ----

int SleepForSecondsNanoseconds(long seconds, long nanoseconds)
{
    timespec request = {static_cast<time_t>(seconds), nanoseconds};
    timespec remaining = {0, 0};
    while (nanosleep(&request, &remaining) != 0)
    {
        if (errno != EINTR)
            return -1;
        request = remaining;
    }
    return 0;
}

// ---- Fixed platform answers ----

uint32_t GetOSEditionType(uint32_t, uint32_t, uint32_t, uint32_t)
{
    return 0;
}

int Is64BitOS()
{
    return 0;
}

int IsWow64Proc()
{
    return 0;
}

int HaveAdministratorPriviledge()
{
    return 0;
}

int SetProcessPriority(int)
{
    return 0;
}

HWND HwndUnderPointer()
{
    return nullptr;
}

int IsImmersiveHWND(HWND)
{
    return 0;
}

int GetCurrentUserPrivilege(int* privilege)
{
    if (privilege)
        *privilege = 1;
    return 0;
}

void ForceWindowToForeground(HWND)
{
}

void SetEnhScheduleTaskNameAndPath(const wchar_t*, const wchar_t*)
{
}

int SetupContextForQelUUID()
{
    return 1;
}

void CleanupContextForQelUUID()
{
}

int QelGetCurrentModule(wchar_t*, uint32_t)
{
    return 0;
}

std::wstring GetApplicationDataPath()
{
    return std::wstring();
}

std::wstring GetQelComLocalManifestFilename()
{
    return std::wstring();
}

std::wstring GetQelUUID(void*, const wchar_t*, const wchar_t*)
{
    return std::wstring();
}

std::wstring GetFilenameWithQelUUID(const wchar_t* fileName)
{
    return fileName ? std::wstring(fileName) : std::wstring();
}

std::wstring GetStringWithQelUUID(const wchar_t* text, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*)
{
    return text ? std::wstring(text) : std::wstring();
}

void MapGUIDwithQelUUID(GUID* identifier, const wchar_t* text)
{
    if (!identifier || !text)
        return;
    while (*text == L'_')
        ++text;
    const size_t length = std::wcslen(text);
    unsigned char* bytes = reinterpret_cast<unsigned char*>(identifier);
    const size_t count = std::min(length, sizeof(GUID));
    for (size_t i = 0; i < count; ++i)
        bytes[sizeof(GUID) - 1 - i] =
            static_cast<unsigned char>(bytes[sizeof(GUID) - 1 - i] + HexDigitValue(text[length - 1 - i]));
}
