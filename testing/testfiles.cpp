// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-file reads and writes shared by the tests.
#include "testing/testfiles.h"

#include <QFile>

namespace movaldo::testing {

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace movaldo::testing
