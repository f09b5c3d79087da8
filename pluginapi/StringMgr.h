// The string manager: picks the user's language, loads that language's library
// with dlopen, lets its LoadStrings fill the map, closes the library again and then
// answers text requests by identifier. The plug-in library, the daemon and the control panel
// compile the same class.
#pragma once

#include "UiTextMap.h"

#include <string>

// Fixed resource directories of the daemon and the control panel. They are fixed paths: a caller
// passes them through QelvaroPath() (Paths.h) before handing them to LoadLangResources, e.g.
// LoadLangResources(QelvaroPath(pszRAVLIN_ENH_RESOURCE_DIR)), or uses the helpers below.
extern const char* const pszRAVLIN_ENH_RESOURCE_DIR;  // "/opt/Qelvaro/Ravlin/Enh"
extern const char* const pszRAVLIN_CPL_RESOURCE_DIR;  // "/opt/Qelvaro/Ravlin/Cpl"
std::string RavlinEnhResourceDir();  // QelvaroPath(pszRAVLIN_ENH_RESOURCE_DIR)
std::string RavlinCplResourceDir();  // QelvaroPath(pszRAVLIN_CPL_RESOURCE_DIR)

// The string manager is the map from text identifier to text itself: this very object is handed
// to a language library's LoadStrings.
class CStringMgr : public UiTextMap
{
public:
    // The process's shared instance: null until first needed; every user that finds it null
    // creates it (empty) and stores it. Never deleted.
    static CStringMgr* s_pInstance;
    // s_pInstance, created empty first when it is null.
    static CStringMgr* GetInstance();

    // A copy of the text of the identifier, or an empty string when the map has none.
    std::wstring LoadString(UiTextId id) const;

    // The two-letter language code chosen from the environment. "QELLANG", when set, gives the
    // code, but only one of the 33 codes of the table is taken from it: any other value, the
    // empty one included, gives "US". Otherwise the first of LC_ALL, LC_MESSAGES and LANG that is
    // set and is not empty, "POSIX" or "C" decides through the language table; none gives "US".
    static std::string GetLanguage();

    // Empties the map, opens the file with dlopen (RTLD_NOW), lets its "LoadStrings" fill the map
    // and closes the library again. A file that does not load, or that lacks "LoadStrings", leaves
    // the map empty. A file that is not a complete ELF object of this machine (a library cut short,
    // on which dlopen itself would crash with SIGBUS) counts as one that does not load.
    void LoadResourceFile(const std::string& filePath);

    // Loads directory + "/libuitext" + GetLanguage() + ".so" when that file can be opened for
    // reading, else directory + "/libuitextUS.so". The directory is used as given.
    void LoadLangResources(const std::string& directory);

    // The file name of a code's language library in a directory.
    static std::string LanguageFilePath(const std::string& directory, const std::string& code);
};
