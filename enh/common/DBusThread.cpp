#include "DBusThread.h"

#include "WxDBusDispatcher.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <vector>

CDBusThread::CDBusThread() : m_Thread(), m_bRunning(false), m_bStop(false), m_WakePipe{-1, -1}, m_pDispatcher(nullptr)
{
}

CDBusThread::~CDBusThread()
{
    Stop();
}

void CDBusThread::Start()
{
    if (m_bRunning)
        return;
    // Without its wake-up pipe the thread could not be stopped: it is not started then.
    if (pipe2(m_WakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_pDispatcher = dynamic_cast<CWxDBusDispatcher*>(DBus::default_dispatcher);
    m_bStop = false;
    if (pthread_create(&m_Thread, nullptr, &CDBusThread::Entry, this) != 0)
    {
        close(m_WakePipe[0]);
        close(m_WakePipe[1]);
        m_WakePipe[0] = m_WakePipe[1] = -1;
        return;
    }
    m_bRunning = true;
}

void CDBusThread::Stop()
{
    if (!m_bRunning)
        return;
    m_bStop = true;
    if (m_CallWaker)
        m_CallWaker();
    const char byte = 1;
    while (write(m_WakePipe[1], &byte, 1) < 0 && errno == EINTR)
    {
    }
    pthread_join(m_Thread, nullptr);
    close(m_WakePipe[0]);
    close(m_WakePipe[1]);
    m_WakePipe[0] = m_WakePipe[1] = -1;
    m_bRunning = false;
}

void* CDBusThread::Entry(void* thread)
{
    sigset_t endingSignals;
    sigemptyset(&endingSignals);
    for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM})
        sigaddset(&endingSignals, signal);
    pthread_sigmask(SIG_BLOCK, &endingSignals, nullptr);
    static_cast<CDBusThread*>(thread)->Serve();
    return nullptr;
}

void CDBusThread::Serve()
{
    std::vector<pollfd> waited;
    while (!m_bStop)
    {
        // The set is taken afresh on every pass: watches added or removed meanwhile count from now.
        waited.assign(1, pollfd{m_WakePipe[0], POLLIN, 0});
        if (m_pDispatcher)
            for (int descriptor : m_pDispatcher->GetReadDescriptors())
                waited.push_back(pollfd{descriptor, POLLIN, 0});
        const int ready = poll(waited.data(), waited.size(), -1);
        if (ready <= 0)
            continue;
        if (waited[0].revents)
        {
            char buffer[16];
            while (read(m_WakePipe[0], buffer, sizeof buffer) > 0)
            {
            }
        }
        if (m_bStop)
            break;
        waited.erase(waited.begin());
        bool busReady = false;
        for (const pollfd& descriptor : waited)
            busReady = busReady || descriptor.revents != 0;
        if (busReady && m_pDispatcher)
            m_pDispatcher->Dispatch(waited);
    }
}
