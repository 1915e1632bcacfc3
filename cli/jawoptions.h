// SPDX-License-Identifier: GPL-3.0-or-later
// movaldo-jaw's command line as a value: the sound, the servo, its closed and open positions
// and what the lines may cost.
#pragma once

#include "cli/commandline.h"
#include "cli/settingsoptions.h"

#include <optional>
#include <QString>
#include <QStringList>
#include <variant>

namespace movaldo::cli {

inline const QString kJawProgram = QStringLiteral("movaldo-jaw");

struct JawOptions {
    Request request = Request::Run;
    QString sound;             // the sound file's name
    int card = 0;              // 0-7
    int servo = 0;             // 0-7
    std::optional<int> closed; // 4-255; none: the servo's lowest limit, else 100
    std::optional<int> open;   // 4-255; none: the servo's highest limit, else 160
    int tolerance = 8;         // E, 0-255
    double lookaheadMs = 60;   // 0-1000
    std::optional<int> words;  // W: the most words the lines may take
    SettingsChoice settings;
    friend bool operator==(const JawOptions&, const JawOptions&) = default;
};

// `arguments` without the program's own name.
std::variant<JawOptions, UsageError> parseJawOptions(const QStringList& arguments);

QString jawHelpText();

} // namespace movaldo::cli
