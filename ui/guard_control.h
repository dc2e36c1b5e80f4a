// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>

#include <functional>

#include "allowance_control.h"
#include "guard_contract.h"
#include "guard_client.h"
#include "guard_face.h"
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
class GuardControl final : public QObject, public AllowanceControl, public GuardClient {
public:
    // onCounting: told whether the guard counts, with every change.
    GuardControl(QDBusConnection bus, MainView& view, std::function<void(bool)> onCounting);

    void startUp() override;
    void tick() override {}
    void start() override { startCount(); }
    bool pause(const std::string& password) override { return pauseCount(QString::fromStdString(password)); }
    bool unlocks(const std::string& password) override { return checkPassword(QString::fromStdString(password)); }
    std::string allowance() override { return properties().allowance.toStdString(); }
    std::string saveSettings(const std::string& currentPassword, const std::string& allowance,
                             const std::string& newPassword, const std::string& confirmation) override;
    bool canAuthorise() const override { return true; }
    bool checksEachChange() const override { return false; }
    void authorise(std::function<void(bool)> done) override;

private:
    void follow();
    // The guard's word for this window's own account: a listed account's
    // window follows AccountChanged, any other the machine's Changed.
    void showOwn(const OwnCount& own);

    QDBusConnection bus_;
    // The guard's signals.
    OrgVespraGuardInterface guardSignals_;
    QDBusServiceWatcher watcher_;
    MainView& view_;
    GuardFace face_;
    bool ownCount_ = false;
    QString shownKind_;
};

// True when this window is to show the guard's count: the guard owns its
// name, or this program has no store of its own (an install with the guard
// that starts before it). Without a system bus: false.
bool guardCounts(const QDBusConnection& bus, bool ownStoreExists);

}  // namespace vespra
