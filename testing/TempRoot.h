// Gives a test its own file-system root: QELVARO_ROOT points at a fresh temporary folder for the
// test's lifetime, and the folder is removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

class CScopedTempRoot
{
public:
    CScopedTempRoot();
    ~CScopedTempRoot();
    CScopedTempRoot(const CScopedTempRoot&) = delete;
    CScopedTempRoot& operator=(const CScopedTempRoot&) = delete;

    const std::string& Root() const { return m_root; }
    // The relocated form of a fixed absolute path, its parent folders created.
    std::string Prepare(const std::string& fixedPath) const;

private:
    std::string m_root;
    std::string m_previous;
    bool m_hadPrevious = false;
};

class TempRootTest : public ::testing::Test
{
protected:
    const std::string& Root() const { return m_root.Root(); }
    std::string Prepare(const std::string& fixedPath) const { return m_root.Prepare(fixedPath); }

private:
    CScopedTempRoot m_root;
};

// Small file helpers for tests.
std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& content);
bool FileExists(const std::string& path);

// Waits until reached() holds, asking every millisecond, for at most bound; whether it held.
bool WaitUntilTrue(const std::function<bool()>& reached,
                   std::chrono::milliseconds bound = std::chrono::milliseconds(30000));
