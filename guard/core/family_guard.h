// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "account_count.h"
#include "family_store.h"
#include "guard_view.h"
#include "message_text.h"
#include "save_cadence.h"

namespace vespra {

// Said after the store's refusal of a tick's save.
inline constexpr const char* UnsavedCountMessage =
    VESPRA_TEXT("受限账户的剩余时间保存不了，在能保存之前按时间已到处理。");

// What a parent's window shows: no countdown.
inline constexpr std::string_view UnlimitedDisplay = VESPRA_TEXT("不限时");
inline constexpr std::string_view UnlimitedHint = VESPRA_TEXT("钟卫：不限时");

// One session the guard counts for, as its transport sees it.
struct CountedSession {
    QString id;
    std::uint32_t account = 0;
    // Locked by the system (Windows), or by its own hint where that is
    // trusted (a setting on Linux): not counted while locked.
    bool locked = false;
    // When the session began, in milliseconds since the epoch (logind's own
    // record); 0 where the transport cannot tell.
    qint64 sinceMs = 0;
    bool operator==(const CountedSession&) const = default;
};

// What one second asks of the guard beyond counting.
struct FamilyActions {
    // Accounts whose windows come back: one minute is left.
    std::vector<std::uint32_t> comeBack;
    // Sessions to end: their accounts are out of time while others still use the machine.
    QStringList endSessions;
    // Everyone logged on is out of time.
    bool powerOff = false;
    // What the store refused this second, if anything (the counts went on all the same).
    std::string failure;
};

// A family's accounts on the guard: who is a parent (never counted, never
// ended), each limited account's own count on its schedule, and each
// account's use per day. Accounts not listed are counted on the machine's
// row (table 设置) by the engine, as before any account was listed.
class FamilyGuard {
public:
    // Its counts are written as the cadence says (by default, every second).
    FamilyGuard(FamilyStore& store, WallClock& clock, SaveCadence* cadence = nullptr);

    // Reads the accounts and today's use; a failure throws, and what was read before stays.
    void load();
    bool anyListed() const { return !records_.empty(); }
    std::optional<AccountKind> kindOf(std::uint32_t account) const;
    // Sessions of accounts not listed, not locked: the machine's row counts while one exists.
    std::vector<CountedSession> machineSessions(const std::vector<CountedSession>& sessions) const;

    // One second has passed: the day checked, each limited account with a
    // session counted once, each account's use recorded (the machine's row's
    // accounts when machineCounting), and the end of every count met.
    // machineOut: the machine's row shows "00:00".
    // secondsAgo: a second counted late (slept through, or a stall's), this
    // many before now: the allowed hours are those of its own moment.
    FamilyActions tick(const std::vector<CountedSession>& sessions, bool machineCounting, bool machineOut,
                       int secondsAgo = 0);

    // The counts and use not yet written, written now (the count stopped, the
    // guard stopping); a failure throws, and they stay waiting.
    void saveWaiting();

    // What a window of this listed account shows now.
    GuardState stateOf(std::uint32_t account, const std::vector<CountedSession>& sessions) const;
    // Seconds left now for a limited account.
    int leftOf(std::uint32_t account) const;
    int usedToday(std::uint32_t account) const;
    const std::map<std::uint32_t, AccountRecord>& records() const { return records_; }
    // Seconds to the next one that must be counted at its own moment: a
    // limited account with a session reaching its last minute or its end,
    // or one of its allowed stretches beginning or ending; sessions ended
    // that are to be ended again; the day's end.
    int secondsUntilDue(const std::vector<CountedSession>& sessions) const;
    // Everyone logged on is out of time: a power-off is still to come.
    bool everyoneOut(const std::vector<CountedSession>& sessions, bool machineOut) const;

    // The parent's controls: each saved in one transaction before it is
    // applied; a failure throws and changes nothing.
    void list(std::uint32_t account, const std::string& name, AccountKind kind, const WeekSchedule& schedule);
    void unlist(std::uint32_t account);
    void grant(std::uint32_t account, int seconds);
    // Today's time left set to seconds: more is extra, less takes extra back first.
    void setLeft(std::uint32_t account, int seconds);
    // Seconds taken back from what is left today (extra first), never below none.
    void takeBack(std::uint32_t account, int seconds);
    // A window's pause: the account's count stops until Start or the day's end.
    void pause(std::uint32_t account, bool paused);
    bool paused(std::uint32_t account) const { return paused_.count(account) != 0; }
    // The last `days` days of the account's use, today last; days with no use as zero.
    std::vector<DayUse> history(std::uint32_t account, int days);

    static constexpr int EndAgainTicks = 10;

private:
    // Today's count of a limited account changed by the parent, saved at once.
    void changeToday(std::uint32_t account, const char* notLimited, const std::function<void(AccountRecord&)>& change);
    WallTime now() const { return clock_.now(); }
    void startDays(const WallTime& now);
    bool hasSession(std::uint32_t account, const std::vector<CountedSession>& sessions, bool unlockedOnly) const;
    bool outOfTime(std::uint32_t account, bool machineOut) const;
    int allowanceToday(const AccountRecord& record, const WallTime& now) const;
    // The steps of a tick: who uses the computer this second (the machine's
    // row for the accounts not listed), that second counted and saved, and
    // what is to end.
    std::set<std::uint32_t> usingNow(const std::vector<CountedSession>& sessions, bool machineCounting,
                                     const WallTime& time) const;
    void countSecond(const std::set<std::uint32_t>& users, const WallTime& time, FamilyActions& actions);
    // The waiting counts and use written, though none may wait (a tick's save).
    void writeWaiting();
    // The store written at a moment of no period: what waits of the machine's row too.
    void othersNow();
    void decideEnds(const std::vector<CountedSession>& sessions, bool machineOut, const WallTime& time,
                    FamilyActions& actions);

    FamilyStore& store_;
    WallClock& clock_;
    SaveCadence* cadence_;
    // Counted since the last write: the accounts whose count, and whose use
    // on waitingDay_, the next write takes from records_ and used_ as they are then.
    std::set<std::uint32_t> waitingCounts_;
    std::map<std::uint32_t, int> waitingUse_;  // with the day's allowance as it was counted
    std::string waitingDay_;
    std::map<std::uint32_t, AccountRecord> records_;
    // Paused accounts, and the day each was paused on: a new day ends a pause,
    // as it ends the machine's own.
    std::map<std::uint32_t, std::string> paused_;
    // Today's use of every account seen, and the day it is for.
    std::map<std::uint32_t, int> used_;
    std::string usedDay_;
    // Per limited account: its window has come back at one minute; ticks
    // until its sessions are asked to end again.
    std::set<std::uint32_t> cameBack_;
    std::map<std::uint32_t, int> endingIn_;
    // The sessions last asked to end, by whose they are.
    std::map<std::uint32_t, std::set<QString>> endAsked_;
    // Limited accounts counted since the store last saved a tick.
    std::set<std::uint32_t> unsaved_;
    // Durable every FlushEveryTicks saves, as the machine's row is (each save, when sparse).
    int savesSinceFlush_ = 0;
};

}  // namespace vespra
