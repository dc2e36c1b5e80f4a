// SPDX-License-Identifier: GPL-3.0-or-later
// Windows sends no SIGTERM: at log-off Qt closes the application on
// WM_ENDSESSION, and the store is closed on the way out as after any exit.
#include "quit_on_signals.h"

namespace vespra {

QuitOnSignals::QuitOnSignals(QObject* parent) : QObject(parent) {}
QuitOnSignals::~QuitOnSignals() = default;

}  // namespace vespra
