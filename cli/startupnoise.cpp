// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/startupnoise.h"

#include <array>

namespace movaldo::cli {

namespace {

QtMessageHandler g_next = nullptr;

void dropNoise(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (!isStartupNoise(type, text) && g_next)
        g_next(type, context, text);
}

} // namespace

bool isStartupNoise(QtMsgType type, const QString& text)
{
    if (type != QtWarningMsg && type != QtDebugMsg && type != QtInfoMsg)
        return false;
    // Qt falls back to a folder of its own; the sound falls back to a silent beep.
    static const std::array<QString, 4> kPrefixes = {
        QStringLiteral("QStandardPaths: XDG_RUNTIME_DIR not set"),
        QStringLiteral("QStandardPaths: runtime directory"), QStringLiteral("PulseAudioService:"),
        QStringLiteral("This plugin does not support"), // offscreen and minimal platforms
    };
    for (const QString& prefix : kPrefixes) {
        if (text.startsWith(prefix))
            return true;
    }
    return false;
}

void hideStartupNoise()
{
    g_next = qInstallMessageHandler(dropNoise);
}

} // namespace movaldo::cli
