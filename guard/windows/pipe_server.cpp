// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipe_server.h"

#include <sddl.h>

#include <QJsonArray>

#include "frame_calls.h"
#include "frame_connections.h"
#include "guard_contract.h"
#include "log.h"
#include "message_text.h"

namespace vespra {
namespace {

// SYSTEM and Administrators: everything; interactive users: read and write
// (0x12019b is FILE_GENERIC_READ | FILE_GENERIC_WRITE without
// FILE_CREATE_PIPE_INSTANCE), so that no user's program can add an instance
// of the guard's pipe and answer in its place.
constexpr const wchar_t* PipeSecurity = L"D:P(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x12019b;;;IU)";

// Manual reset: the event stays signalled until ResetEvent, so looking at it, as PipeIo::ended()
// does, does not use the signal up.
HANDLE manualEvent() { return CreateEventW(nullptr, TRUE, FALSE, nullptr); }

// The token user's RID; 0 for LocalSystem; empty when it cannot be told.
std::optional<std::uint32_t> accountOfToken(HANDLE token) {
    alignas(TOKEN_USER) unsigned char user[256];
    DWORD size = 0;
    if (!GetTokenInformation(token, TokenUser, user, sizeof user, &size)) return std::nullopt;
    PSID sid = reinterpret_cast<TOKEN_USER*>(user)->User.Sid;
    if (IsWellKnownSid(sid, WinLocalSystemSid)) return 0;
    if (const UCHAR count = *GetSidSubAuthorityCount(sid); count > 0) return *GetSidSubAuthority(sid, count - 1u);
    return std::nullopt;
}

// The account of the process at the pipe's other end, known as soon as it
// connects (the guard, as SYSTEM, may read any process's token): what its
// share of connections is counted by before it speaks.
std::optional<std::uint32_t> connectingAccount(HANDLE pipe) {
    ULONG process = 0;
    if (!GetNamedPipeClientProcessId(pipe, &process)) return std::nullopt;
    HANDLE opened = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
    if (!opened) return std::nullopt;
    HANDLE token = nullptr;
    std::optional<std::uint32_t> account;
    if (OpenProcessToken(opened, TOKEN_QUERY, &token)) {
        account = accountOfToken(token);
        CloseHandle(token);
    }
    CloseHandle(opened);
    return account;
}

// Whether a token is an elevated one of a member of Administrators.
bool elevatedAdministratorsToken(HANDLE token) {
    DWORD size = 0;
    TOKEN_ELEVATION elevation{};
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof administrators;
    BOOL member = FALSE;
    return GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
           elevation.TokenIsElevated &&
           CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &sidSize) &&
           CheckTokenMembership(token, administrators, &member) && member;
}

// Call this straight after the failure, since any later system call may replace the thread's last
// error.
QString lastErrorText(const char* what) {
    return QString::fromUtf8(VESPRA_TEXT("%1（错误 %2）")).arg(QString::fromUtf8(what)).arg(GetLastError());
}

}  // namespace

// True means the system is done with the operation, whether it succeeded, failed or was cancelled.
// Otherwise it waits up to a second for the event, so callers must be ready for false.
bool cancelledOperationEnded(HANDLE file, OVERLAPPED& operation) {
    DWORD ignored = 0;
    if (GetOverlappedResult(file, &operation, &ignored, FALSE) || GetLastError() != ERROR_IO_INCOMPLETE) return true;
    return WaitForSingleObject(operation.hEvent, 1000) == WAIT_OBJECT_0;
}

// The system writes into the OVERLAPPED structures and the buffer while an operation runs. They
// live in an object of their own so that they can outlast the connection.
PipeIo::PipeIo() {
    reading.hEvent = manualEvent();
    writing.hEvent = manualEvent();
}

PipeIo::~PipeIo() {
    CloseHandle(reading.hEvent);
    CloseHandle(writing.hEvent);
}

