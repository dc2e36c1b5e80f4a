// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <functional>
#include <memory>

#include "allowance_control.h"
#include "guard_client.h"
#include "guard_face.h"
#include "ports.h"

namespace vespra {

// What the window's two links to the guard (the bus, the pipe) share: the
// window's controls as the guard's calls, and its face, following the
// machine's count or, where the guard lists this window's account, its own.
// A link adds how it hears the guard's signals and finds it again.
class GuardLinkControl : public QObject, public AllowanceControl, public GuardClient {
public:
    // onCounting: told whether the guard counts, with every change.
    GuardLinkControl(std::unique_ptr<GuardChannel> channel, MainView& view, std::function<void(bool)> onCounting);

    void tick() override {}
    void start() override { startCount(); }
    bool pause(const std::string& password) override { return pauseCount(QString::fromStdString(password)); }
    bool unlocks(const std::string& password) override { return checkPassword(QString::fromStdString(password)); }
    std::string allowance() override { return properties().allowance.toStdString(); }
    std::string saveSettings(const std::string& currentPassword, const std::string& allowance,
                             const std::string& newPassword, const std::string& confirmation) override;
    bool canAuthorise() const override { return true; }
    bool checksEachChange() const override { return false; }

protected:
    // What the guard shows now and whose count this window shows, read at
    // the start and whenever the guard is back; nothing when it does not answer.
    void follow();
    // The guard's signals: the machine's (Changed, ShowWindow), which a
    // window with a count of its own passes over, and its own account's.
    void showMachine(const QString& display, bool startEnabled, bool counting, const QString& trayHint);
    void showMachineWindow();
    void showOwn(const OwnCount& own);

    MainView& view_;
    GuardFace face_;

private:
    bool ownCount_ = false;
    QString shownKind_;
};

}  // namespace vespra
