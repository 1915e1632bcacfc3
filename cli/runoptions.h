// SPDX-License-Identifier: GPL-3.0-or-later
// movaldo-run's command line as a value: what to play, on which line, with which settings.
#pragma once

#include "cli/commandline.h"
#include "cli/settingsoptions.h"
#include "runner/pinsource.h"

#include <optional>
#include <QString>
#include <QStringList>
#include <variant>
#include <vector>

namespace movaldo::cli {

inline const QString kRunProgram = QStringLiteral("movaldo-run");

struct RunOptions {
    Request request = Request::Run;
    QString program;               // a file name, or "-" for standard input
    QString port;                  // the device
    bool portByDefault = false;    // no --port: the simulated card, said on stderr
    std::optional<qint64> pauseMs; // "delay exec" with this pause, in ms
    bool beep = true;
    bool sound = true; // SON lines heard on the audio output, the waits on their time
    std::optional<double> durationSeconds; // ends the run at this time
    bool simulate = false;                 // on the simulated card in virtual time, no port
    bool events = false; // with simulate: a line at each SON and output change among the frames
    std::vector<runner::PinChange> inputs; // the inputs' changes, --entree, from RUN
    SettingsChoice settings;               // where the servos' names come from
    friend bool operator==(const RunOptions&, const RunOptions&) = default;
};

// `arguments` without the program's own name.
std::variant<RunOptions, UsageError> parseRunOptions(const QStringList& arguments);

QString runHelpText();

} // namespace movaldo::cli
