// SPDX-License-Identifier: GPL-3.0-or-later
// « Mâchoire d'après le son… »: the fields, the analysis on a worker thread, the cost and the
// insertion through the editor.
#include "app/jawdialog.h"

#include "app/chippreview.h"
#include "app/programfindings.h"
#include "app/programsource.h"
#include "editor/programtext.h"
#include "editor/sonline.h"
#include "simplifier/playback.h"
#include "sound/soundfault.h"

#include <algorithm>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace movaldo::app {

namespace {

// Turns the sound of one SON line into servo lines for a jaw and puts them below it. A change of
// the fields starts a settling timer, whose end calls analyse(); that copies the fields, the
// program and the servo table into a job for a pool thread, which sends progress, a fault or a
// result back as queued calls on the window's thread. m_generation tells the latest analysis from
// older ones, and m_cancel asks an unwanted one to stop. The result feeds the cost text, the
// overlay on the preview's chart and insertNow(), which first checks that the SON line still reads
// the same.
constexpr int kCards = 8;
// The list gives each servo the id card * kServos + servo: card 2, servo 3 is 19, and 19 / 8 and
// 19 % 8 give 2 and 3 back.
constexpr int kServos = 8;

// Fields that change settle this long before the sound is analysed again.
constexpr int kSettleMs = 250;
// An analysis shows its progress once it has taken this long.
constexpr qint64 kProgressAfterMs = 200;

QString decimal(double value)
{
    return QString::number(value, 'f', 1).replace(u'.', u',');
}

QString servoText(const common::ServoTable& table, int card, int servo)
{
    const QString where = QStringLiteral("carte %1, servo %2").arg(card).arg(servo);
    const QString name = table.profile(card, servo).name;
    return name.isEmpty() ? where : name + QStringLiteral(" (") + where + u')';
}

QDoubleSpinBox* number(QWidget* parent, const QString& name, double low, double high, double value,
                       const QString& unit, int decimals = 0)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    // The range and the decimals come before the value: a fresh QDoubleSpinBox stops at 99.99, so
    // a value of 3000 set first would be cut down.
    box->setRange(low, high);
    box->setDecimals(decimals);
    box->setValue(value);
    box->setSuffix(QStringLiteral(" ") + unit);
    return box;
}

// A field and its default beside it.
QWidget* withDefault(QWidget* field, const QString& defaultText)
{
    auto* row = new QWidget(field->parentWidget());
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    field->setParent(row);
    layout->addWidget(field, 1);
    auto* label = new QLabel(QStringLiteral("(défaut : ") + defaultText + u')', row);
    label->setEnabled(false);
    layout->addWidget(label);
    return row;
}

} // namespace

// Labels, SON lines with a fault in their reading and those that stop a sound are passed over. An
// empty answer makes the dialog build its message alone.
std::vector<SonChoice> sonChoices(QStringView programText)
{
    std::vector<SonChoice> found;
    const std::vector<editor::ProgramLine> lines = editor::cutLines(programText);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QString& text = lines[i].text;
        if (editor::isLabel(text))
            continue;
        const editor::SonReading reading = editor::readSonLine(text);
        // The text is kept whole because it is later compared with the program, to know that the
        // line has not changed.
        if (reading.isSon && !reading.fault && !reading.stops())
            found.push_back({int(i) + 1, text, reading.fileName});
    }
    return found;
}

// One pass does for both choices: a jaw name ends the search at once, while the first servo with
// another name is only remembered until the table has been read through.
std::pair<int, int> likelyJawServo(const common::ServoTable& table)
{
    std::optional<std::pair<int, int>> named;
    for (const auto& [where, profile] : table.profiles()) {
        // "choire" is found in « Mâchoire » and in « Machoire », so the accent does not matter.
        if (profile.name.contains(QStringLiteral("choire"), Qt::CaseInsensitive) ||
            profile.name.contains(QStringLiteral("jaw"), Qt::CaseInsensitive))
            return where;
        if (!named && !profile.name.isEmpty())
            named = where;
    }
    return named.value_or(std::pair{0, 0});
}

