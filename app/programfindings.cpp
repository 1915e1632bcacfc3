// SPDX-License-Identifier: GPL-3.0-or-later
// The shared findings window kept to the editor's text.
#include "app/programfindings.h"

#include "app/chippreview.h"
#include "app/diagnosticslist.h"
#include "app/programsource.h"
#include "app/programview.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>

namespace movaldo::app {

namespace {

// Longer than this behind the text, the window says so.
constexpr int kLateMs = 300;

const QString kRunTitle = QStringLiteral("Vérification du programme");
const QString kCompileTitle = QStringLiteral("Messages de la compilation");
const QString kPreviewTitle = QStringLiteral("Aperçu de la puce");

} // namespace

bool concernsPcRun(const checks::Diagnostic& finding)
{
    // The checks' words: what RUN does or sends is said of RUN or of the PC; what the chip
    // alone does, of the chip or of the image.
    static const QRegularExpression pc(QStringLiteral("\\bRUN\\b|le PC envoie|sur le PC"));
    static const QRegularExpression chip(QStringLiteral("\\bpuce\\b|l'image"));
    const QString text = finding.message + u' ' + finding.hint;
    return pc.match(text).hasMatch() || (!finding.chip && !chip.match(text).hasMatch());
}

ProgramFindings::ProgramFindings(ProgramSource& source, QWidget* owner, ProgramView* view)
    : QObject(owner), m_source(source), m_view(view),
      m_window(new DiagnosticsWindow(kRunTitle, owner))
{
    m_described = m_source.programText();
    m_title = kRunTitle;
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kDebounceMs);
    connect(&m_debounce, &QTimer::timeout, this, &ProgramFindings::remake);
    m_late.setSingleShot(true);
    m_late.setInterval(kLateMs);
    connect(&m_late, &QTimer::timeout, this, [this] {
        m_behind = true;
        showStatus();
    });
    // One remake at a time, each on the latest text: a newer one waits for the one under way.
    m_pool.setMaxThreadCount(1);
    connect(&m_window->list(), &DiagnosticsList::lineChosen, this, &ProgramFindings::chooseLine);
    // « Corriger » only on the text the list describes, as a click selects only its lines.
    connect(&m_window->list(), &DiagnosticsList::fixChosen, this,
            [this](int line, const QString& from, const QString& to) {
                if (m_source.programText() == m_described)
                    m_source.fixLine(line, from, to);
            });
    connect(m_window, &DiagnosticsWindow::closed, this, [this] {
        if (m_preview)
            m_preview->stop();
        m_window->setPreview(nullptr);
        m_preview.clear();
        retitle();
    });
    if (m_view)
        connect(m_view, &ProgramView::changed, this, &ProgramFindings::onTextChanged);
}

ProgramFindings::~ProgramFindings()
{
    // A remake under way reports to this object: it ends first.
    m_closing = true;
    m_pool.clear();
    m_pool.waitForDone();
}

checks::CheckOptions ProgramFindings::currentOptions() const
{
    checks::CheckOptions options;
    if (m_runOptions) {
        options = m_runOptions();
    } else {
        options.servos = m_source.servoTable();
        options.programFile = m_source.programFileName();
        options.homeFolder = QDir::homePath();
    }
    if (m_compiled || m_preview)
        options.choices = m_choices;
    // The inputs placed on the preview's pin lane: the checks read them too.
    if (m_preview)
        options.inputs = m_preview->inputs();
    if (m_compiled)
        options.settingsFile = m_settingsFile;
    return options;
}

checks::CheckOptions ProgramFindings::optionsFor(const compiler::HexChoices& choices,
                                                 const QString& settingsFile) const
{
    checks::CheckOptions options = currentOptions();
    options.choices = choices;
    options.settingsFile = settingsFile;
    return options;
}

void ProgramFindings::onTextChanged()
{
    if (m_running) {
        showStatus();
        return;
    }
    // Nothing shown, nothing to make: RUN and Compile make their own when they open it.
    if (!m_window->isVisible())
        return;
    m_debounce.start();
    if (!m_late.isActive() && !m_behind)
        m_late.start();
}

