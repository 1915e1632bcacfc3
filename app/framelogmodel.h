// SPDX-License-Identifier: GPL-3.0-or-later
// The card window's frame log as a table: time since the first frame (ms), the four bytes,
// and what the frame did. Rows are added in batches, at the window's refresh.
#pragma once

#include "card/framelog.h"

#include <QAbstractTableModel>
#include <vector>

namespace movaldo::app {

class FrameLogModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Rows kept; the oldest go beyond this (several minutes of a line kept busy).
    static constexpr qsizetype kMaxRows = 100000;

    using QAbstractTableModel::QAbstractTableModel;

    void appendFrames(const std::vector<card::ReceivedFrame>& frames);
    void clear();
    // Paused, frames are counted, not listed; resuming lists the gap as one row.
    void setPaused(bool paused);
    void markRun(card::Time at);
    void markSound(card::Time at, const QString& fileName);
    // The names told beside the frames of named servos.
    void setServoNames(const common::ServoTable& names);
    const common::ServoTable& servoNames() const { return m_names; }
    card::FrameLog& log() { return m_log; }
    const card::FrameLog& log() const { return m_log; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    card::FrameLog m_log;
    common::ServoTable m_names;
};

} // namespace movaldo::app