bool PipeIo::ended() const {
    // The handle may be closed already: the operation's own status, or its event, tells.
    const auto done = [](const OVERLAPPED& operation) {
        return HasOverlappedIoCompleted(&operation) || WaitForSingleObject(operation.hEvent, 0) == WAIT_OBJECT_0;
    };
    // A write counts only while inFlight holds bytes: with none, there is no write to wait for,
    // and the read alone decides.
    return done(reading) && (inFlight.isEmpty() || done(writing));
}

PipeIoReaper::PipeIoReaper(QObject* parent) : QObject(parent) {
    look_.setInterval(LookEveryMs);
    connect(&look_, &QTimer::timeout, this, [this] { reap(); });
}

PipeIoReaper::~PipeIoReaper() {
    // The guard is ending: what has not ended yet is left to the process's end, not freed under the system.
    for (auto& io : kept_)
        if (!io->ended()) io.release();
}

// Takes ownership. The timer runs only while something is kept; reap() stops it when the list is
// empty.
void PipeIoReaper::keep(std::unique_ptr<PipeIo> io) {
    kept_.push_back(std::move(io));
    if (!look_.isActive()) look_.start();
}

void PipeIoReaper::reap() {
    std::erase_if(kept_, [](const std::unique_ptr<PipeIo>& io) { return io->ended(); });
    if (kept_.empty()) look_.stop();
}

// Takes ownership of the connected pipe handle. The first read is started last, when notifiers and
// signals are in place to receive its end.
PipeConnection::PipeConnection(HANDLE pipe, CallerId id, PipeIoReaper& reaper, QObject* parent)
    : QObject(parent), pipe_(pipe), id_(std::move(id)), reaper_(reaper), io_(std::make_unique<PipeIo>()) {
    readNotifier_.setHandle(io_->reading.hEvent);
    writeNotifier_.setHandle(io_->writing.hEvent);
    connect(&readNotifier_, &QWinEventNotifier::activated, this, [this] { readDone(); });
    connect(&writeNotifier_, &QWinEventNotifier::activated, this, [this] { writeDone(); });
    readNotifier_.setEnabled(true);
    writeNotifier_.setEnabled(true);
    silent_.setSingleShot(true);
    connect(&silent_, &QTimer::timeout, this, [this] {
        if (learned_) return;
        qCDebug(logBus).noquote() << id_ << "sent nothing: its connection ends";
        close();
    });
    // A client that connects and stays silent would hold one of the limited places; its first
    // whole message stops this timer in learnCaller().
    silent_.start(FirstMessageMs);
    read();
}

// The notifiers are switched off first because the events they watch may be closed with the
// PipeIo. Cancelling only asks the system to stop, so ended() is checked afterwards; buffers that
// are finished with are freed along with this object.
PipeConnection::~PipeConnection() {
    readNotifier_.setEnabled(false);
    writeNotifier_.setEnabled(false);
    // Whatever is under way is cancelled; its buffers stay with the reaper
    // until it has ended, and no one waits for that here.
    CancelIoEx(pipe_, nullptr);
    DisconnectNamedPipe(pipe_);
    CloseHandle(pipe_);
    if (!io_->ended()) reaper_.keep(std::move(io_));
}

// May be called from this object's own handlers, so deletion is left to the event loop and
// closing_ makes the remaining handlers return early. closed() is emitted while the object still
// exists, which lets the server drop its entry first. Further calls do nothing.
void PipeConnection::close() {
    if (closing_) return;
    closing_ = true;
    readNotifier_.setEnabled(false);
    writeNotifier_.setEnabled(false);
    emit closed();
    deleteLater();
}

// Starts one read; at most one is under way, since all share io_->buffer. A read that finishes at
// once signals the event too, so readDone() handles both cases and ERROR_IO_PENDING is no failure.
void PipeConnection::read() {
    if (closing_) return;
    if (!ReadFile(pipe_, io_->buffer, sizeof io_->buffer, nullptr, &io_->reading) && GetLastError() != ERROR_IO_PENDING)
        close();
}