// The SON lines are read once, here: one added while the dialog is open does not join the list.
// Without any, the field widgets are not built and their pointers stay null.
JawDialog::JawDialog(ProgramSource& source, int card, int servo, QWidget* parent)
    : QDialog(parent), m_source(source), m_sons(sonChoices(source.programText()))
{
    setObjectName(QStringLiteral("JawDialog"));
    setWindowTitle(QStringLiteral("Mâchoire d'après le son"));
    // One thread, so analyses never overlap: a new one waits in the pool until the cancelled one
    // has returned.
    m_pool.setMaxThreadCount(1);
    if (m_sons.empty())
        buildEmpty();
    else
        build(card, servo);
}

JawDialog::~JawDialog()
{
    if (m_cancel)
        m_cancel->store(true);
    // The worker holds `this` to post its answers, so the members may not go before it has
    // returned; the flag raised first shortens the wait. Calls still queued are dropped by Qt with
    // the object.
    m_pool.waitForDone();
    clearChart();
}

void JawDialog::buildEmpty()
{
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("Le programme n'a aucune ligne SON : ajoutez d'abord "
                                           "une ligne « SON fichier » dont la mâchoire suivra le "
                                           "son."),
                            this);
    text->setObjectName(QStringLiteral("jawNoSon"));
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void JawDialog::build(int card, int servo)
{
    const common::ServoTable table = m_source.servoTable();
    const sound::JawParameters defaults;
    auto* form = new QFormLayout;

    m_servo = new QComboBox(this);
    m_servo->setObjectName(QStringLiteral("jawServo"));
    // Entries are added in id order, so an entry's index equals its id, which setCurrentIndex()
    // below relies on. A card or servo out of range is brought to the nearest one.
    for (int c = 0; c < kCards; ++c)
        for (int s = 0; s < kServos; ++s)
            m_servo->addItem(servoText(table, c, s), c * kServos + s);
    m_servo->setCurrentIndex(std::clamp(card, 0, kCards - 1) * kServos +
                             std::clamp(servo, 0, kServos - 1));
    form->addRow(QStringLiteral("Servo :"), m_servo);

    m_son = new QComboBox(this);
    m_son->setObjectName(QStringLiteral("jawSon"));
    for (const SonChoice& son : m_sons)
        m_son->addItem(QStringLiteral("ligne %1 : %2").arg(son.line).arg(son.text), son.line);
    form->addRow(QStringLiteral("Son de la ligne :"), m_son);

    m_closedSide = new QComboBox(this);
    m_closedSide->setObjectName(QStringLiteral("jawClosedSide"));
    form->addRow(QStringLiteral("Fermée à :"), m_closedSide);
    m_limits = new QLabel(this);
    m_limits->setObjectName(QStringLiteral("jawLimits"));
    form->addRow(QString(), m_limits);
    m_closed = new QSpinBox(this);
    m_closed->setObjectName(QStringLiteral("jawClosed"));
    m_closed->setRange(4, 255);
    form->addRow(QStringLiteral("Position fermée :"), m_closed);
    m_open = new QSpinBox(this);
    m_open->setObjectName(QStringLiteral("jawOpen"));
    m_open->setRange(4, 255);
    form->addRow(QStringLiteral("Position ouverte :"), m_open);

    m_low =
        number(this, QStringLiteral("jawLowHz"), 20, 20000, defaults.lowHz, QStringLiteral("Hz"));
    m_high =
        number(this, QStringLiteral("jawHighHz"), 20, 20000, defaults.highHz, QStringLiteral("Hz"));
    m_attack =
        number(this, QStringLiteral("jawAttack"), 1, 1000, defaults.attackMs, QStringLiteral("ms"));
    m_release = number(this, QStringLiteral("jawRelease"), 1, 5000, defaults.releaseMs,
                       QStringLiteral("ms"));
    // Shown as a percentage but kept as a share: 0.1 shows as 10, and analyse() divides by 100
    // again.
    m_gate = number(this, QStringLiteral("jawGate"), 0, 100, defaults.gate * 100,
                    QStringLiteral("% du niveau"));
    m_lookahead = number(this, QStringLiteral("jawLookahead"), 0, 1000, defaults.lookaheadMs,
                         QStringLiteral("ms"));
    m_tolerance = new QSpinBox(this);
    m_tolerance->setObjectName(QStringLiteral("jawTolerance"));
    m_tolerance->setRange(0, 255);
    m_tolerance->setValue(simplifier::kDefaultTolerance);
    form->addRow(QStringLiteral("Bande de :"), withDefault(m_low, QStringLiteral("300 Hz")));
    form->addRow(QStringLiteral("jusqu'à :"), withDefault(m_high, QStringLiteral("3000 Hz")));
    form->addRow(QStringLiteral("Montée :"), withDefault(m_attack, QStringLiteral("10 ms")));
    form->addRow(QStringLiteral("Retombée :"), withDefault(m_release, QStringLiteral("80 ms")));
    form->addRow(QStringLiteral("Seuil :"), withDefault(m_gate, QStringLiteral("10 %")));
    form->addRow(QStringLiteral("Avance :"), withDefault(m_lookahead, QStringLiteral("60 ms")));
    form->addRow(QStringLiteral("Tolérance E :"), withDefault(m_tolerance, QStringLiteral("8")));

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("jawProgress"));
    m_progress->setRange(0, 100);
    // Its room is kept, so that the window does not jump when it shows.
    QSizePolicy keep = m_progress->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_progress->setSizePolicy(keep);
    m_progress->hide();
    m_cost = new QLabel(this);
    m_cost->setObjectName(QStringLiteral("jawCost"));
    m_cost->setTextFormat(Qt::PlainText);
    m_cost->setWordWrap(true);
    m_cost->setMinimumWidth(360);
    // Room for the four lines it may say, so that the window need not grow when it says them.
    m_cost->setMinimumHeight(4 * m_cost->fontMetrics().lineSpacing());
    m_cost->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_insert = new QPushButton(QStringLiteral("Insérer"), this);
    m_insert->setObjectName(QStringLiteral("jawInsert"));
    m_insert->setEnabled(false);
    auto* close = new QPushButton(QStringLiteral("Fermer"), this);
    close->setObjectName(QStringLiteral("jawClose"));
    connect(m_insert, &QPushButton::clicked, this, &JawDialog::insertNow);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_insert);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_progress);
    layout->addWidget(m_cost);
    layout->addLayout(buttons);

    // Called before the connections exist, to fill the side, the limits text and the two ends. The
    // timer it starts is stopped by analyse() below, which makes the first analysis without the
    // settling wait.
    servoChosen();
    m_again.setSingleShot(true);
    m_again.setInterval(kSettleMs);
    connect(&m_again, &QTimer::timeout, this, &JawDialog::analyse);
    connect(m_servo, &QComboBox::currentIndexChanged, this, &JawDialog::servoChosen);
    connect(m_closedSide, &QComboBox::currentIndexChanged, this, &JawDialog::servoChosen);
    connect(m_son, &QComboBox::currentIndexChanged, this, &JawDialog::fieldsChanged);
    for (QSpinBox* box : {m_closed, m_open, m_tolerance})
        connect(box, &QSpinBox::valueChanged, this, &JawDialog::fieldsChanged);
    for (QDoubleSpinBox* box : {m_low, m_high, m_attack, m_release, m_gate, m_lookahead})
        connect(box, &QDoubleSpinBox::valueChanged, this, &JawDialog::fieldsChanged);
    // A preview opened later, or made again, gets the jaw too, at the sound's new time.
    if (ProgramFindings* findings = m_source.findings())
        connect(findings, &ProgramFindings::remade, this, &JawDialog::drawOnChart);
    analyse();
}

