#include "WindowTestSupport.h"

#include "StringMgr.h"

#include <wx/window.h>

#include <filesystem>

static ::testing::Environment* const g_pToolkit = ::testing::AddGlobalTestEnvironment(new CWxXvfbEnvironment);

void WindowTest::SetUp()
{
    WxXvfbTest::SetUp();
}

void WindowTest::LoadTexts(const std::string& code)
{
    const std::string directory = RavlinEnhResourceDir();
    std::filesystem::create_directories(directory);
    const std::string file = "libuitext" + code + ".so";
    std::filesystem::copy_file(std::string(QEL_UITEXT_STAGING_ENH_DIR) + "/" + file, directory + "/" + file,
                               std::filesystem::copy_options::overwrite_existing);
    CStringMgr::GetInstance()->LoadResourceFile(directory + "/" + file);
}

wxFont MonospacedFont(int points)
{
    return wxFont(wxFontInfo(points).Family(wxFONTFAMILY_TELETYPE));
}

int CharacterWidth(wxWindow* window)
{
    int width = 0;
    int height = 0;
    window->GetTextExtent("M", &width, &height);
    return width;
}
