// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows_sessions.h"

#include <windows.h>
#include <wtsapi32.h>

#include <QFile>

#include "log.h"

namespace vespra {
namespace {

QString sessionText(DWORD session, WTS_INFO_CLASS what) {
    LPWSTR text = nullptr;
    DWORD bytes = 0;
    if (!WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, session, what, &text, &bytes) || !text) return {};
    const QString result = QString::fromWCharArray(text);
    WTSFreeMemory(text);
    return result;
}

bool isRemote(DWORD session) {
    LPWSTR data = nullptr;
    DWORD bytes = 0;
    if (!WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, session, WTSClientProtocolType, &data, &bytes) || !data)
        return false;
    const USHORT protocol = bytes >= sizeof(USHORT) ? *reinterpret_cast<USHORT*>(data) : 0;
    WTSFreeMemory(data);
    return protocol == 2;  // WTS_PROTOCOL_TYPE_RDP
}

class WtsSessions final : public SessionSource {
public:
    std::vector<WindowsSession> list() override {
        std::vector<WindowsSession> sessions;
        WTS_SESSION_INFOW* infos = nullptr;
        DWORD count = 0;
        if (WTSEnumerateSessionsW(WTS_CURRENT_SERVER_HANDLE, 0, 1, &infos, &count)) {
            for (DWORD i = 0; i < count; ++i)
                if (infos[i].State == WTSActive || infos[i].State == WTSConnected || infos[i].State == WTSDisconnected)
                    sessions.push_back({infos[i].SessionId, sessionText(infos[i].SessionId, WTSUserName),
                                        isRemote(infos[i].SessionId)});
            WTSFreeMemory(infos);
        }
        const DWORD console = WTSGetActiveConsoleSessionId();
        bool listed = false;
        for (const auto& session : sessions) listed = listed || session.id == console;
        if (console != 0xFFFFFFFF && !listed) sessions.push_back({console, sessionText(console, WTSUserName), false});
        return sessions;
    }
    void logOff(unsigned long session) override {
        if (!WTSLogoffSession(WTS_CURRENT_SERVER_HANDLE, session, FALSE))
            qCWarning(logSessions) << "cannot log session" << session << "off: error" << GetLastError();
    }
};

class SessionsFile final : public SessionSource {
public:
    explicit SessionsFile(QString file) : file_(std::move(file)) {}
    std::vector<WindowsSession> list() override {
        std::vector<WindowsSession> sessions;
        QFile file(file_);
        if (!file.open(QIODevice::ReadOnly)) return sessions;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 2) continue;
            sessions.push_back(
                {fields[0].toULong(), QString::fromUtf8(fields[1]), fields.size() > 2 && fields[2] == "rdp"});
        }
        return sessions;
    }
    void logOff(unsigned long session) override {
        QFile file(file_ + QStringLiteral(".logoff"));
        if (file.open(QIODevice::Append)) file.write(QByteArray::number(qulonglong(session)) + '\n');
    }

private:
    QString file_;
};

}  // namespace

std::unique_ptr<SessionSource> makeWtsSessions() { return std::make_unique<WtsSessions>(); }
std::unique_ptr<SessionSource> makeSessionsFile(const QString& file) { return std::make_unique<SessionsFile>(file); }

WindowsSessions::WindowsSessions(SessionSource& source, QObject* parent) : QObject(parent), source_(source) {
    relist_.setInterval(RelistMs);
    connect(&relist_, &QTimer::timeout, this, [this] { relist(); });
}

void WindowsSessions::start() {
    relist();
    relist_.start();
}

void WindowsSessions::relist() {
    std::map<unsigned long, QString> now;
    for (const WindowsSession& session : source_.list())
        if (!session.user.isEmpty() && !session.remote) now[session.id] = session.user;
    const bool before = !counted_.empty();
    // Each new session is a log-on, as each is the program's start at a log-on.
    bool loggedOn = false;
    for (const auto& [id, user] : now)
        if (!counted_.count(id)) {
            qCDebug(logSessions).noquote() << "session" << id << "of" << user << "is counted";
            loggedOn = true;
        }
    counted_ = std::move(now);
    if (loggedOn && onLogOn) onLogOn();
    if (before && counted_.empty() && onLastLogOut) onLastLogOut();
    if (onListed) onListed();
}

void WindowsSessions::logOffCounted() {
    for (const auto& [id, user] : counted_) source_.logOff(id);
}

}  // namespace vespra
