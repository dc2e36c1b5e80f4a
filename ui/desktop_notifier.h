// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <memory>

class QSystemTrayIcon;

namespace vespra {

// Tells the desktop what the parent and the child should know without
// looking at the window: its notification server where there is one, the
// tray icon's balloon on Windows. Each notice replaces the one before it; a
// desktop that does not answer is told nothing, and nothing waits for it.
class DesktopNotifier {
public:
    virtual ~DesktopNotifier() = default;
    // clicked: run when the notice is clicked, where the desktop can tell.
    virtual void notify(const QString& text, bool urgent, std::function<void()> clicked = {}) = 0;
};

std::unique_ptr<DesktopNotifier> makeDesktopNotifier(QSystemTrayIcon* tray);

}  // namespace vespra
