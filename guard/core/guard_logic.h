// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "allowance_engine.h"
#include "caller_gate.h"
#include "family_calls.h"
#include "check_limiter.h"
#include "engine_control.h"
#include "family_guard.h"
#include "guard_view.h"
#include "paced_tick.h"

namespace vespra {

// The guard itself, whatever carries it: the engine's state for every window
// and a Changed signal for each change the windows cannot count by themselves
// (a window counts the display down each second while the guard counts; every
// ResyncTicks ticks Changed comes all the same), the windows' controls, each
// password check made here (no hash leaves the guard) once the callers'
// gate (CallerGate) lets the caller ask, log-ons and the last log-out, the
// day, and the family's counts and windows; the parent's controls of the
// family are FamilyCalls', which it serves as their machine's row. The tick
// runs while the engine wants it and at least one counted session exists.
// A transport (guard/linux, guard/windows) carries its calls and signals.
class GuardLogic final : public QObject, private FamilyCalls::Machine {
    Q_OBJECT

public:
    GuardLogic(AllowanceEngine& engine, GuardView& view, Callers& callers, CheckLedger* ledger,
               CheckLimiter::Budget budget, std::function<std::string()> today,
               std::function<qint64()> msecsUntilTomorrow, QObject* parent = nullptr);

    // The family's accounts: from now on, listed accounts count on their
    // own and the end of a count is decided by who is logged on. powerOff is
    // how the machine is powered off; endSessions (set by the transport) how
    // sessions are ended.
    void setFamily(FamilyGuard& family, ShutdownLauncher& powerOff, AccountNames& names);
    std::function<void(const QStringList& sessionIds)> endSessions;
    // Every counted session there is now, as the transport sees it: a session
    // of an account not listed begins the machine's count (a start-up of the
    // load routine), the last one ends it.
    void sessionsNow(std::vector<CountedSession> sessions);
    // When an earlier run of the guard last saved the count, in milliseconds
    // since the epoch, where it was in this boot: a session that was on then
    // and still is was not counted while no guard ran, and is charged those
    // seconds when its count first starts in this run. No crash, kill or
    // restart of the guard is worth time to a child.
    // Nothing where no earlier run saved in this boot.
    void countedUntil(std::optional<qint64> lastSavedMs);
    std::function<qint64()> wallMsecsNow = [] { return QDateTime::currentMSecsSinceEpoch(); };
    // The machine's row's own end ("00:00") is the family's to decide.
    bool familyDecidesEnd() const { return family_ && family_->anyListed(); }

    // A counted session of an account not listed began: a start-up of the load routine.
    void logOn();
    // No such session is left: the count stops, made durable.
    void lastLogOut();
    // Every minute: a day that has ended while sessions ran starts the new one.
    void checkDay();
    // A power-off that is still to come: the time is used up and someone is logged on.
    bool stillUsedUp() const;
    // Saves what was counted: the guard is stopping.
    void stop();
    // Between the seconds that must be counted at their own moment (a
    // window's minute, an end, the day's end) both counts sleep up to this
    // many; 1, every second is its own wake-up. Any wake-up of the guard's
    // thread (a call, a session's change, a timer) first counts the seconds
    // slept through first (catchUp), so that whatever it does or reads is of now.
    void sleepUpTo(int seconds) { sleepUpTo_ = std::max(seconds, 1); }
    // The seconds slept through, counted now: before anything reads or
    // changes the counts (each call, property read, session change, day).
    void catchUp();
    // Inside a tick that is not the present yet: what it shows (and saves)
    // waits for the last second of its wake-up.
    bool catchingUp() const { return tick_.moreDue() || familyTick_.moreDue(); }
    // Seconds to the next that must be counted at its own moment, at most sleepUpTo_.
    int secondsUntilDue() const;

    // What the machine's row shows; read from the store when no one has
    // counted on it yet, so that it is never a blank before the first log-on.
    QString display();
    bool startEnabled() const;
    bool counting() const;
    QString trayHint() const;
    QString allowance();
    // The failures that still hold, for a window that starts or comes back.
    QStringList reports() const;
    // A failure of this run that holds until the guard is started again
    // (a repair store in use): said now, and to every window that comes.
    void reportForThisRun(const std::string& text);
    // The zone the guard's day follows, where the guard keeps one of its own
    // (Windows: TimeZone): shown to the parent on the machine's row.
    void showZone(const QString& name) { zoneShown_ = name; }

    // The controls. Every answer goes to reply, at once or later. A caller
    // whose account is limited pauses and starts its own count.
    void start(const CallerId& caller);
    void pause(const CallerId& caller, const QString& password, GuardReply reply);
    void checkPassword(const CallerId& caller, const QString& password, GuardReply reply);
    void saveSettings(const CallerId& caller, const QString& currentPassword, const QString& allowance,
                      const QString& newPassword, const QString& confirmation, GuardReply reply);
    void authorize(const CallerId& caller, GuardReply reply);
    // A connection that has gone: what was known of it goes too.
    void forgetCaller(const CallerId& caller);

