// SPDX-License-Identifier: GPL-3.0-or-later
#include "card/framelog.h"

#include "common/numbertext.h"

namespace movaldo::card {

namespace {

// Keeps a list of rows timed from a shared zero and turns them into French text and CSV. Zero is
// the first arrival seen, or the latest RUN. During a pause, frames are only counted, while RUN
// and sound rows wait in a side list, each preceded by a gap row for the frames counted just
// before it. Resuming moves that list behind the existing rows and adds a last gap row if frames
// came after the last mark. The CSV export reuses the row texts.
QString millisecondsText(Time sinceFirst, int decimals)
{
    // Going through a double keeps the fraction of a millisecond: 16,666,666 ns gives 16.666666,
    // which prints as "16,7" with one decimal and "16,667" with three.
    const double ms = std::chrono::duration<double, std::milli>(sinceFirst).count();
    return QString::number(ms, 'f', decimals).replace(QLatin1Char('.'), QLatin1Char(','));
}

// A name is free text: quoted as a spreadsheet reads it when it holds ";" or a quote.
QString csvField(const QString& text)
{
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"')))
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer pair goes on; in the other order the outer quotes
    // would be doubled too.
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

bool FrameLog::append(const ReceivedFrame& frame)
{
    // Set even while paused, so a frame that is only counted can still be the zero of the times.
    if (!m_first)
        m_first = frame.arrival;
    if (m_paused) {
        // Only the first frame of a gap sets its time; the later ones just raise the count.
        if (m_missed++ == 0)
            m_missedFrom = frame.arrival - *m_first;
        return false;
    }
    m_rows.push_back({frame.arrival - *m_first, frame.bytes, frame.effect});
    return true;
}

qsizetype FrameLog::setPaused(bool paused)
{
    qsizetype added = 0;
    // Only a real resume moves rows. The held rows go in first because they are older than the
    // frames still counted in m_missed.
    if (m_paused && !paused) {
        for (const LogRow& row : m_held)
            m_rows.push_back(row);
        added = qsizetype(m_held.size());
        m_held.clear();
        if (m_missed > 0) {
            m_rows.push_back({m_missedFrom, {}, FrameEffect::Applied, m_missed});
            ++added;
        }
    }
    // The count restarts when the state changes, so pausing again while already paused keeps the
    // frames counted so far.
    if (paused != m_paused)
        m_missed = 0;
    m_paused = paused;
    return added;
}

void FrameLog::markRun(Time at)
{
    // Moves the zero even while paused: with RUN at 20 s, a frame missed at 21 s gets the time 1
    // s. Gap times computed earlier are already relative to the old zero and stay valid.
    m_first = at;
    const LogRow mark{Time(0), {}, FrameEffect::Applied, 0, true};
    if (!m_paused) {
        m_rows.push_back(mark);
        return;
    }
    // Paused: the frames missed so far belong before the mark, with the times they had, so
    // that the rows added on resuming never go back in time without a mark between.
    if (m_missed > 0)
        m_held.push_back({m_missedFrom, {}, FrameEffect::Applied, m_missed});
    m_held.push_back(mark);
    m_missed = 0;
}

void FrameLog::markSound(Time at, const QString& fileName)
{
    if (!m_first)
        m_first = at;
    LogRow row{at - *m_first, {}, FrameEffect::Applied, 0, false, fileName};
    if (!m_paused) {
        m_rows.push_back(std::move(row));
        return;
    }
    // Closes the current gap ahead of the sound and restarts the count, so that frames missed
    // before and after it end up in separate rows on either side.
    if (m_missed > 0)
        m_held.push_back({m_missedFrom, {}, FrameEffect::Applied, m_missed});
    m_held.push_back(std::move(row));
    m_missed = 0;
}

void FrameLog::clear()
{
    m_rows.clear();
    m_first.reset();
    m_missed = 0;
}

qsizetype FrameLog::trimTo(qsizetype count)
{
    // The maximum with 0 matters when the log holds fewer rows than `count`: the difference is
    // then negative and nothing must be erased.
    const qsizetype excess = std::max<qsizetype>(qsizetype(m_rows.size()) - count, 0);
    m_rows.erase(m_rows.begin(), m_rows.begin() + excess);
    return excess;
}

QString timeText(Time sinceFirst)
{
    return millisecondsText(sinceFirst, 1);
}

QString bytesText(const std::array<std::uint8_t, 4>& bytes)
{
    return QStringLiteral("%1, %2, %3, %4").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]);
}

QString frameText(const std::array<std::uint8_t, 4>& bytes, FrameEffect effect)
{
    switch (effect) {
    case FrameEffect::NoSuchCard:
        return QStringLiteral("carte %1 : aucune carte").arg(bytes[1]);
    case FrameEffect::NoSuchServo:
        return QStringLiteral("carte %1, servo %2 : aucun servo").arg(bytes[1]).arg(bytes[2]);
    case FrameEffect::Applied:
        break;
    }
    // Position 0 switches the servo off, so it is shown as a word and not as a number.
    const QString what = bytes[3] == 0 ? QStringLiteral("désactivé") : QString::number(bytes[3]);
    return QStringLiteral("carte %1, servo %2 → %3").arg(bytes[1]).arg(bytes[2]).arg(what);
}

QString rowText(const LogRow& row)
{
    if (row.runStart)
        return QStringLiteral("RUN : les temps repartent de 0");
    if (row.sound)
        return row.sound->isEmpty() ? QStringLiteral("SON : arrêt du son")
                                    : QStringLiteral("SON : ") + *row.sound;
    if (row.missed > 0) {
        return QStringLiteral("pause : %1 non %2")
            .arg(common::countText(row.missed, QStringLiteral("trame"), QStringLiteral("trames")),
                 row.missed == 1 ? QStringLiteral("enregistrée") : QStringLiteral("enregistrées"));
    }
    return frameText(row.bytes, row.effect);
}

QString nameText(const LogRow& row, const common::ServoTable& names)
{
    // Rows that are not frames have all-zero bytes, which would otherwise look up card 0, servo 0.
    // A frame that reached no servo gets no name either.
    if (row.runStart || row.sound || row.missed > 0 || row.effect != FrameEffect::Applied)
        return {};
    const QString name = names.name(row.bytes[1], row.bytes[2]);
    if (name.isEmpty())
        return {};
    const QString what =
        row.bytes[3] == 0 ? QStringLiteral("désactivé") : QString::number(row.bytes[3]);
    return QStringLiteral("%1 → %2").arg(name, what);
}

QString rowText(const LogRow& row, const common::ServoTable& names)
{
    if (row.runStart || row.missed > 0 || row.effect != FrameEffect::Applied)
        return rowText(row);
    const QString name = names.name(row.bytes[1], row.bytes[2]);
    if (name.isEmpty())
        return rowText(row);
    // The servo named once, its card and number after the name.
    const QString what =
        row.bytes[3] == 0 ? QStringLiteral("désactivé") : QString::number(row.bytes[3]);
    return QStringLiteral("%1 (%2·%3) → %4")
        .arg(name)
        .arg(row.bytes[1])
        .arg(row.bytes[2])
        .arg(what);
}

QByteArray csvText(const FrameLog& log, const common::ServoTable& names)
{
    // Decided once for the whole table, so that the header and each row have the same number of
    // columns.
    const bool named = common::hasNames(names);
    QString text = QStringLiteral("\uFEFFtemps (ms);octet 1;octet 2;octet 3;octet 4;trame");
    text += named ? QStringLiteral(";nom\r\n") : QStringLiteral("\r\n");
    for (const LogRow& row : log.rows()) {
        text += millisecondsText(row.sinceFirst, 3);
        // Rows without a frame still write four empty fields, which keeps the row text in the
        // sixth column.
        for (const std::uint8_t byte : row.bytes)
            text +=
                QLatin1Char(';') +
                (row.missed > 0 || row.runStart || row.sound ? QString() : QString::number(byte));
        text += QLatin1Char(';') + rowText(row);
        if (named)
            text += QLatin1Char(';') + csvField(nameText(row, names));
        text += QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

} // namespace movaldo::card
