// SPDX-License-Identifier: GPL-3.0-or-later
// The findings about a program as one list (line, severity, message), shared by the Compile
// window, the "Vérification du programme" window and the chip preview; a click on a row
// asks for its line to be selected in the main window's editor.
#pragma once

#include "checks/diagnostic.h"

#include <QTreeWidget>
#include <QWidget>
#include <vector>

namespace movaldo::app {

class DiagnosticsList : public QTreeWidget {
    Q_OBJECT
public:
    explicit DiagnosticsList(QWidget* parent = nullptr);

    void setDiagnostics(const std::vector<checks::Diagnostic>& diagnostics);
    // "Ligne 3 : avertissement : …" for each row, for tests and the clipboard.
    QStringList rowTexts() const;

    // « Corriger » on the row of a finding that has a fix (what its context menu offers).
    bool fixRow(int row);

Q_SIGNALS:
    void lineChosen(int line); // 1-based
    // « Corriger »: line `line` is to read `to` if it still reads `from`.
    void fixChosen(int line, const QString& from, const QString& to);

private:
    void onItem(QTreeWidgetItem* item);
    void offerFix(const QPoint& at);
};

// A small window of its own that holds one such list, beside the window it belongs to.
class DiagnosticsWindow : public QWidget {
    Q_OBJECT
public:
    DiagnosticsWindow(const QString& title, QWidget* owner);

    DiagnosticsList& list() { return *m_list; }
    // Fills the list; shows the window beside its owner when there is something to show,
    // hides it otherwise. It never takes the focus from the owner.
    void showDiagnostics(const std::vector<checks::Diagnostic>& diagnostics);

private:
    DiagnosticsList* m_list = nullptr;
};

} // namespace movaldo::app
