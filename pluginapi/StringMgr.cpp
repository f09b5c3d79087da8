#include "StringMgr.h"

#include "Languages.h"
#include "Paths.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

const char* const pszRAVLIN_ENH_RESOURCE_DIR = "/opt/Qelvaro/Ravlin/Enh";
const char* const pszRAVLIN_CPL_RESOURCE_DIR = "/opt/Qelvaro/Ravlin/Cpl";

std::string RavlinEnhResourceDir() { return QelvaroPath(pszRAVLIN_ENH_RESOURCE_DIR); }
std::string RavlinCplResourceDir() { return QelvaroPath(pszRAVLIN_CPL_RESOURCE_DIR); }

CStringMgr* CStringMgr::s_pInstance = nullptr;

namespace
{
// Language and country of a locale value to a code.
struct SLocaleCode
{
    const char* language;
    const char* code;
};

const SLocaleCode s_aLocaleCodes[] = {
    {"en", "US"}, {"de", "GR"}, {"es", "SP"}, {"fr", "FR"}, {"zh", "CH"}, {"ar", "AR"}, {"hr", "CR"},
    {"cs", "CZ"}, {"da", "DK"}, {"nl", "NL"}, {"fi", "FI"}, {"el", "GK"}, {"he", "IL"}, {"hu", "HU"},
    {"id", "ID"}, {"it", "IT"}, {"ja", "JP"}, {"ko", "KR"}, {"nb", "NO"}, {"pl", "PO"}, {"ro", "RM"},
    {"ru", "RU"}, {"sk", "SK"}, {"sl", "SV"}, {"pt", "BR"}, {"sv", "SE"}, {"th", "TH"}, {"tr", "TU"},
};

std::string CodeOfLocale(const std::string& language, const std::string& country)
{
    if (language == "es" && country == "MX")
        return "LA";
    if (language == "fr" && country == "CA")
        return "FC";
    if (language == "zh" && country == "HK")
        return "TZ";
    if (language == "zh" && country == "TW")
        return "TW";
    if (language == "pt" && country == "PT")
        return "PT";
    for (const SLocaleCode& entry : s_aLocaleCodes)
        if (language == entry.language)
            return entry.code;
    return "US";
}

// True when the file is an ELF object of this machine's class whose program headers and every
// segment's file range lie inside the file. The dynamic loader maps the segments without checking
// the file's size, so a library cut short inside a segment would end the process with SIGBUS when
// dlopen touches the missing pages; such a file is treated as one that does not load.
constexpr unsigned char s_nativeElfClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;

bool IsCompleteElfFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool complete = false;
    struct stat status;
    ElfW(Ehdr) header;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        pread(fd, &header, sizeof(header), 0) == static_cast<ssize_t>(sizeof(header)) &&
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == s_nativeElfClass &&
        header.e_phentsize == sizeof(ElfW(Phdr)))
    {
        const unsigned long long size = static_cast<unsigned long long>(status.st_size);
        const unsigned long long tableEnd =
            static_cast<unsigned long long>(header.e_phoff) + 1ULL * header.e_phnum * sizeof(ElfW(Phdr));
        complete = header.e_phoff <= size && tableEnd <= size;
        for (unsigned i = 0; complete && i < header.e_phnum; ++i)
        {
            ElfW(Phdr) segment;
            if (pread(fd, &segment, sizeof(segment), static_cast<off_t>(header.e_phoff + i * sizeof(segment))) !=
                static_cast<ssize_t>(sizeof(segment)))
                complete = false;
            else if (segment.p_type != PT_NULL && segment.p_filesz != 0 &&
                     (segment.p_offset > size || segment.p_filesz > size - segment.p_offset))
                complete = false;
        }
    }
    close(fd);
    return complete;
}

// Closes a dlopen handle when it goes out of scope, also when LoadStrings throws.
struct SLibraryHandle
{
    void* handle;
    ~SLibraryHandle()
    {
        if (handle)
            dlclose(handle);
    }
};
}  // namespace

CStringMgr* CStringMgr::GetInstance()
{
    if (!s_pInstance)
        s_pInstance = new CStringMgr;
    return s_pInstance;
}

std::wstring CStringMgr::LoadString(UiTextId id) const
{
    const auto found = find(id);
    if (found == end())
        return std::wstring();
    return found->second;
}

std::string CStringMgr::GetLanguage()
{
    // Hardened: the value of QELLANG goes into the path that dlopen opens, so only the 33 codes of
    // the table are taken from it; any other value (a path such as "../x" included) gives US, the
    // outcome an unknown code has anyway.
    if (const char* qellang = std::getenv("QELLANG"))
    {
        if (FindUiLanguage(qellang))
            return qellang;
        return "US";
    }
    static const char* const s_apszVariables[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char* variable : s_apszVariables)
    {
        const char* value = std::getenv(variable);
        if (!value || !*value || std::strcmp(value, "POSIX") == 0 || std::strcmp(value, "C") == 0)
            continue;
        const std::string locale(value);
        if (locale.size() == 1)
            return "US";
        const std::string language = locale.substr(0, 2);
        const std::string country = locale.size() > 4 ? locale.substr(3, 2) : std::string("ANY");
        return CodeOfLocale(language, country);
    }
    return "US";
}

void CStringMgr::LoadResourceFile(const std::string& filePath)
{
    clear();
    if (!IsCompleteElfFile(filePath))
        return;
    SLibraryHandle library{dlopen(filePath.c_str(), RTLD_NOW)};
    if (!library.handle)
        return;
    const auto loadStrings = reinterpret_cast<PFN_LoadStrings>(dlsym(library.handle, szLOAD_STRINGS_SYMBOL));
    if (loadStrings)
        loadStrings(*this);
}

std::string CStringMgr::LanguageFilePath(const std::string& directory, const std::string& code)
{
    return directory + "/libuitext" + code + ".so";
}

void CStringMgr::LoadLangResources(const std::string& directory)
{
    const std::string path = LanguageFilePath(directory, GetLanguage());
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0)
    {
        close(fd);
        LoadResourceFile(path);
    }
    else
        LoadResourceFile(LanguageFilePath(directory, "US"));
}
