// The built qelcontrol run as a child process in the test's root: its exit status, standard output
// and standard error, with standard input from a text of the test's own.
#pragma once

#include "ChildProcess.h"
#include "MessageStubServer.h"
#include "TempRoot.h"

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <vector>

struct SToolRun
{
    int status = -1;
    std::string output;
    std::string error;
};

inline std::ostream& operator<<(std::ostream& out, const SToolRun& run)
{
    return out << "status " << run.status << ", output \"" << run.output << "\", error \"" << run.error << "\"";
}

// The calls of one message that the daemon's stub received so far.
inline std::vector<SMessageStubCall> SentMessages(CMessageStubServer& daemon, uint32_t message)
{
    std::vector<SMessageStubCall> calls;
    for (const SMessageStubCall& call : daemon.Calls())
        if (call.method == "SendMessage" && call.msg == message)
            calls.push_back(call);
    return calls;
}

// A tool run of the test: the files of its streams lie in folder.
class CQelControlTool
{
public:
    explicit CQelControlTool(const std::string& folder) : m_sFolder(folder) {}

    // Starts the tool with the words and the environment entries ("NAME=value").
    bool Start(const std::vector<std::string>& words, const std::string& input = "",
               const std::vector<std::string>& environment = {})
    {
        WriteWholeFile(InputPath(), input);
        SChildOptions options;
        options.arguments.push_back(QELVARO_QELCONTROL_PROGRAM);
        options.arguments.insert(options.arguments.end(), words.begin(), words.end());
        options.environment = environment;
        options.inputFile = InputPath();
        options.outputFile = OutputPath();
        options.errorFile = m_sFolder + "/qelcontrol.err";
        return m_Process.Start(options);
    }

    // Waits (generously) for the end of the run; status -1 when it did not end by itself.
    SToolRun Finish()
    {
        SToolRun run;
        if (m_Process.WaitForExit(60000) && WIFEXITED(m_Process.ExitStatus()))
            run.status = WEXITSTATUS(m_Process.ExitStatus());
        m_Process.Stop();
        run.output = ReadWholeFile(OutputPath());
        run.error = ReadWholeFile(m_sFolder + "/qelcontrol.err");
        return run;
    }

    SToolRun Run(const std::vector<std::string>& words, const std::string& input = "",
                 const std::vector<std::string>& environment = {})
    {
        if (!Start(words, input, environment))
            return SToolRun();
        return Finish();
    }

    void Interrupt() { kill(m_Process.Pid(), SIGINT); }
    std::string OutputPath() const { return m_sFolder + "/qelcontrol.out"; }

private:
    std::string InputPath() const { return m_sFolder + "/qelcontrol.in"; }

    std::string m_sFolder;
    CChildProcess m_Process;
};
