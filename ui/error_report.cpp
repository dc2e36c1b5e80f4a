// SPDX-License-Identifier: GPL-3.0-or-later
#include "error_report.h"

#include <QMessageBox>

#include "log.h"
#include "translations.h"

namespace vespra {
namespace {

void showBox(QMessageBox::Icon icon, const QString& text, const QString& caption) {
    // A message of the engine or the guard in the user's language.
    auto* box = new QMessageBox(icon, caption, translatedMessage(text), QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Application-modal, so that it stays usable above the settings dialog,
    // but shown without a loop of its own: handlers end, timers go on.
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

}  // namespace

void showErrorReport(const QString& text) {
    qCWarning(logWindow).noquote() << text;
    showBox(QMessageBox::Critical, text, translate("Window", "钟卫"));
}

void showWarning(const QString& text, const QString& caption) { showBox(QMessageBox::Warning, text, caption); }

void showInformation(const QString& text, const QString& caption) { showBox(QMessageBox::Information, text, caption); }

}  // namespace vespra
