// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <exception>

namespace vespra {

// The standard error report: a message box with no owner holding the
// failure's text. It does not block: the countdown goes on behind it.
void showErrorReport(const QString& text);

// The program's own refusals: no owner, warning icon, one OK button.
void showWarning(const QString& text, const QString& caption);
// What is told, not refused: the same box with the information icon.
void showInformation(const QString& text, const QString& caption);

// Runs an event handler so that no exception escapes into Qt's event loop:
// a failure ends the handler and is shown as the standard error report.
template <class Handler>
void guarded(Handler&& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        showErrorReport(QString::fromUtf8(error.what()));
    }
}

}  // namespace vespra
