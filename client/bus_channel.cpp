// SPDX-License-Identifier: GPL-3.0-or-later
#include "bus_channel.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>

#include <unistd.h>

#include "guard_contract.h"
#include "message_text.h"

namespace vespra {
namespace {

// What a reply carries, as the typed client reads it: an a{sv} as a
// QVariantMap, an aa{sv} as a list of them, a variant as its value.
QVariant plain(const QVariant& value) {
    if (value.userType() == qMetaTypeId<QDBusVariant>()) return plain(value.value<QDBusVariant>().variant());
    if (!value.canConvert<QDBusArgument>()) return value;
    const QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentType() == QDBusArgument::MapType) {
        QVariantMap map;
        argument >> map;
        for (QVariant& entry : map) entry = plain(entry);
        return map;
    }
    if (argument.currentType() != QDBusArgument::ArrayType) return value;
    QVariantList rows;
    argument.beginArray();
    while (!argument.atEnd()) {
        QVariantMap row;
        argument >> row;
        rows << row;
    }
    argument.endArray();
    return rows;
}

QDBusMessage methodCall(const QString& interface, const QString& method) {
    return QDBusMessage::createMethodCall(QString::fromLatin1(contract::ServiceName),
                                          QString::fromLatin1(contract::ObjectPath), interface, method);
}

}  // namespace

ChannelAnswer BusChannel::send(const QDBusMessage& message, int timeoutMs) {
    if (!bus_.isConnected()) return {{}, QStringLiteral("NoBus"), QString::fromUtf8(VESPRA_TEXT("无法连接系统总线。"))};
    const QDBusMessage reply = bus_.call(message, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) return {{}, reply.errorName(), reply.errorMessage()};
    ChannelAnswer answer;
    for (const QVariant& value : reply.arguments()) answer.values << plain(value);
    return answer;
}

ChannelAnswer BusChannel::call(const QString& method, const QList<QVariant>& arguments, int timeoutMs) {
    QDBusMessage message = methodCall(QString::fromLatin1(contract::Interface), method);
    message.setArguments(arguments);
    return send(message, timeoutMs);
}

ChannelAnswer BusChannel::properties(int timeoutMs) {
    QDBusMessage getAll = methodCall(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    getAll << QString::fromLatin1(contract::Interface);
    return send(getAll, timeoutMs);
}

bool BusChannel::isSystemAccount() const { return ::geteuid() == 0; }

}  // namespace vespra