    // A window calls mine when it starts: from then on it is told of its own
    // account's count (accountChanged).
    void mine(const CallerId& caller, GuardReply reply);
    // The family's controls (FamilyCalls). Each change is the parent's: the
    // password (with its budget), the system's own account, or a caller an
    // administrator vouched for (authorize); a child may read its own account only.
    FamilyCalls& family() { return familyCalls_; }

    static constexpr int ResyncTicks = 30;

signals:
    void changed(const QString& display, bool startEnabled, bool counting, const QString& trayHint);
    void showWindow();
    void report(const QString& text);
    // For one window only: its account's kind and count.
    void accountChanged(const CallerId& target, const QString& kind, const QString& display, bool startEnabled,
                        bool counting, const QString& trayHint);
    void accountShowWindow(const CallerId& target);

private:
    template <class Step>
    void run(Step&& step);
    void startUp();
    // A start-up of the machine's row when no log-on has made one yet (and
    // none has failed): its allowance and what is left are then known.
    void readMachineRow() override;
    // What the family's calls ask of the machine's row.
    std::string readForChange() override;
    AllowanceEngine& engine() override { return engine_; }
    const std::vector<CountedSession>& sessions() const override { return sessionList_; }
    QString zone() const override { return zoneShown_; }
    void changedToday() override;
    void relisted() override { sessionsNow(sessionList_); }
    void updateTick();
    int sleepUpTo_ = 1;
    // Something the family decides on changed since its last tick (a session, an account's time, a
    // pause): its next second is due, whatever the counts say.
    bool familyChanged_ = false;
    void publish();
    // What every window shows after counting one second by itself.
    void expectWindowsToCount();
    // What a window that was told `expected` shows a second later, counting by
    // itself; every ResyncTicks seconds nothing, so that it is told again.
    static void expectOneSecond(GuardState& expected, int& ticksSinceChanged);
    void armMidnight();
    void onTick();

    using Authority = CallerGate::Authority;
    void loadFamily();
    void familyTick();
    void updateFamilyTick();
    // What a window of this account shows, and its kind's name.
    std::pair<QString, GuardState> faceOf(std::uint32_t account) const override;
    // The kind a window is told of its own account: an account not listed is
    // "unlisted" while the family lists anyone, else the machine's.
    QString windowKind(const QString& kind) const;
    // Tells each window of a listed account what changed; ticked: a second has passed, which they count by themselves.
    void publishFaces(bool ticked);

    AllowanceEngine& engine_;
    GuardView& view_;
    EngineControl control_;
    CallerGate gate_;
    FamilyCalls familyCalls_;
    std::function<std::string()> today_;
    std::function<qint64()> msecsUntilTomorrow_;
    PacedTick tick_;
    // Fires just after the next local midnight (the count may be paused
    // then); a clock set across midnight is met by the check every minute.
    QTimer midnight_;
    bool sessions_ = false;
    // What the windows show now: the last Changed, counted on by them.
    GuardState expected_;
    int ticksSinceChanged_ = 0;
    // A start-up that failed, while it stays failed.
    std::string startUpFailure_;
    std::vector<std::string> runFailures_;

    FamilyGuard* family_ = nullptr;
    ShutdownLauncher* powerOff_ = nullptr;
    AccountNames* names_ = nullptr;
    bool familyLoaded_ = false;
    bool poweringOff_ = false;
    std::string familyFailure_;
    QString zoneShown_;
    PacedTick familyTick_;
    std::vector<CountedSession> sessionList_;
    std::set<QString> machineSessionIds_;
    // The seconds no guard counted, owed to a tick that counts a session that
    // was on at the last save; each tick is owed them once, at its first start.
    // The family's counts not yet written, written (the family's count stopped, the guard stopping).
    void saveFamilyCounts();
    // None while no session counted on it now has a known start (a parent's
    // alone, a locked child's): what is owed is decided by a later listing.
    std::optional<int> missedSinceLastSave(const std::function<bool(const CountedSession&)>& countsOnIt) const;
    std::optional<qint64> lastSavedMs_;
    // When this run first knew of a session: from then on it counts what it
    // sees, so that a count that starts later (a session locked at the
    // restart, unlocked an hour on) owes no more than the time no guard ran.
    std::optional<qint64> firstListedMs_;
    bool machineOwed_ = false, familyOwed_ = false;
    // Each window that asked for its own account's count: what it was last told.
    struct Face {
        std::uint32_t account = 0;
        QString kind;
        GuardState expected;
        int ticksSinceChanged = 0;
    };
    std::map<CallerId, Face> faces_;
};

// The text rules of the contract's arguments, looked at before anything else
// is done with a text, its size first: a long text is refused unconverted.
bool isPasswordArgument(const QString& text);
// What the dialog's masked box sends: "mm:ss", a position left blank as a space.
bool isAllowanceArgument(const QString& text);

}  // namespace vespra
