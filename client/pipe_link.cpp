// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipe_link.h"

#include <QDeadlineTimer>
#include <QMetaObject>

#include "guard_contract.h"
#include "log.h"

namespace vespra {

bool servedByGuardService(HANDLE pipe) {
    ULONG server = 0;
    if (!GetNamedPipeServerProcessId(pipe, &server)) return false;
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager) return false;
    SC_HANDLE service = OpenServiceW(manager, contract::WindowsServiceName, SERVICE_QUERY_STATUS);
    SERVICE_STATUS_PROCESS status{};
    DWORD needed = 0;
    const bool known = service && QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO,
                                                       reinterpret_cast<LPBYTE>(&status), sizeof status, &needed);
    if (service) CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return known && status.dwCurrentState == SERVICE_RUNNING && status.dwProcessId != 0 && status.dwProcessId == server;
}

PipeLink::PipeLink() {
    reading_.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    writing_.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    readNotifier_.setHandle(reading_.hEvent);
    connect(&readNotifier_, &QWinEventNotifier::activated, this, [this] {
        if (waitingFor_ < 0) readDone();
    });
}

PipeLink::~PipeLink() {
    lose();
    CloseHandle(reading_.hEvent);
    CloseHandle(writing_.hEvent);
}

bool PipeLink::connectToGuard() {
    if (connected()) return true;
    HANDLE pipe = CreateFileW(contract::PipeName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    if (pipe == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PIPE_BUSY && WaitNamedPipeW(contract::PipeName, 1000))
        pipe = CreateFileW(contract::PipeName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) return false;
    if (!servedByGuardService(pipe)) {
        // Whoever holds the pipe's name is not the guard: it is told nothing.
        qCWarning(logBus) << "the pipe org.vespra.Guard is not served by the service vespra-guard: not used";
        CloseHandle(pipe);
        return false;
    }
    pipe_ = pipe;
    frames_ = pipe::FrameReader();
    readNotifier_.setEnabled(true);
    read();
    return connected();
}

void PipeLink::read() {
    if (!connected()) return;
    if (!ReadFile(pipe_, buffer_, sizeof buffer_, nullptr, &reading_) && GetLastError() != ERROR_IO_PENDING) lose();
}

bool PipeLink::readDone() {
    if (!connected()) return false;
    DWORD got = 0;
    if (!GetOverlappedResult(pipe_, &reading_, &got, FALSE)) {
        if (GetLastError() == ERROR_IO_INCOMPLETE) return true;
        lose();
        return false;
    }
    ResetEvent(reading_.hEvent);
    frames_.feed(buffer_, qsizetype(got));
    QJsonObject message;
    for (;;) {
        const auto status = frames_.next(message);
        if (status == pipe::FrameReader::Status::Incomplete) break;
        if (status == pipe::FrameReader::Status::Broken) {
            lose();
            return false;
        }
        if (message.contains(QLatin1String("signal"))) {
            // Told after the call that may be waiting has its answer.
            const QString name = message.value(QLatin1String("signal")).toString();
            const QJsonArray args = message.value(QLatin1String("args")).toArray();
            QMetaObject::invokeMethod(
                this,
                [this, name, args] {
                    if (onSignal) onSignal(name, args);
                },
                Qt::QueuedConnection);
        } else if (message.value(QLatin1String("id")).toDouble() == waitingFor_) {
            answer_ = message;
        }
    }
    read();
    return connected();
}

void PipeLink::lose() {
    if (!connected()) return;
    readNotifier_.setEnabled(false);
    CancelIoEx(pipe_, nullptr);
    // The read cancelled ends at once; the window does not wait for one that would not.
    DWORD ignored = 0;
    if (!GetOverlappedResult(pipe_, &reading_, &ignored, FALSE) && GetLastError() == ERROR_IO_INCOMPLETE)
        WaitForSingleObject(reading_.hEvent, 1000);
    CloseHandle(pipe_);
    pipe_ = INVALID_HANDLE_VALUE;
    ResetEvent(reading_.hEvent);
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (onLost) onLost();
        },
        Qt::QueuedConnection);
}

bool PipeLink::writeAll(const QByteArray& bytes, int timeoutMs) {
    DWORD written = 0;
    if (!WriteFile(pipe_, bytes.constData(), DWORD(bytes.size()), nullptr, &writing_) &&
        GetLastError() != ERROR_IO_PENDING)
        return false;
    if (WaitForSingleObject(writing_.hEvent, DWORD(timeoutMs)) != WAIT_OBJECT_0) {
        CancelIoEx(pipe_, &writing_);
        GetOverlappedResult(pipe_, &writing_, &written, TRUE);
        return false;
    }
    return GetOverlappedResult(pipe_, &writing_, &written, FALSE) && written == DWORD(bytes.size());
}

PipeAnswer PipeLink::call(const QString& name, const QJsonArray& args, int timeoutMs) {
    PipeAnswer result;
    if (!connectToGuard()) return result;
    const QDeadlineTimer deadline(timeoutMs);
    waitingFor_ = ++lastId_;
    answer_.reset();
    const QJsonObject message{
        {QStringLiteral("id"), waitingFor_}, {QStringLiteral("call"), name}, {QStringLiteral("args"), args}};
    if (!writeAll(pipe::frame(message), timeoutMs)) {
        waitingFor_ = -1;
        lose();
        return result;
    }
    while (!answer_ && connected() && !deadline.hasExpired()) {
        if (WaitForSingleObject(reading_.hEvent, DWORD(deadline.remainingTime())) == WAIT_OBJECT_0) readDone();
    }
    waitingFor_ = -1;
    if (!answer_) {
        // No answer in time: what comes later would answer no one.
        lose();
        return result;
    }
    result.answered = true;
    result.value = answer_->value(QLatin1String("value"));
    result.error = answer_->value(QLatin1String("error")).toString();
    result.text = answer_->value(QLatin1String("text")).toString();
    return result;
}

}  // namespace vespra
