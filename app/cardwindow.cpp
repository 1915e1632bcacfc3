// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cardwindow.h"

#include "app/cardview.h"
#include "app/filechooser.h"
#include "app/framelogmodel.h"
#include "app/helperplace.h"
#include "app/messagebox.h"
#include "common/numbertext.h"
#include "link/simulatedline.h"
#include "storage/atomicfile.h"
#include "storage/windowplace.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace movaldo::app {

namespace {

// Shows the simulated cards, the log of their frames and the line's load, paced by a timer rather
// than by the frames. onFrame only queues a frame in m_pending and makes sure m_refresh is due
// soon; onRefreshTick updates the drawing, hands the queue to the log model at a slower pace, and
// restarts the timer while there is something left to show. The window's place is restored in the
// constructor or chosen at the first show, and m_placeSaver writes it back once a move or resize
// has settled.
const QString kPlaceKey = QStringLiteral("carte");

// A preview needs no more: at full line speed one paint then shows two frames or more.
constexpr int kMaxRefreshHz = 30;
// While nothing arrives but the load is still falling.
constexpr int kIdleRefreshMs = 250;
// The log is read, not watched: redrawing its text costs more than the drawing does.
constexpr int kLogRefreshMs = 200;

} // namespace

CardWindow::CardWindow(link::SimulatedLine& line, const QString& settingsFile, QWidget* parent)
    : QWidget(parent, Qt::Tool), m_line(line), m_settingsFile(settingsFile),
      m_view(new CardView(line.cards(), this)), m_model(new FrameLogModel(this)),
      m_logView(new QTableView(this)), m_load(new QLabel(this)), m_stopNote(new QLabel(this)),
      m_pause(new QPushButton(QStringLiteral("Pause"), this)), m_refresh(new QTimer(this)),
      m_placeSaver(new QTimer(this))
{
    setObjectName(QStringLiteral("cardWindow"));
    setWindowTitle(QStringLiteral("Carte simulée"));
    // The drawing's titles, positions and names at the size of the main window's own texts.
    if (parent)
        m_view->setFont(parent->font());

    m_logView->setObjectName(QStringLiteral("frameLog"));
    m_logView->setModel(m_model);
    m_logView->verticalHeader()->hide();
    m_logView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_logView->verticalHeader()->setDefaultSectionSize(m_logView->fontMetrics().height() + 4);
    m_logView->horizontalHeader()->setStretchLastSection(true);
    // The time and the bytes as wide as their widest texts, the rest to the frame's text: all
    // three fit the window's first width.
    const QFontMetrics metrics = m_logView->fontMetrics();
    const QFontMetrics header = m_logView->horizontalHeader()->fontMetrics();
    m_logView->setColumnWidth(0, std::max(header.horizontalAdvance(QStringLiteral("Temps (ms)")),
                                          metrics.horizontalAdvance(QStringLiteral("600000,0"))) +
                                     16);
    m_logView->setColumnWidth(1,
                              metrics.horizontalAdvance(QStringLiteral("255, 255, 255, 255")) + 12);
    m_logView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_logView->setToolTip(QStringLiteral("Les trames arrivées aux cartes, à l'heure de leur "
                                         "dernier octet"));

    m_load->setObjectName(QStringLiteral("lineLoad"));
    // Wrapped rather than widening the window past a small screen.
    m_load->setWordWrap(true);
    m_stopNote->setObjectName(QStringLiteral("stopNote"));
    // The room the buttons leave, never more: the window keeps its width.
    m_stopNote->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_stopNote->hide();
    m_pause->setObjectName(QStringLiteral("pauseLog"));
    m_pause->setCheckable(true);
    auto* clear = new QPushButton(QStringLiteral("Effacer"), this);
    clear->setObjectName(QStringLiteral("clearLog"));
    auto* save = new QPushButton(QStringLiteral("Enregistrer…"), this);
    save->setObjectName(QStringLiteral("saveLog"));
    save->setToolTip(QStringLiteral("Enregistre le journal des trames en CSV"));

    auto* buttons = new QHBoxLayout;
    // What STOP waits for, on the window's last row, where the buttons leave room.
    buttons->addWidget(m_stopNote, 1);
    buttons->addStretch();
    buttons->addWidget(m_pause);
    buttons->addWidget(clear);
    buttons->addWidget(save);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_view, 3);
    layout->addWidget(m_logView, 2);
    // On a row of its own, the load keeps to one line as its text changes, and so the log keeps
    // its height.
    layout->addWidget(m_load);
    layout->addLayout(buttons);

    m_refresh->setSingleShot(true);
    m_placeSaver->setSingleShot(true);
    m_placeSaver->setInterval(500);
    connect(m_refresh, &QTimer::timeout, this, &CardWindow::onRefreshTick);
    connect(m_placeSaver, &QTimer::timeout, this, &CardWindow::keepPlace);
    // Quit ends the program at once, without hiding its windows: a move just made is kept.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &CardWindow::keepPlace);
    connect(&m_line, &link::SimulatedLine::frameReceived, this, &CardWindow::onFrame);
    connect(m_pause, &QPushButton::toggled, this, &CardWindow::onPause);
    connect(clear, &QPushButton::clicked, this, &CardWindow::onClear);
    connect(save, &QPushButton::clicked, this, &CardWindow::askCsvFile);
    // The log follows its newest row for as long as the user leaves it at its end, whatever
    // changes the view's height in between.
    QScrollBar* scroll = m_logView->verticalScrollBar();
    connect(scroll, &QScrollBar::valueChanged, this,
            [this, scroll](int value) { m_logFollows = value == scroll->maximum(); });
    connect(scroll, &QScrollBar::rangeChanged, this, [this, scroll](int, int maximum) {
        if (m_logFollows)
            scroll->setValue(maximum);
    });

    resize(580, 440);
    // A kept place only when the whole window, title bar included, is on a screen present.
    if (const std::optional<QRect> place = storage::windowPlace(m_settingsFile, kPlaceKey)) {
        QList<QRect> screens;
        for (const QScreen* shown : QGuiApplication::screens())
            screens.push_back(shown->availableGeometry());
        const QMargins frame = parent ? frameMargins(*this, *parent) : QMargins();
        if (liesOnScreens(place->marginsAdded(frame), screens)) {
            setGeometry(*place);
            m_placed = true;
            m_keptPlace = *place;
        }
    }
    updateLoad();
}

