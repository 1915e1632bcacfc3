// SPDX-License-Identifier: GPL-3.0-or-later
// The "Carte simulée" window: the eight simulated cards drawn, the log of the frames that
// reached them (pause, clear, save as CSV) and the line's load. A tool window of the main
// window; it repaints on a timer at most at the screen's rate, never once per frame.
#pragma once

#include "card/cardbank.h"
#include "card/lineload.h"
#include "common/servonames.h"

#include <QWidget>
#include <vector>

class QLabel;
class QPushButton;
class QTableView;
class QTimer;

namespace movaldo::link {
class SimulatedLine;
}

namespace movaldo::app {

class CardView;
class FrameLogModel;

class CardWindow : public QWidget {
    Q_OBJECT
public:
    // `settingsFile` keeps the window's place (may be empty: then it is not kept).
    CardWindow(link::SimulatedLine& line, const QString& settingsFile, QWidget* parent);
    ~CardWindow() override;

    // Below this the drawing and the log can no longer be read.
    static constexpr QSize kMinimumSize{360, 300};

    void setHighlightedCard(int card);
    // RUN was pressed: the log's times count from now.
    void markRun();
    // A SON line of the run: a row in the log, with the file it names (empty: it stops).
    void markSound(const QString& fileName);
    // The names shown under the servos, in the log and in its CSV.
    void setServoNames(const common::ServoTable& names);
    // What STOP waits for, told on the window's last row; empty for nothing.
    void setStopNote(const QString& text);
    // True when it opens at the place the settings file kept.
    bool hasKeptPlace() const { return m_placed && !isVisible(); }

    // Writes the log as CSV; a French reason when it cannot be written.
    std::optional<QString> saveCsv(const QString& path) const;

    // Brings the drawing, the log and the load up to date at once.
    void refresh();
    // Between two refreshes while frames come in (ms).
    int refreshInterval() const;

    CardView& view() { return *m_view; }
    FrameLogModel& logModel() { return *m_model; }
    QTableView& logView() { return *m_logView; }
    QLabel& loadLabel() { return *m_load; }
    QLabel& stopNote() { return *m_stopNote; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void onFrame(const card::ReceivedFrame& frame);
    void onRefreshTick();
    void refreshDrawing();
    void refreshLog();
    void onPause(bool paused);
    void onClear();
    void askCsvFile();
    void onCsvFile(const QString& path);
    void placeBesideParent();
    void keepPlace();
    void updateLoad();

    link::SimulatedLine& m_line;
    QString m_settingsFile;
    CardView* m_view = nullptr;
    FrameLogModel* m_model = nullptr;
    QTableView* m_logView = nullptr;
    QLabel* m_load = nullptr;
    QLabel* m_stopNote = nullptr;
    QPushButton* m_pause = nullptr;
    QTimer* m_refresh = nullptr;
    QTimer* m_placeSaver = nullptr;
    std::vector<card::ReceivedFrame> m_pending;
    card::LineLoad m_lineLoad;
    bool m_drawingBehind = false; // frames came since the last paint was asked for
    bool m_logFollows = true;     // the log's view is at its newest row
    QElapsedTimer m_lastLogRefresh;
    bool m_placed = false;
    QRect m_keptPlace; // what the settings file holds, or the place chosen at the first show
};

} // namespace movaldo::app
