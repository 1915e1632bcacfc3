// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/portnames.h"

#include "link/line.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace movaldo::link {

namespace {

// Rank of a USB-serial adapter path: ttyUSB before ttyACM, then by number; nullopt for others.
std::optional<std::pair<int, int>> adapterRank(const QString& path)
{
    static const QRegularExpression adapter(QStringLiteral("^/dev/tty(USB|ACM)(\\d+)$"));
    const QRegularExpressionMatch match = adapter.match(path);
    if (!match.hasMatch())
        return std::nullopt;
    return std::pair{match.captured(1) == QLatin1String("USB") ? 0 : 1, match.captured(2).toInt()};
}

} // namespace

QString defaultDeviceForPort(int number, const QStringList& presentDevices)
{
#ifdef Q_OS_WIN
    Q_UNUSED(presentDevices);
    return QStringLiteral("COM%1").arg(number);
#else
#ifdef Q_OS_LINUX
    if (number == 1) {
        std::optional<std::pair<int, int>> best;
        QString first;
        for (const QString& path : presentDevices) {
            const auto rank = adapterRank(path);
            if (rank && (!best || *rank < *best)) {
                best = rank;
                first = path;
            }
        }
        // Without an adapter there is no card to reach: show the simulated one.
        return best ? first : kSimulationDevice;
    }
#else
    Q_UNUSED(presentDevices);
#endif
    return QStringLiteral("/dev/ttyS%1").arg(number - 1);
#endif
}

QString defaultDeviceNow(int number, const QString& root)
{
#ifdef Q_OS_LINUX
    // Only Com1 depends on what is plugged in.
    if (number == 1)
        return defaultDeviceForPort(number, presentAdapters(root));
#else
    Q_UNUSED(root);
#endif
    return defaultDeviceForPort(number, QStringList());
}

QStringList presentAdapters(const QString& root)
{
    // Names only: the entry types come with the listing, so no node is looked at one by one.
    QStringList paths;
    std::error_code error;
    std::filesystem::directory_iterator entry(
        std::filesystem::path(
            QFile::encodeName(QDir(root).filePath(QStringLiteral("dev"))).toStdString()),
        error);
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (!name.starts_with("ttyUSB") && !name.starts_with("ttyACM"))
            continue;
        const QString path = QStringLiteral("/dev/") + QString::fromStdString(name);
        std::error_code typeError;
        if (adapterRank(path) && !entry->is_directory(typeError))
            paths.append(path);
    }
    return paths;
}

} // namespace movaldo::link
