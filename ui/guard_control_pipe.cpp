// SPDX-License-Identifier: GPL-3.0-or-later
// The window as the guard's face on Windows: the guard (the service
// vespra-guard) over its named pipe, with the same face as over the bus.
#include <windows.h>

#include <QTimer>

#include "administrator_helper.h"
#include "allowance_control.h"
#include "cls.h"
#include "guard_client.h"
#include "pipe_channel.h"
#include "guard_contract.h"
#include "guard_face.h"
#include "guard_link.h"
#include "log.h"
#include "pipe_link.h"
#include "vespra_error.h"

namespace vespra {
namespace {

// How often a window whose guard is away looks for it again.
constexpr int LookAgainMs = 2000;

class PipeGuardControl final : public QObject, public AllowanceControl, public GuardClient {
public:
    PipeGuardControl(std::unique_ptr<PipeChannel> channel, MainView& view, std::function<void(bool)> onCounting)
        : GuardClient(std::move(channel)), link_(static_cast<PipeChannel&>(this->channel()).link()), view_(view),
          face_(view, std::move(onCounting)) {
        link_.onSignal = [this](const QString& name, const QJsonArray& args) {
            if (name == QLatin1String("Changed") && args.size() == 4 && !ownCount_)
                face_.show(args[0].toString(), args[1].toBool(), args[2].toBool(), args[3].toString());
            else if (name == QLatin1String("ShowWindow") && !ownCount_)
                face_.showWindow();
            else if (name == QLatin1String("AccountChanged") && args.size() == 5)
                showOwn(OwnCount{args[0].toString(), args[1].toString(), args[2].toBool(), args[3].toBool(),
                                 args[4].toString()});
            else if (name == QLatin1String("AccountShowWindow"))
                face_.showWindow();
            else if (name == QLatin1String("Report") && args.size() == 1)
                face_.report(args[0].toString());
        };
        link_.onLost = [this] {
            face_.lost(QString::fromUtf8(GuardAwayHint));
            lookAgain_.start();
        };
        lookAgain_.setInterval(LookAgainMs);
        QObject::connect(&lookAgain_, &QTimer::timeout, this, [this] {
            if (link_.connectToGuard()) {
                lookAgain_.stop();
                follow();
            }
        });
    }

    void startUp() override {
        view_.styleAsToolWindow();
        if (link_.connectToGuard()) {
            follow();
        } else {
            face_.lost(QString::fromUtf8(GuardAwayHint));
            lookAgain_.start();
        }
    }
    void tick() override {}
    void start() override { startCount(); }
    bool pause(const std::string& password) override { return pauseCount(QString::fromStdString(password)); }
    bool unlocks(const std::string& password) override { return checkPassword(QString::fromStdString(password)); }
    std::string allowance() override { return properties().allowance.toStdString(); }
    std::string saveSettings(const std::string& currentPassword, const std::string& allowance,
                             const std::string& newPassword, const std::string& confirmation) override {
        return GuardClient::saveSettings(QString::fromStdString(currentPassword), QString::fromStdString(allowance),
                                         QString::fromStdString(newPassword), QString::fromStdString(confirmation))
            .toStdString();
    }
    bool canAuthorise() const override { return true; }
    bool checksEachChange() const override { return false; }
    void authorise(std::function<void(bool)> done) override;

private:
    // The guard's word for this window's own account: a listed account's
    // window follows AccountChanged, any other the machine's Changed.
    void showOwn(const OwnCount& own) {
        ownCount_ = own.kind != QLatin1String(contract::MachineKind);
        face_.showKind(own.kind);
        face_.show(own.display, own.startEnabled, own.counting, own.trayHint);
    }

    void follow() {
        try {
            const GuardProperties now = properties();
            face_.show(now.display, now.startEnabled, now.counting, now.trayHint);
            face_.showStanding(now.reports);
            // Whose count this window shows: the guard tells this connection of its own account's from now on.
            if (const std::optional<OwnCount> own = mine()) showOwn(*own);
        } catch (const VespraError&) {
            // lost: looked for again
        }
    }

    PipeLink& link_;
    MainView& view_;
    GuardFace face_;
    QTimer lookAgain_;
    bool ownCount_ = false;
};

void PipeGuardControl::authorise(std::function<void(bool)> done) {
    // The administrator's own window makes the change: this window, which a
    // child's program may stand in for or reach into, is lent nothing.
    startAdministratorsWindow();
    done(false);
}

}  // namespace

std::optional<ControlFactory> guardControl(bool ownStoreExists) {
    auto link = std::make_unique<PipeLink>();
    // No guard, and a store beside the program: a portable install counts by itself.
    if (!link->connectToGuard() && ownStoreExists) return std::nullopt;
    auto shared = std::make_shared<std::unique_ptr<PipeLink>>(std::move(link));
    return ControlFactory([shared](TForm1& window) {
        return std::make_unique<PipeGuardControl>(std::make_unique<PipeChannel>(std::move(*shared)), window,
                                                  [&window](bool counting) { window.setCountingElsewhere(counting); });
    });
}

}  // namespace vespra
