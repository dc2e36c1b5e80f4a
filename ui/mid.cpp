// SPDX-License-Identifier: GPL-3.0-or-later
#include "mid.h"

#include <QKeyEvent>
#include <QToolTip>

#include "family_control.h"
#include "family_dialog.h"

#include "checks_refused_box.h"
#include "digit_filter.h"
#include "error_report.h"
#include "look.h"
#include "settings_change.h"
#include "translations.h"

namespace vespra {
namespace {

// The masked box's text with each blank position as a space: text() drops
// blanks, which would make "12:_4" read as "12:4".
std::string maskedText(const QLineEdit* edit) { return edit->displayText().replace(u'_', u' ').toStdString(); }

}  // namespace

TForm2::TForm2(AllowanceControl& control, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint),
      control_(control) {
    setWindowTitle(translate("Settings", "设置"));
    setModal(true);
    setWindowOpacity(WindowOpacity);
    setFixedSize(279, 345);
    setFont(tahoma(11));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, WindowColour);
    setPalette(palette);
    setAutoFillBackground(true);

    LabeledEdit1 = makePasswordBox(translate("Settings", "密码："), 45, 35,
                                   translate("Settings", "初始密码为：480759。\n如更改密码，请记牢！\n^_^"),
                                   [this] { checkAsked(); });
    LabeledEdit1->installEventFilter(this);

    Label1 = new QLabel(translate("Settings", "关机时间(分:秒)："), this);
    Label1->setGeometry(80, 78, 120, 16);
    Label1->setFont(tahoma(13));
    Label1->setAlignment(Qt::AlignCenter);

    MaskEdit1 = new QLineEdit(this);
    MaskEdit1->setGeometry(79, 97, 121, 25);
    MaskEdit1->setInputMask(QStringLiteral("09:99;_"));
    MaskEdit1->setMaxLength(5);
    MaskEdit1->setAlignment(Qt::AlignCenter);
    MaskEdit1->setFont(tahoma(17));
    makeFlat(MaskEdit1);
    QPalette black = MaskEdit1->palette();
    black.setColor(QPalette::Text, Qt::black);
    MaskEdit1->setPalette(black);
    MaskEdit1->setText(QStringLiteral("00:00"));
    MaskEdit1->setToolTip(translate("Settings", "最大设置值：99:99\n最小设置值：20:00\n请按格式设置！"));

    makeBevel(this, {3, 140, 273, 1});  // Bevel2

    LabeledEdit2 = makePasswordBox(translate("Settings", "新密码："), 60, 183, translate("Settings", "仅限数字"));
    LabeledEdit3 = makePasswordBox(translate("Settings", "确认新密码："), 90, 243, translate("Settings", "仅限数字"));

    Button1 = new QPushButton(translate("Settings", "保存"), this);
    Button1->setGeometry(39, 299, 200, 25);
    Button1->setCursor(Qt::PointingHandCursor);
    Button1->setFont(tahoma(13));
    // Enter in a box must not save behind the parent's back.
    Button1->setAutoDefault(false);
    QObject::connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

    // Only the guard keeps a family's accounts: the button is there when the window is its face.
    if (dynamic_cast<FamilyControl*>(&control_)) {
        FamilyButton = new QPushButton(translate("Settings", "家庭…"), this);
        FamilyButton->setGeometry(206, 8, 66, 22);
        FamilyButton->setCursor(Qt::PointingHandCursor);
        FamilyButton->setAutoDefault(false);
        FamilyButton->setToolTip(translate("Settings", "每个孩子自己的时间、允许的时段、今天加时、最近的使用"));
        QObject::connect(FamilyButton, &QPushButton::clicked, this, [this] { FamilyButtonClick(); });
    }

    QWidget::setTabOrder(LabeledEdit1, MaskEdit1);
    QWidget::setTabOrder(MaskEdit1, LabeledEdit2);
    QWidget::setTabOrder(LabeledEdit2, LabeledEdit3);
    QWidget::setTabOrder(LabeledEdit3, Button1);

