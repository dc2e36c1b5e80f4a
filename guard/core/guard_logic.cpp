// SPDX-License-Identifier: GPL-3.0-or-later
#include "guard_logic.h"

#include <QAbstractEventDispatcher>

#include <algorithm>

#include "guard_contract.h"
#include "log.h"
#include "settings_change.h"
#include "time_text.h"
#include "vespra_error.h"

namespace vespra {
namespace {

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
    : QObject(parent), engine_(engine), view_(view), control_(engine), gate_(callers, ledger, budget, today),
      familyCalls_(gate_, *this, today), today_(std::move(today)), msecsUntilTomorrow_(std::move(msecsUntilTomorrow)),
      tick_([this] { onTick(); }), familyTick_([this] { familyTick(); }) {
    // Seconds ticked at once belong before the moment they are written at:
    // both counts are written then (SparseSaves writes the family's too).
    tick_.afterBurst = [this] { engine_.writeWaitingCount(); };
    familyTick_.afterBurst = [this] { engine_.writeWaitingCount(); };
    tick_.dueIn = [this] { return secondsUntilDue(); };
    familyTick_.dueIn = [this] { return secondsUntilDue(); };
    // Whatever a wake-up changed (a session, a pause, an account's time)
    // sets the next one, before the thread sleeps again.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread()))
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (sleepUpTo_ <= 1 || (!tick_.isActive() && !familyTick_.isActive())) return;
            const int due = secondsUntilDue();
            tick_.rearm(due);
            familyTick_.rearm(due);
        });
    // A call's answer comes once its caller is known: of the count as it is then.
    gate_.beforeActing = [this] { catchUp(); };
    gate_.matches = [this](const QString& typed) {
        // Only listed accounts logged on so far: the machine's row, and its password, is read now.
        if (!engine_.rowRead()) startUp();
        return control_.unlocks(typed.toStdString());
    };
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
        // A window of an account not listed in a family follows its own signals: it comes back too.
        for (const auto& [caller, face] : faces_)
            if (face.kind == QLatin1String(contract::UnlistedKind)) emit accountShowWindow(caller);
    };
    view_.onReport = [this](const std::string& text) { emit report(QString::fromStdString(text)); };
}

template <class Step>
void GuardLogic::run(Step&& step) {
    catchUp();
    try {
        step();
    } catch (const VespraError& error) {
        view_.reportError(error.what());
    }
    publish();
}

void GuardLogic::startUp() {
    // The password may have changed in the store: what was known of it goes.
    gate_.forgetChecks();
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
    catchUp();
    tick_.stop();
    familyTick_.stop();
    engine_.flushStore();
    saveFamilyCounts();
}

void GuardLogic::armMidnight() {
    // A little after it, so that the date read then is the new one; a clock
    // set while it waits is met by the check every minute.
    midnight_.start(static_cast<int>(std::min<qint64>(msecsUntilTomorrow_() + 500, 3600 * 1000)));
}

