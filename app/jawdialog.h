// SPDX-License-Identifier: GPL-3.0-or-later
// « Mâchoire d'après le son… »: a servo's jaw made from a SON line's sound, analysed away from
// the window's thread, drawn over the sound in the preview, and inserted after that line.
#pragma once

#include "checks/pctimeline.h"
#include "simplifier/jawlines.h"

#include <atomic>
#include <memory>
#include <optional>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <utility>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace movaldo::app {

class ChipChart;
class ProgramSource;

// A SON line that plays a sound, as the dialog lists it.
struct SonChoice {
    int line = 0;     // 1-based
    QString text;     // the line as it reads
    QString fileName; // as written on it
};
std::vector<SonChoice> sonChoices(QStringView programText);

// The servo the dialog offers first where no servo was chosen: one named as a jaw, else the
// first one named, else card 0, servo 0.
std::pair<int, int> likelyJawServo(const common::ServoTable& table);

class JawDialog : public QDialog {
    Q_OBJECT
public:
    // The source must outlive the dialog; `card` and `servo` are chosen first.
    JawDialog(ProgramSource& source, int card, int servo, QWidget* parent);
    ~JawDialog() override;

    // What an analysis made, with what it costs in the program it was made for.
    struct Result {
        int line = 0;
        QString from;
        QString path;
        simplifier::JawLines made;
        simplifier::ProgramCost cost;
        std::vector<checks::PcFrame> frames; // the lines' frames, from the sound's start
        int closed = 0;
        int open = 0;
    };
    const std::optional<Result>& result() const { return m_result; }
    bool isAnalysing() const { return m_running; }
    // The program has no SON line that plays a sound: the dialog only says so.
    bool hasSonLines() const { return !m_sons.empty(); }
    QString costText() const;

    void analyse();   // with the fields as they are now; the last one made is dropped
    void insertNow(); // « Insérer »

Q_SIGNALS:
    void analysed(); // a result, or a fault, is shown

protected:
    void done(int r) override;

private:
    void buildEmpty();
    void build(int card, int servo);
    void servoChosen();
    void fieldsChanged();
    void showResult(Result result, quint64 generation);
    void showFault(const QString& text, quint64 generation);
    void showProgress(qint64 read, qint64 expected, quint64 generation);
    void drawOnChart();
    void clearChart();
    ChipChart* chart() const;
    common::ServoProfile profile() const;

    ProgramSource& m_source;
    std::vector<SonChoice> m_sons;
    QComboBox* m_servo = nullptr;
    QComboBox* m_son = nullptr;
    QComboBox* m_closedSide = nullptr;
    QLabel* m_limits = nullptr;
    QSpinBox* m_closed = nullptr;
    QSpinBox* m_open = nullptr;
    QDoubleSpinBox* m_low = nullptr;
    QDoubleSpinBox* m_high = nullptr;
    QDoubleSpinBox* m_attack = nullptr;
    QDoubleSpinBox* m_release = nullptr;
    QDoubleSpinBox* m_gate = nullptr;
    QDoubleSpinBox* m_lookahead = nullptr;
    QSpinBox* m_tolerance = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_cost = nullptr;
    QPushButton* m_insert = nullptr;
    QTimer m_again; // a change of the fields, analysed once they settle
    QThreadPool m_pool;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    quint64 m_generation = 0;
    QElapsedTimer m_started; // the analysis under way
    bool m_running = false;
    bool m_viewSet = false;
    std::optional<Result> m_result;
    QPointer<ChipChart> m_chart; // where the jaw is drawn
};

} // namespace movaldo::app
