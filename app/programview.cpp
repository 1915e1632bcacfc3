// SPDX-License-Identifier: GPL-3.0-or-later
// Text1 as a view of the program text.
#include "app/programview.h"

#include "editor/textmapping.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include <utility>

namespace movaldo::app {

ProgramView::ProgramView(QPlainTextEdit* box, QObject* parent) : QObject(parent), m_box(box)
{
    m_viewport = m_box->viewport();
    m_viewport->installEventFilter(this);
    m_shown = m_box->document()->toRawText();
    m_model = m_shown;
    m_model.replace(editor::kWidgetBreak, QStringLiteral("\r\n"));
    connect(m_box->document(), &QTextDocument::contentsChange, this,
            &ProgramView::onContentsChange);
}

void ProgramView::setText(const QString& text)
{
    const bool same = text == m_model;
    m_model = text;
    showModel();
    if (!same)
        Q_EMIT changed();
}

void ProgramView::showModel()
{
    m_shown = editor::widgetText(m_model);
    m_settingText = true;
    m_box->setPlainText(m_shown);
    m_settingText = false;
    m_boxAnchor = m_boxPosition = -1;
}

void ProgramView::onContentsChange(int position, int removed, int added)
{
    if (m_settingText)
        return;
    const QString now = m_box->document()->toRawText();
    // The document counts the end of its last block as one more character than its text.
    qsizetype at = position;
    qsizetype removedCount = std::min<qsizetype>(removed, m_shown.size() - at);
    qsizetype addedCount = std::min<qsizetype>(added, now.size() - at);
    if (at < 0 || at > m_shown.size() || removedCount < 0 || addedCount < 0 ||
        m_shown.size() - removedCount != now.size() - addedCount) {
        // A report that does not add up: find the change from the texts themselves.
        at = 0;
        while (at < m_shown.size() && at < now.size() && m_shown[at] == now[at])
            ++at;
        qsizetype sameTail = 0;
        while (sameTail < m_shown.size() - at && sameTail < now.size() - at &&
               m_shown[m_shown.size() - 1 - sameTail] == now[now.size() - 1 - sameTail])
            ++sameTail;
        removedCount = m_shown.size() - at - sameTail;
        addedCount = now.size() - at - sameTail;
    }
    const QString before = m_model;
    m_model =
        editor::applyWidgetEdit(m_model, at, removedCount, QStringView(now).sliced(at, addedCount));
    m_shown = now;
    m_boxAnchor = m_boxPosition = -1;
    if (editor::widgetText(m_model) != m_shown) {
        // Not expected; the model is the program: show it again once the box is done.
        QMetaObject::invokeMethod(
            this,
            [this] {
                const int cursor = m_box->textCursor().position();
                showModel();
                QTextCursor restored = m_box->textCursor();
                restored.setPosition(std::min<int>(cursor, int(m_shown.size())));
                m_box->setTextCursor(restored);
            },
            Qt::QueuedConnection);
    }
    if (m_model != before) {
        Q_EMIT edited();
        Q_EMIT changed();
    }
}

bool ProgramView::selectionIsTheOneSet() const
{
    const QTextCursor cursor = m_box->textCursor();
    return cursor.anchor() == m_boxAnchor && cursor.position() == m_boxPosition;
}

qsizetype ProgramView::caret() const
{
    if (selectionIsTheOneSet())
        return m_selectionStart;
    return editor::modelOffset(m_model, m_box->textCursor().selectionStart());
}

qsizetype ProgramView::selectionLength() const
{
    if (selectionIsTheOneSet())
        return m_selectionLength;
    const QTextCursor cursor = m_box->textCursor();
    return editor::modelOffset(m_model, cursor.selectionEnd()) -
           editor::modelOffset(m_model, cursor.selectionStart());
}

void ProgramView::setCaret(qsizetype offset)
{
    setSelection(offset, 0);
}

void ProgramView::setSelection(qsizetype start, qsizetype length)
{
    start = std::clamp<qsizetype>(start, 0, m_model.size());
    length = std::clamp<qsizetype>(length, 0, m_model.size() - start);
    QTextCursor cursor = m_box->textCursor();
    cursor.setPosition(int(editor::widgetPosition(m_model, start)));
    if (length > 0)
        cursor.setPosition(
            int(editor::widgetPosition(m_model, start + length, editor::PairRounding::After)),
            QTextCursor::KeepAnchor);
    m_box->setTextCursor(cursor);
    m_selectionStart = start;
    m_selectionLength = length;
    m_boxAnchor = cursor.anchor();
    m_boxPosition = cursor.position();
}

bool ProgramView::eventFilter(QObject* watched, QEvent* event)
{
    const bool leftButton = (event->type() == QEvent::MouseButtonDblClick ||
                             event->type() == QEvent::MouseButtonRelease) &&
                            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    if (m_forwarding || watched != m_viewport || !leftButton)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonDblClick) {
        // The box would select the word under the pointer, and the release that follows would
        // run the line selection on that word: a double click leaves what a single click left.
        m_afterDoubleClick = true;
        return true;
    }
    // The box may move its caret on release (a click inside a selection): let it handle the
    // release first, then report the click.
    m_forwarding = true;
    QCoreApplication::sendEvent(watched, event);
    m_forwarding = false;
    const bool afterDoubleClick = std::exchange(m_afterDoubleClick, false);
    // After a double click, only a second press that moved the caret needs the line selection
    // again; it then gives what the first click gave.
    if (!afterDoubleClick || !selectionIsTheOneSet())
        Q_EMIT clicked();
    return true;
}

} // namespace movaldo::app
