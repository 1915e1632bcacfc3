// SPDX-License-Identifier: GPL-3.0-or-later
// Program-file loading on random bytes: the text holds the same bytes, a lone LF becoming
// CR LF the only change; saving that text and loading it again gives it back unchanged.
#include "storage/programfile.h"

#include <cstdlib>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <unistd.h>

using namespace movaldo::storage;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

QByteArray withCrBeforeLoneLf(const QByteArray& in)
{
    QByteArray out;
    char previous = 0;
    for (const char c : in) {
        if (c == '\n' && previous != '\r')
            out += '\r';
        out += c;
        previous = c;
    }
    return out;
}

const QString& scratchFile()
{
    // In memory where possible: every save syncs to disk, and millions of them would be slow.
    static const QString folder =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    static const QString path =
        folder + QStringLiteral("/movaldo-fuzz-%1.aut").arg(QString::number(::getpid()));
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray expected = withCrBeforeLoneLf(bytes);

    const QString text = programTextFromBytes(bytes);
    check(text.size() == expected.size());
    const ProgramBytes asBytes = programBytes(text);
    check(asBytes.bytes && *asBytes.bytes == expected);

    const QString& path = scratchFile();
    {
        QFile file(path);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        check(file.write(bytes) == bytes.size());
    }
    const LoadResult loaded = loadProgramFile(path);
    check(loaded.ok() && loaded.text == text);

    const SaveResult saved = saveProgramFile(path, loaded.text);
    check(saved.ok);
    const LoadResult again = loadProgramFile(path);
    check(again.ok() && again.text == text);
    return 0;
}
