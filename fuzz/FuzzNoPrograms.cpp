// A fuzz program starts no program: the suite's one way to start programs (the launch script run
// through posix_spawn) fails here as on a system without a shell, so that actions which start
// applications, URLs or the control panel take their failure path. Compiled into the programs that
// drive such actions.
#include <cerrno>
#include <spawn.h>

extern "C" int posix_spawn(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                           char* const[], char* const[])
{
    return ENOENT;
}
