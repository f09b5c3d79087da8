// The image manager: the Bitmaps.rc index read into its four tables and pictures loaded by name or
// identifier, with picture files of every kind that the test writes into the daemon's resource
// directory of its root.
#include "ImageMgr.h"

#include "StringMgr.h"
#include "WxXvfb.h"

#include <wx/bitmap.h>
#include <wx/image.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
class ImageMgrTest : public WxXvfbTest
{
protected:
    void SetUp() override
    {
        WxXvfbTest::SetUp();
        if (IsSkipped())
            return;
        m_strDir = RavlinEnhResourceDir();
        std::filesystem::create_directories(m_strDir);
    }

    // A picture of width x height pixels written as the type; its size tells which file loaded.
    void WritePicture(const std::string& name, int width, int height, wxBitmapType type)
    {
        const std::string path = m_strDir + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        wxImage image(width, height);
        image.SetRGB(wxRect(0, 0, width, height), 200, 40, 40);
        ASSERT_TRUE(image.SaveFile(wxString::FromUTF8(path.c_str()), type)) << path;
    }

    std::string WriteIndex(const std::string& text, const std::string& name = "Bitmaps.rc")
    {
        const std::string path = m_strDir + "/" + name;
        WriteWholeFile(path, text);
        return path;
    }

    // The size of what the name loads, "none" when it does not.
    std::string Loaded(const std::wstring& name)
    {
        wxBitmap bitmap;
        if (!m_Manager.LoadImageByName(name.c_str(), bitmap))
            return "none";
        return std::to_string(bitmap.GetWidth()) + "x" + std::to_string(bitmap.GetHeight());
    }

    CImageMgr m_Manager;
    std::string m_strDir;
};
}  // namespace

TEST_F(ImageMgrTest, TheIndexFillsItsSectionsLineByLine)
{
    WritePicture("Plain.png", 2, 2, wxBITMAP_TYPE_PNG);
    WritePicture("Mixed.png", 3, 3, wxBITMAP_TYPE_PNG);
    WritePicture("sub/Deep.png", 4, 4, wxBITMAP_TYPE_PNG);
    WritePicture("Both.bmp", 5, 5, wxBITMAP_TYPE_BMP);
    WritePicture("Both.png", 6, 6, wxBITMAP_TYPE_PNG);
    WritePicture("Early.png", 7, 7, wxBITMAP_TYPE_PNG);
    const std::string longName(CImageMgr::kMaxNameChars, 'N');
    WriteIndex("Early \"Early.png\"\n"
               "[bmp]\n"
               "LowerFirst \"Plain.png\"\n"
               "[HEADER]\n"
               "Head \"Plain.png\"\n"
               "\n"
               " \t \n"
               "[PNG]\n"
               "plain \"Plain.png\" further words\n"
               "MiXeD\t'Mixed.png'\n"
               "Unquoted xPlain.pngx\n"
               "Slashed \"sub\\Deep.png\"\n"
               "Doubled \"sub\\\\Deep.png\"\n"
               "OneWord\n"
               "Short \"\"\n"
               "Tiny x\n"
               "[bmp]\n"
               "AfterLowerHeader \"Plain.png\"\n"
               "[CURSORS]\n"
               "AfterUnknownHeader \"Plain.png\"\n"
               " [PNG]\n"
               "AfterSpacedHeader \"Plain.png\"\n"
               "Both \"Both.png\"\n"
               "Replaced \"Plain.png\"\n"
               "Replaced \"Mixed.png\"\n" +
               longName + " \"Plain.png\"\n"
               "[BMP]\n"
               "Both \"Both.bmp\"\n"
               "[PNG]\n"
               "Unended \"Plain.png\"");
    m_Manager.LoadResourceFile(m_strDir + "/Bitmaps.rc", m_strDir);
    EXPECT_EQ(m_strDir, m_Manager.GetResourceDirectory());

    const struct
    {
        const wchar_t* name;
        const char* loaded;
    } cases[] = {
        {L"Early", "none"},              // before the first header
        {L"LowerFirst", "none"},         // "[bmp]" is no header: still before the first
        {L"Head", "none"},               // [HEADER] entries are dropped
        {L"PLAIN", "2x2"},               // names in any case; further words ignored
        {L"plain", "2x2"},
        {L"mixed", "3x3"},               // any quote characters go, the file name keeps its case
        {L"Unquoted", "2x2"},            // its first and last letters go
        {L"Slashed", "4x4"},             // backslashes become slashes
        {L"Doubled", "4x4"},
        {L"OneWord", "none"},            // skipped, and the section stays
        {L"Short", "none"},              // an empty file name
        {L"Tiny", "none"},
        {L"AfterLowerHeader", "2x2"},    // "[bmp]" is no header: still [PNG]
        {L"AfterUnknownHeader", "2x2"},
        {L"AfterSpacedHeader", "2x2"},
        {L"Both", "5x5"},                // [BMP] before [PNG], as a Windows bitmap
        {L"Replaced", "3x3"},            // the later line wins
        {L"Unended", "none"},            // a last line without a line feed is not used
        {L"\x0170lain", "2x2"},          // each character keeps its low byte
    };
    for (const auto& entry : cases)
        EXPECT_EQ(entry.loaded, Loaded(entry.name)) << "name " << wxString(entry.name);

    // The first 4096 characters of a longer name are looked up.
    EXPECT_EQ("2x2", Loaded(std::wstring(CImageMgr::kMaxNameChars + 10, L'n')));
    EXPECT_EQ("none", Loaded(std::wstring(CImageMgr::kMaxNameChars - 1, L'n')));
    wxBitmap bitmap;
    EXPECT_EQ(0, m_Manager.LoadImageByName(nullptr, bitmap));
}

