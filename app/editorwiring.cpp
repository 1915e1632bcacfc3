// SPDX-License-Identifier: GPL-3.0-or-later
// The program editor's controls wired to the editing commands.
#include "app/editorwiring.h"

#include "app/mainwindow.h"
#include "app/programview.h"
#include "common/colours.h"
#include "editor/commandarguments.h"
#include "panel/clickablelabel.h"
#include "panel/lamp.h"
#include "ui_form1.h"

#include <array>
#include <QPlainTextEdit>

namespace movaldo::app {

namespace {

const QString kText2Refused =
    QStringLiteral("Délai non inséré : entrez un nombre entier de 0 à 255");
const QString kCombo1Refused =
    QStringLiteral("Ligne servo non insérée : l'adresse de la carte doit être un chiffre de 0 à 7");

std::array<panel::ClickableLabel*, 6> presetLabels(Ui::Form1& ui)
{
    return {ui.Label8_0, ui.Label8_1, ui.Label8_2, ui.Label8_3, ui.Label8_4, ui.Label8_5};
}

std::array<panel::ClickableLabel*, 8> servoLabels(Ui::Form1& ui)
{
    return {ui.Label6_0, ui.Label6_1, ui.Label6_2, ui.Label6_3,
            ui.Label6_4, ui.Label6_5, ui.Label6_6, ui.Label6_7};
}

QPalette marked(QPalette palette)
{
    palette.setColor(QPalette::Base, QColor::fromRgb(common::rgbFromBgr(common::kLightRed)));
    return palette;
}

} // namespace

EditorWiring::EditorWiring(MainWindow& window, QObject* parent)
    : QObject(parent), m_window(window), m_state(window.editorState())
{
    Ui::Form1& ui = m_window.ui();
    m_text2Palette = ui.Text2->palette();
    m_combo1Palette = ui.Combo1->lineEdit() ? ui.Combo1->lineEdit()->palette() : QPalette();
    m_text2Tip = ui.Text2->toolTip();
    m_combo1Tip = ui.Combo1->toolTip();

    connect(&m_window.programView(), &ProgramView::clicked, this, &EditorWiring::Text1_Click);
    connect(ui.Command3, &QPushButton::clicked, this, &EditorWiring::Command3_Click);
    connect(ui.Command6, &QPushButton::clicked, this, &EditorWiring::Command6_Click);
    connect(ui.Command5, &QPushButton::clicked, this, &EditorWiring::Command5_Click);
    connect(ui.Command7, &QPushButton::clicked, this, &EditorWiring::Command7_Click);
    connect(ui.Command4, &QPushButton::clicked, this, &EditorWiring::Command4_Click);
    connect(ui.Command2, &QPushButton::clicked, this, &EditorWiring::Command2_Click);
    connect(ui.Command12, &QPushButton::clicked, this, &EditorWiring::Command12_Click);
    const auto presets = presetLabels(ui);
    for (int i = 0; i < int(presets.size()); ++i)
        connect(presets[i], &panel::ClickableLabel::clicked, this, [this, i] { Label8_Click(i); });
    const auto servos = servoLabels(ui);
    for (int i = 0; i < int(servos.size()); ++i)
        connect(servos[i], &panel::ClickableLabel::clicked, this, [this, i] { Label6_Click(i); });
    connect(ui.Text2, &QLineEdit::textChanged, this, &EditorWiring::Text2_Change);
    connect(ui.Combo1, &QComboBox::editTextChanged, this, &EditorWiring::Combo1_EditChange);
}

void EditorWiring::putInitialProgram()
{
    ProgramView& view = m_window.programView();
    view.setText(QStringLiteral("START:\r\nEND\r\n"));
    view.setCaret(9);
    Text1_Click();
}

void EditorWiring::finishStartUp()
{
    m_state.ProcCount = 0;
    const QStringList captions{QStringLiteral("DELAYMS 50"),  QStringLiteral("DELAYMS 100"),
                               QStringLiteral("DELAYMS 250"), QStringLiteral("DELAYSEC 1"),
                               QStringLiteral("DELAYSEC 3"),  QStringLiteral("DELAYSEC 10")};
    const auto presets = presetLabels(m_window.ui());
    for (int i = 0; i < int(presets.size()); ++i)
        presets[i]->setText(captions[i]);
    m_state.UndoText = m_window.programView().text();
}

void EditorWiring::Text1_Click()
{
    ProgramView& view = m_window.programView();
    const editor::ClickResult click = editor::Text1_Click(view.text(), view.caret(), m_state);
    m_state.LineStart = click.state.LineStart;
    m_state.LineEnd = click.state.LineEnd;
    view.setSelection(click.selection.start, click.selection.length);
}

void EditorWiring::apply(const editor::CommandResult& result)
{
    ProgramView& view = m_window.programView();
    const editor::Settled settled = editor::settle(result);
    // Writing the same text again would only lose the box's scroll position.
    if (settled.text != view.text())
        view.setText(settled.text);
    m_state = settled.state;
    if (settled.selection)
        view.setSelection(settled.selection->start, settled.selection->length);
    if (settled.turnsLampRed)
        panel::setBackground(m_window.ui().Label9, common::kRed);
}

void EditorWiring::insertDelay(bool seconds)
{
    ProgramView& view = m_window.programView();
    const QString text2 = m_window.ui().Text2->text();
    const auto result = seconds ? editor::insertDelaySec(view.text(), m_state, text2)
                                : editor::insertDelayMs(view.text(), m_state, text2);
    markText2(!result);
    if (result)
        apply(*result);
}

void EditorWiring::Command3_Click()
{
    insertDelay(false);
}

void EditorWiring::Command6_Click()
{
    insertDelay(true);
}

void EditorWiring::Command5_Click()
{
    apply(editor::insertReStart(m_window.programView().text(), m_state));
}

void EditorWiring::Command7_Click()
{
    apply(editor::insertEnd(m_window.programView().text(), m_state));
}

void EditorWiring::Command4_Click()
{
    if (const auto result = editor::insertCall(m_window.programView().text(), m_state))
        apply(*result);
}

void EditorWiring::Command2_Click()
{
    apply(editor::deleteLine(m_window.programView().text(), m_state));
    m_window.programView().box()->viewport()->repaint();
}

void EditorWiring::Command12_Click()
{
    apply(editor::unDo(m_window.programView().text(), m_state));
}

void EditorWiring::Label8_Click(int Index)
{
    const auto presets = presetLabels(m_window.ui());
    if (Index < 0 || Index >= int(presets.size()))
        return;
    apply(editor::insertPreset(m_window.programView().text(), m_state, presets[Index]->text()));
}

void EditorWiring::Label6_Click(int Index)
{
    Ui::Form1& ui = m_window.ui();
    const std::array<QCheckBox*, 8> boxes{ui.Check1_0, ui.Check1_1, ui.Check1_2, ui.Check1_3,
                                          ui.Check1_4, ui.Check1_5, ui.Check1_6, ui.Check1_7};
    const std::array<QScrollBar*, 8> sliders{ui.HScroll1_0, ui.HScroll1_1, ui.HScroll1_2,
                                             ui.HScroll1_3, ui.HScroll1_4, ui.HScroll1_5,
                                             ui.HScroll1_6, ui.HScroll1_7};
    if (Index < 0 || Index >= int(boxes.size()))
        return;
    const auto result = editor::captureServo(m_window.programView().text(), m_state, Index,
                                             boxes[Index]->isChecked(), ui.Combo1->currentText(),
                                             sliders[Index]->value());
    markCombo1(!result);
    if (result)
        apply(*result);
}

void EditorWiring::Text2_Change()
{
    QLineEdit* box = m_window.ui().Text2;
    if (const auto capped = editor::cappedDelayText(box->text()))
        box->setText(*capped); // runs this handler again, which then finds nothing to cap
    if (m_text2Marked && editor::delayArgument(box->text()))
        markText2(false);
}

void EditorWiring::Combo1_EditChange()
{
    if (m_combo1Marked && editor::cardAddress(m_window.ui().Combo1->currentText()))
        markCombo1(false);
}

void EditorWiring::markText2(bool on)
{
    if (on == m_text2Marked)
        return;
    m_text2Marked = on;
    QLineEdit* box = m_window.ui().Text2;
    box->setPalette(on ? marked(m_text2Palette) : m_text2Palette);
    box->setToolTip(on ? kText2Refused : m_text2Tip);
}

void EditorWiring::markCombo1(bool on)
{
    if (on == m_combo1Marked)
        return;
    m_combo1Marked = on;
    QComboBox* combo = m_window.ui().Combo1;
    if (QLineEdit* edit = combo->lineEdit())
        edit->setPalette(on ? marked(m_combo1Palette) : m_combo1Palette);
    combo->setToolTip(on ? kCombo1Refused : m_combo1Tip);
}

} // namespace movaldo::app
