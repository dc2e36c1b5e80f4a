#include "guard_control.h"

#include <QDBusConnectionInterface>

#include "allowance_engine.h"
#include "time_text.h"
#include "vespra_error.h"

namespace vespra {
namespace {

const QString AwayHint = QStringLiteral("钟卫：计时服务（vespra-guard）不在，正在等它回来");

// The guard's answer, or its refusal as a text for the parent.
template <class Reply>
Reply answered(Reply reply) {
    reply.waitForFinished();
    if (reply.isError()) {
        const QDBusError error = reply.error();
        if (error.name().startsWith(QLatin1String("org.vespra.Guard.Error.")))
            throw VespraError(error.message().toStdString());
        throw VespraError("计时服务（vespra-guard）没有回应：" + error.message().toStdString());
    }
    return reply;
}

}  // namespace

GuardControl::GuardControl(QDBusConnection bus, MainView& view, std::function<void(bool)> onCounting)
    : guard_(QString::fromLatin1(GuardServiceName), QString::fromLatin1(GuardObjectPath), bus),
      watcher_(QString::fromLatin1(GuardServiceName), bus, QDBusServiceWatcher::WatchForOwnerChange),
      view_(view), onCounting_(std::move(onCounting)) {
    QObject::connect(&guard_, &OrgVespraGuardInterface::Changed, this,
                     [this](const QString& display, bool startEnabled, bool counting, const QString& trayHint) {
                         show(display, startEnabled, counting, trayHint);
                     });
    QObject::connect(&guard_, &OrgVespraGuardInterface::ShowWindow, this, [this] { view_.showNormal(); });
    QObject::connect(&guard_, &OrgVespraGuardInterface::Report, this,
                     [this](const QString& text) { view_.reportError(text.toStdString()); });
    mirror_.setTimerType(Qt::PreciseTimer);
    mirror_.setInterval(1000);
    QObject::connect(&mirror_, &QTimer::timeout, this, [this] { countOn(); });
    QObject::connect(&watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
                     [this](const QString&, const QString&, const QString& newOwner) {
                         if (newOwner.isEmpty())
                             lost();
                         else
                             follow();
                     });
}

void GuardControl::startUp() {
    if (guard_.connection().interface()->isServiceRegistered(QString::fromLatin1(GuardServiceName)))
        follow();
    else
        lost();
}

void GuardControl::follow() {
    // A guard just started may not have its object yet: what it shows then comes with its first Changed.
    const QString display = guard_.display();
    if (!guard_.lastError().isValid()) show(display, guard_.startEnabled(), guard_.counting(), guard_.trayHint());
}

void GuardControl::show(const QString& display, bool startEnabled, bool counting, const QString& trayHint) {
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

void GuardControl::countOn() {
    const auto next = nextDisplay(view_.displayText());
    if (!next) return mirror_.stop();  // "00:00": what comes next is the guard's to say
    view_.setDisplayText(*next);
    view_.setTrayHint(std::string(CountingHintPrefix) + *next);
    if (onCounting_) onCounting_(true);
}

void GuardControl::lost() {
    mirror_.stop();
    view_.setTrayHint(AwayHint.toStdString());
    if (onCounting_) onCounting_(false);
}

void GuardControl::start() { answered(guard_.Start()); }

bool GuardControl::pause(const std::string& password) {
    return answered(guard_.Pause(QString::fromStdString(password))).value();
}

bool GuardControl::unlocks(const std::string& password) {
    return answered(guard_.CheckPassword(QString::fromStdString(password))).value();
}

std::string GuardControl::allowance() {
    const QString allowance = guard_.allowance();
    if (guard_.lastError().isValid())
        throw VespraError("计时服务（vespra-guard）没有回应：" + guard_.lastError().message().toStdString());
    return allowance.toStdString();
}

std::string GuardControl::saveSettings(const std::string& currentPassword, const std::string& allowance,
                                       const std::string& newPassword, const std::string& confirmation) {
    return answered(guard_.SaveSettings(QString::fromStdString(currentPassword), QString::fromStdString(allowance),
                                        QString::fromStdString(newPassword), QString::fromStdString(confirmation)))
        .value()
        .toStdString();
}

bool guardCounts(const QDBusConnection& bus, bool ownStoreExists) {
    if (!bus.isConnected()) return false;
    return !ownStoreExists || bus.interface()->isServiceRegistered(QString::fromLatin1(GuardServiceName));
}

}  // namespace vespra
