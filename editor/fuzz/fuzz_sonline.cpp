// SPDX-License-Identifier: GPL-3.0-or-later
// SON lines and their file names on any text: the reading gives back the line it came from,
// and the path keeps the name whole (or maps drive c:, as every default name does).
#include "editor/sonline.h"

#include <cstdint>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <QString>

using namespace movaldo::editor;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

QString takeText(FuzzedDataProvider& data, std::size_t most)
{
    const std::string bytes = data.ConsumeRandomLengthString(most);
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    FuzzedDataProvider data(bytes, size);
    QString line = takeText(data, 200);
    // Half the time behind the keyword, so that SON lines are met as often as others.
    if (data.ConsumeBool())
        line.prepend(data.ConsumeBool() ? QStringLiteral("SON ") : QStringLiteral("SON"));
    const QString program = takeText(data, 100);

    const SonReading reading = readSonLine(line);
    check(reading.isSon == line.startsWith(u"SON"));
    if (!reading.isSon) {
        check(!reading.fault && reading.fileName.isEmpty() && !reading.stops());
        return 0;
    }
    if (reading.fault) {
        check(line.size() > 3 && line[3] != u' ' && reading.fileName.isEmpty());
        return 0;
    }
    // "SON", then one blank and the name, then blanks only.
    check(!reading.fileName.endsWith(u' '));
    if (reading.fileName.isEmpty()) {
        check(reading.stops());
        for (qsizetype i = 3; i < line.size(); ++i)
            check(line[i] == u' ');
        return 0;
    }
    check(line.startsWith(QStringLiteral("SON ") + reading.fileName));
    for (qsizetype i = 4 + reading.fileName.size(); i < line.size(); ++i)
        check(line[i] == u' ');

    const QString path = soundFilePath(reading.fileName, program, u"/home/moi");
    if (reading.fileName.startsWith(u'/'))
        check(path == reading.fileName);
    else if (!reading.fileName.startsWith(u"c:\\", Qt::CaseInsensitive))
        check(path.endsWith(reading.fileName));
    return 0;
}
