// SPDX-License-Identifier: GPL-3.0-or-later
#include "guard_face.h"

#include "account_ids.h"

#include "allowance_engine.h"
#include "guard_contract.h"
#include "time_text.h"

namespace vespra {

GuardFace::GuardFace(MainView& view, std::function<void(bool)> onCounting)
    : view_(view), onCounting_(std::move(onCounting)) {
    mirror_.setTimerType(Qt::PreciseTimer);
    mirror_.setInterval(1000);
    QObject::connect(&mirror_, &QTimer::timeout, this, [this] { countOn(); });
}

void GuardFace::show(const QString& display, bool startEnabled, bool counting, const QString& trayHint) {
    if (away_) view_.showGuardAway(away_ = false);
    view_.setDisplayText(display.toStdString());
    view_.setStartEnabled(startEnabled);
    view_.setTrayHint(trayHint.toStdString());
    // In step with the guard's tick, which has just sent this.
    if (counting)
        mirror_.start();
    else
        mirror_.stop();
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
    if (mirror_.isActive()) {
        view_.setDisplayText(std::string(OneMinuteLeft));
        view_.setTrayHint(hintPrefix() + std::string(OneMinuteLeft));
        mirror_.start();
    }
    view_.showNormal();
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

void GuardFace::countOn() {
    const auto next = nextDisplay(view_.displayText());
    if (!next) return mirror_.stop();  // "00:00": what comes next is the guard's to say
    view_.setDisplayText(*next);
    view_.setTrayHint(hintPrefix() + *next);
    if (onCounting_) onCounting_(true);
}

void GuardFace::lost(const QString& awayHint) {
    mirror_.stop();
    view_.setTrayHint(awayHint.toStdString());
    away_ = true;
    view_.showGuardAway(true);
    if (onCounting_) onCounting_(false);
}

}  // namespace vespra
