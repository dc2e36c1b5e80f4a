// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <windows.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QWinEventNotifier>

#include <functional>

#include "pipe_frames.h"

namespace vespra {

// The guard's answer to one call on the pipe.
struct PipeAnswer {
    QJsonValue value;
    QString error;  // empty: answered; a contract error's name; "" with answered=false: no answer
    QString text;
    bool answered = false;
};

// The window's end of \\.\pipe\org.vespra.Guard: connected only to a server
// that is the service vespra-guard itself (the pipe server's process is the
// service's), so that a program that took the pipe's name first is never
// sent a password; opened at identification level, so that no server can act
// as this account. Calls wait for their answer at most their bound; the
// guard's signals arrive on the event loop.
class PipeLink final : public QObject {
public:
    PipeLink();
    ~PipeLink() override;

    // Connects when not connected; true when connected to the guard's service.
    bool connectToGuard();
    bool connected() const { return pipe_ != INVALID_HANDLE_VALUE; }
    PipeAnswer call(const QString& name, const QJsonArray& args, int timeoutMs);

    std::function<void(const QString& name, const QJsonArray& args)> onSignal;
    std::function<void()> onLost;

private:
    void read();
    // Takes what has arrived; false when the connection has ended.
    bool readDone();
    void lose();
    bool writeAll(const QByteArray& bytes, int timeoutMs);

    HANDLE pipe_ = INVALID_HANDLE_VALUE;
    OVERLAPPED reading_{};
    OVERLAPPED writing_{};
    QWinEventNotifier readNotifier_;
    char buffer_[4096];
    pipe::FrameReader frames_{contract::LongestAnswer};
    double lastId_ = 0;
    // The answer a call waits for, taken from what arrives.
    double waitingFor_ = -1;
    std::optional<QJsonObject> answer_;
};

// True when the pipe's server process is the running service vespra-guard.
bool servedByGuardService(HANDLE pipe);

}  // namespace vespra
