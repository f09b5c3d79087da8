// Reader of the text tables in the notation of the text lists, shared by the generator that
// the build runs and by the table checks of the tests.
//
// One entry per line: the identifier, a colon, optional blanks and the text in double quotes.
// Inside the quotes "\n" is one line break (LF), "\\" one backslash and "\"" one double quote;
// every other character stands for itself (the file is UTF-8; a text holds Unicode code points).
// Blank lines and lines whose first non-blank character is "#" are comments. Anything else is an
// error, reported with the file and line.
#pragma once

#include "UiTextMap.h"

#include <iosfwd>
#include <set>
#include <string>
#include <vector>

struct SUiTextEntry
{
    UiTextId id = 0;
    std::wstring text;
    int line = 0;  // 1-based line of the table file
};

struct SUiTextTable
{
    std::string path;
    std::vector<SUiTextEntry> entries;  // in the order of the file
};

// Parses one line. Returns 1 for an entry (id and text filled), 0 for a blank or comment line,
// -1 for a line that does not parse (why filled). Identifiers are not checked against the runs.
int ParseUiTextLine(const std::string& line, UiTextId& id, std::wstring& text, std::string& why);

// Parses a whole table: every line must parse, every identifier must belong to the identifier list
// when one is given (another program's table), else to the 61 runs of the suite's table, and none
// may be named twice. On failure returns false with error set to "<path>:<line>: <what is wrong>".
bool ParseUiTextTable(const std::string& path, std::istream& in, SUiTextTable& table, std::string& error,
                      const std::set<UiTextId>* identifiers = nullptr);
bool ReadUiTextTable(const std::string& path, SUiTextTable& table, std::string& error,
                     const std::set<UiTextId>* identifiers = nullptr);

// An identifier list: one decimal identifier a line (1 to 65535, each once), optionally followed by
// blanks and a "#" comment; blank and comment lines are skipped. False with error set to
// "<path>:<line>: <what is wrong>" otherwise.
bool ParseUiTextIdentifierList(const std::string& path, std::istream& in, std::set<UiTextId>& identifiers,
                               std::string& error);
bool ReadUiTextIdentifierList(const std::string& path, std::set<UiTextId>& identifiers, std::string& error);

// The table's texts by identifier.
UiTextMap UiTextTableMap(const SUiTextTable& table);

// The placeholders of a format in order: the letter of each "%s" and "%d" ("%%" is one percent
// sign and no placeholder), e.g. "sdds" for device-name format 100.
std::string UiTextPlaceholders(const std::wstring& text);

// The rule a translated format keeps: its placeholders are a prefix of those of its
// US English text (it may drop trailing ones, never add or reorder one).
bool UiTextPlaceholdersArePrefix(const std::wstring& translated, const std::wstring& us);

// What keeps a translation table from following the US English one: each identifier missing from
// the translation or not in the US table, and each text whose placeholders are not a prefix of its
// US text's. Empty when the translation follows the rules.
std::vector<std::string> UiTextTranslationProblems(const UiTextMap& us, const UiTextMap& translation);

// C++ source of a wide string literal holding exactly the text (used by the generator).
std::string UiTextWideLiteral(const std::wstring& text);
