// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "allowance_engine.h"
#include "check_limiter.h"
#include "engine_control.h"
#include "guard_view.h"

namespace vespra {

// One connection of a window (or a tool) to the guard, as its transport names it.
using CallerId = QString;

// What the transport knows of its callers. Either answer may come later:
// nothing here waits on a caller.
class Callers {
public:
    virtual ~Callers() = default;
    // The caller's account (a uid on Linux, the account's RID on Windows, 0
    // for the system's own), or empty when it cannot be told.
    virtual void accountOf(const CallerId& caller, std::function<void(std::optional<std::uint32_t>)> answer) = 0;
    // Whether an administrator vouches for this caller (polkit's yes; an
    // elevated administrator's token).
    virtual void authorise(const CallerId& caller, std::function<void(bool)> answer) = 0;
};

// A method's answer: its value, or an error of the contract with its text.
struct GuardAnswer {
    QVariant value;
    const char* error = nullptr;
    QString text;
};
using GuardReply = std::function<void(const GuardAnswer&)>;

// The guard itself, whatever carries it: the engine's state for every window
// and a Changed signal for each change the windows cannot count by themselves
// (a window counts the display down each second while the guard counts; every
// ResyncTicks ticks Changed comes all the same), the windows' controls, each
// password check validated, limited per calling account and made here (no
// hash leaves the guard), log-ons and the last log-out, and the day. The tick
// runs while the engine wants it and at least one counted session exists.
// A transport (guard/linux, guard/windows) carries its calls and signals.
class GuardLogic final : public QObject {
    Q_OBJECT

public:
    GuardLogic(AllowanceEngine& engine, GuardView& view, Callers& callers, CheckLedger* ledger,
               CheckLimiter::Budget budget, std::function<std::string()> today,
               std::function<qint64()> msecsUntilTomorrow, QObject* parent = nullptr);

    // A counted session began: a start-up of the load routine.
    void logOn();
    // No counted session is left: the count stops, made durable.
    void lastLogOut();
    // Every minute: a day that has ended while sessions ran starts the new one.
    void checkDay();
    // A power-off that is still to come: the time is used up and someone is logged on.
    bool stillUsedUp() const;
    // Saves what was counted: the guard is stopping.
    void stop();

    QString display() const;
    bool startEnabled() const;
    bool counting() const;
    QString trayHint() const;
    QString allowance() const;
    // The failures that still hold, for a window that starts or comes back.
    QStringList reports() const;

    // The controls. Every answer goes to reply, at once or later.
    void start();
    void pause(const CallerId& caller, const QString& password, GuardReply reply);
    void checkPassword(const CallerId& caller, const QString& password, GuardReply reply);
    void saveSettings(const CallerId& caller, const QString& currentPassword, const QString& allowance,
                      const QString& newPassword, const QString& confirmation, GuardReply reply);
    void authorize(const CallerId& caller, GuardReply reply);
    // A connection that has gone: what was known of it goes too.
    void forgetCaller(const CallerId& caller);

    static constexpr int ResyncTicks = 30;

signals:
    void changed(const QString& display, bool startEnabled, bool counting, const QString& trayHint);
    void showWindow();
    void report(const QString& text);

private:
    template <class Step>
    void run(Step&& step);
    void startUp();
    // Once the caller may check a text now, answers with check's answer to
    // whether the text is the password (known already, or found out now);
    // else with the refusal.
    void whenAllowed(const CallerId& caller, const QString& typed, GuardReply reply,
                     std::function<GuardAnswer(bool matches)> check);
    void updateTick();
    void publish();
    // What every window shows after counting one second by itself.
    void expectWindowsToCount();
    void armMidnight();
    void onTick();

    AllowanceEngine& engine_;
    GuardView& view_;
    Callers& callers_;
    EngineControl control_;
    CheckLimiter limiter_;
    bool rootExempt_;
    std::function<std::string()> today_;
    std::function<qint64()> msecsUntilTomorrow_;
    QTimer tick_;
    // The tick keeps the pace of the clock: a second the thread was kept
    // from (a flood of big calls, a loaded machine) is counted at the next
    // tick, so that no time is given back by keeping the guard busy.
    QElapsedTimer counted_;
    qint64 nextTickAt_ = 0;
    static constexpr int MostTicksAtOnce = 30;
    // A timer that fires a little early still ticks then.
    static constexpr int EarlyMs = 50;
    // Fires just after the next local midnight (the count may be paused
    // then); a clock set across midnight is met by the check every minute.
    QTimer midnight_;
    bool sessions_ = false;
    // What the windows show now: the last Changed, counted on by them.
    GuardState expected_;
    int ticksSinceChanged_ = 0;
    // A start-up that failed, while it stays failed.
    std::string startUpFailure_;
    // Per caller's connection: the texts it has had checked lately and
    // whether each matched, so that asking again (a typo deleted, a box
    // that changed back) is neither counted nor hashed again; and the
    // connections an administrator has vouched for.
    static constexpr int RememberedChecks = 32;
    std::map<CallerId, std::map<QString, bool>> checked_;
    std::set<CallerId> authorised_;
};

// The text rules of the contract's arguments, looked at before anything else
// is done with a text, its size first: a long text is refused unconverted.
bool isPasswordArgument(const QString& text);
// What the dialog's masked box sends: "mm:ss", a position left blank as a space.
bool isAllowanceArgument(const QString& text);

}  // namespace vespra
