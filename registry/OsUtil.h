// OS and process utilities that every deliverable carries: launching programs and URLs from
// configured command lines, environment and registry references in them, process names,
// directory paths, wide-text helpers, sleeping, the registry key dump, language names and the
// fixed answers that code written for Windows expects.
#pragma once

#include "OsName.h"
#include "RegistryEx.h"
#include "WinHelpers.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <sys/types.h>
#include <vector>

#ifndef QEL_HWND_DEFINED
#define QEL_HWND_DEFINED
typedef struct HWND__* HWND;
#endif

#ifndef QEL_GUID_DEFINED
#define QEL_GUID_DEFINED
struct _GUID
{
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
typedef _GUID GUID;
#endif
static_assert(sizeof(GUID) == 16, "an identifier is 16 bytes");

// Root handle of HKEY_CLASSES_ROOT; only its name is ever shown.
#ifndef HKEY_CLASSES_ROOT
#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<intptr_t>(-0x7FFFFFFF - 1)))  // 0x80000000
#endif

#ifndef REG_EXPAND_SZ
#define REG_EXPAND_SZ 2
#endif
#ifndef REG_MULTI_SZ
#define REG_MULTI_SZ 7
#endif

// Size in characters of the launcher's work buffers (terminator included).
constexpr size_t kQelCommandBufferChars = 4096;
// Longest command line QelExec hands to the shell.
constexpr size_t kQelMaxExecChars = 4094;

// ---- Program and URL launching ----

// Runs one configured command line through /bin/sh -c in the background (stdin from /dev/null, as
// for any background job), as typed: lists ("a; b", "a && b"), pipes, redirections and quoting
// work as in a shell. The line reaches the shell as its UTF-8 bytes (WideToSystem). 1 when the
// shell took the line, 0 when the line is empty, longer than kQelMaxExecChars, holds a character
// that has no such bytes (a character 0 among them), does not parse, or the shell cannot be
// started; a line that is one program with its arguments also gives 0 when that program cannot
// be found or started. Never waits for a started program to end. show and processInformation are
// not used.
int QelExec(const wchar_t* commandLine, int show = 0, void* processInformation = nullptr);

// The one way a path or name becomes part of a command line: one shell word, in single quotes,
// each single quote inside written as '\''. Whatever the text holds (blanks, "$(", backquotes,
// '&', '|', '>', quotes, line breaks, any character), the shell reads it back as exactly that text.
// False, with word emptied, for a character 0, which no argument can hold.
bool MakeShellWord(const std::wstring& text, std::wstring& word);

// Starts a program or opens a URL. Environment references ("%NAME%") are expanded first. A URL
// ("scheme://..." or "www....") goes to the browser command as one quoted argument; without a
// browser command it is run itself, quoted. A program path written in double quotes runs that
// program with the arguments written after it (a double quote inside the single quotes of a shell
// word is part of a name, not such a quote); any other text, a stored shell word with its
// arguments among it, runs as a configured command line. The result of QelExec, or 0 when there is
// nothing to run.
int RunAppOrURL(const wchar_t* command, int show, HWND window, const wchar_t* browser = nullptr);

// Runs a launch list: groups separated by '*', each a list of alternatives separated by
// '?' of which the first that starts wins, each alternative a list of ';'-separated parts of which
// only the first is used; "<KEY,VALUE>" references are resolved first. 1 when the list
// held a group, whatever was started.
int ParsingRunAppOrURL(const wchar_t* launchList, int show, HWND window, const wchar_t* browser = nullptr);

// Resolves the first open ... close reference of input, "KEY,VALUE" under HKLM, into output
// (kQelCommandBufferChars characters): the text before it, the value, a backslash when
// backslash is set, the text after it. Input without an open marker is copied. 0 without a close
// marker or ',', for a key that does not open (output untouched), and with errno EINVAL for a
// missing argument or a result that does not fit.
int GetParsedRegVal(wchar_t* output, const wchar_t* input, const wchar_t* openMarker, const wchar_t* closeMarker,
                    int backslash);

// Expands environment variables written between two delimiters. An unset variable stays as
// written with its delimiters; one set to the empty text expands to nothing. Text holding
// "http://", "https://" or "ftp://" is copied unchanged. 0 with errno EINVAL when the result
// does not fit size characters with its terminator.
int ReplaceEnvVariables(wchar_t* output, size_t size, const wchar_t* input, const wchar_t* delimiter);

// There are no shell links on this platform: always 0, nothing changed.
int DereferenceShellLink(const wchar_t* linkPath, wchar_t* target, uint32_t targetSize, wchar_t* arguments,
                         uint32_t argumentsSize);

// ---- Process names ----

// The program name of a running process (last path component of its first argument, and the
// part after a last '\'), cut to size - 1 characters. 1 when a character was stored.
int GetExeName(uint32_t processId, wchar_t* output, uint32_t size);
// The first argument of a running process; a program named without a directory is searched
// along PATH. 1 when a character was stored.
int GetFullPathExeName(uint32_t processId, wchar_t* output, uint32_t size);

// ---- Directories ----

// mkdir of one directory, mode 0777 when none is given (both subject to the umask); 1 on success.
int CreateDirectory(const wchar_t* path);
int CreateDirectory(const wchar_t* path, mode_t mode);
// Creates every missing directory of path ('\' taken as '/') from the top down; 1 when the
// whole path exists afterwards.
int CreateDirectoryPath(const wchar_t* path);
int CreateDirectoryPath(const wchar_t* path, mode_t mode);

// ---- Text ----

// Wide formatted print in which "%s" takes a wide string (the format goes through _wformat).
// The stream becomes wide-oriented, as with any wide print.
int _ftprintf(FILE* file, const wchar_t* format, ...);

// Bounded append: 0, or 22 (EINVAL, also stored in errno) when an argument is missing or the
// result would not fit size characters with its terminator.
int wcscat_s(wchar_t* destination, size_t size, const wchar_t* source);
// Wraps text in double quotes in place when the result fits size characters; else unchanged.
void AddQuoteToString(wchar_t* text, size_t size);
// The text without its first menu mnemonic: a single '&', or a whole "(&X)" group; "&&" stays.
std::wstring RemoveShortCutFromString(const std::wstring& text);
// Items of text between separator characters; runs of separators and empty items are skipped.
std::vector<std::wstring> SplitSkippingEmpty(const std::wstring& text, wchar_t separator);
// Empties numbers and fills it with the items of text split at any of delimiters (empty items
// skipped), each read as decimal, 0x hexadecimal or 0 octal; returns numbers (null: nothing done).
std::vector<uint32_t>* GetVectorOfUIntFromString(const wchar_t* text, const wchar_t* delimiters,
                                                 std::vector<uint32_t>* numbers);
// iconv conversion of count bytes into out (emptied first); 1 on success, 1 for no bytes, 0 for a
// missing name or data, an unknown pair or invalid input.
int ConvertEncoding(const char* to, const char* from, const char* bytes, size_t count, std::wstring& out);
int ConvertEncoding(const char* to, const char* from, const char* bytes, size_t count, std::string& out);

// ---- Time ----

// Sleeps the whole time, going back to sleep after a signal; 0, or -1 on another failure.
int SleepForSecondsNanoseconds(long seconds, long nanoseconds);

// ---- Fixed platform answers ----

uint32_t GetOSEditionType(uint32_t majorVersion, uint32_t minorVersion, uint32_t servicePackMajor,
                          uint32_t servicePackMinor);
int Is64BitOS();
int IsWow64Proc();
int HaveAdministratorPriviledge();
int SetProcessPriority(int priority);
HWND HwndUnderPointer();
int IsImmersiveHWND(HWND window);
// Every user may keep profiles: stores 1, returns 0.
int GetCurrentUserPrivilege(int* privilege);
void ForceWindowToForeground(HWND window);
void SetEnhScheduleTaskNameAndPath(const wchar_t* taskName, const wchar_t* path);
int SetupContextForQelUUID();
void CleanupContextForQelUUID();
int QelGetCurrentModule(wchar_t* buffer, uint32_t size);
std::wstring GetApplicationDataPath();
std::wstring GetQelComLocalManifestFilename();
// The system has no product identifier: empty, and the texts built with it come back unchanged.
std::wstring GetQelUUID(void* context, const wchar_t* separator, const wchar_t* prefix);
std::wstring GetFilenameWithQelUUID(const wchar_t* fileName);
std::wstring GetStringWithQelUUID(const wchar_t* text, const wchar_t* text1, const wchar_t* text2,
                                  const wchar_t* text3, const wchar_t* text4);
// Adds the hexadecimal digit values of text's last characters (leading '_' skipped) to the
// identifier's bytes, the last character to the 16th byte and backwards; never past the 16 bytes.
void MapGUIDwithQelUUID(GUID* identifier, const wchar_t* text);

// Stands where Windows code installs a handler for invalid C library arguments; does nothing.
class QelInvalidParameterHandler
{
public:
    explicit QelInvalidParameterHandler(int) {}
    ~QelInvalidParameterHandler() {}
};

// ---- Registry key dump ----

// Writes "\n", a header with indent + 1 blanks, the root's name and path, then the key's values
// at indent + 3 blanks and its subkeys, recursively at indent + 2. indent is kept within 0..253.
void DumpRegistryKey(FILE* file, HKEY root, const wchar_t* path, int32_t indent);
// One value line as the dump writes it, with indent blanks (at most 256) in front.
void DumpRegistryValue(FILE* file, int indent, const wchar_t* name, uint32_t type, const void* data, uint32_t length);

// ---- Language names ----

// English name of a Windows language identifier; "Others" for one it does not know.
const wchar_t* LangIDToStr(uint16_t languageId);
// Identifier of a language library's two-letter code (exact case); 0x409 for any other code.
uint16_t LangAbbrToID(const std::wstring& code);
