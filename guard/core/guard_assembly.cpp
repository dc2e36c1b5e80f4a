// SPDX-License-Identifier: GPL-3.0-or-later
#include "guard_assembly.h"

#include <QCoreApplication>

namespace vespra {

GuardAssembly::GuardAssembly(const GuardParts& parts)
    : machineEnd_(parts.powerOff),
      engine_(parts.store, passwords_, parts.clock, parts.autostart, machineEnd_, view_, parts.window),
      logic_(
          engine_, view_, parts.callers, &parts.store, parts.budget,
          [&clock = parts.clock] { return clock.todayText(); }, parts.msecsUntilTomorrow),
      family_(parts.store, parts.wallClock) {
    logic_.setFamily(family_, parts.powerOff, parts.accounts);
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
