// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/servoprofiledialog.h"

#include <algorithm>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace movaldo::app {

namespace {

// Shows one servo's name and two position limits as editable text, and stays open on OK until that
// text has been both read and stored. The constructor fills the fields from the profile or, when a
// faulty settings entry is passed, from that entry's raw strings with its reason displayed. accept
// parses the three texts together, offers the result to the store callback, then keeps the profile
// and closes. A failure at either step goes through say, and an absent limit is shown as an empty
// field.
QString limitText(const std::optional<int>& limit)
{
    return limit ? QString::number(*limit) : QString();
}

// A text the file holds is shown whole, longer than what can be typed if it must.
void setShownText(QLineEdit* field, int maxLength, const QString& text)
{
    // The length is raised first because QLineEdit cuts text to maxLength: with a maximum of 3,
    // "1000" would show as "100". The raised length stays for later typing too.
    field->setMaxLength(std::max(maxLength, int(text.size())));
    field->setText(text);
}

// No validator is attached, so what is typed is judged only when OK parses it.
QLineEdit* limitField(const QString& objectName, const QString& text, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    setShownText(field, 3, text);
    field->setPlaceholderText(QStringLiteral("aucun"));
    field->setToolTip(QStringLiteral("De %1 à %2 ; vide : pas de limite")
                          .arg(common::kProfileMinPosition)
                          .arg(common::kProfileMaxPosition));
    return field;
}

} // namespace

// `written` may be null and is read only during construction, so it need not outlive the dialog.
ServoProfileDialog::ServoProfileDialog(int card, int servo, const common::ServoProfile& profile,
                                       const common::ServoSettingFault* written, Store store,
                                       QWidget* parent)
    : QDialog(parent), m_card(card), m_servo(servo), m_store(std::move(store))
{
    setObjectName(QStringLiteral("ServoProfileDialog"));
    setWindowTitle(QStringLiteral("Nom et limites : carte %1, servo %2").arg(card).arg(servo));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("nom"));
    setShownText(m_name, common::kProfileMaxNameLength, written ? written->name : profile.name);
    m_name->setPlaceholderText(QStringLiteral("aucun"));
    m_min = limitField(QStringLiteral("minimum"), written ? written->min : limitText(profile.min),
                       this);
    m_max = limitField(QStringLiteral("maximum"), written ? written->max : limitText(profile.max),
                       this);
    m_fault = new QLabel(this);
    m_fault->setObjectName(QStringLiteral("erreur"));
    m_fault->setWordWrap(true);
    // Hidden, the label takes no room in the layout until say shows it; hiding must come before
    // the call below.
    m_fault->hide();
    if (written)
        say(QStringLiteral("Dans le fichier de réglages : %1.").arg(written->why));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Nom :"), m_name);
    // Each limit says its range beside it, not only in its tooltip.
    const auto withRange = [this](QLineEdit* field) {
        // The row has no parent here because the form layout takes it over in addRow.
        auto* row = new QHBoxLayout;
        row->addWidget(field);
        auto* range = new QLabel(QStringLiteral("%1 à %2, vide pour aucune")
                                     .arg(common::kProfileMinPosition)
                                     .arg(common::kProfileMaxPosition),
                                 this);
        range->setObjectName(field->objectName() + QStringLiteral("Range"));
        row->addWidget(range);
        return row;
    };
    form->addRow(QStringLiteral("M&inimum :"), withRange(m_min));
    form->addRow(QStringLiteral("M&aximum :"), withRange(m_max));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuler"));
    // The button box only emits signals and closes nothing itself, so closing on OK is left to
    // accept.
    connect(buttons, &QDialogButtonBox::accepted, this, &ServoProfileDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ServoProfileDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_fault);
    layout->addWidget(buttons);
    // The window manager cuts a title wider than the window: room for it and the title bar's
    // buttons.
    const QFont title = QApplication::font("QMdiSubWindowTitleBar");
    // Measured once the layout is filled, so that sizeHint counts every row. A title 300 pixels
    // wide asks for 300 * 6 / 5 + 140 = 500, which wins over a hint of 420.
    setMinimumWidth(std::max(sizeHint().width(),
                             QFontMetrics(title).horizontalAdvance(windowTitle()) * 6 / 5 + 140));
}

void ServoProfileDialog::accept()
{
    const common::ProfileFields read =
        common::servoProfileOfFields(m_name->text(), m_min->text(), m_max->text());
    // The dialog stays open with what was typed, and says why.
    if (!read.profile) {
        say(read.fault);
        return;
    }
    // Without a callback, fields that can be read are enough to close.
    if (m_store) {
        if (const QString refused = m_store(m_card, m_servo, *read.profile); !refused.isEmpty()) {
            say(refused);
            return;
        }
    }
    // Set only after the store has agreed, so profile() stays empty after a refusal or Cancel.
    m_profile = read.profile;
    QDialog::accept();
}

void ServoProfileDialog::say(const QString& fault)
{
    m_fault->setText(fault);
    m_fault->show();
}

} // namespace movaldo::app
