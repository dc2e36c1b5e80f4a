// SPDX-License-Identifier: GPL-3.0-or-later
// The guard's logic for a family's accounts: sessions by account, each
// listed account's own count and its windows, and the parent's controls.
#include <algorithm>

#include "guard_contract.h"
#include "guard_logic.h"
#include "log.h"
#include "settings_change.h"
#include "time_text.h"
#include "vespra_error.h"

namespace vespra {
namespace {

constexpr const char* UnknownCaller = VESPRA_TEXT("无法确定是哪个账户在询问。");
constexpr const char* NoFamily = VESPRA_TEXT("这台电脑的计时服务不管理家庭账户。");
constexpr const char* ParentsOnly = VESPRA_TEXT("只有家长可以更改这些设置：请先输入密码。");
constexpr const char* OwnHistoryOnly = VESPRA_TEXT("只能查看自己账户的使用记录。");

std::size_t sizeOf(const QString& text) { return std::size_t(text.size()); }

int secondsOf(const std::string& display) {
    const auto time = parseTimeText(display);
    return time ? time->minutes * 60 + time->seconds : 0;
}

}  // namespace

void GuardLogic::setFamily(FamilyGuard& family, ShutdownLauncher& powerOff, AccountNames& names) {
    family_ = &family;
    powerOff_ = &powerOff;
    names_ = &names;
    gate_.setNames(names);
    loadFamily();
}

void GuardLogic::loadFamily() {
    try {
        family_->load();
        familyLoaded_ = true;
        familyFailure_.clear();
    } catch (const VespraError& error) {
        if (familyFailure_ != error.what()) view_.reportError(error.what());
        familyFailure_ = error.what();
    }
}

void GuardLogic::sessionsNow(std::vector<CountedSession> sessions) {
    if (family_ && !familyLoaded_) loadFamily();
    // A child's pause lasts until that child logs on again.
    if (family_)
        for (const CountedSession& session : sessions)
            if (family_->paused(session.account) &&
                std::none_of(sessionList_.begin(), sessionList_.end(),
                             [&session](const CountedSession& known) { return known.id == session.id; })) {
                qCDebug(logGuard) << "account" << session.account << "logged on again: its pause ends";
                family_->pause(session.account, false);
            }
    sessionList_ = std::move(sessions);
    std::vector<CountedSession> machine;
    if (family_)
        machine = family_->machineSessions(sessionList_);
    else
        std::copy_if(sessionList_.begin(), sessionList_.end(), std::back_inserter(machine),
                     [](const CountedSession& session) { return !session.locked; });
    std::set<QString> ids;
    for (const CountedSession& session : machine) ids.insert(session.id);
    const bool began =
        std::any_of(ids.begin(), ids.end(), [this](const QString& id) { return !machineSessionIds_.count(id); });
    machineSessionIds_ = ids;
    if (began)
        logOn();
    else if (ids.empty() && sessions_)
        lastLogOut();
    updateFamilyTick();
    publishFaces(false);
}

void GuardLogic::updateFamilyTick() {
    if (family_ && family_->anyListed() && !sessionList_.empty()) {
        if (!familyOwed_ && !familyTick_.isActive()) {
            familyOwed_ = true;
            familyTick_.owe(missedSinceLastSave([this](const CountedSession& session) {
                return family_->kindOf(session.account) == AccountKind::Limited;
            }));
        }
        familyTick_.start();
    } else {
        familyTick_.stop();
    }
}

void GuardLogic::familyTick() {
    const FamilyActions actions = family_->tick(sessionList_, tick_.isActive(), view_.shown().display == TimeUsedUp);
    // A failure is reported at the start of each run of it.
    if (!actions.failure.empty() && familyFailure_ != actions.failure) view_.reportError(actions.failure);
    familyFailure_ = actions.failure;
    publishFaces(true);
    for (std::uint32_t account : actions.comeBack)
        for (const auto& [caller, face] : faces_)
            if (face.account == account) emit accountShowWindow(caller);
    if (!actions.endSessions.isEmpty() && endSessions) {
        qCInfo(logGuard).noquote() << "out of time (used up, or outside the allowed hours) while others still use"
                                   << "the machine: ending sessions" << actions.endSessions.join(QStringLiteral(", "));
        endSessions(actions.endSessions);
    }
    if (actions.powerOff && !poweringOff_ && powerOff_) {
        qCInfo(logGuard) << "everyone logged on is out of time: the machine is powered off";
        powerOff_->launch();
    }
    poweringOff_ = actions.powerOff;
}

std::pair<QString, GuardState> GuardLogic::faceOf(std::uint32_t account) const {
    if (family_)
        if (const auto kind = family_->kindOf(account))
            return {QString::fromStdString(kindName(*kind)), family_->stateOf(account, sessionList_)};
    GuardState machine = view_.shown();
    machine.counting = tick_.isActive();
    return {QString::fromLatin1(contract::MachineKind), machine};
}

void GuardLogic::publishFaces(bool ticked) {
    for (auto& [caller, face] : faces_) {
        const auto [kind, now] = faceOf(face.account);
        // A window of the machine's row follows Changed, as every window did.
        if (kind == QLatin1String(contract::MachineKind) && face.kind == kind) continue;
        if (ticked) expectOneSecond(face.expected, face.ticksSinceChanged);
        if (face.kind == kind && face.expected == now) continue;
        face.kind = kind;
        face.expected = now;
        face.ticksSinceChanged = 0;
        emit accountChanged(caller, kind, QString::fromStdString(now.display), now.startEnabled, now.counting,
                            QString::fromStdString(now.trayHint));
    }
}

void GuardLogic::mine(const CallerId& caller, GuardReply reply) {
    if (!gate_.admit(caller, reply)) return;
    gate_.callers().accountOf(caller, [=, this](std::optional<std::uint32_t> account) {
        if (!account) return reply(refusal(contract::FailedError, UnknownCaller));
        readMachineRow();
        const auto [kind, now] = faceOf(*account);
        faces_[caller] = Face{*account, kind, now, 0};
        reply(answer(QVariantList{kind, QString::fromStdString(now.display), now.startEnabled, now.counting,
                                  QString::fromStdString(now.trayHint)}));
    });
}

QVariantMap GuardLogic::accountRow(std::uint32_t account, const std::string& name) const {
    const auto [kind, now] = faceOf(account);
    QVariantMap row{{QStringLiteral("account"), uint(account)},
                    {QStringLiteral("name"), QString::fromStdString(name)},
                    {QStringLiteral("kind"), kind},
                    {QStringLiteral("allowances"), QString()},
                    {QStringLiteral("hours"), QString()},
                    {QStringLiteral("left"), 0},
                    {QStringLiteral("extra"), 0},
                    {QStringLiteral("used"), 0},
                    {QStringLiteral("counting"), false}};
    const bool loggedOn = std::any_of(sessionList_.begin(), sessionList_.end(),
                                      [account](const CountedSession& s) { return s.account == account && !s.locked; });
    row[QStringLiteral("sessions")] = int(std::count_if(
        sessionList_.begin(), sessionList_.end(), [account](const CountedSession& s) { return s.account == account; }));
    if (kind == QLatin1String(contract::MachineKind)) {
        row[QStringLiteral("allowances")] = QString::fromStdString(engine_.CachedSetTime);
        row[QStringLiteral("left")] = secondsOf(now.display);
        row[QStringLiteral("counting")] = now.counting && (loggedOn || account == contract::MachineAccount);
        if (account == contract::MachineAccount && !zoneShown_.isEmpty()) row[QStringLiteral("zone")] = zoneShown_;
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

void GuardLogic::accounts(const CallerId& caller, const QString& password, GuardReply reply) {
    if (!contract::withinLimits("Accounts", {sizeOf(password)})) return gate_.refuseOversized(caller, reply);
    if (!gate_.admit(caller, reply)) return;
    if (!family_) return reply(refusal(contract::FailedError, NoFamily));
    gate_.withAuthority(caller, password, std::move(reply), [this](std::uint32_t own, Authority authority) {
        if (authority == Authority::WrongPassword) return refusal(contract::NotAllowedError, WrongPasswordMessage);
        std::map<std::uint32_t, std::string> names;
        if (authority == Authority::Parent) {
            for (const auto& [account, name] : names_->localAccounts()) names[account] = name;
            for (const auto& [account, record] : family_->records()) names.emplace(account, record.name);
            for (const CountedSession& session : sessionList_) names.emplace(session.account, "");
            for (auto& [account, name] : names)
                if (name.empty()) name = names_->nameOf(account);
        } else {
            names[own] = names_->nameOf(own);
        }
        readMachineRow();
        QVariantList rows;
        if (authority == Authority::Parent) rows << accountRow(contract::MachineAccount, "");
        for (const auto& [account, name] : names)
            if (account != 0) rows << accountRow(account, name);
        return answer(rows);
    });
}

void GuardLogic::setAccount(const CallerId& caller, const QString& password, std::uint32_t account, const QString& kind,
                            const QString& allowances, const QString& hours, GuardReply reply) {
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
        const auto parsed = parseWeekHours(hours.toStdString());
        if (!parsed)
            return reply(
                refusal(contract::InvalidArgumentError,
                        VESPRA_TEXT("允许的时段必须是“时:分-时:分”（例如 07:00-20:30），或者七个，用逗号隔开。")));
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
        sessionsNow(sessionList_);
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

void GuardLogic::grant(const CallerId& caller, const QString& password, std::uint32_t account, std::uint32_t seconds,
                       GuardReply reply) {
    changeTodayBy(Grant, caller, password, account, seconds, std::move(reply));
}

void GuardLogic::setLeft(const CallerId& caller, const QString& password, std::uint32_t account, std::uint32_t seconds,
                         GuardReply reply) {
    changeTodayBy(SetLeft, caller, password, account, seconds, std::move(reply));
}

void GuardLogic::takeBack(const CallerId& caller, const QString& password, std::uint32_t account, std::uint32_t seconds,
                          GuardReply reply) {
    changeTodayBy(TakeBack, caller, password, account, seconds, std::move(reply));
}

void GuardLogic::changeTodayBy(const TodaysChange& change, const CallerId& caller, const QString& password,
                               std::uint32_t account, std::uint32_t seconds, GuardReply reply) {
    if (!contract::withinLimits(change.method, {sizeOf(password)})) return gate_.refuseOversized(caller, reply);
    if (seconds < change.least || seconds > std::uint32_t(WholeDay)) {
        if (!gate_.admit(caller, reply)) return;
        return reply(refusal(contract::InvalidArgumentError, change.outOfBounds));
    }
    changeToday(caller, password, account, std::move(reply), [this, &change, account, seconds] {
        if (account == contract::MachineAccount)
            change.machine(engine_, int(seconds));
        else
            change.account(*family_, account, int(seconds));
        qCInfo(logGuard).noquote() << "account" << account << change.loggedBefore << seconds << change.loggedAfter
                                   << gate_.actingParent();
    });
}

void GuardLogic::changeToday(const CallerId& caller, const QString& password, std::uint32_t account, GuardReply reply,
                             std::function<void()> change) {
    if (!gate_.admit(caller, reply)) return;
    if (!family_) return reply(refusal(contract::FailedError, NoFamily));
    gate_.withAuthority(caller, password, std::move(reply), [=, this](std::uint32_t, Authority authority) {
        if (authority == Authority::WrongPassword) return answer(QString::fromUtf8(WrongPasswordMessage));
        if (authority != Authority::Parent) return answer(QString::fromUtf8(ParentsOnly));
        try {
            // The machine's row not read yet (no one counted on it so far): read now, so that the change is to it.
            if (account == contract::MachineAccount && !engine_.rowRead()) startUp();
            if (account == contract::MachineAccount && !engine_.rowRead())
                return GuardAnswer{{}, contract::FailedError, QString::fromStdString(startUpFailure_)};
            change();
        } catch (const VespraError& error) {
            return GuardAnswer{{}, contract::FailedError, QString::fromStdString(error.what())};
        }
        poweringOff_ = false;
        updateTick();
        publish();
        publishFaces(false);
        return answer(QString());
    });
}

void GuardLogic::history(const CallerId& caller, const QString& password, std::uint32_t account, int days,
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
            readMachineRow();
            machineAllowance = parseAllowance(engine_.CachedSetTime);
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
