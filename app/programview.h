// SPDX-License-Identifier: GPL-3.0-or-later
// The editor box Text1 as a view of the program text: the model keeps CR LF line ends,
// the widget shows one character per line break; offsets are always model offsets.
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

    qsizetype caret() const;
    // An offset beyond the end puts the caret at the end.
    void setCaret(qsizetype offset);
    // Selects `length` model characters from `start` (the caret ends at the far end).
    void setSelection(qsizetype start, qsizetype length);

    QPlainTextEdit* box() const { return m_box; }

Q_SIGNALS:
    void clicked(); // a mouse click in the box, after the caret has moved
    void edited();  // the user changed the text

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onContentsChanged();
    int widgetPosition(qsizetype modelOffset) const;
    qsizetype modelOffset(int widgetPosition) const;

    QPlainTextEdit* m_box = nullptr;
    QObject* m_viewport = nullptr;
    QString m_model;
    bool m_settingText = false;
    bool m_forwarding = false;
};

} // namespace movaldo::app
