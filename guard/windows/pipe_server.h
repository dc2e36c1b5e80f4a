// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <windows.h>

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWinEventNotifier>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "guard_logic.h"
#include "pipe_frames.h"

namespace vespra {

// Who is at the other end of one pipe connection, learned from the pipe
// itself (the client's process, its session, its token) once it has spoken.
struct PipeCaller {
    DWORD process = 0;
    DWORD session = 0;
    // The token user's RID; 0 for LocalSystem. Empty when it cannot be told.
    std::optional<std::uint32_t> account;
    // An administrator's elevated token (the helper that UAC started).
    bool elevatedAdministrator = false;
};

// What the system writes into while an operation on one connection is under
// way: kept on its own, so that an operation that has not ended when its
// connection goes keeps it.
struct PipeIo {
    PipeIo();
    ~PipeIo();
    PipeIo(const PipeIo&) = delete;
    PipeIo& operator=(const PipeIo&) = delete;
    // Whether nothing is under way any more (a cancelled read or write has ended).
    bool ended() const;

    OVERLAPPED reading{};
    OVERLAPPED writing{};
    char buffer[4096];
    QByteArray inFlight;
};

// Keeps the buffers of cancelled operations that have not ended yet, and
// frees each once it has: a connection that goes never waits for the system
// on the guard's thread (with hundreds of connections dropped at once, such
// waits stopped the count and the pipe for minutes under wine).
class PipeIoReaper final : public QObject {
public:
    explicit PipeIoReaper(QObject* parent = nullptr);
    ~PipeIoReaper() override;
    void keep(std::unique_ptr<PipeIo> io);
    std::size_t kept() const { return kept_.size(); }

    static constexpr int LookEveryMs = 500;

private:
    void reap();

    std::vector<std::unique_ptr<PipeIo>> kept_;
    QTimer look_;
};

// One client of the pipe, read and written with overlapped I/O on the
// guard's own thread: a client that sends half a message, or reads nothing,
// keeps no one waiting.
class PipeConnection final : public QObject {
    Q_OBJECT

public:
    PipeConnection(HANDLE pipe, CallerId id, PipeIoReaper& reaper, QObject* parent);
    ~PipeConnection() override;

    const CallerId& id() const { return id_; }
    const PipeCaller& caller() const { return caller_; }
    void send(const QJsonObject& message);
    // Ends the connection (later: it may be ending from its own handler).
    void close();

    // A call is being answered: another before its answer is out of turn.
    bool answering = false;
    // Whether it has sent a message yet: who it is is known from then on.
    bool spoken() const { return learned_; }
    // The account whose share of connections it counts against: its
    // process's when it connected, the one it speaks as once it has spoken
    // (counted then).
    std::optional<std::uint32_t> shareAccount;
    bool counted = false;

    // A client that connects and sends nothing holds an instance of the pipe
    // from everyone: it is dropped this long after it connected.
    static constexpr int FirstMessageMs = 5 * 1000;

signals:
    void message(const QJsonObject& message);
    void closed();

private:
    void read();
    void readDone();
    void write();
    void writeDone();
    void learnCaller();

    HANDLE pipe_;
    CallerId id_;
    PipeCaller caller_;
    bool learned_ = false;
    bool closing_ = false;
    PipeIoReaper& reaper_;
    std::unique_ptr<PipeIo> io_;
    QWinEventNotifier readNotifier_;
    QWinEventNotifier writeNotifier_;
    QTimer silent_;
    pipe::FrameReader frames_;
    QByteArray outbox_;
};

// Waits at most a second for a cancelled operation to end; true when it has.
bool cancelledOperationEnded(HANDLE file, OVERLAPPED& operation);

// The guard's transport on Windows: the named pipe \\.\pipe\org.vespra.Guard,
// made first by the guard (FILE_FLAG_FIRST_PIPE_INSTANCE), open to
// interactive users for reading and writing but not for making instances,
// local clients only. Each call is checked against the contract; a message
// over the cap, malformed or out of turn ends that client's connection and
// nothing else.
class PipeServer final : public QObject, public Callers {
    Q_OBJECT

public:
    explicit PipeServer(QObject* parent = nullptr);
    ~PipeServer() override;
    // Makes the pipe; false (and why in error, with the process that holds
    // it when another program has its name). The guard counts on without
    // it: the pipe is tried again every RetakeMs until it is the guard's.
    bool listen(QString& error);
    bool listening() const { return connectNotifier_.isEnabled(); }

    static constexpr int RetakeMs = 1000;

    void accountOf(const CallerId& caller, std::function<void(std::optional<std::uint32_t>)> answer) override;
    void authorise(const CallerId& caller, std::function<void(bool)> answer) override;
    bool speaksAsParent(const CallerId& caller) override;

    void setLogic(GuardLogic& logic);

    // Connections at once, and per account: a new connection of an account
    // that holds MostPerAccount already (spoken or silent) ends that
    // account's oldest, so that no account (a child's program holding
    // hundreds open) keeps another's window out, nor its own newest window.
    static constexpr int MostConnections = 256;
    static constexpr int MostPerAccount = 16;

private:
    bool makeInstance(bool first, QString& error);
    void connected();
    void handle(PipeConnection* connection, const QJsonObject& message);
    void broadcast(const QJsonObject& message);
    PipeConnection* find(const CallerId& caller) const;
    // The caller has spoken: its account's oldest connection goes when it has too many.
    void keepAccountWithinItsShare(const PipeConnection* newest);

    GuardLogic* logic_ = nullptr;
    HANDLE listening_ = INVALID_HANDLE_VALUE;
    OVERLAPPED connecting_{};
    QWinEventNotifier connectNotifier_;
    QTimer retake_;
    std::uint64_t made_ = 0;
    std::map<CallerId, QPointer<PipeConnection>> connections_;
    PipeIoReaper reaper_;
};

}  // namespace vespra
