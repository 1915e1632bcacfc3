// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mainwindow.h"

#include "app/cardwindowlauncher.h"
#include "app/compilelauncher.h"
#include "app/editorwiring.h"
#include "app/filewiring.h"
#include "app/programview.h"
#include "app/runwiring.h"
#include "app/windowfonts.h"
#include "common/colours.h"
#include "common/homedrive.h"
#include "link/frame.h"
#include "panel/lamp.h"
#include "panel/servopanel.h"
#include "ui_form1.h"

#include <array>
#include <QApplication>
#include <QCloseEvent>
#include <QFontInfo>

namespace movaldo::app {

namespace {

// The description ends with the address of a page about the card.
const QString kCardPage = QStringLiteral("https://movaldo.example.org/carte-8-servos");

// The servos' status labels Label6(0..7).
std::array<QLabel*, 8> statusLabels(Ui::Form1& ui)
{
    return {ui.Label6_0, ui.Label6_1, ui.Label6_2, ui.Label6_3,
            ui.Label6_4, ui.Label6_5, ui.Label6_6, ui.Label6_7};
}

} // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent), m_ui(new Ui::Form1)
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(540, 413);
    applyFonts();
    m_ui->Label1->setText(
        QStringLiteral("Programme générateur d'automate pour  l'interface de commande 8 "
                       "servomoteurs écrit par les Zarvanes. Description sur la page ") +
        kCardPage);
    panel::setBackground(m_ui->Check1_0, common::kWhite);
    for (QLabel* label : statusLabels(*m_ui))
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

    panel::PanelControls controls;
    controls.Check1 = {m_ui->Check1_0, m_ui->Check1_1, m_ui->Check1_2, m_ui->Check1_3,
                       m_ui->Check1_4, m_ui->Check1_5, m_ui->Check1_6, m_ui->Check1_7};
    controls.HScroll1 = {m_ui->HScroll1_0, m_ui->HScroll1_1, m_ui->HScroll1_2, m_ui->HScroll1_3,
                         m_ui->HScroll1_4, m_ui->HScroll1_5, m_ui->HScroll1_6, m_ui->HScroll1_7};
    controls.Label6 = statusLabels(*m_ui);
    controls.Combo1 = m_ui->Combo1;
    m_panel = new panel::ServoPanel(
        controls,
        [this](int card, int servo, int position) { PutPositionServo(card, servo, position); },
        this);
    m_programView = new ProgramView(m_ui->Text1, this);
    m_editor = new EditorWiring(*this, this);

    connect(m_ui->Command1, &QPushButton::clicked, this, &MainWindow::Command1_Click);
    connect(&m_link, &link::Link::statusChanged, this, &MainWindow::showLinkStatus);
    // RUN, STOP and the run lamp Label5 (red until a run starts).
    m_run = new RunWiring(*this, this);
    // "Compile" opens the Compile window.
    m_compile = new CompileLauncher(*this, this);

    // start-up step 1: the serial link on port number 1 (the device the user mapped to Com1).
    m_link.open(FileWiring::startUpDevice());
    showLinkStatus();

    // start-up steps 2 to 4: the initial program, the caret at 9, the line selection.
    m_editor->putInitialProgram();

    // start-up step 5: the card list (the panel's tables already hold 128 everywhere).
    for (int card = 0; card < panel::kCards; ++card)
        m_ui->Combo1->addItem(QString::number(card));
    m_ui->Combo1->setCurrentIndex(-1);
    m_ui->Combo1->setEditText(QStringLiteral("0"));

    // start-up steps 6 to 8: no procedure made yet, the preset captions, the undo snapshot.
    m_editor->finishStartUp();

    // start-up step 9: the settings loader.
    m_files = new FileWiring(*this, this);
    m_files->LoadSettings();
    // The "Carte simulée" window, whenever the simulated card is the line.
    m_cardWindows = new CardWindowLauncher(m_link, m_files->settingsFile(), this, m_ui->LPort,
                                           m_ui->Combo1, *m_panel);
}

MainWindow::~MainWindow()
{
    // The view goes before the box it watches.
    delete m_programView;
    delete m_ui;
}

void MainWindow::applyFonts()
{
    setFont(sansSerif(8));
    m_ui->Label10->setFont(sansSerif(13.5, true));
    m_ui->LMess->setFont(sansSerif(8.25, true));
    m_ui->Text2->setFont(sansSerif(12, false));
    m_ui->LPort->setFont(sansSerif(7, false));
    for (QWidget* bold :
         std::initializer_list<QWidget*>{m_ui->Label3_0, m_ui->Label3_1, m_ui->Label3_2})
        bold->setFont(sansSerif(8, true));
    // The status labels are sized for "Désactivé" in MS Sans Serif; the wider stand-ins need
    // their letters a little closer to show the word whole.
    QFont status = sansSerif(8, false);
    if (!QFontInfo(status).family().contains(QStringLiteral("MS Sans Serif")))
        status.setLetterSpacing(QFont::PercentageSpacing, 88);
    for (QLabel* label : statusLabels(*m_ui))
        label->setFont(status);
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
    m_ui->LMess->setText(link::echoText(*frame));
    m_ui->LMess->setToolTip(QString());
    m_link.write(frame->bytes);
    return true;
}

void MainWindow::Text1_Click()
{
    m_editor->Text1_Click();
}

void MainWindow::SetStrRecent(int Index, const QString& str)
{
    m_files->SetStrRecent(Index, str);
}

void MainWindow::SetCom(const QString& str)
{
    m_files->SetCom(str);
}

void MainWindow::Delay(int tm, std::function<void()> then)
{
    m_run->Delay(tm, std::move(then));
}

void MainWindow::showLinkStatus()
{
    m_ui->LPort->setText(m_link.shortStatus());
    m_ui->LPort->setToolTip(m_link.statusText());
    const std::uint32_t colour = !m_link.isOpen()       ? common::kLightRed
                                 : m_link.isSimulated() ? common::kLightBlue
                                                        : common::kGreen;
    panel::setBackground(m_ui->LPort, colour);
}

void MainWindow::Command1_Click()
{
    // Ends at once: every window closes, a run or a wait under way is abandoned.
    QApplication::exit(0);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The close box ends the program like Quit, the Compile window with it.
    event->accept();
    QApplication::exit(0);
}

} // namespace movaldo::app
