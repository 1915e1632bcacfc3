// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/diagnosticslist.h"

#include "app/helperplace.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace movaldo::app {

namespace {

constexpr QSize kSize(520, 220);
// Where a row keeps its fix: the line's text the finding saw, and the new one.
constexpr int kFixFrom = Qt::UserRole + 1;
constexpr int kFixTo = Qt::UserRole + 2;
// A few wrapped rows still readable.
constexpr QSize kMinimumSize(320, 110);
// With the preview: the chart with a few lanes over a few rows of the list, and at the least
// what still fits under the main window and the card window of a 1024 x 768 screen.
constexpr QSize kPreviewSize(820, 600);
constexpr QSize kPreviewMinimum(480, 270);

// Measures a wrapped text at the width of its column, which the tree does not pass on.
class WrappingDelegate : public QStyledItemDelegate {
public:
    // The tree is also the QObject parent and so deletes the delegate; setItemDelegate() takes no
    // ownership.
    explicit WrappingDelegate(QTreeView* tree) : QStyledItemDelegate(tree), m_tree(tree) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem sized = option;
        // A rect of no height counts as none, and the text is then measured unwrapped.
        sized.rect = QRect(0, 0, m_tree->header()->sectionSize(index.column()), 1);
        return QStyledItemDelegate::sizeHint(sized, index);
    }

private:
    QTreeView* m_tree;
};

} // namespace

DiagnosticsList::DiagnosticsList(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("diagnosticsList"));
    setColumnCount(3);
    setHeaderLabels(
        {QStringLiteral("Ligne"), QStringLiteral("Gravité"), QStringLiteral("Message")});
    setRootIsDecorated(false);
    // The whole message, wrapped to the column: rows as high as their text.
    setWordWrap(true);
    setTextElideMode(Qt::ElideNone);
    setItemDelegate(new WrappingDelegate(this));
    header()->setStretchLastSection(true);
    connect(header(), &QHeaderView::sectionResized, this, [this] { scheduleDelayedItemsLayout(); });
    connect(this, &QTreeWidget::itemClicked, this, &DiagnosticsList::onItem);
    connect(this, &QTreeWidget::itemActivated, this, &DiagnosticsList::onItem);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &DiagnosticsList::offerFix);
}

void DiagnosticsList::setDiagnostics(const std::vector<checks::Diagnostic>& diagnostics)
{
    clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(diagnostics.size()));
    for (const checks::Diagnostic& d : diagnostics) {
        auto* item = new QTreeWidgetItem(
            {QString::number(d.line), checks::severityText(d.severity), d.message});
        item->setData(0, Qt::UserRole, d.line);
        item->setToolTip(2, d.message);
        if (d.fix) {
            item->setData(2, kFixFrom, d.fix->from);
            item->setData(2, kFixTo, d.fix->to);
            item->setToolTip(2, d.message + QStringLiteral("\nClic droit : « Corriger »"));
        }
        items << item;
    }
    addTopLevelItems(items);
    resizeColumnToContents(0);
    resizeColumnToContents(1);
}

QStringList DiagnosticsList::rowTexts() const
{
    QStringList rows;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = topLevelItem(i);
        // One arg() call with three texts replaces the markers in a single pass, so a "%1" inside
        // a message stays as it is.
        rows << QStringLiteral("Ligne %1 : %2 : %3")
                    .arg(item->text(0), item->text(1), item->text(2));
    }
    return rows;
}

bool DiagnosticsList::fixRow(int row)
{
    const QTreeWidgetItem* item = topLevelItem(row);
    if (!item || !item->data(2, kFixTo).isValid())
        return false;
    Q_EMIT fixChosen(item->data(0, Qt::UserRole).toInt(), item->data(2, kFixFrom).toString(),
                     item->data(2, kFixTo).toString());
    return true;
}

void DiagnosticsList::offerFix(const QPoint& at)
{
    QTreeWidgetItem* item = itemAt(at);
    if (!item || !item->data(2, kFixTo).isValid())
        return;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("fixMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const int row = indexOfTopLevelItem(item);
    connect(menu->addAction(QStringLiteral("Corriger")), &QAction::triggered, this,
            [this, row] { fixRow(row); });
    menu->popup(viewport()->mapToGlobal(at));
}

void DiagnosticsList::onItem(QTreeWidgetItem* item)
{
    if (item)
        Q_EMIT lineChosen(item->data(0, Qt::UserRole).toInt());
}

DiagnosticsWindow::DiagnosticsWindow(const QString& title, QWidget* owner)
    : QWidget(owner, Qt::Tool), m_status(new QLabel(this)),
      m_splitter(new QSplitter(Qt::Vertical, this)), m_list(new DiagnosticsList(this))
{
    setObjectName(QStringLiteral("findingsWindow"));
    setWindowTitle(title);
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_status->setObjectName(QStringLiteral("findingsStatus"));
    m_status->setWordWrap(true);
    m_status->hide();
    m_splitter->addWidget(m_list);
    m_splitter->setChildrenCollapsible(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_status);
    layout->addWidget(m_splitter, 1);
    resize(kSize);
}

QSize DiagnosticsWindow::minimumFrame() const
{
    return m_preview ? kPreviewMinimum : kMinimumSize;
}

void DiagnosticsWindow::showBeside()
{
    if (!isVisible()) {
        resize(m_preview ? kPreviewSize : kSize);
        placeHelperWindow(*this, *parentWidget(), minimumFrame());
    }
    show();
}

void DiagnosticsWindow::setPreview(QWidget* preview)
{
    if (preview == m_preview)
        return;
    if (m_preview)
        m_preview->deleteLater();
    m_preview = preview;
    if (!preview)
        return;
    m_splitter->insertWidget(0, preview);
    // Under the main window of a small screen: a row and a half of the list at the least.
    m_list->setMinimumHeight(m_list->header()->sizeHint().height() +
                             m_list->fontMetrics().height() * 3 / 2 + 8);
    m_splitter->setStretchFactor(0, 3);
    m_splitter->setStretchFactor(1, 1);
    // The chart is what the window is then for: most of the height goes to it.
    m_splitter->setSizes({kPreviewSize.height() * 3 / 4, kPreviewSize.height() / 4});
    if (!isVisible()) {
        showBeside();
        return;
    }
    // Grown, it could cover another window: placed again, with the frame it has now.
    resize(kPreviewSize);
    placeHelperWindow(*this, *parentWidget(), minimumFrame());
}

void DiagnosticsWindow::setStatus(const QString& text)
{
    m_status->setText(text);
    m_status->setVisible(!text.isEmpty());
}

QString DiagnosticsWindow::status() const
{
    return m_status->text();
}

void DiagnosticsWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    Q_EMIT closed();
}

} // namespace movaldo::app
