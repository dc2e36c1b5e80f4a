// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDeadlineTimer>
#include <QJsonObject>

#include <optional>
#include <string>

#include "guard_channel.h"
#include "pipe_frames.h"

namespace vespra {

// The guard's own socket on Linux (vespra-guard --socket), which no other
// account can fill: the parent's commands are answered there whatever a
// child does on the system bus. Read and written by this process alone:
// each call waits for its answer up to its bound, the guard's signals passed over.
class SocketChannel final : public GuardChannel {
public:
    static constexpr int ConnectTimeoutMs = 10 * 1000;

    explicit SocketChannel(std::string path) : path_(std::move(path)) {}
    ~SocketChannel() override;

    ChannelAnswer call(const QString& method, const QList<QVariant>& arguments, int timeoutMs) override;
    ChannelAnswer properties(int timeoutMs) override;
    bool isSystemAccount() const override;

private:
    bool connectToGuard(ChannelAnswer& refused);
    std::optional<QJsonObject> ask(const QString& method, const QJsonArray& args, int timeoutMs);
    bool waitFor(short event, const QDeadlineTimer& deadline);
    // No answer in time, or the connection gone: what comes later would answer no one.
    std::optional<QJsonObject> lose();

    std::string path_;
    int socket_ = -1;
    double lastId_ = 0;
    pipe::FrameReader frames_{contract::LongestAnswer};
};

}  // namespace vespra
