// SPDX-License-Identifier: GPL-3.0-or-later
// The window fixture.
#include "testing/windowfixture.h"

#include "app/mainwindow.h"
#include "link/switchingline.h"
#include "storage/recoveryfile.h"
#include "testing/pseudoterminal.h"
#include "testing/testfiles.h"
#include "ui_form1.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>

namespace movaldo::testing {

namespace {

// The window's line, with a look at each write before the line takes it.
class WatchedLine : public link::SwitchingLine {
public:
    // Empty on a new line, so nothing is watched until watchWrites() sets it.
    std::function<void(const QByteArray&)> watcher;

    bool write(const QByteArray& bytes) override
    {
        // Runs before the base class sees the bytes; the result returned is the base class's
        // alone.
        if (watcher)
            watcher(bytes);
        return SwitchingLine::write(bytes);
    }
};

} // namespace

WindowFixture::WindowFixture()
    : m_config(std::make_unique<QTemporaryDir>()), m_root(std::make_unique<QTemporaryDir>())
{
}

bool WindowFixture::plugAdapter(const QString& name) const
{
    // mkpath also succeeds when the folder is already there, so several adapters can be added in
    // turn.
    return QDir(m_root->path()).mkpath(QStringLiteral("dev")) &&
           writeBytes(m_root->filePath(QStringLiteral("dev/") + name), QByteArray());
}

WindowFixture::~WindowFixture()
{
    stop();
}

void WindowFixture::newConfigFolder()
{
    // The window must go before its folder, which is deleted with its files when the pointer is
    // replaced.
    stop();
    m_config = std::make_unique<QTemporaryDir>();
    // Makes iniPath() point into the new folder, even if the last start used a settings file
    // elsewhere.
    m_iniPath.clear();
}

QString WindowFixture::iniPath() const
{
    return m_iniPath.isEmpty() ? m_config->filePath(QStringLiteral("Zaruz.ini")) : m_iniPath;
}

// Prepares everything the window reads at start-up before building it: settings file, recovery
// files, adapters, then the line. Failing to write the settings or an adapter ends the test
// process. The pointer returned belongs to the fixture and is valid until the next start, stop()
// or newConfigFolder().
app::MainWindow* WindowFixture::start(const Options& options)
{
    stop();
    m_iniPath = options.settingsFile.isEmpty() ? m_config->filePath(QStringLiteral("Zaruz.ini"))
                                               : options.settingsFile;
    QByteArray ini = options.ini;
    // Without this option the pseudo-terminal of an earlier start is left in place.
    if (options.pty) {
        m_pty = std::make_unique<PseudoTerminal>();
        // Only null bytes are replaced by the mapping; empty but non-null ones write an empty
        // settings file.
        if (ini.isNull())
            ini = "[ports]\r\nCOM1=" + m_pty->deviceName().toLocal8Bit() + "\r\n";
    }
    // With null bytes the file is left alone, so a restart finds the settings that the earlier
    // window saved.
    if (!ini.isNull() && !writeBytes(m_iniPath, ini))
        qFatal("the settings file %s cannot be written", qPrintable(m_iniPath));
    if (!options.recovery) {
        // Slots are numbered from 1, the last included.
        for (int slot = 1; slot <= storage::RecoverySlot::kSlots; ++slot)
            QFile::remove(storage::recoveryFilePath(m_iniPath, slot));
    }
    // A new root each time, so adapters of an earlier start are gone.
    m_root = std::make_unique<QTemporaryDir>();
    for (const QString& name : options.adapters) {
        if (!plugAdapter(name))
            qFatal("the adapter %s cannot be made", qPrintable(name));
    }
    m_line = std::make_unique<WatchedLine>();
    m_window =
        std::make_unique<app::MainWindow>(app::WindowEnvironment{.line = *m_line,
                                                                 .settingsFile = m_iniPath,
                                                                 .device = options.device,
                                                                 .systemRoot = m_root->path()});
    if (!options.beep)
        m_window->ui().Check3->setChecked(false);
    m_window->show();
    if (!options.program.isEmpty())
        m_window->openProgram(options.program);
    return m_window.get();
}

void WindowFixture::watchWrites(std::function<void(const QByteArray&)> watcher)
{
    // The cast holds because start() is the only place that sets the line, always to a
    // WatchedLine. Before a start or after stop() the call does nothing.
    if (m_line)
        static_cast<WatchedLine&>(*m_line).watcher = std::move(watcher);
}

void WindowFixture::stop()
{
    // The window goes first, since it was handed the line and may still use it while closing.
    m_window.reset();
    m_line.reset();
}

} // namespace movaldo::testing
