#include "StringMgrTestUtil.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

std::string RunInChild(const std::function<std::string()>& body)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "<pipe failed>";
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
    {
        close(fds[0]);
        close(fds[1]);
        return "<fork failed>";
    }
    if (pid == 0)
    {
        close(fds[0]);
        const std::string result = body();
        size_t done = 0;
        while (done < result.size())
        {
            const ssize_t n = write(fds[1], result.data() + done, result.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        close(fds[1]);
        _exit(0);
    }
    close(fds[1]);
    std::string result;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof(buffer))) > 0)
        result.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "<child failed>";
    return result;
}

std::string RunWithLocale(const std::vector<SEnvSetting>& settings, const std::function<std::string()>& body)
{
    return RunInChild([&]() {
        for (const char* name : {"QELLANG", "LC_ALL", "LC_MESSAGES", "LANG"})
            unsetenv(name);
        for (const SEnvSetting& setting : settings)
        {
            if (setting.second)
                setenv(setting.first, setting.second, 1);
            else
                unsetenv(setting.first);
        }
        return body();
    });
}

void CopyFileTo(const std::string& from, const std::string& to)
{
    std::filesystem::create_directories(std::filesystem::path(to).parent_path());
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

bool IsLibraryLoaded(const std::string& path)
{
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return false;
    dlclose(handle);
    return true;
}

std::string RunCommand(const std::string& command, int* status)
{
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
    {
        if (status)
            *status = -1;
        return output;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, n);
    const int raw = pclose(pipe);
    if (status)
        *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return output;
}

std::string Printable(const std::wstring& text)
{
    std::string out;
    char buffer[16];
    for (wchar_t wc : text)
    {
        if (wc >= 0x20 && wc < 0x7F)
            out.push_back(static_cast<char>(wc));
        else if (wc == L'\n')
            out += "\\n";
        else
        {
            std::snprintf(buffer, sizeof(buffer), "\\u{%lx}", static_cast<unsigned long>(wc));
            out += buffer;
        }
    }
    return out;
}
