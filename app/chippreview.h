// SPDX-License-Identifier: GPL-3.0-or-later
// "Aperçu de la puce": each servo's position over time as the PC's RUN sends it and as the
// chip will, one above the other on one time axis, with the loop durations; "Jouer comme la
// puce" sends the chip's frames at the chip's times to the line.
#pragma once

#include "app/jawoverlay.h"
#include "app/playmarkers.h"
#include "app/previewdata.h"
#include "app/soundlane.h"
#include "checks/diagnostic.h"
#include "checks/framecomparison.h"
#include "checks/servotracks.h"
#include "common/servoprofile.h"
#include "compiler/chiptimeline.h"
#include "compiler/heximage.h"
#include "runner/runclock.h"
#include "runner/soundoutput.h"

#include <functional>
#include <memory>
#include <optional>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <vector>

class QLabel;
class QPushButton;

namespace movaldo::app {

class ProgramSource;

// The chart: one lane per servo, the PC's positions in its upper half and the chip's in its
// lower half; the wheel zooms about the pointer, a drag moves along the time axis.
class ChipChart : public QWidget {
    Q_OBJECT
public:
    explicit ChipChart(QWidget* parent = nullptr);

    void setTracks(std::vector<checks::ServoTrack> pc, std::vector<checks::ServoTrack> chip,
                   double lengthMs);
    // Each SON line's sound in a lane under the servos'; none without SON lines.
    void setSounds(SoundLaneData sounds);
    bool hasSoundLane() const { return !m_sounds.empty(); }
    const SoundLaneData& sounds() const { return m_sounds; }
    // Where the sound lane's PC half and chip half are drawn.
    QRectF soundArea(bool chip) const;
    // The waveform's columns as drawn on one side over the plot's width.
    std::vector<sound::Peak> soundColumns(bool chip) const;
    // A row for each pin the program uses, under the sound lane.
    void setPins(PinLaneData pins);
    const PinLaneData& pins() const { return m_pins; }
    // Where pin `pin`'s row is drawn, labels excluded; empty for a pin without a row.
    QRectF pinArea(int pin) const;
    PlayMarkers& markers() { return m_markers; }
    // A jaw not yet inserted, over the PC's half of the sound lane; none hides it.
    void setJawOverlay(std::optional<JawOverlay> overlay);
    const std::optional<JawOverlay>& jawOverlay() const { return m_jaw; }
    // « Copier les repères »: the markers' times on the clipboard.
    void copyMarkers() const;
    // The part of the time axis shown, in ms.
    void setView(double fromMs, double toMs);
    double viewFrom() const { return m_from; }
    double viewTo() const { return m_to; }
    int laneCount() const { return int(m_lanes.size()); }
    // Ordered by card, then servo; each track's points in time order.
    const std::vector<checks::ServoTrack>& pcTracks() const { return m_pc; }
    // What the pointer at `at` is told: the time, and in a lane its servo and both positions
    // with the times they were sent; empty over the labels.
    QString pointerText(const QPointF& at) const;
    // Where playing has got to, drawn as a line; negative for none.
    void setPlayhead(double ms);
    // The frames side by side; the tooltip tells of the one nearest the pointer.
    void setComparison(checks::FrameComparison comparison);
    // The names told in the lanes' titles and the pointer's text.
    void setServoNames(const common::ServoTable& names);
    // "carte 0\nservo 5", under the servo's name when it has one.
    QString laneTitle(int card, int servo) const;
    // That tooltip's text at `x`, in the chart's pixels.
    QString comparisonAt(double x) const;
    // What hovering at `at` tells: pointerText(), then comparisonAt(); kept inside the window.
    QString hoverText(const QPointF& at) const;
    // Where the first frame that differs is drawn, on the PC's side and the chip's (ms).
    std::vector<double> differenceMarks() const;
    // The chart's x for a time in view.
    double xAt(double ms) const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // A click in an input's row changes the script: the level turned over from there on, or
    // the change under the pointer (right button: the nearest one) taken away.
    void mouseReleaseEvent(QMouseEvent* event) override;
    // True when `at` is in an input's row, the edit made.
    bool editInputs(const QPointF& at, bool remove);

Q_SIGNALS:
    void inputsEdited(const std::vector<runner::PinChange>& inputs);

private:
    struct Lane {
        int card = 0;
        int servo = 0;
        const checks::ServoTrack* pc = nullptr;
        const checks::ServoTrack* chip = nullptr;
    };
    void drawTrack(QPainter& painter, const checks::ServoTrack& track, const QRectF& area,
                   const QColor& colour) const;
    double msAt(double x) const;
    double laneHeight() const;
    int rowCount() const;
    void prepareLabels();
    void fitHeight();

