#include "ImageMgr.h"

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/log.h>

#include <cctype>
#include <cstdio>
#include <fstream>

const char* const CImageMgr::kIndexFileName = "Bitmaps.rc";

CImageMgr* CImageMgr::s_pInstance = nullptr;

namespace
{
std::string UpperCase(std::string text)
{
    for (char& c : text)
    {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

bool IsBlank(const std::string& line)
{
    return line.find_first_not_of(" \t") == std::string::npos;
}

// The first two words of the line, split at the C locale's white space; false with fewer.
bool FirstTwoWords(const std::string& line, std::string& first, std::string& second)
{
    std::string* const words[] = {&first, &second};
    size_t position = 0;
    for (std::string* word : words)
    {
        while (position < line.size() && std::isspace(static_cast<unsigned char>(line[position])))
            ++position;
        const size_t start = position;
        while (position < line.size() && !std::isspace(static_cast<unsigned char>(line[position])))
            ++position;
        if (position == start)
            return false;
        word->assign(line, start, position - start);
    }
    return true;
}

// The file word without its quotes (its first and last characters, whatever they are), with "/"
// for every backslash.
std::string FileNameOf(const std::string& word)
{
    std::string name = word.size() > 2 ? word.substr(1, word.size() - 2) : std::string();
    for (char& c : name)
    {
        if (c == '\\')
            c = '/';
    }
    return name;
}
}  // namespace

namespace
{
// BMP files load through the handler the toolkit always has; the others are added once per
// process, and only while the toolkit runs: its clean-up is what frees them.
void AddImageHandlers()
{
    if (!wxTheApp)
        return;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_CUR))
        wxImage::AddHandler(new wxCURHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_ICO))
        wxImage::AddHandler(new wxICOHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
}
}  // namespace

CImageMgr::CImageMgr()
{
    AddImageHandlers();
}

CImageMgr::~CImageMgr()
{
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

CImageMgr* CImageMgr::GetInstance()
{
    if (!s_pInstance)
        s_pInstance = new CImageMgr;
    return s_pInstance;
}

CImageMgr::CNameTable* CImageMgr::SectionOf(const std::string& line, bool* isHeader)
{
    *isHeader = true;
    if (line == "[BMP]")
        return &m_mapBitmaps;
    if (line == "[CUR]")
        return &m_mapCursors;
    if (line == "[ICO]")
        return &m_mapIcons;
    if (line == "[PNG]")
        return &m_mapPngs;
    *isHeader = line == "[HEADER]";
    return nullptr;
}

void CImageMgr::LoadResourceFile(const std::string& indexPath, const std::string& directory)
{
    m_strResourceDir = directory;
    std::ifstream index(indexPath, std::ios::binary);
    bool sectionSeen = false;
    CNameTable* section = nullptr;
    std::string line;
    // A line that the end of the file cut off is not used.
    while (std::getline(index, line) && !index.eof())
    {
        if (IsBlank(line))
            continue;
        bool isHeader = false;
        CNameTable* header = SectionOf(line, &isHeader);
        if (isHeader)
        {
            sectionSeen = true;
            section = header;
            continue;
        }
        std::string name;
        std::string fileWord;
        if (!sectionSeen || !FirstTwoWords(line, name, fileWord))
            continue;
        // [HEADER] entries are read and dropped.
        if (section)
            (*section)[UpperCase(name)] = FileNameOf(fileWord);
    }
}

int CImageMgr::LoadImageByName(const wchar_t* name, wxBitmap& bitmap)
{
    std::string narrow;
    for (size_t i = 0; name && name[i] && i < kMaxNameChars; ++i)
        narrow.push_back(static_cast<char>(name[i] & 0xFF));
    narrow = UpperCase(narrow);

    struct STable
    {
        const CNameTable* table;
        int type;
    };
    const STable tables[] = {
        {&m_mapBitmaps, kBitmapTypeBMP},
        {&m_mapCursors, kBitmapTypeCUR},
        {&m_mapIcons, kBitmapTypeICO},
        {&m_mapPngs, kBitmapTypePNG},
    };
    for (const STable& table : tables)
    {
        const auto found = table.table->find(narrow);
        if (found == table.table->end())
            continue;
        const std::string path = m_strResourceDir + "/" + found->second;
        // A file that does not load is the caller's to handle: no toolkit message box for it.
        wxLogNull quiet;
        AddImageHandlers();
        return bitmap.LoadFile(wxString::FromUTF8(path.c_str()), static_cast<wxBitmapType>(table.type)) ? 1 : 0;
    }
    return 0;
}

int CImageMgr::LoadImage(uint32_t id, wxBitmap& bitmap)
{
    wchar_t name[16];
    std::swprintf(name, sizeof name / sizeof name[0], L"%u", id);
    return LoadImageByName(name, bitmap);
}
