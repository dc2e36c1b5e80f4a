// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <vector>

#include "account_count.h"
#include "allowance_engine.h"
#include "check_limiter.h"
#include "family_guard.h"
#include "guard_logic.h"
#include "guard_view.h"
#include "machine_end.h"
#include "password.h"
#include "ports.h"
#include "power_off_retries.h"
#include "save_cadence.h"
#include "sparse_saves.h"
#include "sqlcipher_store.h"

namespace vespra {

// What a platform plugs into the guard. Each part outlives the assembly.
struct GuardParts {
    SqlCipherStore& store;
    // The engine's day, and the family's wall time: one zone on both.
    Clock& clock;
    WallClock& wallClock;
    std::function<qint64()> msecsUntilTomorrow;
    Autostart& autostart;
    // What ends the machine's count: the platform's power-off (logind's or
    // shutdown.exe, asked again while refused; a ShutdownCommand).
    ShutdownLauncher& powerOff;
    Callers& callers;
    AccountNames& accounts;
    // The window whose autostart entry the guard keeps.
    std::filesystem::path window;
    CheckLimiter::Budget budget;
    // How often the counts are written while they run: every second, or
    // (where a restarted guard charges the seconds since the store's last
    // write to the sessions still there) once in so many seconds.
    int saveEverySeconds = 1;
};

// The guard's one object graph, the same on every platform: the engine on
// the store, the machine's row and the family's accounts, and who decides
// what ends. A main keeps its options, its transport, its session feed and
// what it does when the transport cannot be opened.
class GuardAssembly {
public:
    explicit GuardAssembly(const GuardParts& parts);

    GuardLogic& logic() { return logic_; }
    GuardView& view() { return view_; }
    FamilyGuard& family() { return family_; }

    // The count follows a session feed (SessionWatcher, WindowsSessions):
    // each listing's counted sessions, and each listing's end, when a new
    // day is looked for.
    template <class Sessions>
    void follow(Sessions& sessions) {
        sessions.onChanged = [this](const std::vector<CountedSession>& counted) { logic_.sessionsNow(counted); };
        sessions.onListed = [this] { logic_.checkDay(); };
    }
    // A power-off asked again while the time is still used up, its refusals said in every window.
    void retry(PowerOffRetries& powerOff);
    // The event loop; at its end the count stops and is saved, whatever ended it.
    int run();

private:
    QElapsedTimer monotonic_;
    SaveCadence cadence_;
    SparseSaves sparse_;
    LedgerWithCounts ledger_;
    MachineEnd machineEnd_;
    GuardView view_;
    SodiumPasswords passwords_;
    AllowanceEngine engine_;
    GuardLogic logic_;
    FamilyGuard family_;
};

}  // namespace vespra
