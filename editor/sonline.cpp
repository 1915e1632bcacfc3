// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a SON line and finding the file it names.
#include "editor/sonline.h"

#include "common/homedrive.h"

#ifdef Q_OS_WIN
#include <algorithm>
#include <QDir>
#endif

namespace movaldo::editor {

SonReading readSonLine(QStringView line)
{
    SonReading reading;
    reading.isSon = startsWithSon(line);
    if (!reading.isSon)
        return reading;
    QStringView rest = line.sliced(kSonKeyword.size());
    if (rest.isEmpty())
        return reading;
    if (rest.front() != u' ') {
        reading.fault = SonFault::Form;
        return reading;
    }
    rest = rest.sliced(1);
    while (!rest.isEmpty() && rest.back() == u' ')
        rest.chop(1);
    reading.fileName = rest.toString();
    return reading;
}

QString soundFilePath(QStringView fileName, QStringView programFile, QStringView homeFolder)
{
#ifdef Q_OS_WIN
    Q_UNUSED(homeFolder);
    const QString name = fileName.toString();
    if (QDir::isAbsolutePath(name))
        return name;
    const QString program = programFile.toString();
    const qsizetype slash = std::max(program.lastIndexOf(u'\\'), program.lastIndexOf(u'/'));
#else
    const QString name = common::driveToHome(fileName, homeFolder);
    if (name.startsWith(u'/'))
        return name;
    const QString program = common::driveToHome(programFile, homeFolder);
    const qsizetype slash = program.lastIndexOf(u'/');
#endif
    // A program file named without a folder stands in the current one, and so does its sound.
    if (slash < 0)
        return name;
    return program.first(slash + 1) + name;
}

} // namespace movaldo::editor
