// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLoggingCategory>

namespace vespra {

// What the window and the guard log, by part. Warnings and errors are always
// written; the debug messages only with --verbose (or QT_LOGGING_RULES).
Q_DECLARE_LOGGING_CATEGORY(logGuard)     // vespra.guard: the count, the day, the password checks
Q_DECLARE_LOGGING_CATEGORY(logStore)     // vespra.store: the store file
Q_DECLARE_LOGGING_CATEGORY(logBus)       // vespra.bus: the buses, the guard's callers, polkit
Q_DECLARE_LOGGING_CATEGORY(logSessions)  // vespra.sessions: logind's log-ons and log-outs
Q_DECLARE_LOGGING_CATEGORY(logPower)     // vespra.power: the power-off and its retries
Q_DECLARE_LOGGING_CATEGORY(logWindow)    // vespra.window: the window, its tray and notices

// Every message of the program's own as one line "PROGRAM: text" (Qt's as Qt
// writes them) on standard error, which is the
// journal under systemd (each line then carries its syslog priority) and
// the session's log for a window started at log-on. Qt's own handler would
// send them to the journal directly whenever standard error is no terminal,
// where neither a parent's "vespra 2>log" nor the tests would see them.
void startLog(const char* program, bool verbose);

}  // namespace vespra
