// SPDX-License-Identifier: GPL-3.0-or-later
// The program editor's controls wired to the editing commands.
#include "app/editorwiring.h"

#include "app/midiwiring.h"
#include "app/programview.h"
#include "common/colours.h"
#include "editor/commandarguments.h"
#include "editor/startup.h"
#include "panel/clickablelabel.h"
#include "panel/lamp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

namespace movaldo::app {

namespace {

// Tooltip of Text2 while it is marked; markText2 swaps it with the box's own tip, so the reason
// for a refusal stays readable until the text is valid again.
const QString kText2Refused =
    QStringLiteral("Délai non inséré : entrez un nombre entier de 0 à 255");
const QString kCombo1Refused =
    QStringLiteral("Ligne servo non insérée : l'adresse de la carte doit être un chiffre de 0 à 7");

// Takes the palette by value and changes its Base role alone, so the saved palette passed in stays
// as it was and can be put back later.
QPalette marked(QPalette palette)
{
    palette.setColor(QPalette::Base, QColor::fromRgb(common::rgbFromBgr(common::kLightRed)));
    return palette;
}

} // namespace

// Keeps its own copy of the controls, but only references to the view and the editor state, which
// must both outlive this object.
EditorWiring::EditorWiring(const Form1Controls& controls, ProgramView& view,
                           editor::EditorState& state, QObject* parent)
    : QObject(parent), m_controls(controls), m_view(view), m_state(state)
{
    const Form1Controls& ui = m_controls;
    // The unmarked looks are read once, before a refusal can change them; markText2 and markCombo1
    // restore from these copies.
    m_text2Palette = ui.Text2->palette();
    // A combo box that is not editable has no line edit. The default palette then goes unused,
    // since markCombo1 makes the same test.
    m_combo1Palette = ui.Combo1->lineEdit() ? ui.Combo1->lineEdit()->palette() : QPalette();
    m_text2Tip = ui.Text2->toolTip();
    m_combo1Tip = ui.Combo1->toolTip();

    connect(&m_view, &ProgramView::clicked, this, &EditorWiring::Text1_Click);
    // Typing changes the text as the commands do: the lamp no longer says "saved".
    connect(&m_view, &ProgramView::edited, this,
            [this] { panel::setBackground(m_controls.Label9, common::kRed); });
    connect(ui.Command3, &QPushButton::clicked, this, &EditorWiring::Command3_Click);
    connect(ui.Command6, &QPushButton::clicked, this, &EditorWiring::Command6_Click);
    connect(ui.Command5, &QPushButton::clicked, this, &EditorWiring::Command5_Click);
    connect(ui.Command7, &QPushButton::clicked, this, &EditorWiring::Command7_Click);
    connect(ui.Command4, &QPushButton::clicked, this, &EditorWiring::Command4_Click);
    connect(ui.Command2, &QPushButton::clicked, this, &EditorWiring::Command2_Click);
    connect(ui.Command12, &QPushButton::clicked, this, &EditorWiring::Command12_Click);
    for (int i = 0; i < int(ui.Label8.size()); ++i)
        connect(ui.Label8[i], &panel::ClickableLabel::clicked, this,
                [this, i] { Label8_Click(i); });
    for (int i = 0; i < int(ui.Label6.size()); ++i) {
        connect(ui.Label6[i], &panel::ClickableLabel::clicked, this,
                [this, i] { Label6_Click(i); });
        // A slow move: Text2, capped at 255 ms, is too short to give its length.
        ui.Label6[i]->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(ui.Label6[i], &QWidget::customContextMenuRequested, this,
                [this, i](const QPoint& at) { showRampMenu(i, at); });
    }
    // textChanged also fires for setText, not just for typing, so text set by code goes through
    // the same cap.
    connect(ui.Text2, &QLineEdit::textChanged, this, &EditorWiring::Text2_Change);
    connect(ui.Combo1, &QComboBox::editTextChanged, this, &EditorWiring::Combo1_EditChange);
}

// The text goes in before the selection, whose start and length count characters of that text.
void EditorWiring::startUp()
{
    const editor::StartUpEditor initial = editor::startUpEditor();
    m_view.setText(initial.text);
    m_state = initial.state;
    m_view.setSelection(initial.selection.start, initial.selection.length);
    // The captions are indexed by label number, so kPresetCaptions needs at least as many entries
    // as Label8.
    for (int i = 0; i < int(m_controls.Label8.size()); ++i)
        m_controls.Label8[i]->setText(editor::kPresetCaptions[i]);
}

// A click moves the current line, nothing else: LineStart and LineEnd are copied back and the rest
// of the shared state, such as the undo text, is left alone.
void EditorWiring::Text1_Click()
{
    ProgramView& view = m_view;
    const editor::ClickResult click = editor::Text1_Click(view.text(), view.caret(), m_state);
    m_state.LineStart = click.state.LineStart;
    m_state.LineEnd = click.state.LineEnd;
    view.setSelection(click.selection.start, click.selection.length);
}

// The common last step of the commands: they compute a result from the text and state, and only
// here do the view, the state and the lamp change.
void EditorWiring::apply(const editor::CommandResult& result)
{
    ProgramView& view = m_view;
    const editor::Settled settled = editor::settle(result);
    // Writing the same text again would only lose the box's scroll position.
    if (settled.text != view.text())
        view.setText(settled.text);
    m_state = settled.state;
    // Set after the text, because its positions refer to the new text. A result without a
    // selection leaves the box's own.
    if (settled.selection)
        view.setSelection(settled.selection->start, settled.selection->length);
    if (settled.turnsLampRed)
        panel::setBackground(m_controls.Label9, common::kRed);
}

// An empty result means the delay was refused: the box is marked, and text and state stay
// untouched. A later success clears the mark before the line is applied.
void EditorWiring::insertDelay(bool seconds)
{
    ProgramView& view = m_view;
    const QString text2 = m_controls.Text2->text();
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
    apply(editor::insertReStart(m_view.text(), m_state));
}

void EditorWiring::Command7_Click()
{
    apply(editor::insertEnd(m_view.text(), m_state));
}

void EditorWiring::Command4_Click()
{
    // No result means nothing to insert; unlike a refused delay, this marks no control.
    if (const auto result = editor::insertCall(m_view.text(), m_state))
        apply(*result);
}

void EditorWiring::Command2_Click()
{
    apply(editor::deleteLine(m_view.text(), m_state));
    // repaint() draws at once, where update() would wait for the event loop.
    m_view.box()->viewport()->repaint();
}

void EditorWiring::Command12_Click()
{
    apply(editor::unDo(m_view.text(), m_state));
}

void EditorWiring::Label8_Click(int Index)
{
    if (Index < 0 || Index >= int(m_controls.Label8.size()))
        return;
    // The label's present caption is passed, not the start-up one, so a caption changed since then
    // is what counts.
    apply(editor::insertPreset(m_view.text(), m_state, m_controls.Label8[Index]->text()));
}

// Index picks the servo's check box and scroll bar alike, so both arrays must follow the same
// numbering as Label6.
void EditorWiring::Label6_Click(int Index)
{
    if (Index < 0 || Index >= int(m_controls.Check1.size()))
        return;
    const auto result =
        editor::captureServo(m_view.text(), m_state, Index, m_controls.Check1[Index]->isChecked(),
                             m_controls.Combo1->currentText(), m_controls.HScroll1[Index]->value());
    markCombo1(!result);
    if (result)
        apply(*result);
}

// Works as Label6_Click does, with the same mark on Combo1 after a refusal, but the servo's check
// box plays no part.
void EditorWiring::Label6_InsertRamp(int Index)
{
    if (Index < 0 || Index >= int(m_controls.HScroll1.size()))
        return;
    const auto result =
        editor::captureRamp(m_view.text(), m_state, Index, m_controls.Combo1->currentText(),
                            m_controls.HScroll1[Index]->value());
    markCombo1(!result);
    if (result)
        apply(*result);
}

// Index is not checked here; the constructor connects this with the label's own loop index.
void EditorWiring::showRampMenu(int Index, const QPoint& at)
{
    QWidget* label = m_controls.Label6[std::size_t(Index)];
    auto* menu = new QMenu(label);
    menu->setObjectName(QStringLiteral("Menu6"));
    // popup() returns at once, so the menu must delete itself; otherwise each right click would
    // leave another child on the label.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* insert = menu->addAction(QStringLiteral("Insérer une rampe"));
    connect(insert, &QAction::triggered, this, [this, Index] { Label6_InsertRamp(Index); });
    // Where a servo is named too, beside its number's own menu.
    QAction* profile = menu->addAction(QStringLiteral("Nom et limites…"));
    connect(profile, &QAction::triggered, this, [this, Index] { Q_EMIT servoProfileAsked(Index); });
    QAction* jaw = menu->addAction(QStringLiteral("Mâchoire d'après le son…"));
    connect(jaw, &QAction::triggered, this, [this, Index] { Q_EMIT jawAsked(Index); });
    // Null until setMidiWiring is called; the menu then simply lacks the MIDI entries.
    if (m_midi) {
        connect(menu->addAction(QStringLiteral("Apprendre la commande MIDI")), &QAction::triggered,
                m_midi, [midi = m_midi, Index] { midi->learn(Index); });
        // Asked each time the menu is built, so the entry follows what has been learned or
        // forgotten since.
        if (m_midi->hasControl(Index)) {
            connect(menu->addAction(QStringLiteral("Oublier la commande MIDI")),
                    &QAction::triggered, m_midi, [midi = m_midi, Index] { midi->forget(Index); });
        }
    }
    menu->popup(label->mapToGlobal(at));
}

void EditorWiring::fixLine(int line, const QString& from, const QString& to)
{
    if (const auto result = editor::replaceLine(m_view.text(), m_state, line, from, to))
        apply(*result);
}

void EditorWiring::insertAfterLine(int line, const QString& from, const QStringList& lines)
{
    if (const auto result = editor::insertAfterLine(m_view.text(), m_state, line, from, lines))
        apply(*result);
}

void EditorWiring::Text2_Change()
{
    QLineEdit* box = m_controls.Text2;
    // The setText call finishes its nested run before this one goes on, so the test below reads
    // the capped text.
    if (const auto capped = editor::cappedDelayText(box->text()))
        box->setText(*capped); // runs this handler again, which then finds nothing to cap
    // Typing can only clear the mark, never set it: a half-typed number does not turn the box red,
    // only a refused insertion does.
    if (m_text2Marked && editor::delayArgument(box->text()))
        markText2(false);
}

void EditorWiring::Combo1_EditChange()
{
    if (m_combo1Marked && editor::cardAddress(m_controls.Combo1->currentText()))
        markCombo1(false);
}

void EditorWiring::markText2(bool on)
{
    if (on == m_text2Marked)
        return;
    m_text2Marked = on;
    QLineEdit* box = m_controls.Text2;
    // Built from the saved palette rather than the current one, so marking and unmarking always
    // return to the same look.
    box->setPalette(on ? marked(m_text2Palette) : m_text2Palette);
    box->setToolTip(on ? kText2Refused : m_text2Tip);
}

void EditorWiring::markCombo1(bool on)
{
    if (on == m_combo1Marked)
        return;
    m_combo1Marked = on;
    QComboBox* combo = m_controls.Combo1;
    // The colour goes on the inner line edit, where the address is typed, while the tooltip goes
    // on the combo box itself.
    if (QLineEdit* edit = combo->lineEdit())
        edit->setPalette(on ? marked(m_combo1Palette) : m_combo1Palette);
    combo->setToolTip(on ? kCombo1Refused : m_combo1Tip);
}

} // namespace movaldo::app
