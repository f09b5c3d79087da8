// The user-interface text tables: any text parses or is refused with a reason, and what parses
// gives its placeholders, its C++ literals and its comparison with itself without harm.
#include "UiTextTable.h"

#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);

    // Line by line as the checks read single lines, then as a whole table.
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        UiTextId id = 0;
        std::wstring entry;
        std::string why;
        if (ParseUiTextLine(line, id, entry, why) == 1)
        {
            UiTextPlaceholders(entry);
            UiTextWideLiteral(entry);
            UiTextPlaceholdersArePrefix(entry, entry);
        }
    }

    std::istringstream in(text);
    SUiTextTable table;
    std::string error;
    if (ParseUiTextTable("fuzz.txt", in, table, error))
    {
        const UiTextMap map = UiTextTableMap(table);
        UiTextTranslationProblems(map, map);
        UiTextTranslationProblems(map, UiTextMap());
    }
    return 0;
}
