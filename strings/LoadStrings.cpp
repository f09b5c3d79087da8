// The body of every language library. The build compiles this file once per language
// with that language's generated table (UiTextTable.inc, made by the generator from
// tables/<code>.txt) on the include path; the library exports LoadStrings and nothing else.
#include "UiTextMap.h"

#include <cstddef>

namespace
{
struct SUiTextEntry
{
    UiTextId id;
    unsigned length;  // code points
    const wchar_t* text;
};

#include "UiTextTable.inc"
}  // namespace

// Copies every text of the table into the caller's map, in ascending order of identifier: an entry
// that the map lacks is created, an existing one gets the library's text, every other entry stays.
// The map's strings own their characters, so the caller may close the library right afterwards.
// Running out of memory throws std::bad_alloc to the caller; the entries stored so far stay.
extern "C" __attribute__((visibility("default"))) void LoadStrings(UiTextMap& rmStrings)
{
    for (unsigned i = 0; i < s_nUiTexts; ++i)
    {
        const SUiTextEntry& entry = s_aUiTexts[i];
        std::wstring text(entry.text, entry.length);
        const auto found = rmStrings.lower_bound(entry.id);
        if (found != rmStrings.end() && found->first == entry.id)
            found->second.swap(text);
        else
            rmStrings.emplace_hint(found, entry.id, std::move(text));
    }
}
