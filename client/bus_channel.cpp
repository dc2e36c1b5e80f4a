// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>

#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "guard_client.h"
#include "guard_client_socket.h"
#include "guard_contract.h"
#include "message_text.h"

namespace vespra {
namespace {

// An aa{sv} as the tool reads it: a list of dictionaries.
QVariant plain(const QVariant& value) {
    if (!value.canConvert<QDBusArgument>()) return value;
    const QDBusArgument argument = value.value<QDBusArgument>();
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

class BusClient final : public GuardClient {
public:
    explicit BusClient(QDBusConnection bus) : bus_(std::move(bus)) {}

    ClientAnswer call(const QString& method, const QList<QVariant>& arguments, int timeoutMs) override {
        if (!bus_.isConnected())
            return {{}, QStringLiteral("NoBus"), QString::fromUtf8(VESPRA_TEXT("无法连接系统总线。"))};
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(contract::ServiceName),
                                                           QString::fromLatin1(contract::ObjectPath),
                                                           QString::fromLatin1(contract::Interface), method);
        call.setArguments(arguments);
        const QDBusMessage reply = bus_.call(call, QDBus::Block, timeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage) return {{}, reply.errorName(), reply.errorMessage()};
        ClientAnswer answer;
        for (const QVariant& value : reply.arguments()) answer.values << plain(value);
        return answer;
    }
    bool isSystemAccount() const override { return geteuid() == 0; }
    QStringList reports(int timeoutMs) override {
        if (!bus_.isConnected()) return {};
        QDBusMessage get = QDBusMessage::createMethodCall(
            QString::fromLatin1(contract::ServiceName), QString::fromLatin1(contract::ObjectPath),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QString::fromLatin1(contract::Interface) << QStringLiteral("Reports");
        const QDBusMessage reply = bus_.call(get, QDBus::Block, timeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        return plain(reply.arguments().front().value<QDBusVariant>().variant()).toStringList();
    }

private:
    QDBusConnection bus_;
};

}  // namespace

std::string readSecretLine(const char* prompt) {
    termios before{};
    const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &before) == 0;
    if (terminal) {
        std::cerr << prompt << std::flush;
        termios quiet = before;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &before);
        std::cerr << '\n';
    }
    return line;
}

std::unique_ptr<GuardClient> makeGuardClient(const std::string& busAddress, const std::string& socketPath,
                                             bool givesPassword) {
    if (!socketPath.empty()) return makeSocketClient(socketPath);
    if (!busAddress.empty())
        return std::make_unique<BusClient>(
            QDBusConnection::connectToBus(QString::fromStdString(busAddress), QStringLiteral("vespractl")));
    std::error_code ignored;
    if ((geteuid() == 0 || givesPassword) && std::filesystem::is_socket(VESPRA_GUARD_SOCKET, ignored))
        return makeSocketClient(VESPRA_GUARD_SOCKET);
    return std::make_unique<BusClient>(QDBusConnection::systemBus());
}

}  // namespace vespra
