// SPDX-License-Identifier: GPL-3.0-or-later
#include "polkit_check.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

namespace vespra {
namespace {

// CheckAuthorization's subject: (sa{sv}) naming the caller's bus connection.
struct Subject {
    QString name;
};

QDBusArgument& operator<<(QDBusArgument& argument, const Subject& subject) {
    argument.beginStructure();
    argument << QStringLiteral("system-bus-name");
    argument.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QDBusVariant>());
    argument.beginMapEntry();
    argument << QStringLiteral("name") << QDBusVariant(subject.name);
    argument.endMapEntry();
    argument.endMap();
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Subject&) { return argument; }

using Details = QMap<QString, QString>;
constexpr uint AllowUserInteraction = 1;

}  // namespace
}  // namespace vespra

Q_DECLARE_METATYPE(vespra::Subject)

namespace vespra {

PolkitCheck::PolkitCheck(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {
    qDBusRegisterMetaType<Subject>();
    qDBusRegisterMetaType<Details>();
}

void PolkitCheck::authorise(const QString& uniqueName, std::function<void(bool)> answer) {
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.PolicyKit1"), QStringLiteral("/org/freedesktop/PolicyKit1/Authority"),
        QStringLiteral("org.freedesktop.PolicyKit1.Authority"), QStringLiteral("CheckAuthorization"));
    ask << QVariant::fromValue(Subject{uniqueName}) << QString::fromLatin1(ManageAction)
        << QVariant::fromValue(Details{}) << AllowUserInteraction << QString();
    // Long enough for a person to type the administrator's password; an
    // authentication agent that never answers is given up on then.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(ask, 2 * 60 * 1000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, answer = std::move(answer)] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        bool authorised = false;
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            // (bba{ss}): is_authorized, is_challenge, details
            const QDBusArgument result = reply.arguments().constFirst().value<QDBusArgument>();
            result.beginStructure();
            result >> authorised;
            result.endStructure();
        }
        answer(authorised);
    });
}

}  // namespace vespra
