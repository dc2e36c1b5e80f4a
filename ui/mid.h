// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>

#include "allowance_control.h"

namespace vespra {

// The settings dialog: locked until the current password is typed, then the
// daily allowance and the password can be changed. A save writes the store
// and runs the main window's load routine again.
class TForm2 final : public QDialog {
public:
    TForm2(AllowanceControl& control, QWidget* mainWindow);

    // After a refused check, how soon the guard is asked again (its pace is one check every 2 s).
    static constexpr int RetryCheckMs = 2000;

    // What "☆" does: FormShow, then the dialog shown modally until it closes.
    // A restore from minimised shows it again without FormShow.
    int ShowModal();
    void FormShow();
    void LabeledEdit1Change();
    void Button1Click();
    void FamilyButtonClick();

    QLineEdit* LabeledEdit1 = nullptr;
    QLineEdit* LabeledEdit2 = nullptr;
    QLineEdit* LabeledEdit3 = nullptr;
    QLineEdit* MaskEdit1 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* Button1 = nullptr;
    // "家庭…": the family dialog, where the guard keeps a family's accounts.
    QPushButton* FamilyButton = nullptr;

protected:
    // Tab out of the password box asks the guard first, so that the boxes it unlocks take the focus.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* makePasswordBox(const QString& label, int labelWidth, int top, const QString& hint,
                               std::function<void()> onEnter = {});
    // The parent has typed the whole password (Enter, or Tab onwards): asked
    // where each change is not; a wrong one is said beside the box.
    void checkAsked();
    void setUnlocked(bool unlocked);
    // Checks the box's text; refused as too many, one box for the whole run
    // of refusals, and the check is asked again until it is let through.
    void checkTyped();

    AllowanceControl& control_;
    // The account the family dialog showed last: it opens on it again.
    std::optional<std::uint32_t> familyAccountShown_;
    QTimer retryCheck_;
    bool checksRefused_ = false;
};

}  // namespace vespra
