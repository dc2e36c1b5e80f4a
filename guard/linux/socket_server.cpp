// SPDX-License-Identifier: GPL-3.0-or-later
#include "socket_server.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "frame_calls.h"
#include "frame_connections.h"
#include "guard_contract.h"
#include "log.h"

namespace vespra {
namespace {

constexpr const char* SocketPrefix = "socket:";
// Connections taken at one turn of the loop, so that a burst of them keeps no call waiting.
constexpr int AcceptedAtOnce = 16;

QString pathText(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// Said in the journal only, in its language (English).
QString systemError(const char* what, const std::filesystem::path& path) {
    return QStringLiteral("%1 %2: %3")
        .arg(QLatin1String(what), pathText(path), QString::fromLocal8Bit(std::strerror(errno)));
}

}  // namespace

SocketConnection::SocketConnection(int socket, std::uint64_t number, pid_t process, uid_t account, QObject* parent)
    : QObject(parent), socket_(socket), id_(QString::fromLatin1(SocketPrefix) + QString::number(number)),
      process_(process), account_(account), number_(number), readable_(socket, QSocketNotifier::Read),
      writable_(socket, QSocketNotifier::Write) {
    connect(&readable_, &QSocketNotifier::activated, this, [this] { readSome(); });
    connect(&writable_, &QSocketNotifier::activated, this, [this] { writeSome(); });
    writable_.setEnabled(false);
    silent_.setSingleShot(true);
    connect(&silent_, &QTimer::timeout, this, [this] {
        if (spoken_) return;
        qCDebug(logBus).noquote() << id_ << "sent nothing: its connection ends";
        close();
    });
    silent_.start(FirstMessageMs);
}

SocketConnection::~SocketConnection() { ::close(socket_); }

void SocketConnection::close() {
    if (closing_) return;
    closing_ = true;
    readable_.setEnabled(false);
    writable_.setEnabled(false);
    emit closed();
    deleteLater();
}

void SocketConnection::readSome() {
    if (closing_) return;
    // One piece a turn: every other connection is read before this one's next piece.
    char buffer[4096];
    const ssize_t got = ::recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (got <= 0) return close();  // the client has gone
    const bool goesOn = takeFrames(frames_, id_, buffer, qsizetype(got), [this](const QJsonObject& next) {
        spoken_ = true;
        silent_.stop();
        emit message(next);
        return !closing_;
    });
    if (!goesOn) close();
}

void SocketConnection::send(const QJsonObject& message) {
    if (closing_) return;
    if (!queueFrame(outbox_, id_, message)) return close();
    writeSome();
}

void SocketConnection::writeSome() {
    while (!closing_ && !outbox_.isEmpty()) {
        const ssize_t sent =
            ::send(socket_, outbox_.constData(), std::size_t(outbox_.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0) return close();
        outbox_.remove(0, qsizetype(sent));
    }
    if (!closing_) writable_.setEnabled(!outbox_.isEmpty());
}

SocketServer::SocketServer(std::filesystem::path path, QObject* parent) : QObject(parent), path_(std::move(path)) {}

SocketServer::~SocketServer() {
    incoming_.reset();
    for (SocketConnection* connection : findChildren<SocketConnection*>(Qt::FindDirectChildrenOnly)) delete connection;
    if (listening_ >= 0) {
        ::close(listening_);
        ::unlink(path_.c_str());
    }
}

bool SocketServer::listen(QString& error) {
    // The socket's folder is the guard's alone (systemd's RuntimeDirectory):
    // no other account may have put a socket, or a link, where it goes.
    const std::filesystem::path folder = path_.parent_path();
    struct stat about {};
    if (::lstat(folder.c_str(), &about) != 0) {
        error = systemError("cannot look at the socket's folder", folder);
        return false;
    }
    if (!S_ISDIR(about.st_mode) || about.st_uid != ::geteuid() || (about.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        error = QStringLiteral(
                    "the socket's folder %1 is not the guard's alone (its owner, with no one else "
                    "writing in it): no socket there")
                    .arg(pathText(folder));
        return false;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path_.string();
    if (name.size() >= sizeof address.sun_path) {
        error = QStringLiteral("the socket's path is too long: %1").arg(pathText(path_));
        return false;
    }
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    // An earlier run's socket: in the guard's own folder, so its own.
    if (::lstat(path_.c_str(), &about) == 0 && S_ISSOCK(about.st_mode)) ::unlink(path_.c_str());
    listening_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listening_ < 0 || ::bind(listening_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(path_.c_str(), 0666) != 0 || ::listen(listening_, 64) != 0) {
        error = systemError("cannot make the socket", path_);
        if (listening_ >= 0) ::close(listening_);
        listening_ = -1;
        return false;
    }
    incoming_ = std::make_unique<QSocketNotifier>(listening_, QSocketNotifier::Read);
    connect(incoming_.get(), &QSocketNotifier::activated, this, [this] { accept(); });
    return true;
}

void SocketServer::setLogic(GuardLogic& logic) {
    logic_ = &logic;
    forwardSignalFrames(
        logic, this,
        [this](const QJsonObject& message) {
            // A connection may end while it is told: the list is copied first.
            const auto connections = connections_;
            for (const auto& [id, connection] : connections)
                if (connection) connection->send(message);
        },
        [this](const CallerId& target, const QJsonObject& message) {
            if (SocketConnection* connection = find(target)) connection->send(message);
        });
}

bool SocketServer::owns(const CallerId& caller) { return caller.startsWith(QLatin1String(SocketPrefix)); }

void SocketServer::accept() {
    for (int taken = 0; taken < AcceptedAtOnce; ++taken) {
        const int client = ::accept4(listening_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0) return;
        ucred peer{};
        socklen_t size = sizeof peer;
        if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer ||
            connections_.size() >= std::size_t(MostConnections)) {
            ::close(client);
            continue;
        }
        auto* connection = new SocketConnection(client, ++made_, peer.pid, peer.uid, this);
        const CallerId id = connection->id();
        connections_[id] = connection;
        connect(connection, &SocketConnection::message, this,
                [this, connection](const QJsonObject& message) { handle(connection, message); });
        connect(connection, &SocketConnection::closed, this, [this, id] {
            connections_.erase(id);
            if (logic_) logic_->forgetCaller(id);
        });
        qCDebug(logBus).noquote() << id << "connected: account" << peer.uid << "process" << peer.pid;
        keepAccountWithinItsShare(connection);
    }
}

void SocketServer::keepAccountWithinItsShare(const SocketConnection* newest) {
    endBeyondShare<SocketConnection>(
        connections_, newest, MostPerAccount,
        [](const SocketConnection& c) { return std::optional<std::uint32_t>(c.account()); },
        [](const SocketConnection& c) { return c.number(); }, [](SocketConnection& c) { c.close(); });
}

SocketConnection* SocketServer::find(const CallerId& caller) const {
    const auto found = connections_.find(caller);
    return found == connections_.end() ? nullptr : found->second.data();
}

void SocketServer::handle(SocketConnection* connection, const QJsonObject& message) {
    if (!logic_ || connection->answering || !pipe::isContractCall(message)) {
        qCDebug(logBus).noquote() << connection->id() << "sent no call of the contract, or out of turn: it ends";
        return connection->close();
    }
    connection->answering = true;
    const auto send = [connection = QPointer<SocketConnection>(connection)](const QJsonObject& answer) {
        if (!connection) return;
        connection->answering = false;
        connection->send(answer);
    };
    if (!answerFrameCall(*logic_, connection->id(), message, send)) {
        qCDebug(logBus).noquote() << connection->id() << "sent a call with no handler: it ends";
        connection->close();
    }
}

void SocketServer::accountOf(const CallerId& caller, std::function<void(std::optional<std::uint32_t>)> answer) {
    const SocketConnection* connection = find(caller);
    answer(connection ? std::optional<std::uint32_t>(connection->account()) : std::nullopt);
}

void SocketServer::authorise(const CallerId& caller, std::function<void(bool)> answer) {
    const SocketConnection* connection = find(caller);
    // polkit is asked on the bus alone, where it names the caller's own
    // connection: here it could name a process only by its number, which a
    // child can have given to a parent's process by the time polkit looks.
    if (connection && connection->account() != 0)
        qCDebug(logBus).noquote() << caller << "asked for an administrator's yes: polkit is asked on the bus";
    answer(connection && connection->account() == 0);
}

void GuardCallers::accountOf(const CallerId& caller, std::function<void(std::optional<std::uint32_t>)> answer) {
    if (SocketServer::owns(caller)) return socket_.accountOf(caller, std::move(answer));
    bus_.accountOf(caller, std::move(answer));
}

void GuardCallers::authorise(const CallerId& caller, std::function<void(bool)> answer) {
    if (SocketServer::owns(caller)) return socket_.authorise(caller, std::move(answer));
    bus_.authorise(caller, std::move(answer));
}

}  // namespace vespra
