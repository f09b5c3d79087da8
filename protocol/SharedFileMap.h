// Maps the fixed-name files that the driver shares with client processes. The names lie in a
// world-writable folder, so a file is taken only when it is what the caller expects.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

struct SSharedFileRequest
{
    // At least this many bytes are mapped; a writable file that is shorter is extended by writing
    // one zero byte at this offset.
    size_t length = 0;
    // Map the whole file when it is longer than length.
    bool wholeFile = false;
    // The creating side: creates a missing file with mode and accepts only a file of its own with
    // no other link to it. Any other side accepts files owned by root or by itself.
    bool creator = false;
    bool readOnly = false;
    mode_t mode = 0644;
};

// Opens without following links and without blocking, refuses anything but a regular file of an
// accepted owner, and maps it shared. Null on any failure; mappedLength gets the length mapped.
void* MapSharedFile(const std::string& path, const SSharedFileRequest& request, size_t* mappedLength);
