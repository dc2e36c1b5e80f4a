// SPDX-License-Identifier: GPL-3.0-or-later
// The window as the guard's face on Windows: the guard (the service
// vespra-guard) over its named pipe, with the same face as over the bus.
#include <windows.h>

#include <QTimer>

#include "administrator_helper.h"
#include "cls.h"
#include "guard_link_control.h"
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

class PipeGuardControl final : public GuardLinkControl {
public:
    PipeGuardControl(std::unique_ptr<PipeChannel> channel, MainView& view, std::function<void(bool)> onCounting)
        : GuardLinkControl(std::move(channel), view, std::move(onCounting)),
          link_(static_cast<PipeChannel&>(this->channel()).link()) {
        link_.onSignal = [this](const QString& name, const QJsonArray& args) {
            if (name == QLatin1String("Changed") && args.size() == 4)
                showMachine(args[0].toString(), args[1].toBool(), args[2].toBool(), args[3].toString());
            else if (name == QLatin1String("ShowWindow"))
                showMachineWindow();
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
    void authorise(std::function<void(bool)> done) override;

private:
    PipeLink& link_;
    QTimer lookAgain_;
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
