// SPDX-License-Identifier: GPL-3.0-or-later
#include "checks_refused_box.h"

#include <QMessageBox>
#include <QPushButton>

#include "error_report.h"
#include "translations.h"

namespace vespra {

void showChecksRefused(AllowanceControl& control, const QString& text, std::function<void()> authorised) {
    if (!control.canAuthorise()) return showWarning(text, translate("Window", "错误"));
    auto* box = new QMessageBox(QMessageBox::Warning, translate("Window", "错误"),
                                translatedMessage(text) + translate("Window", "\n\n家长可以用管理员密码解除这个限制。"),
                                QMessageBox::Ok);
    QPushButton* ask = box->addButton(translate("Window", "管理员验证…"), QMessageBox::ActionRole);
    box->setEscapeButton(QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    QObject::connect(box, &QMessageBox::buttonClicked, box, [&control, ask, authorised](QAbstractButton* clicked) {
        if (clicked != ask) return;
        control.authorise([authorised](bool given) {
            if (given) authorised();
        });
    });
    box->show();
}

}  // namespace vespra
