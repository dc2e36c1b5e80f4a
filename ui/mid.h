#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "allowance_control.h"

namespace vespra {

// The settings dialog: locked until the current password is typed, then the
// daily allowance and the password can be changed. A save writes the store
// and runs the main window's load routine again.
class TForm2 final : public QDialog {
public:
    TForm2(AllowanceControl& control, QWidget* mainWindow);

    // What "☆" does: FormShow, then the dialog shown modally until it closes.
    // A restore from minimised shows it again without FormShow.
    int ShowModal();
    void FormShow();
    void LabeledEdit1Change();
    void Button1Click();

    QLineEdit* LabeledEdit1 = nullptr;
    QLineEdit* LabeledEdit2 = nullptr;
    QLineEdit* LabeledEdit3 = nullptr;
    QLineEdit* MaskEdit1 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* Button1 = nullptr;

private:
    QLineEdit* makePasswordBox(const QString& label, int labelWidth, int top, const QString& hint);
    void setUnlocked(bool unlocked);

    AllowanceControl& control_;
};

}  // namespace vespra
