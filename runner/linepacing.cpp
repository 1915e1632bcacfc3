// SPDX-License-Identifier: GPL-3.0-or-later
#include "runner/linepacing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <QLocale>

namespace movaldo::runner {

common::Time pacingDelay(qint64 backlog)
{
    const qint64 over = backlog + kFrameBytes - kSendBufferBytes;
    if (over <= 0)
        return common::Time(0);
    // Rounded up: a wait that ends a nanosecond before the byte has left would find the buffer
    // still full and wait a whole byte time more.
    return common::Time((over * 1'000'000'000 + kLineBytesPerSecond - 1) / kLineBytesPerSecond);
}

// The time between waits (building frames, the event loop) is the processor's, not the
// program's: counted, a program that never waits would get figures of its machine's speed.
double LineSaturation::slowdown() const
{
    if (held <= common::Time(0))
        return 1;
    if (waited <= common::Time(0))
        return std::numeric_limits<double>::infinity();
    return std::max(1.0, double(observed.count()) / double(waited.count()));
}

double LineSaturation::demandBytesPerSecond() const
{
    if (waited <= common::Time(0))
        return held > common::Time(0) ? std::numeric_limits<double>::infinity()
                                      : double(kLineBytesPerSecond);
    return double(bytes) * 1e9 / double(waited.count());
}

QString saturationMessage(const LineSaturation& saturation)
{
    if (!std::isfinite(saturation.slowdown()) && saturation.paced)
        return QStringLiteral("Ligne saturée : les trames attendent que la ligne à 2400 bauds "
                              "les prenne, avant que les attentes du programme aient pu courir. "
                              "Aucune trame n'est sautée, mais le programme est retenu.");
    if (!std::isfinite(saturation.slowdown()))
        return QStringLiteral("Ligne saturée : le programme envoie ses trames sans attendre, plus "
                              "vite que les %1 octets par seconde de la ligne à 2400 bauds. Aucune "
                              "trame n'est sautée : elles partent au rythme de la ligne.")
            .arg(kLineBytesPerSecond);
    const QLocale french(QLocale::French, QLocale::France);
    return QStringLiteral("Ligne saturée : le programme demande %1 octets par seconde, la ligne "
                          "à 2400 bauds n'en passe que %2. Aucune trame n'est sautée, mais les "
                          "attentes s'allongent : le programme va %3 fois moins vite.")
        .arg(qRound(saturation.demandBytesPerSecond()))
        .arg(kLineBytesPerSecond)
        .arg(french.toString(saturation.slowdown(), 'f', 1));
}

} // namespace movaldo::runner
