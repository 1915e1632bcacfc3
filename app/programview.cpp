// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/programview.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

namespace movaldo::app {

ProgramView::ProgramView(QPlainTextEdit* box, QObject* parent) : QObject(parent), m_box(box)
{
    m_viewport = m_box->viewport();
    m_viewport->installEventFilter(this);
    connect(m_box->document(), &QTextDocument::contentsChanged, this,
            &ProgramView::onContentsChanged);
}

void ProgramView::setText(const QString& text)
{
    m_model = text;
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_settingText = true;
    m_box->setPlainText(shown);
    m_settingText = false;
}

void ProgramView::onContentsChanged()
{
    if (m_settingText)
        return;
    QString text = m_box->toPlainText();
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    m_model = text;
    Q_EMIT edited();
}

int ProgramView::widgetPosition(qsizetype modelOffset) const
{
    modelOffset = std::clamp<qsizetype>(modelOffset, 0, m_model.size());
    qsizetype position = modelOffset;
    for (qsizetype i = 0; i + 1 < modelOffset; ++i)
        if (m_model[i] == u'\r' && m_model[i + 1] == u'\n')
            --position;
    return int(position);
}

qsizetype ProgramView::modelOffset(int widgetPosition) const
{
    qsizetype offset = 0;
    int position = 0;
    while (offset < m_model.size() && position < widgetPosition) {
        if (m_model[offset] == u'\r' && offset + 1 < m_model.size() && m_model[offset + 1] == u'\n')
            ++offset;
        ++offset;
        ++position;
    }
    return offset;
}

qsizetype ProgramView::caret() const
{
    return modelOffset(m_box->textCursor().position());
}

void ProgramView::setCaret(qsizetype offset)
{
    QTextCursor cursor = m_box->textCursor();
    cursor.setPosition(widgetPosition(offset));
    m_box->setTextCursor(cursor);
}

void ProgramView::setSelection(qsizetype start, qsizetype length)
{
    QTextCursor cursor = m_box->textCursor();
    cursor.setPosition(widgetPosition(start));
    cursor.setPosition(widgetPosition(start + std::max<qsizetype>(0, length)),
                       QTextCursor::KeepAnchor);
    m_box->setTextCursor(cursor);
}

bool ProgramView::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_forwarding && watched == m_viewport && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The box may move its caret on release (a click inside a selection): let it handle
        // the release first, then report the click.
        m_forwarding = true;
        QCoreApplication::sendEvent(watched, event);
        m_forwarding = false;
        Q_EMIT clicked();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace movaldo::app