CardWindow::~CardWindow() = default;

void CardWindow::setHighlightedCard(int card)
{
    m_view->setHighlightedCard(card);
}

int CardWindow::refreshInterval() const
{
    const QScreen* shown = screen();
    // A screen that reports no usable rate counts as 60 Hz, which also avoids a division by zero.
    const qreal hz = shown && shown->refreshRate() > 1 ? shown->refreshRate() : 60.0;
    // The slower of the two wins: at 60 Hz, 17 ms against 33 gives 33; a 20 Hz screen gives 50.
    return std::max(int(std::ceil(1000.0 / hz)), 1000 / kMaxRefreshHz);
}

void CardWindow::onFrame(const card::ReceivedFrame& frame)
{
    // Only kept here: the drawing and the log follow at the next refresh.
    m_pending.push_back(frame);
    m_drawingBehind = true;
    // An idle tick can be 250 ms away and is brought forward. A nearer one is left alone, or a
    // steady flow of frames would keep putting it off.
    if (!m_refresh->isActive() || m_refresh->remainingTime() > refreshInterval())
        m_refresh->start(refreshInterval());
}

void CardWindow::refresh()
{
    refreshDrawing();
    refreshLog();
}

void CardWindow::onRefreshTick()
{
    refreshDrawing();
    // The timer is invalid until the first log refresh, which therefore happens at once. After
    // that, with ticks 33 ms apart, the log follows at about every seventh: six make 198 ms, still
    // short of 200.
    if (!m_lastLogRefresh.isValid() || m_lastLogRefresh.elapsed() >= kLogRefreshMs)
        refreshLog();
    // Frames still queued for the log or bytes on their way keep the normal pace; a load that is
    // merely falling needs only the slow one. With none of these the timer stops, and the next
    // frame starts it again.
    if (!m_pending.empty())
        m_refresh->start(refreshInterval());
    else if (m_line.bytesWaiting() > 0 || m_lineLoad.share() > 0)
        m_refresh->start(m_line.bytesWaiting() > 0 ? refreshInterval() : kIdleRefreshMs);
}

void CardWindow::refreshDrawing()
{
    if (m_drawingBehind) {
        m_view->update();
        m_view->refreshToolTip();
        m_drawingBehind = false;
    }
    // Outside the test above, because the load also falls while no frame comes.
    updateLoad();
}

void CardWindow::markRun()
{
    refreshLog(); // the frames that came before RUN keep their times
    m_model->markRun(m_line.clock().now());
    // Goes to the end even when the user had scrolled up; the scroll bar's signal then turns
    // following back on.
    m_logView->scrollToBottom();
}

void CardWindow::markSound(const QString& fileName)
{
    refreshLog(); // after the frames that came before it
    m_model->markSound(m_line.clock().now(), fileName);
    m_logView->scrollToBottom();
}

