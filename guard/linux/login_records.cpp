// SPDX-License-Identifier: GPL-3.0-or-later
#include "login_records.h"

#include <systemd/sd-daemon.h>
#include <systemd/sd-login.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "log.h"

namespace vespra {
namespace {

constexpr const char* Records = "/run/systemd/sessions";

// sd-login's answers are the caller's to free.
struct OwnedText {
    char* text = nullptr;
    ~OwnedText() { std::free(text); }
    QString value() const { return QString::fromUtf8(text ? text : ""); }
};

struct OwnedList {
    char** items = nullptr;
    ~OwnedList() {
        if (!items) return;
        for (char** item = items; *item; ++item) std::free(*item);
        std::free(items);
    }
};

// What only logind's record tells: when logind made the session
// (REALTIME=, in microseconds) and the type it was made with
// (ORIGINAL_TYPE=, written once its owner set another).
void readRecord(const char* id, SessionFacts& facts) {
    std::ifstream record(std::string(Records) + "/" + id);
    std::string line;
    // A record is a few hundred bytes; a longer one is not read further.
    for (int lines = 0; lines < 100 && std::getline(record, line); ++lines) {
        if (line.rfind("REALTIME=", 0) == 0)
            facts.sinceMs = qint64(std::strtoull(line.c_str() + 9, nullptr, 10) / 1000);
        else if (line.rfind("ORIGINAL_TYPE=", 0) == 0)
            facts.originalType = QString::fromStdString(line.substr(14));
    }
}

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
    if (onListed) onListed();
    relist_.start();
}

std::vector<CountedSession> LoginRecords::sessions() const {
    std::vector<CountedSession> sessions;
    for (const auto& entry : counted_) sessions.push_back(entry.second);
    return sessions;
}

std::optional<SessionFacts> LoginRecords::factsOf(const char* id) const {
    SessionFacts facts;
    uid_t uid = 0;
    OwnedText sessionClass, type;
    if (sd_session_get_uid(id, &uid) < 0 || sd_session_get_class(id, &sessionClass.text) < 0) return std::nullopt;
    // A session of no type (a background job's) is of none counted.
    sd_session_get_type(id, &type.text);
    const int remote = sd_session_is_remote(id);
    if (remote < 0) return std::nullopt;
    facts.account = uid;
    facts.sessionClass = sessionClass.value();
    facts.type = type.value();
    facts.remote = remote > 0;
    readRecord(id, facts);
    return facts;
}

void LoginRecords::read() {
    OwnedList ids;
    const int listed = sd_get_sessions(&ids.items);
    if (listed < 0) {
        qCWarning(logSessions).noquote() << "cannot list logind's sessions:" << std::strerror(-listed);
        return;
    }
    std::map<QString, CountedSession> now;
    for (char** item = ids.items; item && *item; ++item) {
        const QString id = QString::fromUtf8(*item);
        if (!isSessionName(id)) continue;
        const auto before = counted_.find(id);
        const CountedSession* was = before == counted_.end() ? nullptr : &before->second;
        const std::optional<SessionFacts> facts = factsOf(*item);
        if (!facts) {
            // Still listed, but not read now: it stays as it was until it is.
            if (was) now.emplace(id, *was);
            continue;
        }
        if (auto counted = countedSession(id, *facts, was, countedTypes_, false)) now.emplace(id, *counted);
    }
    if (now == counted_) return;
    for (const auto& [id, session] : now)
        if (!counted_.count(id))
            qCDebug(logSessions).noquote() << "session" << id << "is counted, of account" << session.account;
    for (const auto& [id, session] : counted_)
        if (!now.count(id)) qCDebug(logSessions).noquote() << "session" << id << "is not counted";
    counted_ = std::move(now);
    if (onChanged) onChanged(sessions());
}

}  // namespace vespra
