// SPDX-License-Identifier: GPL-3.0-or-later
// The editor box Text1 as a view of the program text: the model keeps its own line ends (CR LF
// as typed, lone LFs or CRs as loaded), the box shows one character per line break; offsets
// are always model offsets.
#pragma once

#include <QObject>
#include <QString>

class QPlainTextEdit;

namespace movaldo::app {

class ProgramView : public QObject {
    Q_OBJECT
public:
    explicit ProgramView(QPlainTextEdit* box, QObject* parent = nullptr);

    QString text() const { return m_model; }
    void setText(const QString& text);

    // The start of the selection, which is the caret when nothing is selected.
    qsizetype caret() const;
    qsizetype selectionLength() const;
    // An offset beyond the end puts the caret at the end.
    void setCaret(qsizetype offset);
    // Selects `length` model characters from `start`. The box cannot show an offset between a
    // CR and its LF: such a start goes before that line break, such an end after it; caret()
    // and selectionLength() still give the model values until the box's cursor moves.
    void setSelection(qsizetype start, qsizetype length);

    QPlainTextEdit* box() const { return m_box; }

Q_SIGNALS:
    void clicked(); // a mouse click in the box, after the caret has moved
    void edited();  // the user changed the text
    // The text changed, by the user or by setText (Load, an editing command, UnDo…).
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onContentsChange(int position, int removed, int added);
    void showModel();
    bool selectionIsTheOneSet() const;

    QPlainTextEdit* m_box = nullptr;
    QObject* m_viewport = nullptr;
    QString m_model;
    QString m_shown; // what the box holds, one paragraph separator per line break
    bool m_settingText = false;
    bool m_forwarding = false;
    bool m_afterDoubleClick = false;
    // The model selection last set, and the box cursor it became.
    qsizetype m_selectionStart = 0;
    qsizetype m_selectionLength = 0;
    int m_boxAnchor = -1;
    int m_boxPosition = -1;
};

} // namespace movaldo::app
