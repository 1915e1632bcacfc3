// SPDX-License-Identifier: GPL-3.0-or-later
// The findings about a program as one list (line, severity, message), and the one window of
// ours that holds it beside the main window, with the chip preview as a pane above it; a click
// on a row asks for its line to be selected in the main window's editor.
#pragma once

#include "checks/diagnostic.h"

#include <QTreeWidget>
#include <QWidget>
#include <vector>

class QLabel;
class QSplitter;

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

// "Vérification du programme" (RUN), "Messages de la compilation" (Compile) and "Aperçu de la
// puce" are this one window: the same list of the same text, the preview above it once asked
// for. It never takes the focus from the window it belongs to.
class DiagnosticsWindow : public QWidget {
    Q_OBJECT
public:
    DiagnosticsWindow(const QString& title, QWidget* owner);

    DiagnosticsList& list() { return *m_list; }
    // Shows the window beside its owner, placed again when it is not shown yet.
    void showBeside();
    // The preview above the list; the window grows to hold it and is placed again.
    void setPreview(QWidget* preview);
    QWidget* previewPane() const { return m_preview; }
    // A line above the list that says what text the list describes; empty hides it.
    void setStatus(const QString& text);
    QString status() const;

Q_SIGNALS:
    void closed(); // by its close box

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QSize minimumFrame() const;

    QLabel* m_status = nullptr;
    QSplitter* m_splitter = nullptr;
    DiagnosticsList* m_list = nullptr;
    QWidget* m_preview = nullptr;
};

} // namespace movaldo::app