void PipeConnection::readDone() {
    if (closing_) return;
    DWORD got = 0;
    if (!GetOverlappedResult(pipe_, &io_->reading, &got, FALSE)) {
        if (GetLastError() == ERROR_IO_INCOMPLETE) return;
        return close();  // the client has gone
    }
    ResetEvent(io_->reading.hEvent);
    const bool goesOn = takeFrames(frames_, id_, io_->buffer, qsizetype(got), [this](const QJsonObject& next) {
        if (!learned_) learnCaller();
        emit message(next);
        return !closing_;
    });
    if (!goesOn) return close();
    read();
}

void PipeConnection::learnCaller() {
    learned_ = true;
    ULONG process = 0;
    if (GetNamedPipeClientProcessId(pipe_, &process)) {
        caller_.process = process;
        ProcessIdToSessionId(process, &caller_.session);
    }
    silent_.stop();
    // Impersonation needs the client to have written: it has, one message.
    if (!ImpersonateNamedPipeClient(pipe_)) return;
    HANDLE token = nullptr;
    const bool opened = OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token);
    RevertToSelf();
    if (!opened) return;
    // The session is the token's, not its process id's (which may be another's by now).
    DWORD session = 0, got = 0;
    if (GetTokenInformation(token, TokenSessionId, &session, sizeof session, &got)) caller_.session = session;
    // The account it speaks as, whatever its process was counted as.
    caller_.account = accountOfToken(token);
    // The parent's in every call: an elevated administrator's token.
    caller_.elevatedAdministrator = elevatedAdministratorsToken(token);
    CloseHandle(token);
}

void PipeConnection::send(const QJsonObject& message) {
    if (closing_) return;
    if (!queueFrame(outbox_, id_, message)) return close();
    if (io_->inFlight.isEmpty()) write();
}

void PipeConnection::write() {
    // Everything queued goes out as one write, so three messages that waited together need one
    // call. The system reads from inFlight until the write ends, so it must not be changed before
    // then.
    io_->inFlight = outbox_;
    outbox_.clear();
    if (!WriteFile(pipe_, io_->inFlight.constData(), DWORD(io_->inFlight.size()), nullptr, &io_->writing) &&
        GetLastError() != ERROR_IO_PENDING)
        close();
}

void PipeConnection::writeDone() {
    if (closing_) return;
    DWORD written = 0;
    if (!GetOverlappedResult(pipe_, &io_->writing, &written, FALSE)) {
        if (GetLastError() == ERROR_IO_INCOMPLETE) return;
        return close();
    }
    ResetEvent(io_->writing.hEvent);
    // A write may end short. With 100 bytes in flight and 60 written, the remaining 40 go to the
    // front of the outbox, ahead of newer messages, so the stream keeps its order.
    io_->inFlight.remove(0, qsizetype(written));
    if (!io_->inFlight.isEmpty()) {
        outbox_.prepend(io_->inFlight);
        io_->inFlight.clear();
    }
    if (!outbox_.isEmpty()) write();
}

// The notifier is tied to its event here, but it is listen() that enables it, once there is an
// instance to wait on.
PipeServer::PipeServer(QObject* parent) : QObject(parent) {
    connecting_.hEvent = manualEvent();
    connectNotifier_.setHandle(connecting_.hEvent);
    connect(&connectNotifier_, &QWinEventNotifier::activated, this, [this] { connected(); });
}

PipeServer::~PipeServer() {
    connectNotifier_.setEnabled(false);
    // Every connection, those closed and waiting for deleteLater too, goes
    // while the reaper that takes their buffers is still here.
    for (PipeConnection* connection : findChildren<PipeConnection*>(Qt::FindDirectChildrenOnly)) delete connection;
    // The guard is ending: a cancelled wait for a client that does not end
    // within a second is left as it is (the process goes next).
    if (listening_ != INVALID_HANDLE_VALUE) {
        CancelIoEx(listening_, nullptr);
        if (!cancelledOperationEnded(listening_, connecting_)) return;
        CloseHandle(listening_);
    }
    CloseHandle(connecting_.hEvent);
}

