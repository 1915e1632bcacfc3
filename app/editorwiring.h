// SPDX-License-Identifier: GPL-3.0-or-later
// The program editor in the main window: Text1_Click, the command buttons, the presets
// Label8, the servo captures Label6, Del, UnDo, the delay box Text2 and the file lamp Label9.
#pragma once

#include "app/form1controls.h"
#include "editor/editingcommands.h"

#include <QObject>
#include <QPalette>
#include <QPoint>

namespace movaldo::app {

class MidiWiring;
class ProgramView;

class EditorWiring : public QObject {
    Q_OBJECT
public:
    EditorWiring(const Form1Controls& controls, ProgramView& view, editor::EditorState& state,
                 QObject* parent = nullptr);

    // Start-up: the initial program with its "END" line selected, the counter, the preset
    // captions and the undo snapshot.
    void startUp();

    void Text1_Click();

    // The handlers, public so that tests can name them.
    void Command3_Click();  // "delayMs"
    void Command6_Click();  // "DelaySec"
    void Command5_Click();  // "ReStart"
    void Command7_Click();  // "END"
    void Command4_Click();  // "call"
    void Command2_Click();  // "Del"
    void Command12_Click(); // "UnDo"
    void Label8_Click(int Index);
    void Label6_Click(int Index);
    // « Insérer une rampe » in Label6(Index)'s context menu.
    void Label6_InsertRamp(int Index);
    void Text2_Change();
    // Label6's menu offers to learn and forget the servo's MIDI control through `midi`.
    void setMidiWiring(MidiWiring* midi) { m_midi = midi; }
    // « Corriger » of a finding: line `line` becomes `to` if it still reads `from`; UnDo
    // takes it back.
    void fixLine(int line, const QString& from, const QString& to);
    // A jaw's lines after its SON line `line`, if it still reads `from`; UnDo takes them back.
    void insertAfterLine(int line, const QString& from, const QStringList& lines);

Q_SIGNALS:
    // « Nom et limites… » in Label6(Index)'s context menu.
    void servoProfileAsked(int Index);
    // « Mâchoire d'après le son… » in Label6(Index)'s context menu.
    void jawAsked(int Index);

private:
    void apply(const editor::CommandResult& result);
    void insertDelay(bool seconds);
    void markText2(bool marked);
    void markCombo1(bool marked);
    void Combo1_EditChange();
    void showRampMenu(int Index, const QPoint& at);

    Form1Controls m_controls;
    ProgramView& m_view;
    editor::EditorState& m_state;
    MidiWiring* m_midi = nullptr;
    QPalette m_text2Palette;
    QPalette m_combo1Palette;
    QString m_text2Tip;
    QString m_combo1Tip;
    bool m_text2Marked = false;
    bool m_combo1Marked = false;
};

} // namespace movaldo::app
