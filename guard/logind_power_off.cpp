// SPDX-License-Identifier: GPL-3.0-or-later
#include "logind_power_off.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "log.h"

namespace vespra {
namespace {

QDBusMessage managerCall(const char* method) {
    return QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QString::fromLatin1(method));
}

}  // namespace

// The timer is single-shot and refused() starts it anew, so each retry follows an answer. With
// stillNeeded unset, every timeout asks again.
LogindPowerOff::LogindPowerOff(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {
    retry_.setSingleShot(true);
    retry_.setInterval(RetryMs);
    connect(&retry_, &QTimer::timeout, this, [this] {
        if (!stillNeeded || stillNeeded()) launch();
    });
}

void LogindPowerOff::launch() {
    // Both outside callers and the retry timer come through here. accepted_ is never cleared, so
    // one acceptance ends all asking, and asking_ keeps a second call from overlapping one under
    // way.
    if (accepted_ || asking_) return;
    asking_ = true;
    // A launch from outside takes the place of a waiting retry, which would otherwise fire as
    // well.
    retry_.stop();
    qCDebug(logPower) << "asking logind to power off";
    QDBusMessage call = managerCall("PowerOff");
    call << false;  // not interactive: no one is asked
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        // This has to be cleared on both outcomes: while it is set, launch() returns at once and
        // the retry would do nothing.
        asking_ = false;
        const QDBusPendingReply<> reply = *watcher;
        if (!reply.isError()) {
            accepted_ = true;
            qCDebug(logPower) << "logind accepted the power-off";
            return;
        }
        refused(reply.error().message());
    });
}

void LogindPowerOff::refused(const QString& why) {
    ++refusals_;
    const std::string text = "时间到了，但系统拒绝关机（logind：" + why.toStdString() + "），" +
                             std::to_string(RetryMs / 1000) + " 秒后再试。";
    // The first refusal of a run is every window's to show; the rest go to the journal.
    if (refusals_ == 1 && onReport)
        onReport(text);
    else
        qCWarning(logPower).noquote() << QString::fromStdString(text);
    // refusals_ is not reset, so the sessions are ended at refusals 3, 6, 9 and so on. The retry
    // is started in any case, since ending them does not itself power off.
    if (refusals_ % KeepsRefusing == 0) endSessions();
    retry_.start();
}

void LogindPowerOff::endSessions() {
    if (!countedSessions) return;
    for (const QString& id : countedSessions()) {
        QDBusMessage call = managerCall("TerminateSession");
        call << id;
        bus_.asyncCall(call);  // the session's end comes back as SessionRemoved
    }
}

}  // namespace vespra
