// Runs a fuzz target over files instead of under the fuzzer: every file named, and every file of
// every folder named, in name order, one input each. The ordinary test build replays the checked-in
// corpus of each target this way, so that a case once found stays mended. Exit 0 when every input
// ran; a fault stops the program as it would stop the fuzzer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace
{
void Collect(const std::string& path, std::vector<std::string>& files)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return;
    if (!S_ISDIR(status.st_mode))
    {
        files.push_back(path);
        return;
    }
    DIR* folder = opendir(path.c_str());
    if (!folder)
        return;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(folder))
        if (entry->d_name[0] != '.')
            names.push_back(entry->d_name);
    closedir(folder);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        Collect(path + "/" + name, files);
}
}  // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i)
        Collect(argv[i], files);
    if (files.empty())
    {
        std::fprintf(stderr, "%s: no input files\n", argc > 0 ? argv[0] : "replay");
        return 2;
    }
    for (const std::string& file : files)
    {
        std::ifstream in(file, std::ios::binary);
        const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::fprintf(stderr, "replay %s (%zu bytes)\n", file.c_str(), data.size());
        LLVMFuzzerTestOneInput(data.data(), data.size());
    }
    std::fprintf(stderr, "replayed %zu inputs\n", files.size());
    return 0;
}
