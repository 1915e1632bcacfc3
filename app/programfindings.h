// SPDX-License-Identifier: GPL-3.0-or-later
// The findings about the program and its chip preview, in the one window that RUN and the
// Compile window share, kept to the editor's text: made again away from the window's thread a
// moment after the last change, and, during a RUN, those of the text being run.
#pragma once

#include "app/chippreview.h"
#include "app/previewdata.h"
#include "checks/diagnostic.h"
#include "checks/programchecks.h"
#include "compiler/heximage.h"
#include "sound/envelopecache.h"

#include <atomic>
#include <functional>
#include <optional>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <vector>

class QWidget;

namespace movaldo::app {

class DiagnosticsWindow;
class ProgramSource;
class ProgramView;

// Whether a finding tells of the run on the PC (what RUN does, sends or passes over), rather
// than of the chip alone (its course, its waits, the image).
bool concernsPcRun(const checks::Diagnostic& finding);

class ProgramFindings : public QObject {
    Q_OBJECT
public:
    // `view`: the editor the findings follow; none for a Compile window of its own, whose
    // list then describes what it last compiled. The source and the view must outlive this.
    ProgramFindings(ProgramSource& source, QWidget* owner, ProgramView* view = nullptr);
    ~ProgramFindings() override;

    DiagnosticsWindow& window() { return *m_window; }
    // What the checks are made with: RUN's settings and the servos' limits.
    void setRunOptions(std::function<checks::CheckOptions()> options)
    {
        m_runOptions = std::move(options);
    }

    // RUN: `found`, the findings of `text`, stand until runEnded, marked as the text run. The
    // window opens when they tell the PC's run something.
    void showRun(const QString& text, const std::vector<checks::Diagnostic>& found);
    void runEnded();
    // Compile: the findings of the text just compiled with the Compile window's choices; the
    // window opens when they warn, or on request.
    void showCompiled(const QString& text, const compiler::HexChoices& choices,
                      const QString& settingsFile, const std::vector<checks::Diagnostic>& found,
                      bool openAnyway);
    // The Compile window is gone: its choices no longer count.
    void compileClosed();
    // "Aperçu de la puce" of the program, in the window above the list, made at once from the
    // text the list describes, then kept to it.
    ChipPreviewWindow* openPreview(const compiler::HexChoices& choices);
    ChipPreviewWindow* preview() const { return m_preview; }

    // The options the findings are made with now; with the Compile window's choices and the
    // settings file named when it compiles.
    checks::CheckOptions currentOptions() const;
    checks::CheckOptions optionsFor(const compiler::HexChoices& choices,
                                    const QString& settingsFile) const;

    const std::vector<checks::Diagnostic>& findings() const { return m_findings; }
    // The text the list and the preview describe.
    const QString& describedText() const { return m_described; }
    // Something is being made again, or waits to be.
    bool isMaking() const { return m_making || m_debounce.isActive(); }

    // Milliseconds between the last change and the remake.
    static constexpr int kDebounceMs = 120;

Q_SIGNALS:
    void remade(); // the list (and the preview) now describe the text handed to the last remake

private:
    struct Job {
        quint64 generation = 0;
        QString text;
        checks::CheckOptions options;
        bool preview = false;
        compiler::HexChoices previewChoices;
    };
    struct Made {
        quint64 generation = 0;
        QString text;
        std::vector<checks::Diagnostic> findings;
        std::optional<PreviewData> preview;
    };

    void onTextChanged();
    void remake();
    void onMade(Made made);
    void showFindings(const QString& text, const std::vector<checks::Diagnostic>& found);
    void showStatus();
    void chooseLine(int line);
    void retitle();

    ProgramSource& m_source;
    ProgramView* m_view = nullptr;
    DiagnosticsWindow* m_window = nullptr;
    QPointer<ChipPreviewWindow> m_preview;
    std::function<checks::CheckOptions()> m_runOptions;
    std::vector<checks::Diagnostic> m_findings;
    QString m_described;
    bool m_running = false;
    QString m_runText;
    QString m_title;
    bool m_behind = false; // m_late has run out
    bool m_compiled = false;
    compiler::HexChoices m_choices;
    QString m_settingsFile;
    QTimer m_debounce;
    QTimer m_late; // the list has not caught up with the text for long: it says so
    sound::EnvelopeCache m_envelopes;   // the sound lane's, each file read once a session
    std::atomic<bool> m_closing{false}; // a sound being read for the lane stops
    QThreadPool m_pool;
    quint64 m_generation = 0;
    bool m_making = false;
    bool m_again = false; // the text changed while a remake was under way
};

} // namespace movaldo::app
