// SPDX-License-Identifier: GPL-3.0-or-later
#include "guard_service.h"

#include <algorithm>

#include "log.h"
#include "qt_clock.h"
#include "settings_change.h"
#include "time_text.h"
#include "vespra_error.h"

namespace vespra {
namespace {

// Puts the allowance engine on the bus: calls and timers drive control_, and what it leaves in
// view_ goes out through publish. That compares the view with expected_, the state the windows are
// presumed to show, and signals a difference. The password methods check the form of their texts
// first, then pass through whenAllowed, which finds the caller's account, applies its check budget
// and replies later. The one-second tick runs while both sessions_ and the view's tick flag are
// set, so a change to either must be followed by updateTick.
constexpr const char* InvalidArgumentError = "org.vespra.Guard.Error.InvalidArgument";
constexpr const char* TooManyChecksError = "org.vespra.Guard.Error.TooManyChecks";
constexpr const char* FailedError = "org.vespra.Guard.Error.Failed";

// Looked at before anything else is done with the text, its size first: a long
// text is refused without being converted.
bool isPasswordText(const QString& text) {
    return text.size() <= qsizetype(LongestPassword) && vespra::isPasswordText(text.toStdString());
}

// What the dialog's masked box sends: "mm:ss", a position left blank as a space.
bool isAllowanceText(const QString& text) {
    // The length test comes first, which keeps the indexes below in range. Only the form is
    // judged: " 5:30" and "99:99" pass, "5:30" does not.
    if (text.size() != 5 || text[2] != u':') return false;
    for (qsizetype i : {0, 1, 3, 4})
        if (text[i] != u' ' && (text[i] < u'0' || text[i] > u'9')) return false;
    return true;
}

}  // namespace

GuardService::GuardService(AllowanceEngine& engine, GuardView& view, QDBusConnection bus, CheckLedger* ledger,
                           CheckLimiter::Budget budget, std::function<std::string()> today, QObject* parent)
    : QObject(parent), engine_(engine), view_(view), bus_(bus), control_(engine), limiter_(ledger, budget),
      rootExempt_(budget.rootExempt), today_(std::move(today)), accounts_(bus), polkit_(bus) {
    tick_.setTimerType(Qt::PreciseTimer);
    tick_.setInterval(1000);
    QObject::connect(&tick_, &QTimer::timeout, this, [this] { onTick(); });
    midnight_.setSingleShot(true);
    midnight_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&midnight_, &QTimer::timeout, this, [this] {
        checkDay();
        armMidnight();
    });
    armMidnight();
    // The argument can be ignored because the view stores the flag before it calls this hook, and
    // updateTick reads it from there.
    view_.onTickEnabled = [this](bool) { updateTick(); };
    view_.onShowWindow = [this] {
        publish();  // the window shows "01:00" as it comes back
        emit ShowWindow();
    };
    view_.onReport = [this](const std::string& text) { emit Report(QString::fromStdString(text)); };
    accounts_.onGone = [this](const QString& name) { forgetCaller(name); };
}

// Publishes after a failed step too, since the step may have changed the view before it threw.
// Only VespraError is caught; another exception passes through and nothing is published.
template <class Step>
void GuardService::run(Step&& step) {
    try {
        step();
    } catch (const VespraError& error) {
        view_.reportError(error.what());
    }
    publish();
}