void PipeServer::setLogic(GuardLogic& logic) {
    logic_ = &logic;
    forwardSignalFrames(
        logic, this, [this](const QJsonObject& message) { broadcast(message); },
        [this](const CallerId& target, const QJsonObject& message) {
            if (PipeConnection* connection = find(target)) connection->send(message);
        });
}

namespace {

// The process that serves the pipe's name now, as a client of it sees it: 0 when none can be told.
// The server may be a squatter's: it may learn who opened it (SYSTEM) but
// never act as SYSTEM (without SECURITY_SQOS_PRESENT a pipe's client lets
// its server impersonate it in full).
DWORD pipeHolder() {
    HANDLE client = CreateFileW(contract::PipeName, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    if (client == INVALID_HANDLE_VALUE) return 0;
    ULONG holder = 0;
    if (!GetNamedPipeServerProcessId(client, &holder)) holder = 0;
    CloseHandle(client);
    return holder;
}

}  // namespace

// A false result is not final: the timer keeps trying, and the caller gets the reason in error.
// The notifier stays off until an instance exists.
bool PipeServer::listen(QString& error) {
    if (makeInstance(true, error)) {
        connectNotifier_.setEnabled(true);
        return true;
    }
    if (const DWORD holder = pipeHolder())
        error += QString::fromUtf8(VESPRA_TEXT("（占用它的是进程 %1）。计时照常，管道空出后就收回")).arg(holder);
    // Counting and the power-off go on meanwhile; only the windows wait.
    if (!retake_.isActive()) {
        // Reached only while the timer is idle, so calling listen() again during the retries does
        // not connect the timeout twice.
        retake_.setInterval(RetakeMs);
        connect(&retake_, &QTimer::timeout, this, [this] {
            QString again;
            if (!makeInstance(true, again)) return;
            retake_.stop();
            connectNotifier_.setEnabled(true);
            qCInfo(logBus) << "the pipe is the guard's again";
        });
        retake_.start();
    }
    return false;
}

// Creates one pipe instance and starts waiting for its client. On success listening_ owns the
// handle; on failure it is INVALID_HANDLE_VALUE and error tells why.
bool PipeServer::makeInstance(bool first, QString& error) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(PipeSecurity, SDDL_REVISION_1, &descriptor, nullptr)) {
        error = lastErrorText(VESPRA_TEXT("无法建立管道的访问权限"));
        return false;
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    // With first set, creation fails if anyone already holds the name, which proves the guard is
    // the one that made the pipe. Later instances must leave the flag out, as the guard's own
    // earlier ones may still be open. Byte mode keeps no message borders, so the frames mark them.
    listening_ = CreateNamedPipeW(
        contract::PipeName, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, PIPE_UNLIMITED_INSTANCES,
        64 * 1024, 4096, 0, &attributes);
    LocalFree(descriptor);
    if (listening_ == INVALID_HANDLE_VALUE) {
        error = lastErrorText(first ? VESPRA_TEXT("管道 \\\\.\\pipe\\org.vespra.Guard 已被另一个程序占用")
                                    : VESPRA_TEXT("无法建立管道"));
        return false;
    }
    // The event is shared by all the waits in turn and may still be set from the previous client.
    ResetEvent(connecting_.hEvent);
    if (!ConnectNamedPipe(listening_, &connecting_)) {
        const DWORD why = GetLastError();
        // A client can connect between the creation and this call. No wait is then started that
        // could signal the event, so it is set by hand to wake the notifier.
        if (why == ERROR_PIPE_CONNECTED)
            SetEvent(connecting_.hEvent);
        else if (why != ERROR_IO_PENDING) {
            error = lastErrorText(VESPRA_TEXT("无法等待管道的连接"));
            CloseHandle(listening_);
            // Marks the handle as gone, so that the destructor does not close it a second time.
            listening_ = INVALID_HANDLE_VALUE;
            return false;
        }
    }
    return true;
}

