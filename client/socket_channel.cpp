// SPDX-License-Identifier: GPL-3.0-or-later
#include "guard_client_socket.h"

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
#include "message_text.h"
#include "pipe_frames.h"

namespace vespra {
namespace {

// The guard's own socket, read and written by this process alone: each call
// waits for its answer up to its bound, the guard's signals passed over.
class SocketClient final : public GuardClient {
public:
    static constexpr int ConnectTimeoutMs = 10 * 1000;

    explicit SocketClient(std::string path) : path_(std::move(path)) {}
    ~SocketClient() override {
        if (socket_ >= 0) ::close(socket_);
    }

    ClientAnswer call(const QString& method, const QList<QVariant>& arguments, int timeoutMs) override {
        ClientAnswer refused;
        if (!connectToGuard(refused)) return refused;
        const std::optional<QJsonObject> answer = ask(method, QJsonArray::fromVariantList(arguments), timeoutMs);
        if (!answer) return {{}, QStringLiteral("NoAnswer"), QString::fromUtf8(VESPRA_TEXT("没有回应。"))};
        if (answer->contains(QLatin1String("error")))
            return {
                {}, answer->value(QLatin1String("error")).toString(), answer->value(QLatin1String("text")).toString()};
        ClientAnswer done;
        const QVariant value = answer->value(QLatin1String("value")).toVariant();
        // Several out arguments come as one list; a list of rows stays one value.
        if (method == QLatin1String("Mine"))
            done.values = value.toList();
        else
            done.values << value;
        return done;
    }
    bool isSystemAccount() const override { return ::geteuid() == 0; }
    QStringList reports(int timeoutMs) override {
        ClientAnswer refused;
        if (!connectToGuard(refused)) return {};
        const auto answer = ask(QString::fromLatin1(pipe::PropertiesCall), {}, timeoutMs);
        if (!answer || answer->contains(QLatin1String("error"))) return {};
        return answer->value(QLatin1String("value"))
            .toObject()
            .value(QLatin1String("Reports"))
            .toVariant()
            .toStringList();
    }

private:
    bool connectToGuard(ClientAnswer& refused) {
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
            refused.text = QString::fromUtf8(VESPRA_TEXT("套接字 %1 不是计时服务的：没有用它。"))
                               .arg(QString::fromStdString(path_));
            return false;
        }
        socket_ = socket;
        return true;
    }

    std::optional<QJsonObject> ask(const QString& method, const QJsonArray& args, int timeoutMs) {
        const QDeadlineTimer deadline(timeoutMs);
        const double id = ++lastId_;
        const QByteArray bytes =
            pipe::frame({{QStringLiteral("id"), id}, {QStringLiteral("call"), method}, {QStringLiteral("args"), args}});
        for (qsizetype sent = 0; sent < bytes.size();) {
            if (!waitFor(POLLOUT, deadline)) return lose();
            const ssize_t now = ::send(socket_, bytes.constData() + sent, std::size_t(bytes.size() - sent),
                                       MSG_DONTWAIT | MSG_NOSIGNAL);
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

    bool waitFor(short event, const QDeadlineTimer& deadline) {
        for (;;) {
            pollfd ready{socket_, event, 0};
            const int r = ::poll(&ready, 1, int(deadline.remainingTime()));
            if (r < 0 && errno == EINTR) continue;
            return r > 0 && (ready.revents & event);
        }
    }

    // No answer in time, or the connection gone: what comes later would answer no one.
    std::optional<QJsonObject> lose() {
        ::close(socket_);
        socket_ = -1;
        frames_ = pipe::FrameReader(contract::LongestAnswer);
        return std::nullopt;
    }

    std::string path_;
    int socket_ = -1;
    double lastId_ = 0;
    pipe::FrameReader frames_{contract::LongestAnswer};
};

}  // namespace

std::unique_ptr<GuardClient> makeSocketClient(const std::string& path) { return std::make_unique<SocketClient>(path); }

}  // namespace vespra