void GuardService::startUp() {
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

void GuardService::logOn() {
    qCDebug(logGuard) << "a counted log-on: a start-up";
    // Set before the start-up, whose updateTick would otherwise leave the tick stopped.
    sessions_ = true;
    startUp();
}

void GuardService::lastLogOut() {
    qCDebug(logGuard) << "the last counted session ended: the count stops";
    sessions_ = false;
    updateTick();
    engine_.flushStore();
    publish();
}

void GuardService::armMidnight() {
    // A little after it, so that the date read then is the new one; a clock
    // set while it waits is met by the check every minute.
    midnight_.start(static_cast<int>(std::min<qint64>(msecsUntilTomorrow() + 500, 3600 * 1000)));
}

void GuardService::checkDay() {
    if (sessions_ && engine_.newDayBegun()) {
        qCDebug(logGuard) << "a new day began";
        startUp();
    }
}

bool GuardService::stillUsedUp() const { return sessions_ && view_.shown().display == TimeUsedUp; }

// Each pass counts one second that is due. If the thread was held until 3200 ms with nextTickAt_
// at 1000, three ticks run and 4000 is next. The timer is tested again on each pass because a tick
// may stop the count.
void GuardService::onTick() {
    for (int ticks = 0; ticks < MostTicksAtOnce && tick_.isActive() && counted_.elapsed() + EarlyMs >= nextTickAt_;
         ++ticks) {
        // Moved on before the tick runs: should the tick stop and restart the count, updateTick
        // sets this afresh and that value must stand.
        nextTickAt_ += 1000;
        // Must come before the tick, because publish at the end of run compares the engine's state
        // with what the windows have counted to by then.
        expectWindowsToCount();
        run([this] { control_.tick(); });
    }
    // Behind by more than it may catch up with: the rest is not counted.
    if (counted_.elapsed() >= nextTickAt_) nextTickAt_ = counted_.elapsed() / 1000 * 1000 + 1000;
}

void GuardService::updateTick() {
    if (sessions_ && view_.tickEnabled()) {
        // A tick already running keeps its pace: restarting counted_ on each call would put off
        // the second under way.
        if (!tick_.isActive()) {
            counted_.start();
            nextTickAt_ = 1000;
            tick_.start();
        }
    } else {
        tick_.stop();
    }
}

void GuardService::expectWindowsToCount() {
    if (++ticksSinceChanged_ >= ResyncTicks) {
        expected_ = GuardState{"", false, false, ""};  // nothing matches it: Changed comes
        return;
    }
    if (!expected_.counting) return;
    // If this gives "04:59" after "05:00" and the engine arrives there too, publish stays silent.
    // When it gives nothing, the old expectation stays and a differing state is signalled.
    if (const auto next = nextDisplay(expected_.display)) {
        expected_.display = *next;
        expected_.trayHint = std::string(CountingHintPrefix) + *next;
    }
}

void GuardService::publish() {
    GuardState now = view_.shown();
    // Taken from the timer and not from the view, whose flag may be set while no session exists.
    now.counting = tick_.isActive();
    if (now == expected_) return;
    expected_ = now;
    ticksSinceChanged_ = 0;
    emit Changed(QString::fromStdString(now.display), now.startEnabled, now.counting,
                 QString::fromStdString(now.trayHint));
}

QString GuardService::display() const { return QString::fromStdString(view_.shown().display); }
bool GuardService::startEnabled() const { return view_.shown().startEnabled; }
bool GuardService::counting() const { return tick_.isActive(); }
QString GuardService::trayHint() const { return QString::fromStdString(view_.shown().trayHint); }
QString GuardService::allowance() const { return QString::fromStdString(engine_.CachedSetTime); }

// The start-up failure comes first, and a text that also stands in the engine's list is given
// once.
QStringList GuardService::reports() const {
    QStringList standing;
    if (!startUpFailure_.empty()) standing << QString::fromStdString(startUpFailure_);
    for (const std::string& text : engine_.standingFailures())
        if (!standing.contains(QString::fromStdString(text))) standing << QString::fromStdString(text);
    return standing;
}

// Returns false so that a bool method can return the call directly. On the bus the error is the
// reply and that value is not sent; a local caller sees just false.
bool GuardService::refuse(const char* name, const std::string& text) {
    if (calledFromDBus()) sendErrorReply(QString::fromUtf8(name), QString::fromStdString(text));
    return false;
}

// What was remembered and authorised lasts no longer than the connection it belongs to.
void GuardService::forgetCaller(const QString& uniqueName) {
    checked_.erase(uniqueName);
    authorised_.erase(uniqueName);
}

QVariant GuardService::whenAllowed(const QString& typed, std::function<QVariant(bool)> check) {
    const auto verify = [this](const QString& text) { return control_.unlocks(text.toStdString()); };
    // A local call is answered at once, with neither the budget nor the remembered checks
    // involved.
    if (!calledFromDBus()) return check(verify(typed));
    setDelayedReply(true);
    // Copied now, because the context's message is only valid during the call and the reply is
    // sent after it has returned.
    const QDBusMessage call = message();
    const QString caller = call.service();
    // An answer that is no value has been sent by check itself (an error).
    const auto answer = [this, call](const QVariant& value) {
        if (value.isValid()) bus_.send(call.createReply(value));
    };
    accounts_.accountOf(
        caller, [this, call, caller, typed, check = std::move(check), verify, answer](std::optional<uint> uid) {
            if (!uid) {
                bus_.send(call.createErrorReply(QString::fromLatin1(FailedError),
                                                QStringLiteral("无法确定是哪个账户在询问密码。")));
                return;
            }
            // A text this caller has had checked lately is answered from that
            // check: a person typing never spends the budget on it twice.
            auto& known = checked_[caller];
            // Only the verdict is reused; check itself runs again, so a second Pause with a known
            // password still acts.
            if (const auto found = known.find(typed); found != known.end()) return answer(check(found->second));
            // root may change the store at will anyway; polkit's yes is the parent's.
            const bool free = (*uid == 0 && rootExempt_) || authorised_.count(caller);
            // A free caller is let through before the limiter is asked and so spends nothing. The
            // budget goes by account while remembered texts go by connection: a new connection
            // starts with none of them but meets the same budget.
            if (!free && !limiter_.allow(*uid, today_(), CheckLimiter::Clock::now())) {
                qCDebug(logGuard) << "a password check of account" << *uid << "refused: budget spent";
                bus_.send(call.createErrorReply(QString::fromLatin1(TooManyChecksError),
                                                QStringLiteral("密码试得太频繁了，请过一会儿再试。")));
                return;
            }
            const bool matched = verify(typed);
            qCDebug(logGuard) << "a password check of account" << *uid << (matched ? "matched" : "did not match");
            auto& remembered = checked_[caller];
            // At 32 texts the whole memory is dropped before the new one goes in, so it never
            // grows past that.
            if (remembered.size() >= RememberedChecks) remembered.clear();
            // Stored before check runs: a successful SaveSettings clears checked_ inside it, and
            // storing afterwards would bring back a verdict on the former password. For the same
            // reason neither reference into the map may be used after check.
            remembered[typed] = matched;
            answer(check(matched));
        });
    return {};
}

void GuardService::Start() {
    run([this] { control_.start(); });
}

bool GuardService::Pause(const QString& password) {
    if (!isPasswordText(password)) return refuse(InvalidArgumentError, PasswordNotDigitsMessage);
    return whenAllowed(password,
                       [this, password](bool matches) {
                           // Stays false when the password is wrong or when run catches a failure,
                           // which then reaches the windows as a Report.
                           bool paused = false;
                           if (matches) run([&] { paused = control_.pause(password.toStdString()); });
                           return QVariant(paused);
                       })
        .toBool();
}

bool GuardService::CheckPassword(const QString& password) {
    if (!isPasswordText(password)) return refuse(InvalidArgumentError, PasswordNotDigitsMessage);
    return whenAllowed(password, [](bool matches) { return QVariant(matches); }).toBool();
}

QString GuardService::SaveSettings(const QString& currentPassword, const QString& allowance, const QString& newPassword,
                                   const QString& confirmation) {
    // Form is checked before anything is looked up, so a malformed request costs no password
    // check.
    if (!isPasswordText(currentPassword) || !isPasswordText(newPassword) || !isPasswordText(confirmation)) {
        refuse(InvalidArgumentError, PasswordNotDigitsMessage);
        return {};
    }
    if (!isAllowanceText(allowance)) {
        refuse(InvalidArgumentError, "关机时间必须是“分:秒”格式（mm:ss）。");
        return {};
    }
    const bool fromBus = calledFromDBus();
    const QDBusMessage call = fromBus ? message() : QDBusMessage();
    return whenAllowed(currentPassword,
                       [=, this](bool matches) -> QVariant {
                           // A wrong password is an ordinary text reply, not a bus error, unlike
                           // malformed input or a failed save.
                           if (!matches) return QString::fromUtf8(WrongPasswordMessage);
                           QString refusal;
                           try {
                               refusal = QString::fromStdString(
                                   control_.saveSettings(currentPassword.toStdString(), allowance.toStdString(),
                                                         newPassword.toStdString(), confirmation.toStdString()));
                           } catch (const VespraError& error) {
                               // The caller sees the failure as the reply; the store is as it was.
                               publish();
                               if (fromBus)
                                   bus_.send(call.createErrorReply(QString::fromLatin1(FailedError),
                                                                   QString::fromStdString(error.what())));
                               // The invalid value keeps whenAllowed from sending a second reply
                               // after the error.
                               return QVariant();
                           }
                           checked_.clear();  // the password may be another now
                           publish();
                           return refusal;
                       })
        .toString();
}

bool GuardService::Authorize() {
    if (!calledFromDBus()) return false;
    setDelayedReply(true);
    const QDBusMessage call = message();
    polkit_.authorise(call.service(), [this, call](bool authorised) {
        // Remembered for this connection only. It lifts the limit on password checks but does not
        // stand in for the password.
        if (authorised) authorised_.insert(call.service());
        bus_.send(call.createReply(authorised));
    });
    // Not sent to the caller: the delayed reply above carries polkit's answer.
    return false;
}

}  // namespace vespra
