// SPDX-License-Identifier: GPL-3.0-or-later
#include "error_report.h"

#include <QMessageBox>

#include "log.h"

namespace vespra {
namespace {

void showBox(QMessageBox::Icon icon, const QString& text, const QString& caption) {
    auto* box = new QMessageBox(icon, caption, text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Application-modal, so that it stays usable above the settings dialog,
    // but shown without a loop of its own: handlers end, timers go on.
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

}  // namespace

void showErrorReport(const QString& text) {
    qCWarning(logWindow).noquote() << text;
    showBox(QMessageBox::Critical, text, QStringLiteral("钟卫"));
}

void showWarning(const QString& text, const QString& caption) { showBox(QMessageBox::Warning, text, caption); }

}  // namespace vespra
