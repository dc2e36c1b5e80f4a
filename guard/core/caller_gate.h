// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QVariant>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "check_limiter.h"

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
    // elevated administrator's own connection).
    virtual void authorise(const CallerId& caller, std::function<void(bool)> answer) = 0;
    // A caller that is the parent's in every call, without a password or a
    // yes for each: an elevated administrator's own connection on Windows
    // (UAC's yes is its token's, and it could ask for one at will).
    virtual bool speaksAsParent(const CallerId&) { return false; }
};

// The machine's own accounts, as a parent may list them.
class AccountNames {
public:
    virtual ~AccountNames() = default;
    // The people's accounts (Linux: uid 1000 and up in the passwd database;
    // Windows: the local users), by account and name.
    virtual std::vector<std::pair<std::uint32_t, std::string>> localAccounts() = 0;
    // Empty when the account has no name here.
    virtual std::string nameOf(std::uint32_t account) = 0;
    // Whether the account may act as an administrator (Windows: a member of
    // Administrators, which UAC lets approve itself): limited, it is its own
    // parent, and the parent should be told.
    virtual bool isAdministrator(std::uint32_t) { return false; }
};

// A method's answer: its value, or an error of the contract with its text.
struct GuardAnswer {
    QVariant value;
    const char* error = nullptr;
    QString text;
};
using GuardReply = std::function<void(const GuardAnswer&)>;
// The answer to a call with a text longer than its argument may be.
GuardAnswer tooLongRefusal();

// An answer, and a refusal with the contract's error.
inline GuardAnswer answer(QVariant value) { return GuardAnswer{std::move(value), nullptr, {}}; }
inline GuardAnswer refusal(const char* error, const char* text) {
    return GuardAnswer{{}, error, QString::fromUtf8(text)};
}

// Who may ask what of the guard, before the logic does anything with a
// call: a connection's calls still to be answered are capped; each password
// check is made on its account's budget (root's free, where the settings say
// so) and remembered for the connection, so that a person typing never spends
// it twice on one text; an administrator's yes (Authorize) is asked of the
// transport few at a time and holds for one check or one change.
class CallerGate {
public:
    CallerGate(Callers& callers, CheckLedger* ledger, CheckLimiter::Budget budget, std::function<std::string()> today);

    // Whether a typed text is the password (the logic's check, the store read when it must be).
    std::function<bool(const QString& typed)> matches;
    // Called as each call's caller is known, before anything is checked or done for it.
    std::function<void()> beforeActing;
    // The accounts' names, for the journal's lines; none until the family is set.
    void setNames(AccountNames& names) { names_ = &names; }

    Callers& callers() { return callers_; }
    bool isRoot(std::uint32_t account) const { return account == 0 && rootExempt_; }

    // Counts the call among the caller's outstanding ones until it is
    // answered (reply is wrapped so); false, and refused, when it has too many.
    bool admit(const CallerId& caller, GuardReply& reply);
    // Refuses a call whose text argument is longer than the contract allows:
    // nothing of it is read, and the caller's account spends one check on it.
    void refuseOversized(const CallerId& caller, const GuardReply& reply);
    // Once the caller may check a text now, answers with check's answer to
    // whether the text is the password (known already, or found out now);
    // else with the refusal.
    void whenAllowed(const CallerId& caller, const QString& typed, GuardReply reply,
                     std::function<GuardAnswer(bool matches)> check);
    enum class Authority { Parent, WrongPassword, Child };
    // Once it is known whether the caller acts for the parent (the password;
    // with none, root, the caller's standing or an administrator's yes),
    // answers with act's answer; actingParent() then names who.
    void withAuthority(const CallerId& caller, const QString& password, GuardReply reply,
                       std::function<GuardAnswer(std::uint32_t account, Authority authority)> act);
    const QString& actingParent() const { return actingParent_; }
    // Asks the transport for an administrator's yes for this caller.
    void authorize(const CallerId& caller, GuardReply reply);
    // An administrator's yes is for one check or one change: taken by it.
    bool takeAuthority(const CallerId& caller);
    // The password may be another now: what was checked goes.
    void forgetChecks() { checked_.clear(); }
    // A connection that has gone: what was known of it goes too.
    void forget(const CallerId& caller);
    // An account as the journal names it: "1001 (ann)", or its number alone.
    QString named(std::optional<std::uint32_t> account) const;

    // A connection's calls still to be answered: beyond these it is refused
    // at once, so that one connection's flood waits on itself alone.
    static constexpr int MostOutstanding = 4;
    // polkit's checks waiting for a person at once: per account, and in all,
    // well below the bus's limit of replies a connection may wait for.
    static constexpr int MostAuthorizingPerAccount = 1;
    static constexpr int MostAuthorizing = 8;

private:
    // A wrong password in the journal, rate-limited per account.
    void noteWrongPassword(std::uint32_t account);
    void noteOversized(std::optional<std::uint32_t> account);
    // A line of one kind for one account at most once a minute (a script's
    // calls do not flood the journal, which would then drop the guard's other
    // lines): how many came since the last one logged, or empty when not yet due.
    using PacedLines = std::map<std::int64_t, std::pair<CheckLimiter::Clock::time_point, int>>;
    static std::optional<int> dueLine(PacedLines& lines, std::int64_t account);

    Callers& callers_;
    CheckLimiter limiter_;
    bool rootExempt_;
    std::function<std::string()> today_;
    AccountNames* names_ = nullptr;
    // Per caller's connection: the texts it has had checked lately and
    // whether each matched, so that asking again (a typo deleted, a box
    // that changed back) is neither counted nor hashed again; and the
    // connections an administrator has vouched for.
    static constexpr int RememberedChecks = 32;
    std::map<CallerId, std::map<QString, bool>> checked_;
    std::set<CallerId> authorised_;
    // Authorize asks polkit, which may ask a person: limited per account
    // like a password check, on a budget of its own (a spent check budget is
    // what it lifts), and few at a time.
    CheckLimiter authorizations_{nullptr, CheckBudget{3, std::chrono::seconds(10), 100, true}};
    std::map<std::uint32_t, int> authorizing_;
    int authorizingAll_ = 0;
    std::map<CallerId, int> outstanding_;
    // Per account: when a wrong password was last logged, and how many since.
    PacedLines wrongPasswords_;
    PacedLines oversized_;
    // Who the parent is in the change being made: the journal's "by whom".
    QString actingParent_;
};

}  // namespace vespra
