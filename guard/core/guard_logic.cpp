// SPDX-License-Identifier: GPL-3.0-or-later
#include "guard_logic.h"

#include <algorithm>

#include "guard_contract.h"
#include "log.h"
#include "settings_change.h"
#include "time_text.h"
#include "vespra_error.h"

namespace vespra {
namespace {

GuardAnswer refusal(const char* error, const char* text) { return GuardAnswer{{}, error, QString::fromUtf8(text)}; }
GuardAnswer answer(QVariant value) { return GuardAnswer{std::move(value), nullptr, {}}; }

std::size_t sizeOf(const QString& text) { return std::size_t(text.size()); }

static_assert(contract::LongestPassword == LongestPassword, "the contract's password is the settings' password");

}  // namespace

GuardAnswer tooLongRefusal() { return refusal(contract::InvalidArgumentError, VESPRA_TEXT("参数太长，没有读它。")); }

bool isPasswordArgument(const QString& text) {
    return text.size() <= qsizetype(LongestPassword) && vespra::isPasswordText(text.toStdString());
}

bool isAllowanceArgument(const QString& text) {
    if (text.size() != 5 || text[2] != u':') return false;
    for (qsizetype i : {0, 1, 3, 4})
        if (text[i] != u' ' && (text[i] < u'0' || text[i] > u'9')) return false;
    return true;
}

GuardLogic::GuardLogic(AllowanceEngine& engine, GuardView& view, Callers& callers, CheckLedger* ledger,
                       CheckLimiter::Budget budget, std::function<std::string()> today,
                       std::function<qint64()> msecsUntilTomorrow, QObject* parent)
    : QObject(parent), engine_(engine), view_(view), callers_(callers), control_(engine), limiter_(ledger, budget),
      rootExempt_(budget.rootExempt), today_(std::move(today)), msecsUntilTomorrow_(std::move(msecsUntilTomorrow)),
      tick_([this] { onTick(); }), familyTick_([this] { familyTick(); }) {
    midnight_.setSingleShot(true);
    midnight_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&midnight_, &QTimer::timeout, this, [this] {
        checkDay();
        armMidnight();
    });
    armMidnight();
    view_.onTickEnabled = [this](bool) { updateTick(); };
    view_.onShowWindow = [this] {
        publish();  // the window shows "01:00" as it comes back
        emit showWindow();
    };
    view_.onReport = [this](const std::string& text) { emit report(QString::fromStdString(text)); };
}

template <class Step>
void GuardLogic::run(Step&& step) {
    try {
        step();
    } catch (const VespraError& error) {
        view_.reportError(error.what());
    }
    publish();
}

void GuardLogic::startUp() {
    // The password may have changed in the store: what was known of it goes.
    checked_.clear();
    try {
        control_.startUp();
        startUpFailure_.clear();
    } catch (const VespraError& error) {
        // Reported at the start of each run of the same failure: a window
        // that opens later reads it from Reports.
        if (startUpFailure_ != error.what()) view_.reportError(error.what());
        startUpFailure_ = error.what();
    }
    updateTick();
    publish();
}

void GuardLogic::logOn() {
    qCDebug(logGuard) << "a counted log-on: a start-up";
    sessions_ = true;
    startUp();
}

void GuardLogic::lastLogOut() {
    qCDebug(logGuard) << "the last counted session ended: the count stops";
    sessions_ = false;
    updateTick();
    engine_.flushStore();
    publish();
}

void GuardLogic::stop() {
    tick_.stop();
    familyTick_.stop();
    engine_.flushStore();
}

void GuardLogic::armMidnight() {
    // A little after it, so that the date read then is the new one; a clock
    // set while it waits is met by the check every minute.
    midnight_.start(static_cast<int>(std::min<qint64>(msecsUntilTomorrow_() + 500, 3600 * 1000)));
}

void GuardLogic::checkDay() {
    if (sessions_ && engine_.newDayBegun()) {
        qCInfo(logGuard) << "a new day began: the machine's allowance starts again";
        startUp();
    }
}

bool GuardLogic::stillUsedUp() const {
    if (familyDecidesEnd()) return family_->everyoneOut(sessionList_, view_.shown().display == TimeUsedUp);
    return sessions_ && view_.shown().display == TimeUsedUp;
}

