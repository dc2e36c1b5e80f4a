// SPDX-License-Identifier: GPL-3.0-or-later
#include "guard_control.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

#include <cstdio>

#include "allowance_engine.h"
#include "cls.h"
#include "guard_link.h"
#include "log.h"
#include "time_text.h"
#include "vespra_error.h"

namespace vespra {
namespace {

const QString GuardInterface = QString::fromLatin1(contract::Interface);

// The guard's refusal as its own text; any other failure (no guard, no bus,
// no answer in time) as one text for the parent, the bus's own words going
// to standard error only.
[[noreturn]] void fail(const QDBusError& error) {
    if (error.name() == QLatin1String(contract::TooManyChecksError)) throw ChecksRefused(error.message().toStdString());
    if (error.name().startsWith(QLatin1String("org.vespra.Guard.Error.")))
        throw VespraError(error.message().toStdString());
    qCWarning(logBus).noquote() << "vespra-guard:" << error.name() + QStringLiteral(":") << error.message();
    throw VespraError(GuardNoAnswer);
}

template <class Reply>
Reply answered(Reply reply) {
    reply.waitForFinished();
    if (reply.isError()) fail(reply.error());
    return reply;
}

}  // namespace

GuardControl::GuardControl(QDBusConnection bus, MainView& view, std::function<void(bool)> onCounting)
    : guard_(QString::fromLatin1(GuardServiceName), QString::fromLatin1(GuardObjectPath), bus),
      watcher_(QString::fromLatin1(GuardServiceName), bus, QDBusServiceWatcher::WatchForOwnerChange), view_(view),
      face_(view, std::move(onCounting)) {
    guard_.setTimeout(CallTimeoutMs);
    QObject::connect(&guard_, &OrgVespraGuardInterface::Changed, this,
                     [this](const QString& display, bool startEnabled, bool counting, const QString& trayHint) {
                         if (!ownCount_) face_.show(display, startEnabled, counting, trayHint);
                     });
    QObject::connect(&guard_, &OrgVespraGuardInterface::ShowWindow, this, [this] {
        if (!ownCount_) face_.showWindow();
    });
    QObject::connect(&guard_, &OrgVespraGuardInterface::AccountChanged, this, &GuardControl::showOwn);
    QObject::connect(&guard_, &OrgVespraGuardInterface::AccountShowWindow, &face_, &GuardFace::showWindow);
    QObject::connect(&guard_, &OrgVespraGuardInterface::Report, &face_, &GuardFace::report);
    QObject::connect(&watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
                     [this](const QString&, const QString&, const QString& newOwner) {
                         if (newOwner.isEmpty())
                             face_.lost(QString::fromUtf8(GuardAwayHint));
                         else
                             follow();
                     });
}

void GuardControl::startUp() {
    // What the load routine does to the window in every mode: no taskbar button, alpha 225.
    view_.styleAsToolWindow();
    if (guard_.connection().interface()->isServiceRegistered(QString::fromLatin1(GuardServiceName)))
        follow();
    else
        face_.lost(QString::fromUtf8(GuardAwayHint));
}

void GuardControl::follow() {
    QDBusMessage getAll =
        QDBusMessage::createMethodCall(QString::fromLatin1(GuardServiceName), QString::fromLatin1(GuardObjectPath),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    getAll << GuardInterface;
    const QDBusMessage reply = guard_.connection().call(getAll, QDBus::Block, CallTimeoutMs);
    // A guard just started may not have its object yet: what it shows then comes with its first Changed.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
    QVariantMap properties;
    reply.arguments().constFirst().value<QDBusArgument>() >> properties;
    face_.show(properties.value(QStringLiteral("Display")).toString(),
               properties.value(QStringLiteral("StartEnabled")).toBool(),
               properties.value(QStringLiteral("Counting")).toBool(),
               properties.value(QStringLiteral("TrayHint")).toString());
    face_.showStanding(properties.value(QStringLiteral("Reports")).toStringList());
    // Whose count this window shows: the guard tells this connection of its own account's from now on.
    const QDBusMessage mine = guard_.connection().call(
        QDBusMessage::createMethodCall(QString::fromLatin1(GuardServiceName), QString::fromLatin1(GuardObjectPath),
                                       GuardInterface, QStringLiteral("Mine")),
        QDBus::Block, CallTimeoutMs);
    const QList<QVariant> own = mine.arguments();
    if (mine.type() == QDBusMessage::ReplyMessage && own.size() == 5)
        showOwn(own[0].toString(), own[1].toString(), own[2].toBool(), own[3].toBool(), own[4].toString());
}

void GuardControl::showOwn(const QString& kind, const QString& display, bool startEnabled, bool counting,
                           const QString& trayHint) {
    ownCount_ = kind != QLatin1String(contract::MachineKind);
    if (kind != shownKind_) qCDebug(logWindow).noquote() << "this window shows the count of a" << kind << "account";
    shownKind_ = kind;
    face_.showKind(kind);
    face_.show(display, startEnabled, counting, trayHint);
}

void GuardControl::start() { answered(guard_.Start()); }

bool GuardControl::pause(const std::string& password) {
    return answered(guard_.Pause(QString::fromStdString(password))).value();
}

bool GuardControl::unlocks(const std::string& password) {
    return answered(guard_.CheckPassword(QString::fromStdString(password))).value();
}

std::string GuardControl::allowance() {
    QDBusMessage get =
        QDBusMessage::createMethodCall(QString::fromLatin1(GuardServiceName), QString::fromLatin1(GuardObjectPath),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << GuardInterface << QStringLiteral("Allowance");
    const QDBusMessage reply = guard_.connection().call(get, QDBus::Block, CallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) fail(QDBusError(reply));
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toString().toStdString();
}

std::string GuardControl::saveSettings(const std::string& currentPassword, const std::string& allowance,
                                       const std::string& newPassword, const std::string& confirmation) {
    return answered(guard_.SaveSettings(QString::fromStdString(currentPassword), QString::fromStdString(allowance),
                                        QString::fromStdString(newPassword), QString::fromStdString(confirmation)))
        .value()
        .toStdString();
}

void GuardControl::authorise(std::function<void(bool)> done) {
    // polkit may wait minutes for the parent to type: nothing here waits.
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(GuardServiceName), QString::fromLatin1(GuardObjectPath),
                                       GuardInterface, QStringLiteral("Authorize"));
    auto* watcher = new QDBusPendingCallWatcher(guard_.connection().asyncCall(call, 6 * 60 * 1000), this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        done(reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
             reply.arguments().constFirst().toBool());
    });
}

QDBusMessage GuardControl::familyCall(const QString& method, const QList<QVariant>& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(GuardServiceName),
                                                       QString::fromLatin1(GuardObjectPath), GuardInterface, method);
    call.setArguments(arguments);
    const QDBusMessage reply = guard_.connection().call(call, QDBus::Block, CallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) fail(QDBusError(reply));
    if (reply.arguments().isEmpty()) fail(QDBusError(QDBusError::InvalidSignature, QString()));
    return reply;
}