TEST_F(ImageMgrTest, CarriageReturnsStoreNothingAndASecondIndexAddsAndReplaces)
{
    WritePicture("One.png", 2, 2, wxBITMAP_TYPE_PNG);
    WritePicture("Two.png", 3, 3, wxBITMAP_TYPE_PNG);
    m_Manager.LoadResourceFile(WriteIndex("[PNG]\r\nOne \"One.png\"\r\n", "Crlf.rc"), m_strDir);
    EXPECT_EQ("none", Loaded(L"One"));
    // A missing index keeps the entries and takes the directory.
    m_Manager.LoadResourceFile(WriteIndex("[PNG]\nOne \"One.png\"\nKept \"One.png\"\n", "First.rc"), m_strDir);
    EXPECT_EQ("2x2", Loaded(L"One"));
    m_Manager.LoadResourceFile(m_strDir + "/Missing.rc", m_strDir);
    EXPECT_EQ("2x2", Loaded(L"Kept"));

    // Another directory with a picture of the same file name: entries found before now resolve there.
    const std::string other = m_strDir + "/other";
    std::filesystem::create_directories(other);
    WritePicture("other/One.png", 8, 8, wxBITMAP_TYPE_PNG);
    m_Manager.LoadResourceFile(WriteIndex("[PNG]\nOne \"Two.png\"\n", "Second.rc"), other);
    EXPECT_EQ(other, m_Manager.GetResourceDirectory());
    EXPECT_EQ("none", Loaded(L"One"));  // Two.png is not in the new directory
    EXPECT_EQ("8x8", Loaded(L"Kept"));  // One.png is, and is another picture
}

TEST_F(ImageMgrTest, PicturesLoadByIdentifierAsTheirSectionsTypeAndFailuresLeaveTheBitmap)
{
    WritePicture("Zero.png", 2, 2, wxBITMAP_TYPE_PNG);
    WritePicture("Largest.png", 3, 3, wxBITMAP_TYPE_PNG);
    WritePicture("Icon.ico", 16, 16, wxBITMAP_TYPE_ICO);
    WritePicture("Cursor.cur", 32, 32, wxBITMAP_TYPE_CUR);
    WritePicture("Picture.bmp", 9, 9, wxBITMAP_TYPE_BMP);
    WriteWholeFile(m_strDir + "/Corrupt.png", "\x89PNG\r\n\x1a\n not a picture");
    WriteIndex("[PNG]\n0 \"Zero.png\"\n4294967295 \"Largest.png\"\nCorrupt \"Corrupt.png\"\n"
               "Absent \"Absent.png\"\nDirectory \"..\"\n"
               "[ICO]\n7 \"Icon.ico\"\n"
               "[CUR]\n8 \"Cursor.cur\"\n"
               "[BMP]\n9 \"Picture.bmp\"\n");
    m_Manager.LoadResourceFile(m_strDir + "/" + CImageMgr::kIndexFileName, m_strDir);

    const struct
    {
        uint32_t id;
        int size;
    } loads[] = {{0, 2}, {4294967295u, 3}, {7, 16}, {8, 32}, {9, 9}};
    for (const auto& load : loads)
    {
        wxBitmap bitmap;
        EXPECT_EQ(1, m_Manager.LoadImage(load.id, bitmap)) << load.id;
        EXPECT_EQ(load.size, bitmap.GetWidth()) << load.id;
    }

    wxBitmap kept(5, 4);
    EXPECT_EQ(0, m_Manager.LoadImage(1, kept));
    EXPECT_EQ(0, m_Manager.LoadImageByName(L"4294967296", kept));
    EXPECT_EQ(5, kept.GetWidth());
    EXPECT_EQ(4, kept.GetHeight());
    for (const wchar_t* broken : {L"Corrupt", L"Absent", L"Directory"})
    {
        wxBitmap bitmap;
        EXPECT_EQ(0, m_Manager.LoadImageByName(broken, bitmap)) << wxString(broken);
    }

    // The process's manager is made once.
    CImageMgr* instance = CImageMgr::GetInstance();
    EXPECT_EQ(instance, CImageMgr::GetInstance());
    EXPECT_EQ(instance, CImageMgr::s_pInstance);
}
