// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as a test starts it: a temporary configuration folder with its settings
// file, a real pseudo-terminal mapped to Com1, the serial line, and the window shown.
#pragma once

#include <functional>
#include <memory>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace movaldo::app {
class MainWindow;
}

namespace movaldo::link {
class SwitchingLine;
}

namespace movaldo::testing {

class PseudoTerminal;

class WindowFixture {
public:
    struct Options {
        // The settings file's bytes before start-up; null: none, unless `pty` maps Com1.
        QByteArray ini;
        // A new pseudo-terminal that Com1 stands for (a settings file holding only that
        // mapping when `ini` is null), so that start-up opens it and the test reads the frames.
        bool pty = false;
        // The settings file; "" for Zaruz.ini in the temporary configuration folder.
        QString settingsFile;
        // "Start beep" ticked as at start-up; without a sound server the beep is silent and
        // only costs time.
        bool beep = true;
        // A recovery file left by an earlier window is offered at start-up; false removes it
        // first, so that only the tests of that offer see it.
        bool recovery = false;
        // As on movaldo's command line: the line's device for the session (--port), and a
        // program loaded once the window shows.
        QString device;
        QString program;
        // The USB-serial adapters plugged in ("ttyUSB0"): nodes in the fixture's own /dev,
        // so that no test depends on what the machine has.
        QStringList adapters;

        Options& withIni(const QByteArray& bytes)
        {
            ini = bytes;
            return *this;
        }
        Options& withPty()
        {
            pty = true;
            return *this;
        }
        Options& withSettingsFile(const QString& path)
        {
            settingsFile = path;
            return *this;
        }
        Options& withRecovery()
        {
            recovery = true;
            return *this;
        }
        Options& withoutBeep()
        {
            beep = false;
            return *this;
        }
        Options& withDevice(const QString& name)
        {
            device = name;
            return *this;
        }
        Options& withProgram(const QString& name)
        {
            program = name;
            return *this;
        }
        Options& withAdapters(const QStringList& names)
        {
            adapters = names;
            return *this;
        }
    };

    WindowFixture();
    ~WindowFixture();
    WindowFixture(const WindowFixture&) = delete;
    WindowFixture& operator=(const WindowFixture&) = delete;

    // Ends any window of an earlier start, then starts one. The configuration folder is kept,
    // so starting again is a restart of the program.
    app::MainWindow* start(const Options& options);
    app::MainWindow* start() { return start(Options{}); }
    // The window goes, the line with it; the last pseudo-terminal and the folder stay.
    void stop();

    app::MainWindow* window() const { return m_window.get(); }
    PseudoTerminal& pty() const { return *m_pty; }
    // The line the window was handed.
    link::SwitchingLine& line() const { return *m_line; }
    // `watcher` sees the bytes of each write to the line just before the line takes them
    // (what the window shows at that moment, for one); empty: none. Until the next start.
    void watchWrites(std::function<void(const QByteArray&)> watcher);
    QString configFolder() const { return m_config->path(); }
    // The window's system root: its dev/ folder holds the adapters of the last start.
    QString systemRoot() const { return m_root->path(); }
    // Plugs in an adapter (an empty node named `name` in the root's dev/).
    bool plugAdapter(const QString& name) const;
    // The settings file of the last start, Zaruz.ini in the folder before any.
    QString iniPath() const;
    // A fresh, empty configuration folder for the next start.
    void newConfigFolder();

private:
    std::unique_ptr<QTemporaryDir> m_config;
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<PseudoTerminal> m_pty;
    std::unique_ptr<link::SwitchingLine> m_line;
    std::unique_ptr<app::MainWindow> m_window;
    QString m_iniPath;
};

} // namespace movaldo::testing