namespace {

// An aa{sv}: one dictionary per row.
std::vector<QVariantMap> dictionaries(const QDBusMessage& reply) {
    std::vector<QVariantMap> rows;
    const QDBusArgument argument = reply.arguments().constFirst().value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QVariantMap row;
        argument >> row;
        rows.push_back(row);
    }
    argument.endArray();
    return rows;
}

}  // namespace

std::vector<FamilyAccount> GuardControl::accounts(const QString& password) {
    std::vector<FamilyAccount> accounts;
    for (const QVariantMap& row : dictionaries(familyCall(QStringLiteral("Accounts"), {password})))
        accounts.push_back(familyAccountOf(row));
    return accounts;
}

QString GuardControl::setAccount(const QString& password, std::uint32_t account, const QString& kind,
                                 const QString& allowances, const QString& hours) {
    return familyCall(QStringLiteral("SetAccount"), {password, uint(account), kind, allowances, hours})
        .arguments()
        .constFirst()
        .toString();
}

QString GuardControl::takeBack(const QString& password, std::uint32_t account, std::uint32_t seconds) {
    return familyCall(QStringLiteral("TakeBack"), {password, uint(account), uint(seconds)})
        .arguments()
        .constFirst()
        .toString();
}

QString GuardControl::setLeft(const QString& password, std::uint32_t account, std::uint32_t seconds) {
    return familyCall(QStringLiteral("SetLeft"), {password, uint(account), uint(seconds)})
        .arguments()
        .constFirst()
        .toString();
}

QString GuardControl::grant(const QString& password, std::uint32_t account, std::uint32_t seconds) {
    return familyCall(QStringLiteral("Grant"), {password, uint(account), uint(seconds)})
        .arguments()
        .constFirst()
        .toString();
}

std::vector<FamilyDay> GuardControl::history(const QString& password, std::uint32_t account, int days) {
    std::vector<FamilyDay> history;
    for (const QVariantMap& row : dictionaries(familyCall(QStringLiteral("History"), {password, uint(account), days})))
        history.push_back(familyDayOf(row));
    return history;
}

bool guardCounts(const QDBusConnection& bus, bool ownStoreExists) {
    if (!bus.isConnected()) return false;
    return !ownStoreExists || bus.interface()->isServiceRegistered(QString::fromLatin1(GuardServiceName));
}

std::optional<ControlFactory> guardControl(bool ownStoreExists) {
    const QDBusConnection systemBus = QDBusConnection::systemBus();
    if (!guardCounts(systemBus, ownStoreExists)) return std::nullopt;
    return ControlFactory([systemBus](TForm1& window) {
        return std::make_unique<GuardControl>(systemBus, window,
                                              [&window](bool counting) { window.setCountingElsewhere(counting); });
    });
}

}  // namespace vespra