void ProgramFindings::remake()
{
    if (m_making) {
        m_again = true;
        return;
    }
    Job job;
    job.generation = ++m_generation;
    job.text = m_running ? m_runText : m_source.programText();
    job.options = currentOptions();
    job.preview = bool(m_preview);
    job.previewChoices = m_choices;
    m_making = true;
    // The checks and the preview on a copy of the text, with the cores' pure functions; the
    // window only shows what they made.
    m_pool.start([this, job = std::move(job)] {
        Made made;
        made.generation = job.generation;
        made.text = job.text;
        made.findings = checks::checkProgram(job.text, job.options);
        if (job.preview) {
            PreviewSoundSource sounds;
            sounds.programFile = job.options.programFile.value_or(QString());
            sounds.homeFolder = job.options.homeFolder;
            sounds.cache = &m_envelopes;
            sounds.cancel = &m_closing;
            // A long file tells how far its reading has got, a few times a second.
            QElapsedTimer reading;
            reading.start();
            qint64 toldAt = 0;
            sounds.reading = [this, &reading, &toldAt](const QString& name, int percent) {
                const qint64 now = reading.elapsed();
                if (now < 150 || now - toldAt < 100)
                    return;
                toldAt = now;
                const QString text =
                    QStringLiteral("Lecture du son… %1 (%2 %)").arg(name).arg(percent);
                QMetaObject::invokeMethod(
                    this,
                    [this, text] {
                        if (m_preview)
                            m_preview->setSoundProgress(text);
                    },
                    Qt::QueuedConnection);
            };
            made.preview = makePreviewData(job.text, job.previewChoices, job.options.servos,
                                           made.findings, sounds, job.options.inputs);
        }
        QMetaObject::invokeMethod(
            this, [this, made = std::move(made)]() mutable { onMade(std::move(made)); },
            Qt::QueuedConnection);
    });
}

void ProgramFindings::onMade(Made made)
{
    m_making = false;
    // A RUN started meanwhile: its findings stand until it ends.
    if (!m_running || made.text == m_runText)
        showFindings(made.text, made.findings);
    if (made.preview && m_preview)
        m_preview->setData(std::move(*made.preview));
    const bool behind = !m_running && m_source.programText() != made.text;
    if (std::exchange(m_again, false) || behind) {
        if (!m_debounce.isActive())
            remake();
    }
    Q_EMIT remade();
}

void ProgramFindings::showFindings(const QString& text,
                                   const std::vector<checks::Diagnostic>& found)
{
    m_described = text;
    m_findings = found;
    m_window->list().setDiagnostics(found);
    showStatus();
}

void ProgramFindings::showStatus()
{
    const bool current = m_source.programText() == m_described;
    if (current) {
        m_late.stop();
        m_behind = false;
    }
    QString text;
    if (m_running && m_described == m_runText) {
        text = current ? QStringLiteral("Pendant RUN : les constats du texte lancé.")
                       : QStringLiteral("Pendant RUN : les constats du texte lancé ; le texte a "
                                        "changé depuis, la liste le suivra à la fin de RUN.");
    } else if (!current && m_behind) {
        text = QStringLiteral("Texte modifié : ces constats décrivent le texte d'avant ; ils "
                              "vont être refaits.");
    }
    m_window->setStatus(text);
    // A finding of another text has no line to show in this one.
    m_window->list().setEnabled(current || (!m_running && !m_behind));
}

void ProgramFindings::chooseLine(int line)
{
    if (m_source.programText() == m_described)
        m_source.selectLine(line);
}

void ProgramFindings::retitle()
{
    m_window->setWindowTitle(m_preview ? kPreviewTitle : m_title);
}

void ProgramFindings::showRun(const QString& text, const std::vector<checks::Diagnostic>& found)
{
    m_running = true;
    m_runText = text;
    m_debounce.stop();
    showFindings(text, found);
    m_title = kRunTitle;
    retitle();
    std::vector<checks::Diagnostic> pc;
    std::copy_if(found.begin(), found.end(), std::back_inserter(pc), concernsPcRun);
    // What concerns the chip alone waits for Compile and the preview.
    if (checks::hasWarnings(pc))
        m_window->showBeside();
    else if (!checks::hasWarnings(found) && !m_preview)
        m_window->hide();
}

void ProgramFindings::runEnded()
{
    if (!m_running)
        return;
    m_running = false;
    m_runText.clear();
    showStatus();
    if (m_window->isVisible() && m_source.programText() != m_described)
        m_debounce.start();
}

void ProgramFindings::showCompiled(const QString& text, const compiler::HexChoices& choices,
                                   const QString& settingsFile,
                                   const std::vector<checks::Diagnostic>& found, bool openAnyway)
{
    m_compiled = true;
    m_choices = choices;
    m_settingsFile = settingsFile;
    showFindings(text, found);
    m_title = kCompileTitle;
    retitle();
    if (checks::hasWarnings(found) || openAnyway || m_window->isVisible())
        m_window->showBeside();
    // Shown on request, the list of an earlier compile is made again from the editor's text.
    if (m_window->isVisible() && !m_running && m_source.programText() != m_described) {
        m_debounce.start();
        if (!m_late.isActive() && !m_behind)
            m_late.start();
    }
}

void ProgramFindings::compileClosed()
{
    m_compiled = false;
    m_settingsFile.clear();
}

ChipPreviewWindow* ProgramFindings::openPreview(const compiler::HexChoices& choices)
{
    m_choices = choices;
    if (!m_preview) {
        m_preview = new ChipPreviewWindow(m_source, m_window);
        m_window->setPreview(m_preview);
        connect(m_preview, &ChipPreviewWindow::inputsChanged, this, [this] {
            m_debounce.stop();
            remake();
        });
    } else {
        m_window->showBeside();
    }
    retitle();
    m_debounce.stop();
    remake();
    return m_preview;
}

} // namespace movaldo::app