common::ServoProfile JawDialog::profile() const
{
    const int id = m_servo->currentData().toInt();
    return m_source.servoTable().profile(id / kServos, id % kServos);
}

// Works out the two ends from the chosen servo and side. Ends typed by hand are overwritten here,
// while a change of any other field leaves them alone.
void JawDialog::servoChosen()
{
    const common::ServoProfile limits = profile();
    const bool hasLimits = limits.min || limits.max;
    // Read before clear(), which puts the index at -1. The side thus survives a move from one
    // servo with limits to another; after a servo without limits the list is empty, and the low
    // limit is chosen again.
    const bool atMax = m_closedSide->currentIndex() == 1;
    {
        // clear() and addItem() change the current index, whose signal leads back to this very
        // method.
        const QSignalBlocker quiet(m_closedSide);
        m_closedSide->clear();
        if (hasLimits) {
            const auto at = [](const std::optional<int>& limit) {
                return limit ? QString::number(*limit) : QStringLiteral("aucune");
            };
            m_closedSide->addItem(QStringLiteral("la limite basse (%1)").arg(at(limits.min)));
            m_closedSide->addItem(QStringLiteral("la limite haute (%1)").arg(at(limits.max)));
            m_closedSide->setCurrentIndex(atMax ? 1 : 0);
        }
        m_closedSide->setEnabled(hasLimits);
    }
    const simplifier::JawEnds ends = simplifier::jawEnds(limits, hasLimits && atMax);
    m_limits->setText(hasLimits ? QString()
                                : QStringLiteral("Ce servo n'a pas de limites : fermée à %1, "
                                                 "ouverte à %2, à changer ci-dessous.")
                                      .arg(simplifier::kJawClosed)
                                      .arg(simplifier::kJawOpen));
    m_limits->setVisible(!hasLimits);
    {
        const QSignalBlocker quietClosed(m_closed);
        const QSignalBlocker quietOpen(m_open);
        m_closed->setValue(ends.closed);
        m_open->setValue(ends.open);
    }
    fieldsChanged();
}

