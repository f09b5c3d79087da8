// Pictures by name or numeric resource identifier, in the manner of Windows bitmap, icon and cursor
// resources: the index file "Bitmaps.rc" of a program's resource directory maps names to picture
// files below that directory, and a name is loaded into a toolkit bitmap of its section's type.
// The daemon and the control panel each keep one manager, used on the GUI thread only.
//
// Bitmaps.rc is read line by line, each line ended by a line feed (a last line without one is not
// used): a line that is exactly "[HEADER]", "[BMP]", "[CUR]", "[ICO]" or "[PNG]" selects the section
// of the lines after it; any other line of at least two words (white space between) is an entry of
// the current section: its name (upper-cased) and its file word, whose first and last characters
// (the quotes) are dropped and whose backslashes become "/". Blank lines, one-word lines, lines
// before the first header and the entries of [HEADER] are skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

class wxBitmap;

class CImageMgr
{
public:
    // The index file's name in a resource directory.
    static const char* const kIndexFileName;
    // Characters of a name that a lookup reads.
    static constexpr size_t kMaxNameChars = 4096;

    // The toolkit's bitmap types of the four sections (wxBitmapType values).
    static constexpr int kBitmapTypeBMP = 1;
    static constexpr int kBitmapTypeICO = 3;
    static constexpr int kBitmapTypeCUR = 5;
    static constexpr int kBitmapTypePNG = 15;

    // Empty directory and tables; adds the toolkit's cursor, icon and PNG file handlers.
    CImageMgr();
    ~CImageMgr();
    CImageMgr(const CImageMgr&) = delete;
    CImageMgr& operator=(const CImageMgr&) = delete;

    // The process's manager, made empty by its first caller and kept until the process ends.
    static CImageMgr* s_pInstance;
    static CImageMgr* GetInstance();

    // Keeps the directory as the base of picture files, then reads the index file's entries into
    // the tables, replacing entries of the same section and name. A missing index adds nothing.
    void LoadResourceFile(const std::string& indexPath, const std::string& directory);
    // Loads the picture of the name (any case; null is the empty name; the first 4096 characters,
    // each cut to its low byte) into the bitmap: from the [BMP] table first, then [CUR], [ICO] and
    // [PNG]. 1 when the file loaded; 0 when no table has the name (the bitmap is left as it was)
    // or the file does not load.
    int LoadImageByName(const wchar_t* name, wxBitmap& bitmap);
    // The identifier in unsigned decimal as the name.
    int LoadImage(uint32_t id, wxBitmap& bitmap);

    const std::string& GetResourceDirectory() const { return m_strResourceDir; }

private:
    typedef std::map<std::string, std::string> CNameTable;

    // The table of a header line; null for [HEADER]. *isHeader tells whether the line is one.
    CNameTable* SectionOf(const std::string& line, bool* isHeader);

    std::string m_strResourceDir;
    CNameTable m_mapBitmaps;
    CNameTable m_mapCursors;
    CNameTable m_mapIcons;
    CNameTable m_mapPngs;
};
