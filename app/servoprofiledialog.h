// SPDX-License-Identifier: GPL-3.0-or-later
// « Nom et limites… »: the small dialog where the user names one servo and sets its lowest and
// highest position. It reads the fields and hands them to whoever opened it to be stored.
#pragma once

#include "common/servoprofile.h"

#include <functional>
#include <optional>
#include <QDialog>

class QLabel;
class QLineEdit;

namespace movaldo::app {

class ServoProfileDialog : public QDialog {
    Q_OBJECT
public:
    // Stores what OK gives: "" when done, else why not (French), which the dialog shows.
    using Store = std::function<QString(int card, int servo, const common::ServoProfile&)>;

    // `written`, when the servo's entry in the settings could not be taken as written: the
    // fields then show it as it stands, and why, so that the user can mend it.
    ServoProfileDialog(int card, int servo, const common::ServoProfile& profile,
                       const common::ServoSettingFault* written, Store store, QWidget* parent);

    int card() const { return m_card; }
    int servo() const { return m_servo; }
    // Set once OK was pressed with fields that can be read and were stored.
    const std::optional<common::ServoProfile>& profile() const { return m_profile; }

    void accept() override;

private:
    void say(const QString& fault);

    int m_card = 0;
    int m_servo = 0;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_min = nullptr;
    QLineEdit* m_max = nullptr;
    QLabel* m_fault = nullptr;
    Store m_store;
    std::optional<common::ServoProfile> m_profile;
};

} // namespace movaldo::app
