// SPDX-License-Identifier: GPL-3.0-or-later
#include "guard_view.h"

#include "log.h"

namespace vespra {

void GuardView::setTickEnabled(bool enabled) {
    tickEnabled_ = enabled;
    if (onTickEnabled) onTickEnabled(enabled);
}

void GuardView::showNormal() {
    if (onShowWindow) onShowWindow();
}

void GuardView::reportError(const std::string& text) {
    // The journal keeps what no window may be there to show.
    qCWarning(logGuard).noquote() << QString::fromStdString(text);
    if (onReport) onReport(text);
}

}  // namespace vespra
