// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <map>
#include <set>

#include "allowance_engine.h"
#include "caller_accounts.h"
#include "check_limiter.h"
#include "engine_control.h"
#include "guard_view.h"
#include "polkit_check.h"

namespace vespra {

// The guard's object on the system bus (/org/vespra/Guard): the engine's
// state as properties and a Changed signal for each change the windows cannot
// count by themselves (a window counts the display down each second while
// the guard counts; every ResyncTicks ticks Changed comes all the same), and
// the windows' controls as methods. Each password check is validated, limited
// per calling account and made here; no hash leaves the guard. The tick runs
// while the engine wants it and at least one counted session exists.
//
// Nothing here waits on the bus: a method that needs the caller's account
// (or polkit's answer) replies later, when the bus has told.
class GuardService final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_PROPERTY(QString Display READ display)
    Q_PROPERTY(bool StartEnabled READ startEnabled)
    Q_PROPERTY(bool Counting READ counting)
    Q_PROPERTY(QString TrayHint READ trayHint)
    Q_PROPERTY(QString Allowance READ allowance)
    Q_PROPERTY(QStringList Reports READ reports)

public:
    GuardService(AllowanceEngine& engine, GuardView& view, QDBusConnection bus, CheckLedger* ledger,
                 CheckLimiter::Budget budget, std::function<std::string()> today, QObject* parent = nullptr);

    // A counted session began: a start-up of the load routine.
    void logOn();
    // No counted session is left: the count stops, made durable.
    void lastLogOut();
    // Every minute: a day that has ended while sessions ran starts the new one.
    void checkDay();
    // A power-off that is still to come: the time is used up and someone is logged on.
    bool stillUsedUp() const;

    QString display() const;
    bool startEnabled() const;
    bool counting() const;
    QString trayHint() const;
    QString allowance() const;
    // The failures that still hold, for a window that starts or comes back.
    QStringList reports() const;

public slots:
    void Start();
    bool Pause(const QString& password);
    bool CheckPassword(const QString& password);
    QString SaveSettings(const QString& currentPassword, const QString& allowance, const QString& newPassword,
                         const QString& confirmation);
    bool Authorize();

signals:
    void Changed(const QString& display, bool startEnabled, bool counting, const QString& trayHint);
    void ShowWindow();
    void Report(const QString& text);

private:
    template <class Step>
    void run(Step&& step);
    void startUp();
    // Once the caller may check a text now, runs check with whether the text
    // is the password (known already, or found out now); else answers with
    // the refusal. check's result is the reply's one argument. Called from
    // the bus it answers later and returns nothing; else check's result.
    QVariant whenAllowed(const QString& typed, std::function<QVariant(bool matches)> check);
    bool refuse(const char* name, const std::string& text);
    void updateTick();
    void publish();
    // What every window shows after counting one second by itself.
    void expectWindowsToCount();
    void forgetCaller(const QString& uniqueName);
    void armMidnight();
    void onTick();

    AllowanceEngine& engine_;
    GuardView& view_;
    QDBusConnection bus_;
    EngineControl control_;
    CheckLimiter limiter_;
    bool rootExempt_;
    std::function<std::string()> today_;
    CallerAccounts accounts_;
    PolkitCheck polkit_;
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
    // connections polkit has authorised.
    static constexpr int RememberedChecks = 32;
    std::map<QString, std::map<QString, bool>> checked_;
    std::set<QString> authorised_;

public:
    static constexpr int ResyncTicks = 30;
};

}  // namespace vespra
