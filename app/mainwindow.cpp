// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mainwindow.h"

#include "app/accessibletexts.h"
#include "app/cardwindow.h"
#include "app/cardwindowlauncher.h"
#include "app/compilelauncher.h"
#include "app/diagnosticslist.h"
#include "app/editorwiring.h"
#include "app/filewiring.h"
#include "app/jawdialog.h"
#include "app/keyboardshortcuts.h"
#include "app/midiwiring.h"
#include "app/portwiring.h"
#include "app/programfindings.h"
#include "app/programview.h"
#include "app/recoverywiring.h"
#include "app/runwiring.h"
#include "app/servoprofiledialog.h"
#include "app/servoprofiles.h"
#include "app/settingsfile.h"
#include "app/takelauncher.h"
#include "app/windowfonts.h"
#include "common/colours.h"
#include "common/homedrive.h"
#include "link/frame.h"
#include "link/line.h"
#include "panel/lamp.h"
#include "panel/servopanel.h"
#include "runner/rundriver.h"
#include "storage/settings.h"
#include "ui_form1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QMenu>
#include <QTimer>

namespace movaldo::app {

namespace {

// The description ends with the address of a page about the card.
const QString kCardPage = QStringLiteral("https://movaldo.example.org/carte-8-servos");

} // namespace

MainWindow::MainWindow(const WindowEnvironment& environment, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::Form1>()), m_line(environment.line)
{
    m_ui->setupUi(this);
    m_controls = form1Controls(*m_ui);
    setUpControls();
    m_settings =
        std::make_unique<SettingsFile>(environment.settingsFile, m_ui->LMess, m_ui->Combo2);
    m_programView = std::make_unique<ProgramView>(m_ui->Text1);

    m_panel = new panel::ServoPanel(
        m_controls.panel(),
        [this](int card, int servo, int position) {
            // A RAMP of the run under way starts from what the panel sent.
            if (PutPositionServo(card, servo, position))
                m_run->driver().noteFrameSent(card, servo, position);
        },
        this);
    // The servos' names and limits, which the panel and RUN hold to.
    m_servoProfiles = new ServoProfiles(*m_settings, this);
    m_panel->setServoTable(&m_servoProfiles->table());
    m_panel->followLimits();
    connect(m_servoProfiles, &ServoProfiles::changed, m_panel, &panel::ServoPanel::followLimits);
    for (int i = 0; i < panel::kServos; ++i) {
        QLabel* number = m_controls.Label4[i];
        number->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(number, &QWidget::customContextMenuRequested, this,
                [this, i](const QPoint& at) { offerServoProfile(i, at); });
    }
    m_ports = new PortWiring(m_controls, m_line, *m_settings, environment.systemRoot, this);
    m_files =
        new FileWiring(m_controls, *m_programView, m_editorState, *m_ports, *m_settings, this);
    m_editor = new EditorWiring(m_controls, *m_programView, m_editorState, this);
    connect(m_editor, &EditorWiring::servoProfileAsked, this, &MainWindow::openServoProfile);
    // « Prise à la main… »: a servo moved by hand against the program and its sound.
    m_takes = new TakeLauncher(*this);
    connect(m_editor, &EditorWiring::takeAsked, m_takes, &TakeLauncher::open);
    // MIDI faders move the servos as the sliders do, during a run as well.
    m_midi =
        new MidiWiring(this, m_ui->LMess, *m_panel, *m_servoProfiles, *m_settings, m_line, this);
    m_editor->setMidiWiring(m_midi);
    // RUN, STOP and the run lamp Label5 (red until a run starts).
    m_run = new RunWiring(m_controls, *m_programView, *this, m_line, this);
    m_run->setServoTable(&m_servoProfiles->table());
    m_run->setSettingsFile(m_settings->path());
    // "Compile" opens the Compile window.
    m_compile = new CompileLauncher(m_ui->Command14, *m_programView, m_ui->Text4, this, &m_line);
    // "Jouer comme la puce" and RUN share the line: each ends the other.
    m_compile->setRunDriver(&m_run->driver());
    // One findings window for RUN and the Compile window, kept to the editor's text.
    m_findings = new ProgramFindings(*m_compile, this, m_programView.get());
    m_run->setFindings(m_findings);
    m_compile->setFindings(m_findings);
    // « Corriger » in the findings window rewrites the line through the editing commands.
    connect(m_compile, &CompileLauncher::lineFixAsked, m_editor, &EditorWiring::fixLine);
    connect(m_compile, &CompileLauncher::linesInsertAsked, m_editor,
            &EditorWiring::insertAfterLine);
    // « Prise à la main… » of the preview.
    connect(m_compile, &CompileLauncher::takeAsked, m_takes, &TakeLauncher::openAgain);
    // The eyes taken by hand after the jaw merge with it rather than play after it.
    connect(m_compile, &CompileLauncher::madeLinesKept, this,
            [this](int firstLine, const simplifier::Track& track, const QStringList& lines) {
                m_takes->session().keep(firstLine, track, lines);
            });
    connect(m_editor, &EditorWiring::jawAsked, this, [this](int i) {
        auto* dialog = new JawDialog(*m_compile, m_panel->CurrentCard, i, this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
    });
    connect(m_ui->Command1, &QPushButton::clicked, this, &MainWindow::Command1_Click);
    // The serial link on port number 1 (the device the user mapped to Com1), or on the
    // command line's device.
    m_ports->setSessionDevice(environment.device);
    m_ports->openAtStartUp();
    // The initial program with its "END" line selected.
    m_editor->startUp();
    // The card list (the panel's tables already hold 128 everywhere), no item selected.
    for (int card = 0; card < panel::kCards; ++card)
        m_ui->Combo1->addItem(QString::number(card));
    m_ui->Combo1->setCurrentIndex(-1);
    m_ui->Combo1->setEditText(QStringLiteral("0"));
    // Last, the settings loader.
    LoadSettings();
    // Unsaved work kept across the end of the program, offered back once the window shows.
    m_recovery = new RecoveryWiring(*m_programView, m_ui->Label9, m_ui->Text4, m_ui->LMess,
                                    m_settings->path(), this);
    connect(m_files, &FileWiring::stored, m_recovery, &RecoveryWiring::markStored);
    connect(m_recovery, &RecoveryWiring::endAnyway, this, [] { QApplication::exit(0); });
    QTimer::singleShot(0, m_recovery, &RecoveryWiring::offerKept);
    // The "Carte simulée" window, whenever the simulated card is the line.
    m_cardWindows = new CardWindowLauncher(m_line, m_settings->path(), this, m_ui->LPort,
                                           m_ui->Combo1, *m_panel);
    // The log counts from RUN, as movaldo-run --simulate does.
    connect(&m_run->driver(), &runner::RunDriver::runningChanged, this, [this](bool running) {
        if (running && m_cardWindows->window())
            m_cardWindows->window()->markRun();
    });
    connect(&m_run->driver(), &runner::RunDriver::soundRequested, this, [this] {
        const runner::Interpreter* run = m_run->driver().interpreter();
        const runner::RunSound* sound = run ? run->currentSound() : nullptr;
        if (sound && m_cardWindows->window())
            m_cardWindows->window()->markSound(sound->fileName);
    });
    // What STOP waits for, on the card's status line too.
    connect(m_run, &RunWiring::stopPending, this, [this](const QString& text) {
        if (CardWindow* window = m_cardWindows->window())
            window->setStopNote(text);
    });
    // What a screen reader says, and the keys.
    describeForm1(m_controls);
    // The rows tell the names of the servos of the card they now drive.
    connect(m_ui->Combo1, &QComboBox::currentIndexChanged, this,
            [this] { nameServoRows(m_controls, m_servoProfiles->table(), m_panel->CurrentCard); });
    connect(m_ui->Combo1, &QComboBox::activated, this,
            [this] { nameServoRows(m_controls, m_servoProfiles->table(), m_panel->CurrentCard); });
    connect(m_servoProfiles, &ServoProfiles::changed, this, &MainWindow::showServoNames);
    showServoNames();
    addShortcuts(
        m_controls, this, [this] { m_files->browseLoad(); }, [this] { m_files->browseSave(); });
    m_midi->listenLater();
}

MainWindow::~MainWindow() = default;

void MainWindow::setUpControls()
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(540, 413);
    applyFonts();
    m_ui->Label1->setText(
        QStringLiteral("Programme générateur d'automate pour  l'interface de commande 8 "
                       "servomoteurs écrit par les Zarvanes. Description sur la page ") +
        kCardPage);
    panel::setBackground(m_ui->Check1_0, common::kWhite);
    for (QLabel* label : m_controls.Label6)
        panel::setBackground(label, common::kRed);
    panel::setBackground(m_ui->Label5, common::kRed);
    panel::setBackground(m_ui->Label9, common::kRed);
    panel::setBackground(m_ui->Command9, common::kGreen);
    m_ui->Text1->setTabChangesFocus(false);
    // The selected line is the insertion point: keep it as visible while the buttons have
    // the focus as when the box has it.
    QPalette textPalette = m_ui->Text1->palette();
    for (const auto role : {QPalette::Highlight, QPalette::HighlightedText})
        textPalette.setColor(QPalette::Inactive, role, textPalette.color(QPalette::Active, role));
    m_ui->Text1->setPalette(textPalette);
    m_ui->Combo2->setEditText(QStringLiteral("Combo2"));
    m_ui->Text4->setText(common::localDefaultPath(m_ui->Text4->text()));
}

void MainWindow::applyFonts()
{
    setFont(sansSerif(8));
    m_ui->Label10->setFont(sansSerif(13.5, true));
    m_ui->LMess->setFont(sansSerif(8.25, true));
    m_ui->Text2->setFont(sansSerif(12, false));
    m_ui->LPort->setFont(sansSerif(7, false));
    for (QLabel* bold : m_controls.Label3)
        bold->setFont(sansSerif(8, true));
    // The status labels are sized for "Désactivé" in MS Sans Serif; the wider stand-ins need
    // their letters a little closer to show the word whole.
    QFont status = sansSerif(8, false);
    if (!QFontInfo(status).family().contains(QStringLiteral("MS Sans Serif")))
        status.setLetterSpacing(QFont::PercentageSpacing, 88);
    for (QLabel* label : m_controls.Label6)
        label->setFont(status);
}

void MainWindow::showServoNames()
{
    const common::ServoTable& table = m_servoProfiles->table();
    nameServoRows(m_controls, table, m_panel->CurrentCard);
    m_cardWindows->setServoNames(table);
    m_compile->setServoTable(table);
    m_compile->setSettingsFileName(m_settings->path());
}

void MainWindow::LoadSettings()
{
    const storage::LoadedSettings loaded = storage::LoadSettings(m_settings->path());
    if (!loaded.keepable)
        m_settings->noteNotKept();
    m_files->showRecentNames(loaded.recent);
    SetCom(loaded.port);
    m_ports->followStoredChoice();
}

void MainWindow::offerServoProfile(int i, const QPoint& at)
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("ServoMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(QStringLiteral("Nom et limites…")), &QAction::triggered, this,
            [this, i] { openServoProfile(i); });
    menu->popup(m_controls.Label4[i]->mapToGlobal(at));
}

