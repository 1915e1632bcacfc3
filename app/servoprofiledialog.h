// SPDX-License-Identifier: GPL-3.0-or-later
// « Nom et limites… »: the small dialog where the user names one servo and sets its lowest and
// highest position. It only reads the fields; whoever opens it stores what it gives.
#pragma once

#include "common/servoprofile.h"

#include <optional>
#include <QDialog>

class QLabel;
class QLineEdit;

namespace movaldo::app {

class ServoProfileDialog : public QDialog {
    Q_OBJECT
public:
    ServoProfileDialog(int card, int servo, const common::ServoProfile& profile, QWidget* parent);

    int card() const { return m_card; }
    int servo() const { return m_servo; }
    // Set once OK was pressed with fields that can be read.
    const std::optional<common::ServoProfile>& profile() const { return m_profile; }

    void accept() override;

private:
    int m_card = 0;
    int m_servo = 0;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_min = nullptr;
    QLineEdit* m_max = nullptr;
    QLabel* m_fault = nullptr;
    std::optional<common::ServoProfile> m_profile;
};

} // namespace movaldo::app
