#include "FuzzTexts.h"

#include "StringMgr.h"
#include "UiTextTable.h"

#include <cstdio>
#include <set>
#include <string>

namespace
{
bool Load(const char* tablePath, const char* identifiersPath)
{
    std::string error;
    std::set<UiTextId> identifiers;
    if (identifiersPath && !ReadUiTextIdentifierList(identifiersPath, identifiers, error))
    {
        std::fprintf(stderr, "fuzz texts: %s\n", error.c_str());
        return false;
    }
    SUiTextTable table;
    if (!ReadUiTextTable(tablePath, table, error, identifiersPath ? &identifiers : nullptr))
    {
        std::fprintf(stderr, "fuzz texts: %s\n", error.c_str());
        return false;
    }
    static_cast<UiTextMap&>(*CStringMgr::GetInstance()) = UiTextTableMap(table);
    return true;
}
}  // namespace

bool LoadPanelTexts() { return Load(QEL_FUZZ_SOURCE_DIR "/strings/tables/US.txt", nullptr); }

bool LoadDaemonTextTable()
{
    return Load(QEL_FUZZ_SOURCE_DIR "/strings/enh/US.txt", QEL_FUZZ_SOURCE_DIR "/strings/enh/ids.txt");
}
