// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers the tests share: a command frame's bytes, program lines joined with CR LF, servo
// lines, and a command-line tool run to its end.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace movaldo::testing {

class PseudoTerminal;

// 255, card, servo, position: the bytes a card reads for one frame.
QByteArray frameBytes(int card, int servo, int position);

// Each line followed by CR LF, as the editor writes a program.
QString crlfLines(const QStringList& lines);

// `count` servo lines as the panel writes them, each for a servo of its own (the 64 servos,
// then again with other positions).
QString servoLines(int count);

struct ToolRun {
    int exitCode = -1; // -1: it did not end by itself within the time
    QByteArray out;
    QString err;
};

// Runs `program` with standard input empty until it ends (60 s at most). `line`, when given, is
// read all the while as a card would, so that the tool's send buffer never fills; what it read
// goes to `lineBytes` when that is given.
ToolRun runTool(const QString& program, const QStringList& arguments,
                PseudoTerminal* line = nullptr, QByteArray* lineBytes = nullptr);

} // namespace movaldo::testing
