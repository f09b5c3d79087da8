// The thread on which the daemon and the control panel answer D-Bus calls: it waits on the
// descriptors of the server connection's watches (CWxDBusDispatcher) and runs one dispatch step
// whenever one of them has events, so the methods of the served objects run here, not on the GUI
// thread. It never takes the signals that end the program, so their handlers run elsewhere.
#pragma once

#include <atomic>
#include <functional>
#include <pthread.h>

class CWxDBusDispatcher;

class CDBusThread
{
public:
    CDBusThread();
    // Stops a running thread.
    ~CDBusThread();
    CDBusThread(const CDBusThread&) = delete;
    CDBusThread& operator=(const CDBusThread&) = delete;

    // Starts the thread, serving the dbus-c++ default dispatcher of this moment (a CWxDBusDispatcher:
    // start-up installs it before). Does nothing while the thread runs.
    void Start();
    // Ends a running thread and returns once it has ended: the thread is woken wherever it waits,
    // and a call waiting for the GUI thread is woken through the waker. Does nothing before Start.
    void Stop();
    // What Stop calls before it waits for the thread: it must end a method call that waits for
    // another thread (a server answers such a call without running it).
    void SetCallWaker(std::function<void()> waker) { m_CallWaker = std::move(waker); }

    bool IsRunning() const { return m_bRunning; }

    // The thread body.
    static void* Entry(void* thread);

private:
    void Serve();

    pthread_t m_Thread;
    bool m_bRunning;
    std::atomic<bool> m_bStop;
    int m_WakePipe[2];
    CWxDBusDispatcher* m_pDispatcher;
    std::function<void()> m_CallWaker;
};
