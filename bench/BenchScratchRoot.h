// A file-system root of its own for a benchmark's packet queue file: QELVARO_ROOT points at a fresh
// temporary folder while it lives, and the folder is removed afterwards.
#pragma once

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

class CScratchRoot
{
public:
    CScratchRoot()
    {
        char pattern[] = "/tmp/qelvaro-bench-XXXXXX";
        if (mkdtemp(pattern))
        {
            m_Root = pattern;
            mkdir((m_Root + "/tmp").c_str(), 0755);
            setenv("QELVARO_ROOT", m_Root.c_str(), 1);
        }
    }
    ~CScratchRoot()
    {
        if (m_Root.empty())
            return;
        unlink((m_Root + "/tmp/RavlinPointingMemMap.0").c_str());
        rmdir((m_Root + "/tmp").c_str());
        rmdir(m_Root.c_str());
        unsetenv("QELVARO_ROOT");
    }
    CScratchRoot(const CScratchRoot&) = delete;
    CScratchRoot& operator=(const CScratchRoot&) = delete;

private:
    std::string m_Root;
};