void PipeServer::connected() {
    DWORD ignored = 0;
    const bool ok = GetOverlappedResult(listening_, &connecting_, &ignored, FALSE);
    if (!ok && GetLastError() == ERROR_IO_INCOMPLETE) return;
    HANDLE pipe = listening_;
    listening_ = INVALID_HANDLE_VALUE;
    if (ok && connections_.size() < std::size_t(MostConnections)) {
        const CallerId id = QStringLiteral("pipe:%1").arg(++made_);
        auto* connection = new PipeConnection(pipe, id, reaper_, this);
        connections_[id] = connection;
        connect(connection, &PipeConnection::message, this,
                [this, connection](const QJsonObject& message) { handle(connection, message); });
        connect(connection, &PipeConnection::closed, this, [this, id] {
            connections_.erase(id);
            if (logic_) logic_->forgetCaller(id);
        });
        // Silent connections count too: one account cannot hold every instance by never speaking.
        connection->shareAccount = connectingAccount(pipe);
        keepAccountWithinItsShare(connection);
    } else {
        DisconnectNamedPipe(pipe);
        CloseHandle(pipe);
    }
    QString error;
    // Made again at once; should that fail, the guard tries at the next connection it cannot take.
    while (!makeInstance(false, error)) {
        qCWarning(logBus).noquote() << error;
        return;
    }
}

void PipeServer::keepAccountWithinItsShare(const PipeConnection* newest) {
    endBeyondShare<PipeConnection>(
        connections_, newest, MostPerAccount, [](const PipeConnection& c) { return c.shareAccount; },
        [](const PipeConnection& c) { return c.id().mid(5).toULongLong(); }, [](PipeConnection& c) { c.close(); });
}

// Gives null for a connection that has ended, so callers must test the result.
PipeConnection* PipeServer::find(const CallerId& caller) const {
    const auto found = connections_.find(caller);
    return found == connections_.end() ? nullptr : found->second.data();
}

void PipeServer::broadcast(const QJsonObject& message) {
    // A connection may end while it is told: the list is copied first.
    const auto connections = connections_;
    for (const auto& [id, connection] : connections)
        if (connection) connection->send(message);
}

void PipeServer::handle(PipeConnection* connection, const QJsonObject& message) {
    if (!connection->caller().account) {
        // A caller that cannot be told (an anonymous client, a token that
        // cannot be opened) is no one's: counted against no share, it ends.
        qCDebug(logBus).noquote() << connection->id() << "cannot be told whose it is: it ends";
        return connection->close();
    }
    if (!connection->counted) {
        // Counted from now on as the account it speaks as.
        connection->counted = true;
        if (connection->caller().account != connection->shareAccount) {
            connection->shareAccount = connection->caller().account;
            keepAccountWithinItsShare(connection);
        }
    }
    if (!logic_ || connection->answering || !pipe::isContractCall(message)) {
        qCDebug(logBus).noquote() << connection->id() << "sent no call of the contract, or out of turn: it ends";
        return connection->close();
    }
    connection->answering = true;
    const auto send = [connection = QPointer<PipeConnection>(connection)](const QJsonObject& answer) {
        if (!connection) return;
        connection->answering = false;
        connection->send(answer);
    };
    if (!answerFrameCall(*logic_, connection->id(), message, send)) connection->close();
}

// Answers before it returns. Nothing is given both for a connection that has ended and for one
// whose account could not be read.
void PipeServer::accountOf(const CallerId& caller, std::function<void(std::optional<std::uint32_t>)> answer) {
    const PipeConnection* connection = find(caller);
    answer(connection ? connection->caller().account : std::nullopt);
}

void PipeServer::authorise(const CallerId& caller, std::function<void(bool)> answer) {
    // An elevated administrator's own connection, and no other: a yes is
    // never lent to another process of the session (the one a child's
    // program could be).
    answer(speaksAsParent(caller));
}

bool PipeServer::speaksAsParent(const CallerId& caller) {
    const PipeConnection* connection = find(caller);
    return connection && connection->caller().elevatedAdministrator;
}

}  // namespace vespra
