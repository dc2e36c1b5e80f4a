// SPDX-License-Identifier: GPL-3.0-or-later
#include "family_guard.h"

#include <algorithm>

#include "allowance_engine.h"
#include "guard_contract.h"
#include "vespra_error.h"

namespace vespra {

FamilyGuard::FamilyGuard(FamilyStore& store, WallClock& clock, SaveCadence* cadence)
    : store_(store), clock_(clock), cadence_(cadence) {}

void FamilyGuard::load() {
    // Read into a local map first, so that a store that throws leaves the old records standing.
    std::map<std::uint32_t, AccountRecord> records;
    for (AccountRecord& record : store_.readAccounts()) records[record.account] = std::move(record);
    records_ = std::move(records);
    used_.clear();
    // An empty usedDay_ makes startDays run in full instead of returning early.
    usedDay_.clear();
    startDays(now());
}

std::optional<AccountKind> FamilyGuard::kindOf(std::uint32_t account) const {
    const auto found = records_.find(account);
    if (found == records_.end()) return std::nullopt;
    return found->second.kind;
}

// The unlocked sessions of accounts not listed, which share the machine's count.
std::vector<CountedSession> FamilyGuard::machineSessions(const std::vector<CountedSession>& sessions) const {
    std::vector<CountedSession> machine;
    for (const CountedSession& session : sessions)
        if (!records_.count(session.account) && !session.locked) machine.push_back(session);
    return machine;
}

void FamilyGuard::startDays(const WallTime& now) {
    if (usedDay_ == now.date) return;
    // Yesterday's last seconds are written under yesterday before the day starts again.
    if (!waitingDay_.empty() && waitingDay_ != now.date) saveWaiting();
    std::erase_if(paused_, [&now](const auto& pause) { return pause.second != now.date; });
    std::vector<AccountRecord> reset;
    for (auto& [account, record] : records_) {
        AccountRecord next = record;
        if (startDay(next, now)) reset.push_back(next);
    }
    // Saved before it is applied: a store that refuses keeps yesterday's
    // count, tried again at the next tick, rather than give a day twice.
    if (!reset.empty()) store_.saveCounts(reset, {}, true);
    for (const AccountRecord& record : reset) records_[record.account] = record;
    if (!reset.empty()) othersNow();
    if (const auto cutoff = wallTimeOf(now.day - KeptUseDays, 0); usedDay_.empty() || !reset.empty())
        store_.forgetUseBefore(cutoff.date);
    used_.clear();
    usedDay_ = now.date;
    cameBack_.clear();
}

// Takes the count in memory if there is one; otherwise the stored row lets the day's use go on
// after a restart.
int FamilyGuard::usedToday(std::uint32_t account) const {
    const auto found = used_.find(account);
    if (found != used_.end()) return found->second;
    const std::string today = clock_.now().date;
    try {
        // The day's own row: a clock set back reads no later day's.
        for (const DayUse& day : store_.useSince(account, today))
            if (day.date == today) return day.seconds;
    } catch (const VespraError&) {
        // Counted from nothing: the count itself is not the use's, and the tick reports the store.
    }
    return 0;
}

int FamilyGuard::allowanceToday(const AccountRecord& record, const WallTime& now) const {
    if (record.kind != AccountKind::Limited) return 0;
    return record.schedule.allowance[std::size_t(now.weekday)] + record.extra;
}

bool FamilyGuard::hasSession(std::uint32_t account, const std::vector<CountedSession>& sessions,
                             bool unlockedOnly) const {
    return std::any_of(sessions.begin(), sessions.end(), [&](const CountedSession& session) {
        return session.account == account && !(unlockedOnly && session.locked);
    });
}

// Accounts that are not limited give 0 as well, so the kind has to be checked before 0 is read as
// out of time.
int FamilyGuard::leftOf(std::uint32_t account) const {
    const auto found = records_.find(account);
    if (found == records_.end() || found->second.kind != AccountKind::Limited) return 0;
    return secondsLeft(found->second, now());
}

// An account not listed shares the machine's fate. A limited one whose count could not be saved is
// out even with time left, while an exempt or paused one is not.
bool FamilyGuard::outOfTime(std::uint32_t account, bool machineOut) const {
    const auto kind = kindOf(account);
    if (!kind) return machineOut;
    if (*kind == AccountKind::Exempt || paused(account)) return false;
    return unsaved_.count(account) || leftOf(account) == 0;
}

int FamilyGuard::secondsUntilDue(const std::vector<CountedSession>& sessions) const {
    const WallTime time = now();
    int due = WholeDay - time.second;
    for (const auto& [account, record] : records_) {
        if (record.kind != AccountKind::Limited || !hasSession(account, sessions, false)) continue;
        if (const int left = secondsLeft(record, time); left > 0) due = std::min(due, left > 60 ? left - 60 : left);
        for (const TimeRange& range : record.schedule.hours[std::size_t(time.weekday)].ranges)
            for (const int edge : {range.from, range.to})
                if (edge > time.second) due = std::min(due, edge - time.second);
    }
    // Sessions that were ended and are still there are ended again at their own second.
    for (const auto& [key, wait] : endingIn_) due = std::min(due, wait + 1);
    return std::max(due, 1);
}

bool FamilyGuard::everyoneOut(const std::vector<CountedSession>& sessions, bool machineOut) const {
    // all_of is true for an empty list, so without the first test a machine with no sessions would
    // be powered off. A single exempt or paused session keeps it on.
    return !sessions.empty() && std::all_of(sessions.begin(), sessions.end(), [&](const CountedSession& session) {
        return outOfTime(session.account, machineOut);
    });
}

FamilyActions FamilyGuard::tick(const std::vector<CountedSession>& sessions, bool machineCounting, bool machineOut,
                                int secondsAgo) {
    WallTime time = now();
    const int ago = std::max(secondsAgo, 0);
    // A second of the day counted so far, slept through past its midnight: that day's. Else its own
    // second within today (a day counted on already takes no second of the one before).
    if (const WallTime yesterday = wallTimeOf(time.day - 1, 0); ago > time.second && usedDay_ == yesterday.date)
        time = wallTimeOf(yesterday.day, std::max(0, WholeDay + time.second - ago));
    else
        time.second = std::max(0, time.second - ago);
    FamilyActions actions;
    try {
        startDays(time);
    } catch (const VespraError& error) {
        // Yesterday's counts go on: less time, never a day given twice.
        actions.failure = error.what();
    }
    countSecond(usingNow(sessions, machineCounting, time), time, actions);
    decideEnds(sessions, machineOut, time, actions);
    return actions;
}

std::set<std::uint32_t> FamilyGuard::usingNow(const std::vector<CountedSession>& sessions, bool machineCounting,
                                              const WallTime& time) const {
    std::set<std::uint32_t> users;
    for (const CountedSession& session : sessions) {
        if (session.locked) continue;
        const auto kind = kindOf(session.account);
        if (!kind && !machineCounting) continue;
        if (kind == AccountKind::Limited &&
            (paused(session.account) || secondsLeft(records_.at(session.account), time) == 0))
            continue;
        // A parent is never counted: no use is kept for them either.
        if (kind == AccountKind::Exempt) continue;
        users.insert(session.account);
    }
    // The machine's own row is used while an account not listed counts on it:
    // its use is kept as the accounts' is, under its own number.
    if (std::any_of(users.begin(), users.end(), [this](std::uint32_t account) { return !kindOf(account); }))
        users.insert(contract::MachineAccount);
    return users;
}

void FamilyGuard::countSecond(const std::set<std::uint32_t>& users, const WallTime& time, FamilyActions& actions) {
    bool ended = false;
    for (std::uint32_t account : users) {
        used_[account] = usedToday(account) + 1;
        const auto found = records_.find(account);
        waitingUse_[account] = found == records_.end() ? 0 : allowanceToday(found->second, time);
        if (found != records_.end() && found->second.kind == AccountKind::Limited) {
            found->second.remaining = std::max(found->second.remaining - 1, 0);
            ended = ended || found->second.remaining == 0;
            waitingCounts_.insert(account);
        }
    }
    // The day used_ holds: yesterday's still while the store refuses the new day's start.
    waitingDay_ = usedDay_.empty() ? time.date : usedDay_;
    // A count that ended is written at once: nothing after it would write it.
    const bool sparse = cadence_ && cadence_->sparse();
    // A store that refused is tried again each second.
    if (sparse && !ended && unsaved_.empty() && !cadence_->due()) return;
    try {
        writeWaiting();
        othersNow();
    } catch (const VespraError& error) {
        // A count that cannot be kept would come back whole after a restart:
        // until the store saves again, those accounts are out of time; the
        // next tick tries again.
        unsaved_.insert(waitingCounts_.begin(), waitingCounts_.end());
        actions.failure = std::string(error.what()) + UnsavedCountMessage;
    }
    // Counted whether saved or not: a store that refuses must not give the time back.
}

void FamilyGuard::othersNow() {
    if (cadence_) cadence_->everythingNow();
}

void FamilyGuard::saveWaiting() {
    if (!waitingCounts_.empty() || !waitingUse_.empty()) writeWaiting();
}

void FamilyGuard::writeWaiting() {
    std::vector<AccountRecord> counted;
    std::vector<DayUse> use;
    for (std::uint32_t account : waitingCounts_)
        if (const auto found = records_.find(account); found != records_.end()) counted.push_back(found->second);
    for (const auto& [account, allowance] : waitingUse_)
        use.push_back(DayUse{account, waitingDay_, used_[account], allowance});
    const bool durable = (cadence_ && cadence_->sparse()) || ++savesSinceFlush_ >= FlushEveryTicks;
    store_.saveCounts(counted, use, durable);
    if (durable) savesSinceFlush_ = 0;
    waitingCounts_.clear();
    waitingUse_.clear();
    unsaved_.clear();
}

void FamilyGuard::decideEnds(const std::vector<CountedSession>& sessions, bool machineOut, const WallTime& time,
                             FamilyActions& actions) {
    const bool allOut = everyoneOut(sessions, machineOut);
    // Each session is asked to end at once, and again every EndAgainTicks
    // while it is still there: one logged on meanwhile (logged off and on
    // again) is not left waiting for the next round.
    auto endSessionsOf = [&](std::uint32_t key, const std::function<bool(const CountedSession&)>& whose) {
        int& wait = endingIn_[key];
        std::set<QString>& asked = endAsked_[key];
        const bool again = wait-- <= 0;
        if (again) wait = EndAgainTicks - 1;
        std::set<QString> now;
        for (const CountedSession& session : sessions) {
            if (!whose(session)) continue;
            now.insert(session.id);
            if (again || !asked.count(session.id)) actions.endSessions << session.id;
        }
        asked = std::move(now);
    };
    std::set<std::uint32_t> ending;
    for (const auto& [account, record] : records_) {
        if (record.kind != AccountKind::Limited || paused(account) || !hasSession(account, sessions, false)) continue;
        const int left = unsaved_.count(account) ? 0 : secondsLeft(record, time);
        if (left > 60) cameBack_.erase(account);
        if (left > 0 && left <= 60 && cameBack_.insert(account).second) actions.comeBack.push_back(account);
        if (left == 0 && !allOut) {
            ending.insert(account);
            endSessionsOf(account, [id = account](const CountedSession& s) { return s.account == id; });
        }
    }
    if (machineOut && !allOut && !machineSessions(sessions).empty()) {
        ending.insert(contract::MachineAccount);
        endSessionsOf(contract::MachineAccount, [this](const CountedSession& s) { return !records_.count(s.account); });
    }
    for (auto it = endingIn_.begin(); it != endingIn_.end();)
        it = ending.count(it->first) ? std::next(it) : endingIn_.erase(it);
    for (auto it = endAsked_.begin(); it != endAsked_.end();)
        it = ending.count(it->first) ? std::next(it) : endAsked_.erase(it);
    actions.powerOff = allOut;
}

GuardState FamilyGuard::stateOf(std::uint32_t account, const std::vector<CountedSession>& sessions) const {
    const auto found = records_.find(account);
    if (found == records_.end()) return GuardState{};
    if (found->second.kind == AccountKind::Exempt)
        return GuardState{std::string(UnlimitedDisplay), false, false, std::string(UnlimitedHint)};
    const int left = secondsLeft(found->second, now());
    const std::string text = countText(left);
    if (paused(account)) return GuardState{text, left > 0, false, std::string(PausedHint)};
    // It counts only with time left and an unlocked session; with all its sessions locked, the
    // account still shows its time.
    return GuardState{text, left > 0, left > 0 && hasSession(account, sessions, true),
                      std::string(AccountHintPrefix) + text};
}

void FamilyGuard::list(std::uint32_t account, const std::string& name, AccountKind kind, const WeekSchedule& schedule) {
    const WallTime time = now();
    AccountRecord record;
    if (const auto found = records_.find(account); found != records_.end()) record = found->second;
    record.account = account;
    record.name = name;
    record.kind = kind;
    applySchedule(record, schedule, time, usedToday(account));
    store_.saveAccounts({record}, {});
    records_[account] = record;
    if (kind == AccountKind::Exempt) paused_.erase(account);
    othersNow();
}

void FamilyGuard::unlist(std::uint32_t account) {
    store_.saveAccounts({}, {account});
    records_.erase(account);
    paused_.erase(account);
    othersNow();
}

void FamilyGuard::grant(std::uint32_t account, int seconds) {
    changeToday(account, VESPRA_TEXT("这个账户不限时，无需加时。"),
                [seconds](AccountRecord& record) { grantExtra(record, seconds); });
}

void FamilyGuard::setLeft(std::uint32_t account, int seconds) {
    changeToday(account, VESPRA_TEXT("这个账户不限时，没有剩余的时间可改。"),
                [seconds](AccountRecord& record) { vespra::setLeft(record, seconds); });
}

void FamilyGuard::takeBack(std::uint32_t account, int seconds) {
    changeToday(account, VESPRA_TEXT("这个账户不限时，没有剩余的时间可改。"), [seconds](AccountRecord& record) {
        // From the day's time, not from what is left of the stretch it is in
        // (nothing, between two): a later stretch keeps the rest.
        vespra::setLeft(record, std::max(std::clamp(record.remaining, 0, WholeDay) - std::max(seconds, 0), 0));
    });
}

void FamilyGuard::changeToday(std::uint32_t account, const char* notLimited,
                              const std::function<void(AccountRecord&)>& change) {
    const auto found = records_.find(account);
    if (found == records_.end() || found->second.kind != AccountKind::Limited) throw VespraError(notLimited);
    AccountRecord record = found->second;
    startDay(record, now());
    change(record);
    store_.saveAccounts({record}, {});
    records_[account] = record;
    othersNow();
}

void FamilyGuard::pause(std::uint32_t account, bool paused) {
    if (paused)
        paused_[account] = now().date;
    else
        paused_.erase(account);
}

std::vector<DayUse> FamilyGuard::history(std::uint32_t account, int days) {
    const WallTime time = now();
    days = std::clamp(days, 1, KeptUseDays);
    // Today is one of the days asked for: 7 days on day 100 start at day 94.
    const WallTime first = wallTimeOf(time.day - days + 1, 0);
    // Keyed by date so that the loop can find the gaps and fill them, giving one entry per day,
    // oldest first.
    std::map<std::string, DayUse> stored;
    for (DayUse& day : store_.useSince(account, first.date)) stored[day.date] = day;
    std::vector<DayUse> history;
    for (std::int64_t day = first.day; day <= time.day; ++day) {
        const std::string date = wallTimeOf(day, 0).date;
        const auto found = stored.find(date);
        history.push_back(found != stored.end() ? found->second : DayUse{account, date, 0, 0});
        // A day with no use stored still had its allowance (the week as it is now).
        if (const auto record = records_.find(account);
            found == stored.end() && record != records_.end() && record->second.kind == AccountKind::Limited)
            history.back().allowance = record->second.schedule.allowance[std::size_t(wallTimeOf(day, 0).weekday)];
    }
    if (const auto record = records_.find(account); record != records_.end())
        history.back().allowance = allowanceToday(record->second, time);
    // The count in memory may be ahead of the stored row when a save has failed, so the larger one
    // is shown.
    history.back().seconds = std::max(history.back().seconds, usedToday(account));
    return history;
}

}  // namespace vespra