void GuardLogic::onTick() {
    expectWindowsToCount();
    run([this] { control_.tick(); });
}

void GuardLogic::updateTick() {
    if (sessions_ && view_.tickEnabled()) {
        if (!machineOwed_ && !tick_.isActive()) {
            machineOwed_ = true;
            tick_.owe(missedSinceLastSave(
                [this](const CountedSession& session) { return machineSessionIds_.count(session.id) != 0; }));
        }
        tick_.start();
    } else {
        tick_.stop();
    }
}

int GuardLogic::missedSinceLastSave(const std::function<bool(const CountedSession&)>& countsOnIt) const {
    if (!lastSavedMs_) return 0;
    // Nothing counted since the last save is in the store: each session
    // counted now was uncounted from then, or from its log-on if it came
    // later (a guard killed before its first save, or down when the session
    // began). A session whose start cannot be told is charged nothing.
    std::optional<qint64> from;
    for (const CountedSession& session : sessionList_)
        if (!session.locked && session.sinceMs > 0 && countsOnIt(session))
            from = std::min(from.value_or(session.sinceMs), session.sinceMs);
    if (!from) {
        qCDebug(logGuard) << "no session counted now has a known start: nothing is owed";
        return 0;
    }
    // To the nearest second: neither the part of a second lost nor one more.
    const qint64 since = std::max(*from, *lastSavedMs_);
    const qint64 missed = std::clamp<qint64>((wallMsecsNow() - since + 500) / 1000, 0, PacedTick::MostAtOnce);
    if (missed > 0) qCInfo(logGuard) << "no guard counted for" << missed << "s while a session was on: counted now";
    return int(missed);
}

void GuardLogic::expectWindowsToCount() { expectOneSecond(expected_, ticksSinceChanged_); }

void GuardLogic::expectOneSecond(GuardState& expected, int& ticksSinceChanged) {
    if (++ticksSinceChanged >= ResyncTicks) {
        expected = GuardState{"", false, false, ""};  // nothing matches it: a change is sent
        return;
    }
    if (!expected.counting) return;
    if (const auto next = nextDisplay(expected.display)) {
        expected.display = *next;
        expected.trayHint = std::string(CountingHintPrefix) + *next;
    }
}

void GuardLogic::publish() {
    GuardState now = view_.shown();
    now.counting = tick_.isActive();
    if (now == expected_) return;
    expected_ = now;
    ticksSinceChanged_ = 0;
    emit changed(QString::fromStdString(now.display), now.startEnabled, now.counting,
                 QString::fromStdString(now.trayHint));
}

void GuardLogic::readMachineRow() {
    if (!engine_.rowRead() && startUpFailure_.empty()) startUp();
}

QString GuardLogic::display() {
    readMachineRow();
    return QString::fromStdString(view_.shown().display);
}
bool GuardLogic::startEnabled() const { return view_.shown().startEnabled; }
bool GuardLogic::counting() const { return tick_.isActive(); }
QString GuardLogic::trayHint() const { return QString::fromStdString(view_.shown().trayHint); }
QString GuardLogic::allowance() {
    readMachineRow();
    return QString::fromStdString(engine_.CachedSetTime);
}

void GuardLogic::reportForThisRun(const std::string& text) {
    runFailures_.push_back(text);
    view_.reportError(text);
}

QStringList GuardLogic::reports() const {
    QStringList standing;
    for (const std::string& text : runFailures_) standing << QString::fromStdString(text);
    if (!startUpFailure_.empty()) standing << QString::fromStdString(startUpFailure_);
    for (const std::string& text : engine_.standingFailures())
        if (!standing.contains(QString::fromStdString(text))) standing << QString::fromStdString(text);
    return standing;
}

void GuardLogic::forgetCaller(const CallerId& caller) {
    checked_.erase(caller);
    authorised_.erase(caller);
    faces_.erase(caller);
    outstanding_.erase(caller);
}

bool GuardLogic::admit(const CallerId& caller, GuardReply& reply) {
    int& waiting = outstanding_[caller];
    if (waiting >= MostOutstanding) {
        reply(refusal(contract::TooManyChecksError, VESPRA_TEXT("同时的请求太多了，请等前面的有了回答再问。")));
        return false;
    }
    ++waiting;
    reply = [this, caller, reply = std::move(reply)](const GuardAnswer& answer) {
        if (const auto found = outstanding_.find(caller); found != outstanding_.end() && --found->second <= 0)
            outstanding_.erase(found);
        reply(answer);
    };
    return true;
}

