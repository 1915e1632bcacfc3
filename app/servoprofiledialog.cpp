// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/servoprofiledialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace movaldo::app {

namespace {

// An unset limit becomes empty text, while a limit of 0 becomes "0": the test is on the optional,
// not on the number it holds.
QString limitText(const std::optional<int>& limit)
{
    return limit ? QString::number(*limit) : QString();
}

// Builds the minimum and the maximum field alike. The three-character cap only bounds the typing:
// 999 still fits, so the text is judged in accept().
QLineEdit* limitField(const QString& objectName, const std::optional<int>& limit, QWidget* parent)
{
    auto* field = new QLineEdit(limitText(limit), parent);
    field->setObjectName(objectName);
    field->setMaxLength(3);
    field->setPlaceholderText(QStringLiteral("aucun"));
    field->setToolTip(QStringLiteral("De %1 à %2 ; vide : pas de limite")
                          .arg(common::kProfileMinPosition)
                          .arg(common::kProfileMaxPosition));
    return field;
}

} // namespace

ServoProfileDialog::ServoProfileDialog(int card, int servo, const common::ServoProfile& profile,
                                       QWidget* parent)
    : QDialog(parent), m_card(card), m_servo(servo)
{
    setObjectName(QStringLiteral("ServoProfileDialog"));
    setWindowTitle(QStringLiteral("Nom et limites : carte %1, servo %2").arg(card).arg(servo));
    m_name = new QLineEdit(profile.name, this);
    m_name->setObjectName(QStringLiteral("nom"));
    // Qt cuts text already in the field to this length, so a longer stored name would show
    // shortened and OK would read it that way.
    m_name->setMaxLength(common::kProfileMaxNameLength);
    m_name->setPlaceholderText(QStringLiteral("aucun"));
    m_min = limitField(QStringLiteral("minimum"), profile.min, this);
    m_max = limitField(QStringLiteral("maximum"), profile.max, this);
    m_fault = new QLabel(this);
    m_fault->setObjectName(QStringLiteral("erreur"));
    m_fault->setWordWrap(true);
    // Hidden, the label takes no room in the layout until accept() has a fault to show.
    m_fault->hide();

    auto* form = new QFormLayout;
    // The & letters differ (N, i, a) because two labels start with M; each one's Alt shortcut
    // focuses its field.
    form->addRow(QStringLiteral("&Nom :"), m_name);
    form->addRow(QStringLiteral("M&inimum :"), m_min);
    form->addRow(QStringLiteral("M&aximum :"), m_max);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuler"));
    connect(buttons, &QDialogButtonBox::accepted, this, &ServoProfileDialog::accept);
    // Cancel leaves m_profile empty, so profile() then holds nothing to store.
    connect(buttons, &QDialogButtonBox::rejected, this, &ServoProfileDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_fault);
    layout->addWidget(buttons);
}

// Overrides QDialog's slot so that OK closes the dialog only once the three fields read together
// give a profile.
void ServoProfileDialog::accept()
{
    const common::ProfileFields read =
        common::servoProfileOfFields(m_name->text(), m_min->text(), m_max->text());
    if (!read.profile) {
        // The dialog stays open with what was typed, and says why.
        m_fault->setText(read.fault);
        m_fault->show();
        return;
    }
    // Set before the base call, which emits accepted() and finished(): a slot on either can
    // already read profile().
    m_profile = read.profile;
    QDialog::accept();
}

} // namespace movaldo::app
