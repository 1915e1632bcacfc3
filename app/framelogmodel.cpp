// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/framelogmodel.h"

namespace movaldo::app {

// Feeds a card's frame log to a Qt table view, keeping the log and the view in step. Rows live in
// m_log alone; data() turns them into text when the view asks. A change to the listed rows
// therefore runs between the matching begin and end calls, with the row range worked out
// beforehand from the log's current size. While the log is paused, frames and marks go to it
// unannounced, and setPaused() announces the held rows on resuming.
void FrameLogModel::appendFrames(const std::vector<card::ReceivedFrame>& frames)
{
    if (m_log.paused()) {
        for (const card::ReceivedFrame& frame : frames)
            m_log.append(frame); // counted for the gap row
        return;
    }
    if (frames.empty())
        return;
    const qsizetype incoming = std::min<qsizetype>(qsizetype(frames.size()), kMaxRows);
    // With 99990 rows and 30 new frames, excess is 20: rows 0 to 19 go, trimTo() leaves 99970, and
    // the new ones become rows 99970 to 99999.
    const qsizetype excess = qsizetype(m_log.rows().size()) + incoming - kMaxRows;
    if (excess > 0) {
        beginRemoveRows({}, 0, int(std::min<qsizetype>(excess, m_log.rows().size())) - 1);
        m_log.trimTo(std::max<qsizetype>(kMaxRows - incoming, 0));
        endRemoveRows();
    }
    const int first = int(m_log.rows().size());
    beginInsertRows({}, first, first + int(incoming) - 1);
    // A batch larger than kMaxRows keeps only its newest frames.
    for (auto frame = frames.end() - incoming; frame != frames.end(); ++frame)
        m_log.append(*frame);
    endInsertRows();
}

void FrameLogModel::setPaused(bool paused)
{
    const int row = int(m_log.rows().size());
    // Read before resuming, since the insertion must be announced before the log lists these rows;
    // with none held there is no range to announce.
    const int held = int(m_log.heldRows());
    if (m_log.paused() && !paused && held > 0) {
        beginInsertRows({}, row, row + held - 1);
        m_log.setPaused(false);
        endInsertRows();
        return;
    }
    m_log.setPaused(paused);
}

void FrameLogModel::markRun(card::Time at)
{
    if (m_log.paused()) {
        m_log.markRun(at);
        return;
    }
    const int row = int(m_log.rows().size());
    beginInsertRows({}, row, row);
    m_log.markRun(at);
    endInsertRows();
}

void FrameLogModel::markSound(card::Time at, const QString& fileName)
{
    if (m_log.paused()) {
        m_log.markSound(at, fileName);
        return;
    }
    const int row = int(m_log.rows().size());
    beginInsertRows({}, row, row);
    m_log.markSound(at, fileName);
    endInsertRows();
}

void FrameLogModel::setServoNames(const common::ServoTable& names)
{
    if (names == m_names)
        return;
    m_names = names;
    // Only column 2 is built from the names, and an empty table has no last row to point to.
    if (!m_log.rows().empty())
        Q_EMIT dataChanged(index(0, 2), index(rowCount() - 1, 2));
}

void FrameLogModel::clear()
{
    beginResetModel();
    m_log.clear();
    endResetModel();
}

int FrameLogModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: a valid parent is a cell, which has no children.
    return parent.isValid() ? 0 : int(m_log.rows().size());
}

int FrameLogModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant FrameLogModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const card::LogRow& row = m_log.rows()[std::size_t(index.row())];
    if (role == Qt::TextAlignmentRole && index.column() == 0)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 0:
        return card::timeText(row.sinceFirst);
    case 1:
        // Gap, run and sound rows carry no frame, so their bytes cell stays blank.
        return row.missed > 0 || row.runStart || row.sound ? QString() : card::bytesText(row.bytes);
    default:
        return card::rowText(row, m_names);
    }
}

QVariant FrameLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0:
        return QStringLiteral("Temps (ms)");
    case 1:
        return QStringLiteral("Octets");
    default:
        return QStringLiteral("Trame");
    }
}

} // namespace movaldo::app