    QObject::connect(LabeledEdit1, &QLineEdit::textChanged, this, [this] { LabeledEdit1Change(); });
    retryCheck_.setSingleShot(true);
    retryCheck_.setInterval(RetryCheckMs);
    QObject::connect(&retryCheck_, &QTimer::timeout, this, [this] { checkTyped(); });
    setUnlocked(false);
}

QLineEdit* TForm2::makePasswordBox(const QString& label, int labelWidth, int top, const QString& hint,
                                   std::function<void()> onEnter) {
    auto* caption = new QLabel(label, this);
    caption->setGeometry(79, top - 19, labelWidth, 16);
    caption->setFont(tahoma(13));
    caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* box = new QLineEdit(this);
    box->setGeometry(79, top, 121, 25);
    box->setEchoMode(QLineEdit::Password);
    box->setFont(tahoma(17));
    makeFlat(box);
    box->setToolTip(hint);
    caption->setBuddy(box);
    new DigitFilter(box, std::move(onEnter));  // LabeledEdit2KeyPress: Enter is discarded, or asks
    return box;
}

void TForm2::setUnlocked(bool unlocked) {
    for (QWidget* control : {static_cast<QWidget*>(MaskEdit1), static_cast<QWidget*>(LabeledEdit2),
                             static_cast<QWidget*>(LabeledEdit3), static_cast<QWidget*>(Button1)})
        control->setEnabled(unlocked);
    if (FamilyButton) FamilyButton->setEnabled(unlocked);
}

void TForm2::FamilyButtonClick() {
    auto* family = dynamic_cast<FamilyControl*>(&control_);
    if (!family) return;
    FamilyDialog dialog(*family, LabeledEdit1->text(), this);
    if (familyAccountShown_) dialog.showAccount(*familyAccountShown_);
    dialog.exec();
    if (const FamilyAccount* shown = dialog.chosen()) familyAccountShown_ = shown->account;
}

int TForm2::ShowModal() {
    FormShow();
    return exec();
}

void TForm2::FormShow() {
    LabeledEdit1->clear();
    guarded([this] { MaskEdit1->setText(QString::fromStdString(control_.allowance())); });
    LabeledEdit2->clear();
    LabeledEdit3->clear();
    LabeledEdit1->setFocus();
}

void TForm2::LabeledEdit1Change() {
    setUnlocked(false);
    QToolTip::hideText();
    if (control_.checksEachChange()) checkTyped();
}

void TForm2::checkAsked() {
    if (control_.checksEachChange() || Button1->isEnabled() || LabeledEdit1->text().isEmpty()) return;
    checkTyped();
    if (!Button1->isEnabled() && !checksRefused_)
        QToolTip::showText(LabeledEdit1->mapToGlobal(QPoint(0, LabeledEdit1->height())),
                           translate("Settings", "密码不对。"), LabeledEdit1);
}

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
    if (watched == LabeledEdit1 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab)
        checkAsked();
    return QDialog::eventFilter(watched, event);
}

void TForm2::checkTyped() {
    // A refusal is pending until a check of its own is let through, or the
    // dialog unlocks; a text answered meanwhile (known to the guard) does not end it.
    const bool refusalPending = retryCheck_.isActive();
    retryCheck_.stop();
    guarded([this, refusalPending] {
        try {
            const bool unlocked = control_.unlocks(LabeledEdit1->text().toStdString());
            setUnlocked(unlocked);
            if (unlocked || !refusalPending) checksRefused_ = false;
        } catch (const ChecksRefused& refused) {
            if (!checksRefused_)
                showChecksRefused(control_, QString::fromUtf8(refused.what()), [this] { checkTyped(); });
            checksRefused_ = true;
            if (isVisible()) retryCheck_.start();
        }
    });
}

void TForm2::Button1Click() {
    guarded([this] {
        const std::string refusal =
            control_.saveSettings(LabeledEdit1->text().toStdString(), maskedText(MaskEdit1),
                                  LabeledEdit2->text().toStdString(), LabeledEdit3->text().toStdString());
        if (refusal.empty()) return accept();
        showWarning(QString::fromStdString(refusal), translate("Settings", "错误"));
        if (refusal == PasswordsDifferMessage) {
            LabeledEdit3->clear();
            LabeledEdit3->setFocus();
        }
    });
}

}  // namespace vespra