void JawDialog::fieldsChanged()
{
    // What is shown no longer matches the fields: it cannot be inserted as it is.
    if (m_insert)
        m_insert->setEnabled(false);
    // start() on a running timer begins it anew: changes 100 ms apart are analysed once, 250 ms
    // after the last.
    m_again.start();
}

// Copies what the worker needs while still on the window's thread, so that the worker reads
// neither the widgets nor the source. An analysis overtaken by a newer one ends without
// analysed().
void JawDialog::analyse()
{
    if (m_sons.empty())
        return;
    m_again.stop();
    if (m_cancel)
        m_cancel->store(true);
    // A new flag for each run: the old one stays raised for the job that still holds it, where
    // clearing and reusing it would let that job go on.
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    // The flag cannot call back an answer already in the event queue; the number serves for that,
    // as the show methods drop one that is not the latest.
    const quint64 generation = ++m_generation;
    m_insert->setEnabled(false);
    // Equal bounds are refused too. The earlier result goes, so that the chart does not keep a jaw
    // for fields that give none.
    if (m_low->value() >= m_high->value()) {
        m_running = false;
        m_result.reset();
        clearChart();
        m_cost->setText(QStringLiteral("La bande va d'une fréquence à une plus haute : %1 Hz "
                                       "n'est pas sous %2 Hz.")
                            .arg(m_low->value())
                            .arg(m_high->value()));
        Q_EMIT analysed();
        return;
    }
    // m_result stays until the new answer arrives; insertNow() refuses to use it while m_running
    // is set.
    m_running = true;
    m_started.start();
    m_progress->setValue(0);
    const SonChoice& son = m_sons[std::size_t(std::max(0, m_son->currentIndex()))];
    const int id = m_servo->currentData().toInt();
    Result job;
    job.line = son.line;
    job.from = son.text;
    job.path = editor::soundFilePath(son.fileName, m_source.programFileName(), QDir::homePath());
    job.closed = m_closed->value();
    job.open = m_open->value();
    sound::JawParameters parameters;
    parameters.lowHz = m_low->value();
    parameters.highHz = m_high->value();
    parameters.attackMs = m_attack->value();
    parameters.releaseMs = m_release->value();
    parameters.gate = m_gate->value() / 100;
    parameters.lookaheadMs = m_lookahead->value();
    parameters.closed = job.closed;
    parameters.open = job.open;
    simplifier::SimplifyOptions options;
    options.tolerance = m_tolerance->value();
    const common::ServoTable servos = m_source.servoTable();
    const QString program = m_source.programText();
    const QString shown = QDir::toNativeSeparators(job.path);
    // Mutable because the lambda fills the job and then moves it out. Its copy of the shared flag
    // keeps the flag alive for control.cancel, a bare pointer, even after a later analyse() has
    // put another in m_cancel.
    m_pool.start([this, job = std::move(job), parameters, options, servos, program, shown, id,
                  generation, cancel = m_cancel]() mutable {
        sound::DecodeControl control;
        control.cancel = cancel.get();
        // Starts at -1 so that 0 % is sent too. Only a new whole percentage is posted: 5000 read
        // of 20000 gives 25, and 5100 gives 25 again and is held back.
        int lastShare = -1;
        control.progress = [&](qint64 read, qint64 expected) {
            const int share = expected > 0 ? int(100 * read / expected) : 0;
            if (share == lastShare)
                return;
            lastShare = share;
            QMetaObject::invokeMethod(
                this,
                [this, read, expected, generation] { showProgress(read, expected, generation); },
                Qt::QueuedConnection);
        };
        const int card = id / kServos;
        const int servo = id % kServos;
        job.made = simplifier::makeJawLines(job.path, card, servo, servos.profile(card, servo),
                                            parameters, options, control);
        // Looked at before the fault, so that whatever a cancelled run gave back is not shown.
        if (cancel->load())
            return;
        if (job.made.fault) {
            const QString text = sound::soundFaultMessage(*job.made.fault, shown);
            QMetaObject::invokeMethod(
                this, [this, text, generation] { showFault(text, generation); },
                Qt::QueuedConnection);
            return;
        }
        if (!job.made.lines.ok()) {
            const QString text = job.made.lines.error;
            QMetaObject::invokeMethod(
                this, [this, text, generation] { showFault(text, generation); },
                Qt::QueuedConnection);
            return;
        }
        // Counted in the program as copied when the analysis began, not in what it may have become
        // meanwhile.
        job.cost =
            simplifier::costInProgram(program, job.line, job.from, job.made.lines.lines, servos);
        job.frames =
            simplifier::playedFrames(job.made.lines.lines, {job.made.track}, job.made.lines.ms)
                .frames;
        QMetaObject::invokeMethod(
            this,
            [this, job = std::move(job), generation]() mutable {
                showResult(std::move(job), generation);
            },
            Qt::QueuedConnection);
    });
}

