#include "TempRoot.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>

CScopedTempRoot::CScopedTempRoot()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/qelvaro-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary root");
    m_root = pattern;
    if (const char* previous = std::getenv("QELVARO_ROOT"))
    {
        m_hadPrevious = true;
        m_previous = previous;
    }
    setenv("QELVARO_ROOT", m_root.c_str(), 1);
}

CScopedTempRoot::~CScopedTempRoot()
{
    if (m_hadPrevious)
        setenv("QELVARO_ROOT", m_previous.c_str(), 1);
    else
        unsetenv("QELVARO_ROOT");
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
}

std::string CScopedTempRoot::Prepare(const std::string& fixedPath) const
{
    const std::string path = m_root + fixedPath;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    return path;
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteWholeFile(const std::string& path, const std::string& content)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

bool FileExists(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

bool WaitUntilTrue(const std::function<bool()>& reached, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!reached())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
