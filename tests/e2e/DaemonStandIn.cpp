// A stand-in for a daemon that will not end: a program named RavlinEnh that ignores SIGTERM and
// tells each one on its standard output, so that a test counts what "-d" sends it.
#include <csignal>
#include <unistd.h>

namespace
{
void Say(const char* line, size_t length)
{
    // Only a write is safe in a signal handler.
    const ssize_t written = write(STDOUT_FILENO, line, length);
    static_cast<void>(written);
}

void OnTerminate(int)
{
    static const char kLine[] = "SIGTERM\n";
    Say(kLine, sizeof kLine - 1);
}
}  // namespace

int main()
{
    struct sigaction action = {};
    action.sa_handler = &OnTerminate;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    static const char kReady[] = "ready\n";
    Say(kReady, sizeof kReady - 1);
    for (;;)
        pause();
}