void JawDialog::showProgress(qint64 read, qint64 expected, quint64 generation)
{
    if (generation != m_generation || !m_running)
        return;
    m_progress->setValue(expected > 0 ? int(100 * read / expected) : 0);
    // Only a long file shows its progress; a short one is done before the eye would see it.
    if (expected > 0 && read < expected && m_started.elapsed() >= kProgressAfterMs)
        m_progress->show();
}

void JawDialog::showFault(const QString& text, quint64 generation)
{
    if (generation != m_generation)
        return;
    m_running = false;
    m_progress->hide();
    // With the result gone, costText() falls back on what the label says.
    m_result.reset();
    m_cost->setText(text);
    clearChart();
    Q_EMIT analysed();
}

void JawDialog::showResult(Result result, quint64 generation)
{
    if (generation != m_generation)
        return;
    m_running = false;
    m_progress->hide();
    // Stored first: costText() and drawOnChart() both read m_result. analysed() comes last, so
    // that a listener finds the text, the button and the chart up to date.
    m_result = std::move(result);
    m_cost->setText(costText());
    // Only a cost placed in the program allows insertion; lines too many for the chip are told in
    // the text and do not bar it.
    m_insert->setEnabled(m_result->cost.placed);
    drawOnChart();
    Q_EMIT analysed();
}

QString JawDialog::costText() const
{
    if (!m_result)
        return m_cost ? m_cost->text() : QString();
    const Result& r = *m_result;
    const simplifier::Simplified& lines = r.made.lines;
    const sound::JawTrack& jaw = r.made.jaw;
    QString text;
    if (!r.cost.placed)
        return QStringLiteral("La ligne %1 a changé depuis : elle ne lit plus « %2 ».")
            .arg(r.line)
            .arg(r.from);
    // A left() below zero is shown as 0, yet the excess further down counts with its true value:
    // 20 words with -30 left are 50 too many.
    text = QStringLiteral("%1 lignes, %2 mots (E = %3) ; la puce en a encore %4 de libres sur %5.")
               .arg(lines.lines.size())
               .arg(r.cost.cost())
               .arg(lines.tolerance)
               .arg(std::max(0, r.cost.left()))
               .arg(r.cost.room);
    if (jaw.silent)
        text += QStringLiteral("\nAucun son assez fort : la mâchoire reste fermée.");
    else
        text += QStringLiteral("\nCe son dure %1 s ; la puce en tient environ %2 s.")
                    .arg(decimal(jaw.soundMs / 1000))
                    .arg(decimal(simplifier::secondsInWords(lines, std::max(0, r.cost.left()))));
    if (r.cost.cost() > r.cost.left())
        text += QStringLiteral("\nLes lignes ne tiennent pas sur la puce (%1 mots de trop).")
                    .arg(r.cost.cost() - r.cost.left());
    return text;
}

