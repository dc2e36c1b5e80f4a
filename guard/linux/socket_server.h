// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>

#include "guard_logic.h"
#include "pipe_frames.h"

namespace vespra {

// One client of the guard's socket: who it is comes from the kernel
// (SO_PEERCRED, when it connected), never from what it sends. Read a piece
// at a time on the guard's thread, each message bounded before it is parsed;
// written without waiting: a client that reads nothing keeps no one waiting.
class SocketConnection final : public QObject {
    Q_OBJECT

public:
    // The number-th connection the server took: its id is "socket:" and the number.
    SocketConnection(int socket, std::uint64_t number, pid_t process, uid_t account, QObject* parent);
    ~SocketConnection() override;

    const CallerId& id() const { return id_; }
    pid_t process() const { return process_; }
    uid_t account() const { return account_; }
    std::uint64_t number() const { return number_; }
    void send(const QJsonObject& message);
    // Ends the connection (later: it may be ending from its own handler).
    void close();

    // A call is being answered: another before its answer is out of turn.
    bool answering = false;

    // A client that connects and sends nothing is dropped this long after it connected.
    static constexpr int FirstMessageMs = 5 * 1000;

signals:
    void message(const QJsonObject& message);
    void closed();

private:
    void readSome();
    void writeSome();

    int socket_;
    CallerId id_;
    pid_t process_;
    uid_t account_;
    std::uint64_t number_;
    bool closing_ = false;
    bool spoken_ = false;
    QSocketNotifier readable_;
    QSocketNotifier writable_;
    QTimer silent_;
    pipe::FrameReader frames_;
    QByteArray outbox_;
};

// The guard's own channel on Linux, beside the system bus: a UNIX socket
// (default /run/vespra/guard.socket) speaking the Windows pipe's frames. The
// bus is shared with every account, and one account that leaves its answers
// unread can fill what the bus holds for the guard until the bus reads
// nothing more from it; here the guard reads and writes each client itself,
// in turn, and drops the one that does not keep up, so that a parent's
// vespractl is answered whatever a child does.
class SocketServer final : public QObject {
    Q_OBJECT

public:
    explicit SocketServer(std::filesystem::path path, QObject* parent = nullptr);
    ~SocketServer() override;
    // Listens at the path, open to every account (who calls is the kernel's
    // word); false, and why in error, when its folder is not the guard's
    // alone or the socket cannot be made.
    bool listen(QString& error);
    void setLogic(GuardLogic& logic);

    // Whether the caller is one of this socket's connections.
    static bool owns(const CallerId& caller);
    void accountOf(const CallerId& caller, std::function<void(std::optional<std::uint32_t>)> answer);
    // root is the parent; no one else is vouched for here (polkit is the bus's).
    void authorise(const CallerId& caller, std::function<void(bool)> answer);

    // Connections at once, and per account: a new connection of an account
    // that holds MostPerAccount already ends that account's oldest.
    static constexpr int MostConnections = 256;
    static constexpr int MostPerAccount = 16;

private:
    void accept();
    void handle(SocketConnection* connection, const QJsonObject& message);
    SocketConnection* find(const CallerId& caller) const;
    void keepAccountWithinItsShare(const SocketConnection* newest);

    std::filesystem::path path_;
    GuardLogic* logic_ = nullptr;
    int listening_ = -1;
    std::unique_ptr<QSocketNotifier> incoming_;
    std::uint64_t made_ = 0;
    std::map<CallerId, QPointer<SocketConnection>> connections_;
};

// The callers of both channels: the bus's, and the socket's.
class GuardCallers final : public Callers {
public:
    GuardCallers(Callers& bus, SocketServer& socket) : bus_(bus), socket_(socket) {}
    void accountOf(const CallerId& caller, std::function<void(std::optional<std::uint32_t>)> answer) override;
    void authorise(const CallerId& caller, std::function<void(bool)> answer) override;

private:
    Callers& bus_;
    SocketServer& socket_;
};

}  // namespace vespra
