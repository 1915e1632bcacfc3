// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-file reads and writes for tests that prepare or inspect files byte for byte.
#pragma once

#include <QByteArray>
#include <QString>

namespace movaldo::testing {

// The file's bytes; empty when it cannot be read (check existence apart where that matters).
QByteArray readBytes(const QString& path);

// Replaces the file with `bytes`; true when every byte was written.
bool writeBytes(const QString& path, const QByteArray& bytes);

} // namespace movaldo::testing
