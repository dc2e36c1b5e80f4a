// SPDX-License-Identifier: GPL-3.0-or-later
#include "guard_face.h"

#include <algorithm>

#include "account_ids.h"

#include "allowance_engine.h"
#include "guard_contract.h"
#include "time_text.h"
#include "warning_steps.h"

namespace vespra {

GuardFace::GuardFace(MainView& view, std::function<void(bool)> onCounting)
    : view_(view), onCounting_(std::move(onCounting)) {
    mirror_.setTimerType(Qt::PreciseTimer);
    mirror_.setSingleShot(true);
    QObject::connect(&mirror_, &QTimer::timeout, this, [this] {
        catchUp();
        schedule();
    });
    view_.onLooked([this] {
        catchUp();
        schedule();
    });
}

GuardFace::~GuardFace() { view_.onLooked({}); }

void GuardFace::show(const QString& display, bool startEnabled, bool counting, const QString& trayHint) {
    if (away_) view_.showGuardAway(away_ = false);
    view_.setDisplayText(display.toStdString());
    view_.setStartEnabled(startEnabled);
    view_.setTrayHint(trayHint.toStdString());
    // In step with the guard's tick, which has just sent this.
    counting_ = counting;
    wordDisplay_ = display.toStdString();
    wordTime_.start();
    schedule();
    if (onCounting_) onCounting_(counting);
}

void GuardFace::showKind(const QString& kind) {
    if (kind == shownKind_) return;
    shownKind_ = kind;
    const CountOwner owner = kind == QLatin1String("exempt")                 ? CountOwner::Parent
                             : kind == QLatin1String("limited")              ? CountOwner::Child
                             : kind == QLatin1String(contract::UnlistedKind) ? CountOwner::Unlisted
                                                                             : CountOwner::Machine;
    view_.showOwner(owner, ownLoginName());
}

std::string GuardFace::hintPrefix() const {
    return std::string(shownKind_ == QLatin1String("limited") ? AccountHintPrefix : CountingHintPrefix);
}

void GuardFace::showWindow() {
    // The window shows "01:00" as it comes back, and counts on in step with that tick.
    if (counting_) {
        wordDisplay_ = std::string(OneMinuteLeft);
        wordTime_.start();
        view_.setDisplayText(wordDisplay_);
        view_.setTrayHint(hintPrefix() + wordDisplay_);
    }
    view_.showNormal();
    schedule();
}

void GuardFace::report(const QString& text) {
    shownReports_.insert(text);
    view_.reportError(text.toStdString());
}

void GuardFace::showStanding(const QStringList& standing) {
    QSet<QString> stillShown;
    for (const QString& text : standing) {
        if (!shownReports_.contains(text)) view_.reportError(text.toStdString());
        stillShown.insert(text);
    }
    // One that no longer holds may be shown again if it comes back.
    shownReports_ = stillShown;
}

std::int64_t GuardFace::ticksSinceWord() const {
    // A precise timer may fire a millisecond or two before its second.
    constexpr std::int64_t EarlyMs = 50;
    return (wordTime_.elapsed() + EarlyMs) / 1000;
}

void GuardFace::catchUp() {
    if (!counting_) return;
    const auto now = displayAfter(wordDisplay_, ticksSinceWord());
    if (!now || *now == view_.displayText()) return;
    view_.setDisplayText(*now);
    view_.setTrayHint(hintPrefix() + *now);
    if (onCounting_) onCounting_(true);
}

void GuardFace::schedule() {
    mirror_.stop();
    const auto ticks = counting_ ? ticksLeft(wordDisplay_) : std::nullopt;
    if (!ticks) return;
    const std::int64_t counted = ticksSinceWord();
    const std::int64_t left = *ticks - counted;
    // "00:00": what comes next is the guard's to say.
    if (left <= 0) return;
    std::int64_t next = counted + 1;
    if (!view_.eachSecondSeen()) {
        // Only the desktop's warnings are due unseen; none left, the next look catches up.
        std::optional<std::int64_t> step;
        for (const int seconds : WarningSeconds)
            if (seconds < left && (!step || left - seconds < *step)) step = left - seconds;
        if (!step) return;
        next = counted + *step;
    }
    mirror_.start(int(std::max<std::int64_t>(0, next * 1000 - wordTime_.elapsed())));
}

void GuardFace::lost(const QString& awayHint) {
    counting_ = false;
    mirror_.stop();
    view_.setTrayHint(awayHint.toStdString());
    away_ = true;
    view_.showGuardAway(true);
    if (onCounting_) onCounting_(false);
}

}  // namespace vespra
