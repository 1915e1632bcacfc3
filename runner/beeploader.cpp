// SPDX-License-Identifier: GPL-3.0-or-later
#include "runner/beeploader.h"

#include "runner/silentbeep.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPluginLoader>

namespace movaldo::runner {

// Looks for one plugin file and gets two kinds of output from it through separate factory
// interfaces. Both loaders search again on each call, and differ when they fail: the beep falls
// back to a silent object, while the sound gives null, which callers must check.
QString beepModulePath()
{
    const QString installed = QCoreApplication::applicationDirPath() +
                              QStringLiteral("/" MOVALDO_BEEP_MODULE_FROM_BINDIR);
    for (const QString& path : {installed, QStringLiteral(MOVALDO_BEEP_MODULE_BUILT)}) {
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

std::unique_ptr<BeepOutput> loadBeepOutput()
{
    const QString path = beepModulePath();
    if (!path.isEmpty()) {
        // Kept loaded: its objects live on after the loader goes.
        QPluginLoader loader(path);
        // A plugin that fails to load has a null instance, which the cast passes on as null. That
        // case, a plugin without this interface and a factory that returns nothing all end at the
        // silent beep.
        if (auto* factory = qobject_cast<BeepOutputFactory*>(loader.instance())) {
            if (auto output = factory->createBeepOutput())
                return output;
        }
    }
    return std::make_unique<SilentBeep>();
}

std::unique_ptr<SoundOutput> loadSoundOutput()
{
    const QString path = beepModulePath();
    if (path.isEmpty())
        return nullptr;
    QPluginLoader loader(path);
    if (auto* factory = qobject_cast<SoundOutputFactory*>(loader.instance()))
        return factory->createSoundOutput();
    return nullptr;
}

} // namespace movaldo::runner