void CardWindow::setServoNames(const common::ServoTable& names)
{
    m_view->setServoNames(names);
    m_model->setServoNames(names);
}

void CardWindow::refreshLog()
{
    // Started even when nothing is queued, so an empty pass also counts as a refresh.
    m_lastLogRefresh.start();
    if (m_pending.empty())
        return;
    m_model->appendFrames(m_pending);
    m_pending.clear();
    if (m_logFollows)
        m_logView->scrollToBottom();
}

void CardWindow::updateLoad()
{
    // One reading of the clock serves both arguments, so the busy time belongs to the instant it
    // is sampled at.
    const card::Time now = m_line.clock().now();
    m_lineLoad.sample(now, m_line.lineModel().busyTime(now));
    // A share of 0.5 reads "occupée 50 %". The last percent sign has no digit after it, so arg
    // leaves it alone.
    m_load->setText(QStringLiteral("Ligne : %1 en attente, occupée %2 %")
                        .arg(common::countText(m_line.bytesWaiting(), QStringLiteral("octet"),
                                               QStringLiteral("octets")))
                        .arg(qRound(m_lineLoad.share() * 100)));
}

void CardWindow::setStopNote(const QString& text)
{
    m_stopNote->setText(text);
    m_stopNote->setToolTip(text);
    m_stopNote->setVisible(!text.isEmpty());
}

void CardWindow::onPause(bool paused)
{
    // Only the log model is told: the drawing and the load go on while the log is paused.
    m_model->setPaused(paused);
    m_pause->setText(paused ? QStringLiteral("Reprendre") : QStringLiteral("Pause"));
}

void CardWindow::onClear()
{
    m_model->clear();
}

std::optional<QString> CardWindow::saveCsv(const QString& path) const
{
    const storage::WriteOutcome written =
        storage::writeFileAtomically(path, card::csvText(m_model->log(), m_model->servoNames()));
    // An empty result means success, so a caller treats any value as the error to show.
    if (written.ok)
        return std::nullopt;
    return written.reason;
}

void CardWindow::askCsvFile()
{
    // open() returns at once, so frames go on being received while the dialog is up. The dialog
    // has to live beyond this method, hence the allocation and the deletion on close.
    auto* dialog = new QFileDialog(this, QStringLiteral("Enregistrer le journal des trames"),
                                   QString(), QStringLiteral("Fichiers CSV (*.csv)"));
    dialog->setObjectName(QStringLiteral("csvDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets one: "essai" becomes "essai.csv".
    dialog->setDefaultSuffix(QStringLiteral("csv"));
    dialog->selectFile(QStringLiteral("trames.csv"));
    connect(dialog, &QFileDialog::fileSelected, this, &CardWindow::onCsvFile);
    fitForFrench(dialog);
    dialog->open();
}

void CardWindow::onCsvFile(const QString& path)
{
    if (const std::optional<QString> why = saveCsv(path))
        openMessageBox(this, QStringLiteral("Erreur"), *why, QStringLiteral("csvError"));
}

void CardWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show without a kept place chooses one; a window hidden and shown again stays
    // where the user left it.
    if (!m_placed) {
        placeBesideParent();
        // Only a place the user gives it is worth writing to the settings file.
        m_keptPlace = geometry();
    }
    // Set after the placing, since keepPlace() ignores the geometry as long as this is false.
    m_placed = true;
    refresh();
}

void CardWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A running timer means a move not yet written. It is written now, and the stop prevents a
    // second attempt later.
    if (m_placeSaver->isActive()) {
        m_placeSaver->stop();
        keepPlace();
    }
}

void CardWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // Moves made before the window is shown come from the program, not the user, and start no
    // save.
    if (isVisible())
        m_placeSaver->start();
}

void CardWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Shares the timer with moveEvent: dragging a corner that both moves and resizes the window
    // still ends in one write.
    if (isVisible())
        m_placeSaver->start();
}

void CardWindow::placeBesideParent()
{
    // Without a parent there is nothing to stand beside, and the window system chooses the place.
    if (const QWidget* owner = parentWidget())
        placeHelperWindow(*this, *owner, kMinimumSize);
}

void CardWindow::keepPlace()
{
    if (m_settingsFile.isEmpty() || !m_placed || geometry() == m_keptPlace)
        return;
    // Remembered only once written: after a failure the geometry still differs, so the next call
    // tries again.
    if (storage::setWindowPlace(m_settingsFile, kPlaceKey, geometry()))
        m_keptPlace = geometry();
}

} // namespace movaldo::app