bool GuardLogic::takeAuthority(const CallerId& caller) { return authorised_.erase(caller) != 0; }

void GuardLogic::refuseOversized(const CallerId& caller, const GuardReply& reply) {
    callers_.accountOf(caller, [this, reply](std::optional<std::uint32_t> account) {
        if (account && !(*account == 0 && rootExempt_)) limiter_.allow(*account, today_(), CheckLimiter::Clock::now());
        noteOversized(account);
        reply(tooLongRefusal());
    });
}

std::optional<int> GuardLogic::dueLine(PacedLines& lines, std::int64_t account) {
    auto& [logged, since] = lines[account];
    ++since;
    const auto now = CheckLimiter::Clock::now();
    if (logged != CheckLimiter::Clock::time_point{} && now - logged < std::chrono::minutes(1)) return std::nullopt;
    logged = now;
    return std::exchange(since, 0);
}

QString GuardLogic::named(std::optional<std::uint32_t> account) const {
    if (!account) return QStringLiteral("(unknown)");
    const std::string name = names_ ? names_->nameOf(*account) : std::string();
    return name.empty() ? QString::number(*account)
                        : QStringLiteral("%1 (%2)").arg(*account).arg(QString::fromStdString(name));
}

void GuardLogic::noteWrongPassword(std::uint32_t account) {
    if (const auto since = dueLine(wrongPasswords_, account))
        qCInfo(logGuard).noquote() << "a wrong password from account" << named(account) << "(" << *since
                                   << "since the last such line)";
}

void GuardLogic::noteOversized(std::optional<std::uint32_t> account) {
    if (const auto since = dueLine(oversized_, account ? std::int64_t(*account) : -1))
        qCInfo(logGuard).noquote() << "a call with a text longer than the guard reads, refused, from account"
                                   << named(account) << "(" << *since << "since the last such line)";
}

void GuardLogic::whenAllowed(const CallerId& caller, const QString& typed, GuardReply reply,
                             std::function<GuardAnswer(bool)> check) {
    callers_.accountOf(caller, [this, caller, typed, reply = std::move(reply),
                                check = std::move(check)](std::optional<std::uint32_t> account) {
        if (!account) return reply(refusal(contract::FailedError, VESPRA_TEXT("无法确定是哪个账户在询问密码。")));
        // A text this caller has had checked lately is answered from that
        // check: a person typing never spends the budget on it twice.
        auto& known = checked_[caller];
        if (const auto found = known.find(typed); found != known.end()) return reply(check(found->second));
        // The system's own account may change the store at will anyway; an administrator's yes is the parent's.
        const bool free = (*account == 0 && rootExempt_) || callers_.speaksAsParent(caller) || takeAuthority(caller);
        if (!free && !limiter_.allow(*account, today_(), CheckLimiter::Clock::now())) {
            qCDebug(logGuard) << "a password check of account" << *account << "refused: budget spent";
            return reply(refusal(contract::TooManyChecksError, VESPRA_TEXT("密码试得太频繁了，请过一会儿再试。")));
        }
        // Only listed accounts logged on so far: the machine's row, and its password, is read now.
        if (!engine_.rowRead()) startUp();
        const bool matched = control_.unlocks(typed.toStdString());
        qCDebug(logGuard) << "a password check of account" << *account << (matched ? "matched" : "did not match");
        if (!matched) noteWrongPassword(*account);
        auto& remembered = checked_[caller];
        if (remembered.size() >= RememberedChecks) remembered.clear();
        remembered[typed] = matched;
        reply(check(matched));
    });
}

void GuardLogic::start(const CallerId& caller) {
    callers_.accountOf(caller, [this](std::optional<std::uint32_t> account) {
        if (account && family_ && family_->kindOf(*account) == AccountKind::Limited) {
            family_->pause(*account, false);
            return publishFaces(false);
        }
        run([this] { control_.start(); });
    });
}

