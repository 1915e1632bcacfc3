// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/terminaltext.h"

#include "storage/localnames.h"

#include <cstdio>
#include <QStringList>

namespace movaldo::cli {

// Makes text fit for a terminal and writes it to the standard streams. Messages for standard error
// pass through shownLine(), which joins their lines and then escapes control characters.
// printOut() writes its text unescaped and returns false on failure, which printOutAs() turns into
// an error message. reportUsageError() prints two such messages and hands back the exit code.
QString oneLine(const QString& message)
{
    return message.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).join(QStringLiteral(" : "));
}

namespace {

// Characters that reorder the rest of the line (the bidirectional controls) or end it without
// being a control character: shown, they would make a line read as another one.
bool reordersOrBreaks(char16_t u)
{
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) ||
           (u >= 0x2066 && u <= 0x2069) || u == 0x2028 || u == 0x2029;
}

} // namespace

QString visibleControls(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        // A byte of a file name that is no character here is shown as that byte too.
        const int byte = storage::undecodedByteAt(text, i);
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            out += QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0'));
        else if (reordersOrBreaks(u))
            out += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
        else if (byte >= 0)
            out += QStringLiteral("\\x%1").arg(uint(byte), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString shownLine(const QString& message)
{
    // Joining comes first: escaping would turn CR LF into "\x0d\x0a" and leave oneLine() nothing
    // to split on.
    return visibleControls(oneLine(message));
}

void printError(const QString& message)
{
    // The line feed is added after the escaping, or it would be shown as "\x0a".
    const QByteArray bytes = shownLine(message).toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

bool printOut(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    // Standard output may be buffered, so a full disk can show up only at the flush; both results
    // count.
    return std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout) ==
               std::size_t(bytes.size()) &&
           std::fflush(stdout) == 0;
}

void reportOutputFailure(const QString& program)
{
    printError(program + QStringLiteral(" : la sortie standard ne peut être écrite."));
}

bool printOutAs(const QString& program, const QString& text)
{
    if (printOut(text))
        return true;
    reportOutputFailure(program);
    return false;
}

int reportUsageError(const QString& program, const UsageError& error)
{
    printError(program + QStringLiteral(" : ") + error.text);
    printError(QStringLiteral("Essayez « %1 --help ».").arg(program));
    return kExitUsage;
}

QString versionText(const QString& program)
{
    return program + QStringLiteral(" " MOVALDO_VERSION);
}

} // namespace movaldo::cli
