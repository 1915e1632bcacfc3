// SPDX-License-Identifier: GPL-3.0-or-later
// A private PulseAudio server whose sink is a pipe timed by the system clock.
#include "testing/privatepulse.h"

#include <QDir>
#include <QProcessEnvironment>

namespace movaldo::testing {

// Launches a pulseaudio child through the caller's QProcess and returns the socket and pipe paths,
// the same strings given to the server's two modules. Environment and channel mode must be in
// place before the start, as they apply to the child when it launches.
PrivatePulse startPrivatePulse(QProcess& server, const QString& folder, int rate,
                               const QString& sinkName)
{
    const QDir dir(folder);
    PrivatePulse pulse{dir.filePath(QStringLiteral("native")),
                       dir.filePath(QStringLiteral("sink.raw"))};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Changes the child's copy of the environment only.
    env.insert(QStringLiteral("HOME"), folder);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
    server.setProcessEnvironment(env);
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // -n skips the default script, so just the two -L modules are requested. The pipe path is
    // appended after arg(), so a percent sign in it is not read as a placeholder.
    server.start(
        QStringLiteral("pulseaudio"),
        {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
         QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disable-shm=yes"),
         QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-target=stderr"),
         QStringLiteral("--log-level=error"), QStringLiteral("-L"),
         QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + pulse.socket,
         QStringLiteral("-L"),
         QStringLiteral("module-pipe-sink sink_name=%1 format=s16le rate=%2 "
                        "channels=1 use_system_clock_for_timing=yes file=")
                 .arg(sinkName)
                 .arg(rate) +
             pulse.pipe});
    return pulse;
}

} // namespace movaldo::testing
