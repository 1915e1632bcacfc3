// SPDX-License-Identifier: GPL-3.0-or-later
// The handler of the ending signals and its socket pair.
#include "app/endsignals.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace movaldo::app {

namespace {

#ifdef Q_OS_UNIX
constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// Where the handler writes; a handler can reach nothing but such a plain value.
volatile sig_atomic_t g_writeEnd = -1;

extern "C" void onEndSignal(int signal)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_writeEnd, &byte, 1);
    errno = saved;
}

void handleWith(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}
#endif

} // namespace

EndSignals::EndSignals(QObject* parent) : QObject(parent)
{
#ifdef Q_OS_UNIX
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return;
    m_read = ends[0];
    m_write = ends[1];
    // Never blocks the handler, whatever is pending.
    ::fcntl(m_write, F_SETFL, ::fcntl(m_write, F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(m_read, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EndSignals::onReadable);
    g_writeEnd = m_write;
    handleWith(onEndSignal);
#endif
}

EndSignals::~EndSignals()
{
#ifdef Q_OS_UNIX
    if (m_write < 0)
        return;
    handleWith(SIG_DFL);
    g_writeEnd = -1;
    ::close(m_write);
    ::close(m_read);
#endif
}

void EndSignals::onReadable()
{
#ifdef Q_OS_UNIX
    unsigned char byte = 0;
    if (::read(m_read, &byte, 1) != 1)
        return;
    m_notifier->setEnabled(false);
    // Should keeping the work hang, the next signal still ends the program.
    handleWith(SIG_DFL);
    Q_EMIT received(byte);
#endif
}

} // namespace movaldo::app
