// SPDX-License-Identifier: GPL-3.0-or-later
#include "login_records.h"

#include <systemd/sd-daemon.h>
#include <systemd/sd-login.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "log.h"
#include "session_record.h"

namespace vespra {
namespace {

constexpr const char* Records = "/run/systemd/sessions";

// sd-login's answers are the caller's to free.
struct OwnedList {
    char** items = nullptr;
    ~OwnedList() {
        if (!items) return;
        for (char** item = items; *item; ++item) std::free(*item);
        std::free(items);
    }
};

}  // namespace

LoginRecords::LoginRecords(QStringList countedTypes, QObject* parent)
    : QObject(parent), countedTypes_(std::move(countedTypes)) {
    gather_.setSingleShot(true);
    gather_.setInterval(GatherMs);
    connect(&gather_, &QTimer::timeout, this, [this] { read(); });
    relist_.setInterval(RelistMs);
    connect(&relist_, &QTimer::timeout, this, [this] {
        read();
        if (onListed) onListed();
    });
    scan_.setInterval(UnrecordedLogOns::ScanMs);
    connect(&scan_, &QTimer::timeout, this, [this] { scan(); });
}

LoginRecords::~LoginRecords() {
    changes_.reset();
    if (monitor_) sd_login_monitor_unref(monitor_);
}

bool LoginRecords::here() {
    std::error_code error;
    return sd_booted() > 0 && std::filesystem::is_directory(Records, error);
}

bool LoginRecords::watch(QString& refused) {
    const int r = sd_login_monitor_new("session", &monitor_);
    if (r < 0) {
        monitor_ = nullptr;
        refused = QString::fromUtf8(std::strerror(-r));
        return false;
    }
    changes_ = std::make_unique<QSocketNotifier>(sd_login_monitor_get_fd(monitor_), QSocketNotifier::Read);
    connect(changes_.get(), &QSocketNotifier::activated, this, [this] {
        sd_login_monitor_flush(monitor_);
        if (!gather_.isActive()) gather_.start();
    });
    return true;
}

void LoginRecords::start() {
    read();
    scan();
    if (onListed) onListed();
    relist_.start();
    scan_.start();
}

std::vector<CountedSession> LoginRecords::sessions() const {
    std::vector<CountedSession> sessions;
    for (const auto& entry : published_) sessions.push_back(entry.second);
    return sessions;
}

int LoginRecords::signalUnrecorded(std::uint32_t account, int signal) const {
    return logOns_.signal(account, signal, recorded_);
}

void LoginRecords::scan() {
    // A session just made is looked for in the records first: its scope is
    // not taken for a log-on without one while its record waits to be read.
    if (gather_.isActive()) {
        gather_.stop();
        read();
    }
    std::map<QString, CountedSession> now;
    for (const auto& [account, sinceMs] : logOns_.scan(recorded_)) {
        const QString id = UnrecordedLogOns::idOf(account);
        // Its start as first told: the clocks' difference it is read through moves by a millisecond.
        const auto before = unrecorded_.find(id);
        now.emplace(id,
                    CountedSession{id, account, false, before != unrecorded_.end() ? before->second.sinceMs : sinceMs});
    }
    for (const auto& [id, session] : now)
        if (!unrecorded_.count(id))
            qCWarning(logSessions).noquote()
                << "account" << session.account << "is logged on without logind's record of it: counted all the same";
    for (const auto& [id, session] : unrecorded_)
        if (!now.count(id))
            qCInfo(logSessions).noquote() << "account" << session.account << "has no log-on left without a record";
    unrecorded_ = std::move(now);
    publish();
}

void LoginRecords::publish() {
    std::map<QString, CountedSession> now = counted_;
    now.insert(unrecorded_.begin(), unrecorded_.end());
    if (now == published_) return;
    published_ = std::move(now);
    if (onChanged) onChanged(sessions());
}

std::optional<SessionFacts> LoginRecords::factsOf(const QString& id) {
    // Read here, not through sd-login, which believes a key's last line (see SessionRecord).
    std::ifstream file(std::string(Records) + "/" + id.toStdString(), std::ios::binary);
    if (!file) return std::nullopt;
    std::string text(MostRecordBytes + 1, '\0');
    file.read(text.data(), std::streamsize(text.size()));
    text.resize(std::size_t(file.gcount()));
    std::optional<SessionRecord> record = parseSessionRecord(text);
    if (!record) return std::nullopt;
    // logind's own record is a few hundred bytes.
    if ((record->tampered || text.size() > MostRecordBytes) && tampered_.insert(id).second)
        qCWarning(logSessions).noquote() << "the record of session" << id
                                         << "has lines its owner wrote: logind's own are read";
    return record->facts;
}

void LoginRecords::read() {
    OwnedList ids;
    const int listed = sd_get_sessions(&ids.items);
    if (listed < 0) {
        qCWarning(logSessions).noquote() << "cannot list logind's sessions:" << std::strerror(-listed);
        return;
    }
    std::map<QString, CountedSession> now;
    std::set<QString> recorded;
    for (char** item = ids.items; item && *item; ++item) {
        const QString id = QString::fromUtf8(*item);
        if (!isSessionName(id)) continue;
        recorded.insert(id);
        const auto before = counted_.find(id);
        const CountedSession* was = before == counted_.end() ? nullptr : &before->second;
        const std::optional<SessionFacts> facts = factsOf(id);
        if (!facts) {
            // Still listed, but not read now: it stays as it was until it is.
            if (was) now.emplace(id, *was);
            continue;
        }
        if (auto counted = countedSession(id, *facts, was, countedTypes_, false)) now.emplace(id, *counted);
    }
    recorded_ = std::move(recorded);
    if (now == counted_) return;
    for (const auto& [id, session] : now)
        if (!counted_.count(id))
            qCDebug(logSessions).noquote() << "session" << id << "is counted, of account" << session.account;
    for (const auto& [id, session] : counted_)
        if (!now.count(id)) qCDebug(logSessions).noquote() << "session" << id << "is not counted";
    counted_ = std::move(now);
    publish();
}

}  // namespace vespra
