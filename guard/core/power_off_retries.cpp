// SPDX-License-Identifier: GPL-3.0-or-later
#include "power_off_retries.h"

#include "log.h"
#include "message_text.h"

namespace vespra {

// Asks the machine to power off until it happens or is no longer needed. launch sends one request,
// and its answer either starts the accepted_ wait or goes to refused, which reports it and arms
// retry_ to launch again. An accepted request that outlives its wait takes the same refusal path,
// so both failures share one count and one retry delay.
PowerOffRetries::PowerOffRetries(PowerOffMethod& method, int retryMs, int acceptedMs, QObject* parent)
    : QObject(parent), method_(method), retryMs_(retryMs) {
    retry_.setSingleShot(true);
    retry_.setInterval(retryMs_);
    connect(&retry_, &QTimer::timeout, this, [this] {
        if (!stillNeeded || stillNeeded()) launch();
    });
    accepted_.setSingleShot(true);
    accepted_.setInterval(acceptedMs);
    connect(&accepted_, &QTimer::timeout, this, [this] {
        if (stillNeeded && !stillNeeded()) return;
        refused(formatMessage(VESPRA_TEXT("接受了关机，但%1 秒后还没有关机"),
                              {std::to_string((accepted_.interval() + 999) / 1000)}));
    });
}

void PowerOffRetries::launch() {
    // Requests don't overlap: a launch is dropped while an answer is awaited or an accepted
    // power-off still has time to happen.
    if (accepted_.isActive() || asking_) return;
    // Set before the request, so that an answer given inside powerOff still leaves it false.
    asking_ = true;
    retry_.stop();
    qCInfo(logPower).noquote() << "the time is used up: asking" << QString::fromStdString(method_.refuserName())
                               << "to power off";
    method_.powerOff([this](std::optional<std::string> refusal) {
        asking_ = false;
        if (!refusal) {
            accepted_.start();
            qCInfo(logPower) << "the power-off was accepted";
            return;
        }
        refused(*refusal);
    });
}

void PowerOffRetries::refused(const std::string& why) {
    ++refusals_;
    const std::string text = formatMessage(VESPRA_TEXT("时间到了，但系统拒绝关机（%1：%2），%3 秒后再试。"),
                                           {method_.refuserName(), why, std::to_string((retryMs_ + 999) / 1000)});
    // The first refusal of a run is every window's to show; the rest go to the log.
    if (refusals_ == 1 && onReport)
        onReport(text);
    else
        qCWarning(logPower).noquote() << QString::fromStdString(text);
    // With KeepsRefusing at 3, this runs at refusals 3, 6 and 9, and the retry is armed all the
    // same.
    if (refusals_ % KeepsRefusing == 0) method_.endCountedSessions();
    retry_.start();
}

}  // namespace vespra