ChipChart* JawDialog::chart() const
{
    ProgramFindings* findings = m_source.findings();
    ChipPreviewWindow* preview = findings ? findings->preview() : nullptr;
    return preview ? &preview->chart() : nullptr;
}

// Also runs each time the findings are remade, so it must cope with no chart, another chart or no
// result. A jaw left on a former chart is removed first.
void JawDialog::drawOnChart()
{
    ChipChart* on = chart();
    if (m_chart && m_chart != on)
        clearChart();
    if (!on || !m_result)
        return;
    const Result& r = *m_result;
    // The preview describes a text where that line may read otherwise now.
    const std::vector<editor::ProgramLine> described =
        editor::cutLines(m_source.findings()->describedText());
    const bool same =
        r.line <= int(described.size()) && described[std::size_t(r.line - 1)].text == r.from;
    const auto& placed = on->sounds().pc;
    const auto at = std::find_if(placed.begin(), placed.end(),
                                 [&](const PlacedSound& p) { return p.line == r.line; });
    // The line must read the same and be among the chart's placed sounds; otherwise nothing tells
    // where the jaw would start, and an overlay drawn earlier is taken off.
    if (!same || at == placed.end()) {
        on->setJawOverlay(std::nullopt);
        return;
    }
    JawOverlay overlay;
    overlay.fromMs = at->ms;
    overlay.closed = r.closed;
    overlay.open = r.open;
    for (const simplifier::TrackPoint& p : r.made.track.points)
        overlay.track.push_back({p.ms, p.position});
    for (const checks::PcFrame& f : r.frames)
        overlay.frames.push_back({f.ms, f.position});
    on->setJawOverlay(std::move(overlay));
    m_chart = on;
    // The first time, the view goes to the sound's first seconds.
    if (!m_viewSet) {
        m_viewSet = true;
        // At least 1 s and at most 8 s: a 20 s sound placed at 5000 ms shows 5000 to 13000.
        // m_viewSet keeps later redraws from moving the view again.
        on->setView(at->ms, at->ms + std::clamp(r.made.jaw.soundMs, 1000.0, 8000.0));
    }
}

void JawDialog::clearChart()
{
    // A QPointer turns null once its chart is destroyed, so this may be called at any time, and
    // twice over.
    if (m_chart)
        m_chart->setJawOverlay(std::nullopt);
    m_chart = nullptr;
}

void JawDialog::insertNow()
{
    if (!m_result || m_running || !m_insert->isEnabled())
        return;
    const Result& r = *m_result;
    const std::vector<editor::ProgramLine> now = editor::cutLines(m_source.programText());
    // The program may have been edited since the analysis, so the line must still stand at its
    // number with the same text; otherwise the jaw would land after some other line.
    if (r.line > int(now.size()) || now[std::size_t(r.line - 1)].text != r.from) {
        m_cost->setText(QStringLiteral("La ligne %1 a changé depuis : elle ne lit plus « %2 ». "
                                       "Rouvrez cette fenêtre.")
                            .arg(r.line)
                            .arg(r.from));
        m_insert->setEnabled(false);
        return;
    }
    m_source.insertAfterLine(r.line, r.from, r.made.lines.lines);
    // A take from the same SON line merges with the jaw.
    m_source.madeLinesInserted(r.line + 1, r.made.track, r.made.lines.lines);
    accept();
}

// Both accept() and reject() come through here, so either way of closing raises the flag and
// clears the chart. The destructor does the same for a dialog destroyed without being closed.
void JawDialog::done(int r)
{
    if (m_cancel)
        m_cancel->store(true);
    clearChart();
    QDialog::done(r);
}

} // namespace movaldo::app
