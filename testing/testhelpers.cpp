// SPDX-License-Identifier: GPL-3.0-or-later
// Shared test helpers.
#include "testing/testhelpers.h"

#include "testing/pseudoterminal.h"

#include <QDeadlineTimer>
#include <QProcess>

namespace movaldo::testing {

// Builds the byte frames and program texts that tests compare or feed in, and runs command-line
// tools. The tool runner polls the process and drains the pseudo-terminal by turns until the
// process ends or time runs out, then collects the exit code and both outputs.
QByteArray frameBytes(int card, int servo, int position)
{
    return QByteArray(1, char(0xFF)) + char(card) + char(servo) + char(position);
}

QString crlfLines(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n"); // no line, no CR LF
    return text;
}

QString servoLines(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral(" %1  %2  %3\r\n").arg(i / 8 % 8).arg(i % 8).arg(4 + i);
    return text;
}

ToolRun runTool(const QString& program, const QStringList& arguments, PseudoTerminal* line,
                QByteArray* lineBytes)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    ToolRun run;
    QDeadlineTimer deadline(60000);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        // A short wait, so that the line is emptied about every 10 ms.
        process.waitForFinished(10);
        if (line) {
            // Read even when the caller does not want the bytes, which are then dropped.
            const QByteArray read = line->readAvailable();
            if (lineBytes)
                *lineBytes += read;
        }
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
        // A killed tool keeps exit code -1, and its output is not handed over.
        return run;
    }
    // Collects bytes still on their way after the exit; with so large a count this normally lasts
    // the full 200 ms.
    if (line && lineBytes)
        *lineBytes += line->read(1 << 20, 200);
    // A crash also leaves -1 and empty outputs.
    if (process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

} // namespace movaldo::testing
