// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QVariant>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "allowance_engine.h"
#include "caller_gate.h"
#include "check_limiter.h"
#include "family_guard.h"
#include "guard_view.h"

namespace vespra {

struct TodaysChange;

// The parent's controls of the family's accounts (and of today's time on
// the machine's row), and the reads a child may make of its own: each asks
// the callers' gate who acts for the parent, then changes the family or
// the machine's row through the logic that counts them.
class FamilyCalls {
public:
    // What the family's calls need of the machine's row and the count.
    class Machine {
    public:
        virtual ~Machine() = default;
        // The machine's row read when no log-on has read it yet.
        virtual void readMachineRow() = 0;
        // The row read for a change to it: empty, or why it cannot be read.
        virtual std::string readForChange() = 0;
        virtual AllowanceEngine& engine() = 0;
        // What a window of this account shows, and its kind's name.
        virtual std::pair<QString, GuardState> faceOf(std::uint32_t account) const = 0;
        virtual const std::vector<CountedSession>& sessions() const = 0;
        // The zone the guard's day follows, where it keeps one of its own.
        virtual QString zone() const = 0;
        // Today's time changed: the count, the windows and the power-off follow.
        virtual void changedToday() = 0;
        // An account listed, relisted or unlisted: the sessions are counted again.
        virtual void relisted() = 0;
    };

    FamilyCalls(CallerGate& gate, Machine& machine, std::function<std::string()> today);
    // No family (a guard that manages none): every call says so.
    void setFamily(FamilyGuard& family, AccountNames& names) {
        family_ = &family;
        names_ = &names;
    }

    void accounts(const CallerId& caller, const QString& password, GuardReply reply);
    void setAccount(const CallerId& caller, const QString& password, std::uint32_t account, const QString& kind,
                    const QString& allowances, const QString& hours, GuardReply reply);
    void grant(const CallerId& caller, const QString& password, std::uint32_t account, std::uint32_t seconds,
               GuardReply reply);
    // The parent's: the time left today set to seconds (extra time given or taken back).
    void setLeft(const CallerId& caller, const QString& password, std::uint32_t account, std::uint32_t seconds,
                 GuardReply reply);
    // The parent's: seconds taken back from what is left today, in one step
    // (never below none), so that nothing counted between a read and a set
    // is given back.
    void takeBack(const CallerId& caller, const QString& password, std::uint32_t account, std::uint32_t seconds,
                  GuardReply reply);
    void history(const CallerId& caller, const QString& password, std::uint32_t account, int days, GuardReply reply);

    // How long a History answer is given again from memory, unread.
    static constexpr auto HistoryKeptFor = std::chrono::seconds(2);

private:
    using Authority = CallerGate::Authority;
    // Grant's, SetLeft's and TakeBack's common way: the seconds bounded, then
    // changeToday with the change to the machine's row or the account.
    void changeTodayBy(const TodaysChange& change, const CallerId& caller, const QString& password,
                       std::uint32_t account, std::uint32_t seconds, GuardReply reply);
    // The parent's authority, the machine's row read when it is the one
    // changed, the change, and everyone told.
    void changeToday(const CallerId& caller, const QString& password, std::uint32_t account, GuardReply reply,
                     std::function<void()> change);
    QVariantMap accountRow(std::uint32_t account, const std::string& name);

    CallerGate& gate_;
    Machine& machine_;
    std::function<std::string()> today_;
    FamilyGuard* family_ = nullptr;
    AccountNames* names_ = nullptr;
    // History is the one expensive read: per account, a few at once then
    // one a second (the parent's and root's never limited), and the same
    // question within HistoryKeptFor answered again from memory.
    CheckLimiter historyReads_{nullptr, CheckBudget{5, std::chrono::seconds(1), 24 * 3600, true}};
    struct KeptHistory {
        int days = 0;
        CheckLimiter::Clock::time_point at;
        QVariantList rows;
    };
    std::map<std::uint32_t, KeptHistory> keptHistory_;
};

}  // namespace vespra
