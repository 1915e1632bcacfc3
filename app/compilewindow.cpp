// SPDX-License-Identifier: GPL-3.0-or-later
// The Compile window: controls wired to the compiler core and to the atomic file writer.
#include "app/compilewindow.h"

#include "app/chippreview.h"
#include "app/diagnosticslist.h"
#include "app/filechooser.h"
#include "app/messagebox.h"
#include "app/programfindings.h"
#include "app/programsource.h"
#include "app/windowfonts.h"
#include "checks/programchecks.h"
#include "common/colours.h"
#include "compiler/codegenerator.h"
#include "compiler/outputname.h"
#include "panel/lamp.h"
#include "storage/atomicfile.h"
#include "storage/nativefile.h"
#include "ui_form2.h"

#include <QDir>
#include <QMenu>
#include <QMessageBox>

namespace movaldo::app {

namespace {

const QString kTitle = QStringLiteral("erreur");

} // namespace

CompileWindow::CompileWindow(ProgramSource& source, QWidget* parent)
    : QWidget(parent, Qt::Window), m_ui(std::make_unique<Ui::Form2>()), m_source(source),
      m_program(source.findings() ? source.findings() : new ProgramFindings(source, this)),
      m_shared(source.findings())
{
    m_ui->setupUi(this);
    setFixedSize(479, 276);
    setFont(sansSerif(8));
    m_ui->Text1->setFont(monospace(8.25));
    setHexText(QStringLiteral("HexFile\r\n"));

    connect(m_ui->Command1, &QPushButton::clicked, this, &CompileWindow::Command1_Click);
    connect(m_ui->Command2, &QPushButton::clicked, this, &CompileWindow::Command2_Click);
    // "Parcourir…" on Save: the name chosen goes into the name box and Save runs.
    addBrowseEntry(m_ui->Command2, [this] {
        openFileChooser(this, m_ui->Text2->text(), FileKind::Hex, FileUse::Save,
                        [this](const QString& name) {
                            m_ui->Text2->setText(name);
                            Command2_Click();
                        });
    });
    // The notes of a compile that found nothing graver, from the Compile button's menu.
    m_ui->Command1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_ui->Command1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        auto* menu = new QMenu(m_ui->Command1);
        menu->setObjectName(QStringLiteral("compileMenu"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QAction* show = menu->addAction(QStringLiteral("Afficher les messages"));
        show->setEnabled(!m_findings.empty());
        connect(show, &QAction::triggered, this, &CompileWindow::showMessages);
        menu->popup(m_ui->Command1->mapToGlobal(at));
    });
    connect(m_ui->Command3, &QPushButton::clicked, this, &CompileWindow::Command3_Click);
    connect(m_ui->ChipPreview, &QPushButton::clicked, this, &CompileWindow::ChipPreview_Click);
    // A change of value from code runs the caption's handling as a click would.
    connect(m_ui->Check5, &QCheckBox::toggled, this, &CompileWindow::Check5_Click);
    connect(m_ui->Label1, &panel::ClickableLabel::clicked, this, &CompileWindow::Label1_Click);
    // The only chip there is: its box cannot be cleared.
    connect(m_ui->Check1, &QCheckBox::clicked, m_ui->Check1,
            [this] { m_ui->Check1->setChecked(true); });

    // What the chip's output does on power-up: a matter of the choice, not of a program line.
    const QString outputTip =
        QStringLiteral("Cochée : « Sortie Zarvane », niveaux directs, repos à l'état haut.\n"
                       "GP0 reste bas de la mise sous tension à la première trame :\n"
                       "son bit de départ ne fait pas de front, et la carte peut manquer\n"
                       "cette première trame.\n"
                       "Décochée : « Sortie RS232 PC », niveaux inversés.");
    m_ui->Check5->setToolTip(outputTip);
    m_ui->Label1->setToolTip(outputTip);
    m_ui->Option2->setChecked(true);
    m_ui->Text2->setText(compiler::DeriveOutputName(m_source.programFileName()));
    panel::setBackground(m_ui->Text2, common::kLightRed);
}

CompileWindow::~CompileWindow()
{
    if (m_shared)
        m_shared->compileClosed();
}

DiagnosticsWindow& CompileWindow::diagnostics()
{
    return m_program->window();
}

QString CompileWindow::hexText() const
{
    QString text = m_ui->Text1->toPlainText();
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

void CompileWindow::setHexText(const QString& text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_ui->Text1->setPlainText(shown);
}

compiler::HexChoices CompileWindow::choices() const
{
    compiler::HexChoices choices;
    choices.quartz = m_ui->Option1->isChecked();
    choices.protect = m_ui->Check4->isChecked();
    choices.sortieInversee = m_ui->Check5->isChecked();
    return choices;
}

void CompileWindow::Command1_Click()
{
    const QString text = m_source.programText();
    // The image holds to this machine's servo limits, as RUN does.
    const common::ServoTable servos = m_source.servoTable();
    const compiler::GeneratedCode code = compiler::GenerateCode(text, servos);
    setHexText(compiler::BuildHexImage(code.records, choices()));
    // All the reports in one list, each with its line, the checks' findings among them: the
    // list replaces the one box per line that a file of garbage made hundreds of.
    // The same options as RUN's list, so that both tell the same findings in the same words.
    checks::CheckOptions options = m_program->optionsFor(choices(), m_source.settingsFileName());
    options.servos = servos;
    m_findings = checks::checkProgram(text, code, options);
    m_program->showCompiled(text, choices(), m_source.settingsFileName(), m_findings, false);
}

void CompileWindow::showMessages()
{
    m_program->showCompiled(m_program->describedText(), choices(), m_source.settingsFileName(),
                            m_program->findings(), true);
}

ChipPreviewWindow* CompileWindow::preview() const
{
    return m_program->preview();
}

void CompileWindow::ChipPreview_Click()
{
    m_program->openPreview(choices());
}

void CompileWindow::Command2_Click()
{
    const QString name = m_ui->Text2->text();
    // Never over the program itself (a program named "self.HEX", or a name typed here).
    const storage::WriteOutcome outcome =
        storage::isSameFile(name, m_source.programFileName())
            ? storage::WriteOutcome{false, QStringLiteral("C'est le fichier du programme.")}
            : storage::writeFileAtomically(name, hexText().toLatin1());
    if (!outcome.ok) {
        m_messages.push_back(QStringLiteral("Le fichier HEX n'est pas enregistré :\r\n") +
                             QDir::toNativeSeparators(name) + QStringLiteral("\r\n") +
                             outcome.reason);
        if (!m_messageOpen)
            showNextMessage();
        return;
    }
    panel::setBackground(m_ui->Text2, common::kLightGreen);
    m_ui->Check4->setChecked(false);
}

void CompileWindow::Command3_Click()
{
    setHexText(QString());
}

void CompileWindow::Check5_Click()
{
    m_ui->Label1->setText(m_ui->Check5->isChecked() ? QStringLiteral("Sortie Zarvane")
                                                    : QStringLiteral("Sortie RS232 PC"));
}

void CompileWindow::Label1_Click()
{
    m_ui->Check5->setChecked(!m_ui->Check5->isChecked());
}

void CompileWindow::showNextMessage()
{
    if (m_messages.empty())
        return;
    // Modal, one after the other, without a nested event loop.
    QMessageBox* box =
        openMessageBox(this, kTitle, m_messages.front(), QStringLiteral("compileError"));
    m_messages.pop_front();
    m_messageOpen = true;
    connect(box, &QMessageBox::finished, this, [this] {
        m_messageOpen = false;
        showNextMessage();
    });
}

} // namespace movaldo::app