    std::vector<checks::ServoTrack> m_pc;
    std::vector<checks::ServoTrack> m_chip;
    std::vector<Lane> m_lanes;
    common::ServoTable m_names;
    double m_length = 1000;
    double m_from = 0;
    double m_to = 1000;
    double m_playhead = -1;
    checks::FrameComparison m_comparison;
    double m_dragX = 0;
    double m_dragFrom = 0;
    QPixmap m_labels; // the label column: lane names, track names and scales
    SoundLaneData m_sounds;
    std::vector<SoundSpan> m_pcSpans; // pointing into m_sounds
    std::vector<SoundSpan> m_chipSpans;
    PlayMarkers m_markers;
    std::optional<JawOverlay> m_jaw;
    PinLaneData m_pins;
    std::vector<int> m_pinRows;
    QPointF m_pressAt;
};

// The preview itself: a pane of the findings window, whose list tells the findings of the
// same text.
class ChipPreviewWindow : public QWidget {
    Q_OBJECT
public:
    // Empty until setData; the source must outlive the window.
    explicit ChipPreviewWindow(ProgramSource& source, QWidget* parent = nullptr);
    // Works out both timelines of the program at once.
    ChipPreviewWindow(const QString& programText, const compiler::HexChoices& choices,
                      ProgramSource& source, QWidget* parent = nullptr);
    ~ChipPreviewWindow() override;

    // Shows what was worked out of a text; playing stops, its frames being another text's.
    void setData(PreviewData data);
    // The script of input changes both timelines and the checks read, placed on the pin lane.
    const std::vector<runner::PinChange>& inputs() const { return m_inputs; }

    ChipChart& chart() { return *m_chart; }
    const compiler::ChipTimeline& chipTimeline() const { return m_chip; }
    QString summary() const;
    bool isPlaying() const { return m_playing; }

    void play(); // "Jouer comme la puce"
    void stop(); // "Arrêter"
    // Where playing has got to, in the chip's ms; negative when it does not play. While a
    // sound plays, on the time the output says it has played.
    double playTime();
    // Where the SON lines' sounds play; unset, the sound module's output, loaded at the first
    // play of a program with SON lines. A maker that gives null: no output.
    using SoundOutputMaker = std::function<std::unique_ptr<runner::SoundOutput>()>;
    void setSoundOutputMaker(SoundOutputMaker maker) { m_soundMaker = std::move(maker); }
    // Said once while playing: the sounds are being readied, were not ready in time, there is
    // no audio output, or a sound stopped; empty hides it.
    QString soundNotice() const;
    // Play waits this long at most for its sounds to be ready, as RUN does.
    static constexpr std::chrono::seconds kSoundReadyWait{2};
    // While a sound times the play, the played time is looked at at least this often.
    static constexpr int kSoundLookMs = 20;
    // « Lecture du son… » while a sound file is read for the lane; empty hides it.
    void setSoundProgress(const QString& text);
    QString soundProgress() const;

Q_SIGNALS:
    // The user placed or took away an input change: the data must be made again with them.
    void inputsChanged();

protected:
    // M while playing drops a marker at the play time.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void playDue();
    // The first frame goes out: on the sounds once they are ready, or without them.
    void startPlaying();
    // Readies the sounds the chip's SON lines name; false when play must wait for them.
    bool prepareSounds();
    // `atMs`: the SON's chip time, which the frames after it keep to.
    void playSound(const QString& path, double atMs);
    void tellSound(const QString& text);
    common::Time clockNow();

    ProgramSource& m_source;
    compiler::ChipTimeline m_chip;
    ChipChart* m_chart = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_soundProgress = nullptr;
    QPushButton* m_play = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_jaw = nullptr;
    QLabel* m_soundNotice = nullptr;
    QTimer m_timer;
    QTimer m_readyWait;
    common::MonotonicClock m_system;
    runner::RunClock m_clock{m_system};
    common::Time m_origin{0}; // the clock's time at the first frame
    std::size_t m_next = 0;
    std::size_t m_nextSound = 0;
    bool m_playing = false;
    SoundOutputMaker m_soundMaker;
    std::unique_ptr<runner::SoundOutput> m_sound;
    bool m_soundLoaded = false; // the output was looked for
    bool m_soundUsable = false; // this play's sounds are ready on an output
    bool m_preparing = false;   // the first frame waits for the sounds
    bool m_inPrepare = false;   // within the output's prepare()
    int m_preparation = 0;      // tells a late answer from another play's
    bool m_noOutputTold = false;
    bool m_faultTold = false;
    std::vector<runner::PinChange> m_inputs;
    bool m_keepView = false; // the next data follows an edit of the inputs: the view stays
};

} // namespace movaldo::app