void MainWindow::openServoProfile(int i)
{
    const int card = m_panel->CurrentCard;
    const common::ServoTable& table = m_servoProfiles->table();
    auto* dialog = new ServoProfileDialog(
        card, i, table.profile(card, i), table.fault(card, i),
        [profiles = m_servoProfiles](int c, int s, const common::ServoProfile& profile) {
            return profiles->store(c, s, profile);
        },
        this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

bool MainWindow::PutPositionServo(int AdrCarte, int NumServo, int Position)
{
    const auto frame = link::commandFrame(AdrCarte, NumServo, Position);
    if (!frame) {
        m_ui->LMess->setText(QStringLiteral("hors limites"));
        m_ui->LMess->setToolTip(
            QStringLiteral("Trame non envoyée : carte %1, servo %2, position %3 (chaque valeur "
                           "doit aller de 0 à 255).")
                .arg(AdrCarte)
                .arg(NumServo)
                .arg(Position));
        return false;
    }
    // The echo is shown before the bytes are handed to the line.
    m_ui->LMess->setText(link::echoText(*frame));
    m_ui->LMess->setToolTip(QString());
    m_line.write(frame->bytes);
    return true;
}

void MainWindow::SetStrRecent(int Index, const QString& str)
{
    m_files->SetStrRecent(Index, str);
}

void MainWindow::SetCom(const QString& str)
{
    m_ports->SetCom(str);
}

void MainWindow::Delay(int tm, std::function<void()> then)
{
    m_run->Delay(tm, std::move(then));
}

void MainWindow::openProgram(const QString& name)
{
    // Absolute, so that the recent list names the same file from any folder.
    m_ui->Text4->setText(QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath()));
    m_files->Command11_Click();
}

void MainWindow::Command1_Click()
{
    // Ends at once: every window closes, a run or a wait under way is abandoned; unsaved
    // text is kept for the next start. Only when it cannot be kept does the window stay, and
    // say so.
    if (m_recovery->keepBeforeEnd())
        QApplication::exit(0);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The close box ends the program like Quit, the Compile window with it.
    if (!m_recovery->keepBeforeEnd()) {
        event->ignore();
        return;
    }
    event->accept();
    QApplication::exit(0);
}

storage::WriteOutcome MainWindow::endOnSignal(int signal)
{
    const storage::WriteOutcome kept = m_recovery->keepAtSignal();
    // The status a shell gives a program ended by that signal.
    QApplication::exit(128 + signal);
    return kept;
}

} // namespace movaldo::app