void GuardLogic::pause(const CallerId& caller, const QString& password, GuardReply reply) {
    if (!contract::withinLimits("Pause", {sizeOf(password)})) return refuseOversized(caller, reply);
    if (!admit(caller, reply)) return;
    if (!isPasswordArgument(password)) return reply(refusal(contract::InvalidArgumentError, PasswordNotDigitsMessage));
    callers_.accountOf(caller, [=, this](std::optional<std::uint32_t> account) mutable {
        const bool own = account && family_ && family_->kindOf(*account) == AccountKind::Limited;
        whenAllowed(caller, password, std::move(reply), [this, password, own, account](bool matches) {
            bool paused = false;
            if (matches && own) {
                family_->pause(*account, true);
                paused = true;
                publishFaces(false);
            } else if (matches) {
                run([&] { paused = control_.pause(password.toStdString()); });
            }
            return answer(paused);
        });
    });
}

void GuardLogic::checkPassword(const CallerId& caller, const QString& password, GuardReply reply) {
    if (!contract::withinLimits("CheckPassword", {sizeOf(password)})) return refuseOversized(caller, reply);
    if (!admit(caller, reply)) return;
    if (!isPasswordArgument(password)) return reply(refusal(contract::InvalidArgumentError, PasswordNotDigitsMessage));
    whenAllowed(caller, password, std::move(reply), [](bool matches) { return answer(matches); });
}

void GuardLogic::saveSettings(const CallerId& caller, const QString& currentPassword, const QString& allowance,
                              const QString& newPassword, const QString& confirmation, GuardReply reply) {
    if (!contract::withinLimits(
            "SaveSettings", {sizeOf(currentPassword), sizeOf(allowance), sizeOf(newPassword), sizeOf(confirmation)}))
        return refuseOversized(caller, reply);
    if (!admit(caller, reply)) return;
    if (!isPasswordArgument(currentPassword) || !isPasswordArgument(newPassword) || !isPasswordArgument(confirmation))
        return reply(refusal(contract::InvalidArgumentError, PasswordNotDigitsMessage));
    if (!isAllowanceArgument(allowance))
        return reply(refusal(contract::InvalidArgumentError, VESPRA_TEXT("关机时间必须是“分:秒”格式（mm:ss）。")));
    // Saved on the password, or on the caller's standing as the parent (the
    // administrator's own window on Windows, root) when none is given.
    withAuthority(caller, currentPassword, std::move(reply), [=, this](std::uint32_t, Authority authority) {
        if (authority != Authority::Parent) return answer(QString::fromUtf8(WrongPasswordMessage));
        GuardAnswer saved;
        try {
            saved.value = QString::fromStdString(control_.saveSettingsAsParent(
                allowance.toStdString(), newPassword.toStdString(), confirmation.toStdString()));
            if (saved.value.toString().isEmpty())
                qCInfo(logGuard).noquote()
                    << "the machine's settings were saved (allowance" << allowance
                    << (newPassword.isEmpty() ? ")" : "and a new password)") << "by" << actingParent_;
        } catch (const VespraError& error) {
            // The caller sees the failure as the answer; the store is as it was.
            saved = GuardAnswer{{}, contract::FailedError, QString::fromStdString(error.what())};
        }
        checked_.clear();  // the password may be another now
        publish();
        return saved;
    });
}

void GuardLogic::authorize(const CallerId& caller, GuardReply reply) {
    if (!admit(caller, reply)) return;
    callers_.accountOf(caller, [this, caller, reply = std::move(reply)](std::optional<std::uint32_t> account) {
        if (!account) return reply(refusal(contract::FailedError, VESPRA_TEXT("无法确定是哪个账户在询问。")));
        const bool root = *account == 0 && rootExempt_;
        if (!root && (authorizingAll_ >= MostAuthorizing || authorizing_[*account] >= MostAuthorizingPerAccount ||
                      !authorizations_.allow(*account, today_(), CheckLimiter::Clock::now()))) {
            qCDebug(logGuard) << "an administrator's check for account" << *account << "refused: too many";
            return reply(
                refusal(contract::TooManyChecksError, VESPRA_TEXT("管理员验证请求得太频繁了，请过一会儿再试。")));
        }
        ++authorizingAll_;
        ++authorizing_[*account];
        callers_.authorise(caller, [this, caller, account = *account, reply](bool authorised) {
            --authorizingAll_;
            if (--authorizing_[account] <= 0) authorizing_.erase(account);
            if (authorised) authorised_.insert(caller);
            reply(answer(authorised));
        });
    });
}

}  // namespace vespra
