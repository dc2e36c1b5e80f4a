// SPDX-License-Identifier: GPL-3.0-or-later
#include "guard_assembly.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include "vespra_error.h"

namespace vespra {
namespace {

QElapsedTimer startedTimer() {
    QElapsedTimer timer;
    timer.start();
    return timer;
}

}  // namespace

GuardAssembly::GuardAssembly(const GuardParts& parts)
    : monotonic_(startedTimer()), cadence_(parts.saveEverySeconds, [this] { return monotonic_.elapsed(); }),
      sparse_(parts.store, cadence_), ledger_(parts.store, cadence_), machineEnd_(parts.powerOff),
      engine_(sparse_, passwords_, parts.clock, parts.autostart, machineEnd_, view_, parts.window),
      logic_(
          engine_, view_, parts.callers, &ledger_, parts.budget, [&clock = parts.clock] { return clock.todayText(); },
          parts.msecsUntilTomorrow),
      family_(parts.store, parts.wallClock, &cadence_) {
    logic_.setFamily(family_, parts.powerOff, parts.accounts);
    // A guard that saves only now and then may sleep as long: a restart
    // charges the seconds since the last save, slept through or not.
    logic_.sleepUpTo(parts.saveEverySeconds);
    cadence_.holdBack = [this] { return logic_.catchingUp(); };
    // What waits is written together: each side says its own failure at its next tick.
    cadence_.saveAll = [this] {
        try {
            sparse_.saveWaiting();
        } catch (const VespraError&) {
        }
        try {
            family_.saveWaiting();
        } catch (const VespraError&) {
        }
    };
    // The machine's row ends in a power-off unless the family's accounts decide otherwise.
    machineEnd_.decidedElsewhere = [this] { return logic_.familyDecidesEnd(); };
}

void GuardAssembly::retry(PowerOffRetries& powerOff) {
    powerOff.stillNeeded = [this] { return logic_.stillUsedUp(); };
    powerOff.onReport = [this](const std::string& text) { view_.reportError(text); };
}

int GuardAssembly::run() {
    const int status = QCoreApplication::exec();
    logic_.stop();
    return status;
}

}  // namespace vespra