void GuardLogic::checkDay() {
    catchUp();  // the seconds before midnight are the day's that ends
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

void GuardLogic::catchUp() {
    // From inside a tick, its own seconds come in its own order.
    if (tick_.ticking() || familyTick_.ticking()) return;
    tick_.catchUp();
    familyTick_.catchUp();
}

int GuardLogic::secondsUntilDue() const {
    if (sleepUpTo_ <= 1) return 1;
    // A new day is counted on from its first second.
    qint64 due = std::min<qint64>(sleepUpTo_, (msecsUntilTomorrow_() + 999) / 1000);
    // The machine's minute left (its window comes back) and its end.
    if (sessions_ && view_.tickEnabled())
        if (const auto left = ticksLeft(view_.shown().display))
            due = std::min<qint64>(due, *left > 60 ? *left - 60 : *left);
    if (family_ && familyChanged_ && familyTick_.isActive()) return 1;
    if (family_) due = std::min<qint64>(due, family_->secondsUntilDue(sessionList_));
    return int(std::max<qint64>(due, 1));
}

void GuardLogic::updateTick() {
    if (sessions_ && view_.tickEnabled()) {
        if (!machineOwed_ && !tick_.isActive()) {
            machineOwed_ = true;
            tick_.owe(missedSinceLastSave([this](const CountedSession& session) {
                          return machineSessionIds_.count(session.id) != 0;
                      }).value_or(0));
        }
        tick_.start();
    } else if (tick_.isActive()) {
        tick_.stop();
        // A count saved only now and then (SparseSaves) is saved as it stops.
        engine_.flushStore();
    }
}

void GuardLogic::countedUntil(std::optional<qint64> lastSavedMs) {
    lastSavedMs_ = lastSavedMs;
    if (!lastSavedMs)
        qCDebug(logGuard) << "no earlier run saved in this boot";
    else
        qCDebug(logGuard).noquote() << "an earlier run last saved at"
                                    << QDateTime::fromMSecsSinceEpoch(*lastSavedMs).toString(Qt::ISODateWithMs);
}

std::optional<int> GuardLogic::missedSinceLastSave(const std::function<bool(const CountedSession&)>& countsOnIt) const {
    if (!lastSavedMs_) return 0;
    // Nothing counted since the last save is in the store: each session
    // counted now was uncounted from then, or from its log-on if it came
    // later (a guard killed before its first save, or down when the session
    // began), until this run first knew the sessions. A session whose start
    // cannot be told is charged nothing.
    std::optional<qint64> from;
    for (const CountedSession& session : sessionList_)
        if (!session.locked && session.sinceMs > 0 && countsOnIt(session))
            from = std::min(from.value_or(session.sinceMs), session.sinceMs);
    if (!from) {
        qCDebug(logGuard) << "no session counted now has a known start: nothing is owed yet";
        return std::nullopt;
    }
    // To the nearest second: neither the part of a second lost nor one more.
    const qint64 since = std::max(*from, *lastSavedMs_);
    const qint64 until = std::min(wallMsecsNow(), firstListedMs_.value_or(wallMsecsNow()));
    const qint64 missed = std::clamp<qint64>((until - since + 500) / 1000, 0, PacedTick::MostAtOnce);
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
    if (catchingUp()) return;
    GuardState now = view_.shown();
    now.counting = tick_.isActive();
    if (now == expected_) return;
    expected_ = now;
    ticksSinceChanged_ = 0;
    emit changed(QString::fromStdString(now.display), now.startEnabled, now.counting,
                 QString::fromStdString(now.trayHint));
    // A window of an account not listed in a family follows its own AccountChanged: told with Changed.
    for (auto& [caller, face] : faces_) {
        if (face.kind != QLatin1String(contract::UnlistedKind)) continue;
        face.expected = now;
        emit accountChanged(caller, face.kind, QString::fromStdString(now.display), now.startEnabled, now.counting,
                            QString::fromStdString(now.trayHint));
    }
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

std::string GuardLogic::readForChange() {
    if (!engine_.rowRead()) startUp();
    return engine_.rowRead() ? std::string() : startUpFailure_;
}

void GuardLogic::changedToday() {
    familyChanged_ = true;
    poweringOff_ = false;
    updateTick();
    publish();
    publishFaces(false);
}

void GuardLogic::forgetCaller(const CallerId& caller) {
    gate_.forget(caller);
    faces_.erase(caller);
}

void GuardLogic::authorize(const CallerId& caller, GuardReply reply) {
    if (!gate_.admit(caller, reply)) return;
    gate_.authorize(caller, std::move(reply));
}

void GuardLogic::start(const CallerId& caller) {
    gate_.callers().accountOf(caller, [this](std::optional<std::uint32_t> account) {
        catchUp();
        if (account && family_ && family_->kindOf(*account) == AccountKind::Limited) {
            family_->pause(*account, false);
            familyChanged_ = true;
            return publishFaces(false);
        }
        run([this] { control_.start(); });
    });
}

void GuardLogic::pause(const CallerId& caller, const QString& password, GuardReply reply) {
    if (!contract::withinLimits("Pause", {sizeOf(password)})) return gate_.refuseOversized(caller, reply);
    if (!gate_.admit(caller, reply)) return;
    if (!isPasswordArgument(password)) return reply(refusal(contract::InvalidArgumentError, PasswordNotDigitsMessage));
    gate_.callers().accountOf(caller, [=, this](std::optional<std::uint32_t> account) mutable {
        catchUp();
        const bool own = account && family_ && family_->kindOf(*account) == AccountKind::Limited;
        gate_.whenAllowed(caller, password, std::move(reply), [this, password, own, account](bool matches) {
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
    if (!contract::withinLimits("CheckPassword", {sizeOf(password)})) return gate_.refuseOversized(caller, reply);
    if (!gate_.admit(caller, reply)) return;
    if (!isPasswordArgument(password)) return reply(refusal(contract::InvalidArgumentError, PasswordNotDigitsMessage));
    gate_.whenAllowed(caller, password, std::move(reply), [](bool matches) { return answer(matches); });
}

void GuardLogic::saveSettings(const CallerId& caller, const QString& currentPassword, const QString& allowance,
                              const QString& newPassword, const QString& confirmation, GuardReply reply) {
    if (!contract::withinLimits(
            "SaveSettings", {sizeOf(currentPassword), sizeOf(allowance), sizeOf(newPassword), sizeOf(confirmation)}))
        return gate_.refuseOversized(caller, reply);
    if (!gate_.admit(caller, reply)) return;
    if (!isPasswordArgument(currentPassword) || !isPasswordArgument(newPassword) || !isPasswordArgument(confirmation))
        return reply(refusal(contract::InvalidArgumentError, PasswordNotDigitsMessage));
    if (!isAllowanceArgument(allowance))
        return reply(refusal(contract::InvalidArgumentError, VESPRA_TEXT("关机时间必须是“分:秒”格式（mm:ss）。")));
    // Saved on the password, or on the caller's standing as the parent (the
    // administrator's own window on Windows, root) when none is given.
    gate_.withAuthority(caller, currentPassword, std::move(reply), [=, this](std::uint32_t, Authority authority) {
        if (authority != Authority::Parent) return answer(QString::fromUtf8(WrongPasswordMessage));
        // Saved to the row as it is: one no log-on has read yet (and no
        // password check, which reads it) is read first, or nothing is saved.
        if (const std::string failed = readForChange(); !failed.empty())
            return GuardAnswer{{}, contract::FailedError, QString::fromStdString(failed)};
        GuardAnswer saved;
        try {
            saved.value = QString::fromStdString(control_.saveSettingsAsParent(
                allowance.toStdString(), newPassword.toStdString(), confirmation.toStdString()));
            if (saved.value.toString().isEmpty())
                qCInfo(logGuard).noquote()
                    << "the machine's settings were saved (allowance" << allowance
                    << (newPassword.isEmpty() ? ")" : "and a new password)") << "by" << gate_.actingParent();
        } catch (const VespraError& error) {
            // The caller sees the failure as the answer; the store is as it was.
            saved = GuardAnswer{{}, contract::FailedError, QString::fromStdString(error.what())};
        }
        gate_.forgetChecks();  // the password may be another now
        publish();
        return saved;
    });
}

}  // namespace vespra
