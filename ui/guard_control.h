// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>

#include <functional>

#include "guard_contract.h"
#include "guard_link_control.h"
#include "guard_interface.h"
#include "ports.h"

namespace vespra {

inline constexpr const char* GuardServiceName = contract::ServiceName;
inline constexpr const char* GuardObjectPath = contract::ObjectPath;

// The window as the guard's face over the system bus: it shows what the guard
// counts (GuardFace), and asks the guard for what its controls do. When the
// guard goes away (restarted by systemd) the tray hint says so, and the
// window follows the new one as soon as it owns the name again. Each read
// is judged by its own reply: one that failed says nothing of the next.
class GuardControl final : public GuardLinkControl {
public:
    // onCounting: told whether the guard counts, with every change.
    GuardControl(QDBusConnection bus, MainView& view, std::function<void(bool)> onCounting);

    void startUp() override;
    void authorise(std::function<void(bool)> done) override;

private:
    QDBusConnection bus_;
    // The guard's signals.
    OrgVespraGuardInterface guardSignals_;
    QDBusServiceWatcher watcher_;
};

// True when this window is to show the guard's count: the guard owns its
// name, or this program has no store of its own (an install with the guard
// that starts before it). Without a system bus: false.
bool guardCounts(const QDBusConnection& bus, bool ownStoreExists);

}  // namespace vespra
