// SPDX-License-Identifier: GPL-3.0-or-later
// The guard's logic for a family's accounts: sessions by account, each
// listed account's own count and its windows (the parent's controls are
// FamilyCalls).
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

}  // namespace

void GuardLogic::setFamily(FamilyGuard& family, ShutdownLauncher& powerOff, AccountNames& names) {
    family_ = &family;
    powerOff_ = &powerOff;
    names_ = &names;
    gate_.setNames(names);
    familyCalls_.setFamily(family, names);
    loadFamily();
}

// On failure familyLoaded_ stays as it was, which is what makes sessionsNow retry. The last
// failure's text is remembered so that a retry failing in the same way is not reported twice; a
// different text is. familyTick shares that memory.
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
    catchUp();  // the seconds before the change are counted as the sessions were
    // The first sessions this run knows of (a family's change lists the same again).
    if (!firstListedMs_ && !sessions.empty()) firstListedMs_ = wallMsecsNow();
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
    familyChanged_ = true;
    updateFamilyTick();
    publishFaces(false);
}

void GuardLogic::updateFamilyTick() {
    if (family_ && family_->anyListed() && !sessionList_.empty()) {
        // Owed once, at the first listing with a limited session whose start
        // is known: a parent's session listed first (logind's answers come one
        // by one), or a child's locked at the restart, decides nothing yet.
        if (!familyOwed_)
            if (const auto missed = missedSinceLastSave([this](const CountedSession& session) {
                    return family_->kindOf(session.account) == AccountKind::Limited;
                })) {
                familyOwed_ = true;
                familyTick_.owe(*missed);
            }
        familyTick_.start();
    } else if (familyTick_.isActive()) {
        familyTick_.stop();
        saveFamilyCounts();
    }
}

void GuardLogic::saveFamilyCounts() {
    if (!family_) return;
    try {
        family_->saveWaiting();
    } catch (const VespraError& error) {
        view_.reportError(std::string(error.what()) + UnsavedCountMessage);
    }
}

void GuardLogic::familyTick() {
    familyChanged_ = false;
    const FamilyActions actions =
        family_->tick(sessionList_, tick_.isActive(), view_.shown().display == TimeUsedUp, familyTick_.secondsBehind());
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

// An account without a listed kind, or any account when there is no family, gets the machine's
// row. Its counting flag is taken from the tick itself instead of the last state shown.
std::pair<QString, GuardState> GuardLogic::faceOf(std::uint32_t account) const {
    if (family_)
        if (const auto kind = family_->kindOf(account))
            return {QString::fromStdString(kindName(*kind)), family_->stateOf(account, sessionList_)};
    GuardState machine = view_.shown();
    machine.counting = tick_.isActive();
    return {QString::fromLatin1(contract::MachineKind), machine};
}

QString GuardLogic::windowKind(const QString& kind) const {
    return kind == QLatin1String(contract::MachineKind) && familyDecidesEnd()
               ? QString::fromLatin1(contract::UnlistedKind)
               : kind;
}

void GuardLogic::publishFaces(bool ticked) {
    // A later second of this wake-up tells them.
    const bool later = catchingUp();
    for (auto& [caller, face] : faces_) {
        auto [kind, now] = faceOf(face.account);
        kind = windowKind(kind);
        // A window of the machine's row follows Changed, as every window did;
        // an unlisted one is told with each Changed (publish).
        if ((kind == QLatin1String(contract::MachineKind) || kind == QLatin1String(contract::UnlistedKind)) &&
            face.kind == kind)
            continue;
        if (ticked) expectOneSecond(face.expected, face.ticksSinceChanged);
        if (later || (face.kind == kind && face.expected == now)) continue;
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
        catchUp();
        readMachineRow();
        auto [kind, now] = faceOf(*account);
        kind = windowKind(kind);
        faces_[caller] = Face{*account, kind, now, 0};
        reply(answer(QVariantList{kind, QString::fromStdString(now.display), now.startEnabled, now.counting,
                                  QString::fromStdString(now.trayHint)}));
    });
}

}  // namespace vespra
