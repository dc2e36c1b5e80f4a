// SPDX-License-Identifier: GPL-3.0-or-later
#include "socket_channel.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>

#include <cerrno>
#include <cstring>

#include "guard_contract.h"
#include "framed_answer.h"
#include "message_text.h"
#include "pipe_frames.h"

namespace vespra {

SocketChannel::~SocketChannel() {
    if (socket_ >= 0) ::close(socket_);
}

ChannelAnswer SocketChannel::call(const QString& method, const QList<QVariant>& arguments, int timeoutMs) {
    ChannelAnswer refused;
    if (!connectToGuard(refused)) return refused;
    const std::optional<QJsonObject> answer = ask(method, QJsonArray::fromVariantList(arguments), timeoutMs);
    if (!answer) return {{}, QStringLiteral("NoAnswer"), QString::fromUtf8(VESPRA_TEXT("没有回应。"))};
    if (answer->contains(QLatin1String("error")))
        return {{}, answer->value(QLatin1String("error")).toString(), answer->value(QLatin1String("text")).toString()};
    return framedAnswer(method, answer->value(QLatin1String("value")));
}

ChannelAnswer SocketChannel::properties(int timeoutMs) {
    return call(QString::fromLatin1(pipe::PropertiesCall), {}, timeoutMs);
}

bool SocketChannel::isSystemAccount() const { return ::geteuid() == 0; }

bool SocketChannel::connectToGuard(ChannelAnswer& refused) {
    if (socket_ >= 0) return true;
    refused = {{}, QStringLiteral("NoGuard"), QString::fromUtf8(VESPRA_TEXT("找不到计时服务 vespra-guard。"))};
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path_.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0) return false;
    // A guard that takes no one (its queue of connections full) is given up on, as one that does not answer.
    const QDeadlineTimer deadline(ConnectTimeoutMs);
    int connected = -1;
    while ((connected = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address)) != 0 &&
           (errno == EAGAIN || errno == EINTR) && !deadline.hasExpired())
        ::usleep(10 * 1000);
    if (connected != 0) {
        ::close(socket);
        return false;
    }
    // The guard runs as root: a socket served by another account is not
    // the guard's, and is told nothing (a program of one's own account
    // could only learn what one types anyway).
    ucred server{};
    socklen_t size = sizeof server;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &server, &size) != 0 || size != sizeof server ||
        (server.uid != 0 && server.uid != ::geteuid())) {
        ::close(socket);
        refused.error = QString::fromLatin1(NotTheGuardError);
        refused.text =
            QString::fromUtf8(VESPRA_TEXT("套接字 %1 不是计时服务的：没有用它。")).arg(QString::fromStdString(path_));
        return false;
    }
    socket_ = socket;
    return true;
}

std::optional<QJsonObject> SocketChannel::ask(const QString& method, const QJsonArray& args, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    const double id = ++lastId_;
    const QByteArray bytes =
        pipe::frame({{QStringLiteral("id"), id}, {QStringLiteral("call"), method}, {QStringLiteral("args"), args}});
    for (qsizetype sent = 0; sent < bytes.size();) {
        if (!waitFor(POLLOUT, deadline)) return lose();
        const ssize_t now =
            ::send(socket_, bytes.constData() + sent, std::size_t(bytes.size() - sent), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (now < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (now <= 0) return lose();
        sent += now;
    }
    for (;;) {
        QJsonObject message;
        const auto status = frames_.next(message);
        if (status == pipe::FrameReader::Status::Broken) return lose();
        if (status == pipe::FrameReader::Status::Message) {
            if (!message.contains(QLatin1String("signal")) && message.value(QLatin1String("id")).toDouble() == id)
                return message;
            continue;
        }
        if (!waitFor(POLLIN, deadline)) return lose();
        char buffer[4096];
        const ssize_t got = ::recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (got <= 0) return lose();
        frames_.feed(buffer, qsizetype(got));
    }
}

bool SocketChannel::waitFor(short event, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd ready{socket_, event, 0};
        const int r = ::poll(&ready, 1, int(deadline.remainingTime()));
        if (r < 0 && errno == EINTR) continue;
        return r > 0 && (ready.revents & event);
    }
}

std::optional<QJsonObject> SocketChannel::lose() {
    ::close(socket_);
    socket_ = -1;
    frames_ = pipe::FrameReader(contract::LongestAnswer);
    return std::nullopt;
}

}  // namespace vespra
