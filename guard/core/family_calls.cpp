// SPDX-License-Identifier: GPL-3.0-or-later
#include "family_calls.h"

#include <algorithm>

#include "guard_contract.h"
#include "log.h"
#include "settings_change.h"
#include "time_text.h"
#include "vespra_error.h"

namespace vespra {
namespace {

constexpr const char* NoFamily = VESPRA_TEXT("这台电脑的计时服务不管理家庭账户。");
constexpr const char* ParentsOnly = VESPRA_TEXT("只有家长可以更改这些设置：请先输入密码。");
constexpr const char* OwnHistoryOnly = VESPRA_TEXT("只能查看自己账户的使用记录。");

std::size_t sizeOf(const QString& text) { return std::size_t(text.size()); }

int secondsOf(const std::string& display) {
    const auto time = parseTimeText(display);
    return time ? time->minutes * 60 + time->seconds : 0;
}

}  // namespace

FamilyCalls::FamilyCalls(CallerGate& gate, Machine& machine, std::function<std::string()> today)
    : gate_(gate), machine_(machine), today_(std::move(today)) {}

QVariantMap FamilyCalls::accountRow(std::uint32_t account, const std::string& name) {
    const auto [kind, now] = machine_.faceOf(account);
    QVariantMap row{{QStringLiteral("account"), uint(account)},
                    {QStringLiteral("name"), QString::fromStdString(name)},
                    {QStringLiteral("kind"), kind},
                    {QStringLiteral("allowances"), QString()},
                    {QStringLiteral("hours"), QString()},
                    {QStringLiteral("left"), 0},
                    {QStringLiteral("extra"), 0},
                    {QStringLiteral("used"), 0},
                    {QStringLiteral("counting"), false}};
    const bool loggedOn = std::any_of(machine_.sessions().begin(), machine_.sessions().end(),
                                      [account](const CountedSession& s) { return s.account == account && !s.locked; });
    row[QStringLiteral("sessions")] =
        int(std::count_if(machine_.sessions().begin(), machine_.sessions().end(),
                          [account](const CountedSession& s) { return s.account == account; }));
    if (kind == QLatin1String(contract::MachineKind)) {
        row[QStringLiteral("allowances")] = QString::fromStdString(machine_.engine().CachedSetTime);
        row[QStringLiteral("left")] = secondsOf(now.display);
        row[QStringLiteral("counting")] = now.counting && (loggedOn || account == contract::MachineAccount);
        if (account == contract::MachineAccount && !machine_.zone().isEmpty())
            row[QStringLiteral("zone")] = machine_.zone();
    } else if (const auto found = family_->records().find(account); found != family_->records().end()) {
        const AccountRecord& record = found->second;
        row[QStringLiteral("allowances")] = QString::fromStdString(formatWeekAllowances(record.schedule.allowance));
        row[QStringLiteral("hours")] = QString::fromStdString(formatWeekHours(record.schedule.hours));
        row[QStringLiteral("left")] = family_->leftOf(account);
        row[QStringLiteral("extra")] = record.extra;
        row[QStringLiteral("counting")] = now.counting;
        // Only where it matters: a limited account that can stop the guard.
        if (record.kind == AccountKind::Limited && names_ && names_->isAdministrator(account))
            row[QStringLiteral("administrator")] = true;
    }
    if (family_ && account != contract::MachineAccount) {
        try {
            row[QStringLiteral("used")] = family_->usedToday(account);
        } catch (const VespraError&) {
            // Shown as nothing used: the store's failure is reported by the tick.
        }
    }
    return row;
}

void FamilyCalls::accounts(const CallerId& caller, const QString& password, GuardReply reply) {
    if (!contract::withinLimits("Accounts", {sizeOf(password)})) return gate_.refuseOversized(caller, reply);
    if (!gate_.admit(caller, reply)) return;
    if (!family_) return reply(refusal(contract::FailedError, NoFamily));
    gate_.withAuthority(caller, password, std::move(reply), [this](std::uint32_t own, Authority authority) {
        if (authority == Authority::WrongPassword) return refusal(contract::NotAllowedError, WrongPasswordMessage);
        std::map<std::uint32_t, std::string> names;
        if (authority == Authority::Parent) {
            for (const auto& [account, name] : names_->localAccounts()) names[account] = name;
            for (const auto& [account, record] : family_->records()) names.emplace(account, record.name);
            for (const CountedSession& session : machine_.sessions()) names.emplace(session.account, "");
            for (auto& [account, name] : names)
                if (name.empty()) name = names_->nameOf(account);
        } else {
            names[own] = names_->nameOf(own);
        }
        machine_.readMachineRow();
        QVariantList rows;
        if (authority == Authority::Parent) rows << accountRow(contract::MachineAccount, "");
        for (const auto& [account, name] : names)
            if (account != 0) rows << accountRow(account, name);
        return answer(rows);
    });
}

void FamilyCalls::setAccount(const CallerId& caller, const QString& password, std::uint32_t account,
                             const QString& kind, const QString& allowances, const QString& hours, GuardReply reply) {
    if (!contract::withinLimits("SetAccount", {sizeOf(password), 0, sizeOf(kind), sizeOf(allowances), sizeOf(hours)}))
        return gate_.refuseOversized(caller, reply);
    if (!gate_.admit(caller, reply)) return;
    if (!family_) return reply(refusal(contract::FailedError, NoFamily));
    const auto listedKind = kindNamed(kind.toStdString());
    if (!listedKind && kind != QLatin1String(contract::MachineKind))
        return reply(
            refusal(contract::InvalidArgumentError, VESPRA_TEXT("账户的类别必须是 limited、exempt 或 machine。")));
    if (account == 0 || account == contract::MachineAccount)
        return reply(refusal(contract::InvalidArgumentError, VESPRA_TEXT("系统自己的账户不能列入家庭。")));
    WeekSchedule schedule;
    schedule.allowance.fill(60 * 60);
    if (listedKind == AccountKind::Limited || !allowances.isEmpty()) {
        const auto parsed = parseWeekAllowances(allowances.toStdString());
        if (!parsed)
            return reply(refusal(
                contract::InvalidArgumentError,
                VESPRA_TEXT("每天的时间必须是“分:秒”（例如 60:00），或者从星期一到星期日的七个，用逗号隔开。")));
        schedule.allowance = *parsed;
    }
    if (!hours.isEmpty()) {
        static_assert(contract::MostStretchesADay == MostRangesADay, "the longest week the guard reads is its own");
        const auto parsed = parseWeekHours(hours.toStdString());
        if (!parsed)
            return reply(refusal(contract::InvalidArgumentError,
                                 VESPRA_TEXT("允许的时段必须是“时:分-时:分”（例如 07:00-20:30；一天几段用空格隔开，"
                                             "互不重叠），或者七天的，用逗号隔开。")));
        schedule.hours = *parsed;
    }
    gate_.withAuthority(caller, password, std::move(reply), [=, this](std::uint32_t, Authority authority) {
        if (authority == Authority::WrongPassword) return answer(QString::fromUtf8(WrongPasswordMessage));
        if (authority != Authority::Parent) return answer(QString::fromUtf8(ParentsOnly));
        try {
            if (listedKind)
                family_->list(account, names_->nameOf(account), *listedKind, schedule);
            else
                family_->unlist(account);
        } catch (const VespraError& error) {
            return GuardAnswer{{}, contract::FailedError, QString::fromStdString(error.what())};
        }
        qCInfo(logGuard).noquote() << "account" << account << "is now" << kind << "(" + allowances + " " + hours + "),"
                                   << "by" << gate_.actingParent();
        machine_.relisted();
        return answer(QString());
    });
}

// One of the parent's changes to today's time, as each of its methods bounds,
// applies and logs it.
struct TodaysChange {
    const char* method;
    std::uint32_t least;  // seconds; the most is always a whole day
    const char* outOfBounds;
    void (*machine)(AllowanceEngine&, int);
    void (*account)(FamilyGuard&, std::uint32_t, int);
    const char* loggedBefore;  // the journal's line: "account N", this, the seconds,
    const char* loggedAfter;   // this, and the parent
};

namespace {

constexpr TodaysChange Grant{
    "Grant",
    1,
    VESPRA_TEXT("加时必须在一秒到一整天之间。"),
    [](AllowanceEngine& engine, int seconds) { engine.grantExtra(seconds); },
    [](FamilyGuard& family, std::uint32_t account, int seconds) { family.grant(account, seconds); },
    "was given",
    "seconds for today, by"};
constexpr TodaysChange SetLeft{
    "SetLeft",
    0,
    VESPRA_TEXT("剩余的时间必须在零到一整天之间。"),
    [](AllowanceEngine& engine, int seconds) { engine.setLeft(seconds); },
    [](FamilyGuard& family, std::uint32_t account, int seconds) { family.setLeft(account, seconds); },
    "has",
    "seconds left today, set by"};
constexpr TodaysChange TakeBack{
    "TakeBack",
    1,
    VESPRA_TEXT("收回的时间必须在一秒到一整天之间。"),
    [](AllowanceEngine& engine, int seconds) { engine.takeBack(seconds); },
    [](FamilyGuard& family, std::uint32_t account, int seconds) { family.takeBack(account, seconds); },
    "had",
    "seconds taken back today, by"};

}  // namespace

void FamilyCalls::grant(const CallerId& caller, const QString& password, std::uint32_t account, std::uint32_t seconds,
                        GuardReply reply) {
    changeTodayBy(Grant, caller, password, account, seconds, std::move(reply));
}

void FamilyCalls::setLeft(const CallerId& caller, const QString& password, std::uint32_t account, std::uint32_t seconds,
                          GuardReply reply) {
    changeTodayBy(SetLeft, caller, password, account, seconds, std::move(reply));
}

void FamilyCalls::takeBack(const CallerId& caller, const QString& password, std::uint32_t account,
                           std::uint32_t seconds, GuardReply reply) {
    changeTodayBy(TakeBack, caller, password, account, seconds, std::move(reply));
}

void FamilyCalls::changeTodayBy(const TodaysChange& change, const CallerId& caller, const QString& password,
                                std::uint32_t account, std::uint32_t seconds, GuardReply reply) {
    if (!contract::withinLimits(change.method, {sizeOf(password)})) return gate_.refuseOversized(caller, reply);
    if (seconds < change.least || seconds > std::uint32_t(WholeDay)) {
        if (!gate_.admit(caller, reply)) return;
        return reply(refusal(contract::InvalidArgumentError, change.outOfBounds));
    }
    changeToday(caller, password, account, std::move(reply), [this, &change, account, seconds] {
        if (account == contract::MachineAccount)
            change.machine(machine_.engine(), int(seconds));
        else
            change.account(*family_, account, int(seconds));
        qCInfo(logGuard).noquote() << "account" << account << change.loggedBefore << seconds << change.loggedAfter
                                   << gate_.actingParent();
    });
}

void FamilyCalls::changeToday(const CallerId& caller, const QString& password, std::uint32_t account, GuardReply reply,
                              std::function<void()> change) {
    if (!gate_.admit(caller, reply)) return;
    if (!family_) return reply(refusal(contract::FailedError, NoFamily));
    gate_.withAuthority(caller, password, std::move(reply), [=, this](std::uint32_t, Authority authority) {
        if (authority == Authority::WrongPassword) return answer(QString::fromUtf8(WrongPasswordMessage));
        if (authority != Authority::Parent) return answer(QString::fromUtf8(ParentsOnly));
        try {
            // The machine's row not read yet (no one counted on it so far): read now, so that the change is to it.
            if (account == contract::MachineAccount)
                if (const std::string failed = machine_.readForChange(); !failed.empty())
                    return GuardAnswer{{}, contract::FailedError, QString::fromStdString(failed)};
            change();
        } catch (const VespraError& error) {
            return GuardAnswer{{}, contract::FailedError, QString::fromStdString(error.what())};
        }
        machine_.changedToday();
        return answer(QString());
    });
}

void FamilyCalls::history(const CallerId& caller, const QString& password, std::uint32_t account, int days,
                          GuardReply reply) {
    if (!contract::withinLimits("History", {sizeOf(password)})) return gate_.refuseOversized(caller, reply);
    if (!gate_.admit(caller, reply)) return;
    if (!family_) return reply(refusal(contract::FailedError, NoFamily));
    if (days < 1 || days > KeptUseDays)
        return reply(refusal(contract::InvalidArgumentError, VESPRA_TEXT("天数必须在 1 到 400 之间。")));
    gate_.withAuthority(caller, password, std::move(reply), [=, this](std::uint32_t own, Authority authority) {
        if (authority == Authority::WrongPassword) return refusal(contract::NotAllowedError, WrongPasswordMessage);
        if (authority != Authority::Parent && own != account) return refusal(contract::NotAllowedError, OwnHistoryOnly);
        const auto now = CheckLimiter::Clock::now();
        if (authority != Authority::Parent && !historyReads_.allow(own, today_(), now))
            return refusal(contract::TooManyChecksError, VESPRA_TEXT("查看使用记录太频繁了，请过一会儿再试。"));
        if (const auto kept = keptHistory_.find(account);
            kept != keptHistory_.end() && kept->second.days == days && now - kept->second.at < HistoryKeptFor)
            return answer(kept->second.rows);
        QVariantList rows;
        // The machine's row has one allowance for every day: the one it has now.
        std::optional<int> machineAllowance;
        if (account == contract::MachineAccount) {
            machine_.readMachineRow();
            machineAllowance = parseAllowance(machine_.engine().CachedSetTime);
        }
        try {
            for (const DayUse& day : family_->history(account, days))
                rows << QVariantMap{{QStringLiteral("date"), QString::fromStdString(day.date)},
                                    {QStringLiteral("seconds"), day.seconds},
                                    {QStringLiteral("allowance"), machineAllowance.value_or(day.allowance)}};
            // Today's extra, apart from the allowance it is in.
            if (const auto record = family_->records().find(account);
                !rows.isEmpty() && record != family_->records().end() && record->second.extra > 0) {
                QVariantMap today = rows.last().toMap();
                today[QStringLiteral("extra")] = record->second.extra;
                rows.last() = today;
            }
        } catch (const VespraError& error) {
            return GuardAnswer{{}, contract::FailedError, QString::fromStdString(error.what())};
        }
        keptHistory_[account] = KeptHistory{days, now, rows};
        return answer(rows);
    });
}

}  // namespace vespra
