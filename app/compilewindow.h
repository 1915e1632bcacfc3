// SPDX-License-Identifier: GPL-3.0-or-later
// The Compile window Form2: the firmware choices, Compile (program text to HEX image), the
// image box, the output name and Save / Clear.
#pragma once

#include "checks/diagnostic.h"
#include "compiler/heximage.h"

#include <deque>
#include <memory>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

namespace Ui {
class Form2;
}

namespace movaldo::app {

class ChipPreviewWindow;
class DiagnosticsWindow;
class ProgramFindings;
class ProgramSource;

class CompileWindow : public QWidget {
    Q_OBJECT
public:
    // Loading the window: "sans Qz", the output name derived from the program file name,
    // the name box light red. The source must outlive the window.
    explicit CompileWindow(ProgramSource& source, QWidget* parent = nullptr);
    ~CompileWindow() override;

    Ui::Form2& ui() { return *m_ui; }

    // The image box's text with CR LF line ends, and setting it.
    QString hexText() const;
    void setHexText(const QString& text);
    // The choices as the controls hold them now.
    compiler::HexChoices choices() const;

    // The handlers, public so that tests can call them as a click would.
    void Command1_Click();    // Compile
    void showMessages();      // the last compile's list, notes included, on request
    void Command2_Click();    // Save
    void Command3_Click();    // Clear
    void ChipPreview_Click(); // "Aperçu de la puce"

    // The list of what the last compile reported, in the findings window RUN shares: it opens
    // by itself for an error or a warning, for notes only on request.
    DiagnosticsWindow& diagnostics();
    ProgramFindings& findings() { return *m_program; }
    // The preview last opened, or null once closed.
    ChipPreviewWindow* preview() const;

private:
    void Check5_Click();
    void Label1_Click();
    void showNextMessage();

    std::unique_ptr<Ui::Form2> m_ui;
    ProgramSource& m_source;
    // The main window's, or one of its own when it has none.
    ProgramFindings* m_program = nullptr;
    QPointer<ProgramFindings> m_shared;         // the main window's: it may go first
    std::vector<checks::Diagnostic> m_findings; // of the last compile
    std::deque<QString> m_messages;             // "erreur" boxes still to show, one at a time
    bool m_messageOpen = false;
};

} // namespace movaldo::app
