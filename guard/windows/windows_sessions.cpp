// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows_sessions.h"

#include <windows.h>
#include <wtsapi32.h>

#include <QFile>

#include "file_time.h"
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

// The RID of DOMAIN\\USER: the last part of the account's SID.
std::uint32_t ridOf(const QString& domain, const QString& user) {
    const std::wstring name = (domain.isEmpty() ? user : domain + QLatin1Char('\\') + user).toStdWString();
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof sid;
    wchar_t domainName[256];
    DWORD domainSize = 256;
    SID_NAME_USE use;
    if (!LookupAccountNameW(nullptr, name.c_str(), sid, &sidSize, domainName, &domainSize, &use)) return 0;
    const UCHAR count = *GetSidSubAuthorityCount(sid);
    return count ? std::uint32_t(*GetSidSubAuthority(sid, count - 1)) : 0;
}

// WTSSessionInfoEx and its answer, as Windows declares them (wtsapi32.h of
// the Windows SDK; MinGW's lacks them).
constexpr auto SessionInfoEx = WTS_INFO_CLASS(25);
constexpr LONG SessionStateLock = 0;
struct SessionInfoExLevel1 {
    ULONG SessionId;
    WTS_CONNECTSTATE_CLASS SessionState;
    LONG SessionFlags;
    WCHAR WinStationName[33];
    WCHAR UserName[21];
    WCHAR DomainName[18];
    LARGE_INTEGER LogonTime, ConnectTime, DisconnectTime, LastInputTime, CurrentTime;
    DWORD IncomingBytes, OutgoingBytes, IncomingFrames, OutgoingFrames, IncomingCompressedBytes,
        OutgoingCompressedBytes;
};
struct SessionInfoEx_ {
    DWORD Level;
    union {
        SessionInfoExLevel1 Level1;
    } Data;
};

// What WTSSessionInfoEx tells of a session: whether it is locked, and its log-on.
struct SessionState {
    bool locked = false;
    qint64 sinceMs = 0;
};

SessionState stateOf(DWORD session) {
    LPWSTR data = nullptr;
    DWORD bytes = 0;
    if (!WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, session, SessionInfoEx, &data, &bytes) || !data)
        return {};
    const auto* info = reinterpret_cast<const SessionInfoEx_*>(data);
    SessionState state;
    if (bytes >= sizeof(SessionInfoEx_) && info->Level == 1) {
        state.locked = info->Data.Level1.SessionFlags == SessionStateLock;
        if (const std::int64_t logOn = info->Data.Level1.LogonTime.QuadPart; logOn > 0)
            state.sinceMs = epochMsOf(logOn);
    }
    WTSFreeMemory(data);
    return state;
}

WindowsSession describe(DWORD session, bool remote) {
    const QString user = sessionText(session, WTSUserName);
    const SessionState state = stateOf(session);
    return {session,      user,         remote, user.isEmpty() ? 0 : ridOf(sessionText(session, WTSDomainName), user),
            state.locked, state.sinceMs};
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
                    sessions.push_back(describe(infos[i].SessionId, isRemote(infos[i].SessionId)));
            WTSFreeMemory(infos);
        }
        const DWORD console = WTSGetActiveConsoleSessionId();
        bool listed = false;
        for (const auto& session : sessions) listed = listed || session.id == console;
        if (console != 0xFFFFFFFF && !listed) sessions.push_back(describe(console, false));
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
            WindowsSession session{fields[0].toULong(), QString::fromUtf8(fields[1])};
            for (qsizetype i = 2; i < fields.size(); ++i) {
                if (fields[i] == "rdp") session.remote = true;
                if (fields[i] == "locked") session.locked = true;
                if (fields[i].startsWith("rid=")) session.account = fields[i].mid(4).toUInt();
                if (fields[i].startsWith("since=")) session.sinceMs = fields[i].mid(6).toLongLong();
            }
            sessions.push_back(session);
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

WindowsSessions::WindowsSessions(SessionSource& source, bool trustLocks, bool countRemote, QObject* parent)
    : QObject(parent), source_(source), trustLocks_(trustLocks), countRemote_(countRemote) {
    relist_.setInterval(RelistMs);
    connect(&relist_, &QTimer::timeout, this, [this] { relist(); });
}

void WindowsSessions::start() {
    relist();
    relist_.start();
}

void WindowsSessions::relist() {
    std::map<unsigned long, CountedSession> now;
    for (const WindowsSession& session : source_.list())
        if (!session.user.isEmpty() && (countRemote_ || !session.remote))
            now[session.id] = CountedSession{QString::number(session.id), session.account,
                                             trustLocks_ && session.locked, session.sinceMs};
    for (const auto& [id, session] : now)
        if (!counted_.count(id))
            qCDebug(logSessions).noquote() << "session" << id << "of account" << session.account << "is counted";
    const bool changed = now != counted_;
    counted_ = std::move(now);
    if (changed && onChanged) {
        std::vector<CountedSession> sessions;
        for (const auto& entry : counted_) sessions.push_back(entry.second);
        onChanged(sessions);
    }
    if (onListed) onListed();
}

void WindowsSessions::logOffCounted() {
    for (const auto& entry : counted_) source_.logOff(entry.first);
}

void WindowsSessions::logOff(const QStringList& ids) {
    for (const QString& id : ids) source_.logOff(id.toULong());
}

}  // namespace vespra
