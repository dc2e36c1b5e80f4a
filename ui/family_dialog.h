// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <array>
#include <vector>

#include "family_control.h"
#include "use_chart.h"

namespace vespra {

// The family dialog, opened from the settings dialog once the parent's
// password has unlocked it: each account with its kind, a limited account's
// allowance and allowed hours for each weekday, extra time today, today's
// use and what is left, and the last 14 days as a chart. Every change is
// the guard's to check (with the password) and to save whole; a refusal is
// shown in the dialog and leaves everything as it was.
class FamilyDialog final : public QDialog {
public:
    FamilyDialog(FamilyControl& family, QString password, QWidget* parent);

    // Reads the accounts again, keeping the chosen one.
    void reload();
    void choose(int row);
    void save();
    void grantExtra();

    static constexpr int ChartDays = 14;
    const std::vector<FamilyAccount>& accounts() const { return accounts_; }

    QListWidget* accountList = nullptr;
    QComboBox* kindBox = nullptr;
    std::array<QLineEdit*, 7> allowanceEdits{};
    std::array<QLineEdit*, 7> fromEdits{};
    std::array<QLineEdit*, 7> toEdits{};
    QLineEdit* extraEdit = nullptr;
    QPushButton* grantButton = nullptr;
    QPushButton* saveButton = nullptr;
    QLabel* todayLabel = nullptr;
    QLabel* message = nullptr;
    UseChart* chart = nullptr;

private:
    const FamilyAccount* chosen() const;
    void showKind();
    void say(const QString& text, bool refusal);

    FamilyControl& family_;
    QString password_;
    std::vector<FamilyAccount> accounts_;
};

}  // namespace vespra
