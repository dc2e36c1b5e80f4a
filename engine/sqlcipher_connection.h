// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The store's connection and the helpers its statements share; for the
// store's own sources only.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "sqlcipher_store.h"
#include "sqlite_db.h"

namespace vespra {

// A short wait lets a brief lock by another process pass without failing a
// tick, while keeping the window responsive.
constexpr int BusyTimeoutMs = 250;

// A commit in the WAL with synchronous=NORMAL reaches the system's cache but
// is not flushed; with FULL the WAL is flushed (one fdatasync) before the
// commit returns. The mode is switched per commit, which costs no I/O, and
// only outside a transaction, where SQLite allows it.
class DurableCommit {
public:
    DurableCommit(SqliteDb& db, bool durable) : db_(db), durable_(durable) {
        if (durable_) sqlite3_exec(db_.handle(), "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    }
    ~DurableCommit() {
        if (durable_) sqlite3_exec(db_.handle(), "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    }
    DurableCommit(const DurableCommit&) = delete;
    DurableCommit& operator=(const DurableCommit&) = delete;

private:
    SqliteDb& db_;
    bool durable_;
};

class ResetOnExit {
public:
    explicit ResetOnExit(SqliteStatement& statement) : statement_(statement) {}
    ~ResetOnExit() { statement_.reset(); }
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;

private:
    SqliteStatement& statement_;
};

// The guard's journal (the -wal file beside its store) is made at least
// JournalRoom long before the store is opened, its end zeros that SQLite
// reads as no frame: the commits of a run then write into blocks the file
// has already, on a disk that someone else has filled meanwhile. Nothing is
// done for a store that is not there, or not the guard's.
struct JournalRoom {
    static constexpr std::uintmax_t Bytes = 1024 * 1024;
    JournalRoom(const std::filesystem::path& file, SqlCipherStore::Sharing sharing);
    // Once the store is open (its journal read back): the journal's pages
    // leave the page cache, written first. Made by large writes, or read back
    // by readahead, they are cached as large folios (64 KiB here), and each
    // commit of one 1 KiB page then dirtied and wrote a whole folio; a page
    // read back for a commit is cached alone. Linux only; elsewhere nothing.
    static void uncacheJournal(const std::filesystem::path& file);
};

// Statements are prepared on first use, once per connection.
struct SqlCipherStore::Connection {
    JournalRoom room;
    SqliteDb db;
    std::optional<SqliteStatement> selectRow, resetDay, saveRemaining, saveAllowance, savePassword;
    std::optional<SqliteStatement> selectChecks, recordChecks, forgetOtherDays;
    bool ledgerMade = false;
    std::optional<SqliteStatement> selectAccounts, saveAccount, removeAccount, saveCount, saveUse, selectUse, forgetUse;
    bool familyMade = false;
    bool householdMade = false;
    std::optional<bool> rangesKept;

    Connection(const std::filesystem::path& file, const std::string& key, Sharing sharing)
        : room(file, sharing), db(file, false) {
        db.key(key);
        sqlite3_busy_timeout(db.handle(), BusyTimeoutMs);
        // Before the first read: only then does a WAL store keep its index in
        // this process's memory and never make or write the -shm file.
        if (sharing == Sharing::Exclusive) db.exec("PRAGMA locking_mode=EXCLUSIVE");
        // Reading the schema is what shows a wrong key or a file that is not a database.
        db.exec("select count(*) from sqlite_master");
        try {
            db.exec("PRAGMA journal_mode=WAL");
        } catch (const SqliteFailure& failure) {
            // A store that cannot be written can still be read; saving then
            // reports the cause on its own.
            if (failure.code != SQLITE_READONLY && failure.code != SQLITE_CANTOPEN && failure.code != SQLITE_BUSY &&
                failure.code != SQLITE_FULL && failure.code != SQLITE_IOERR)
                throw;
        }
        db.exec("PRAGMA synchronous=NORMAL");
        if (sharing == Sharing::Exclusive) {
            // The guard's journal is kept when the store is closed: a start
            // that follows, with the disk filled meanwhile by someone else,
            // then needs no new file, and a commit reuses the journal's own
            // blocks, so that the count is still saved.
            int keep = 1;
            sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
            // Written into the store before the journal outgrows that room
            // (a sparse save writes only the journal), with a commit's few
            // frames on top.
            SqliteStatement pageSize = db.prepare("PRAGMA page_size");
            const std::string page = pageSize.step() ? pageSize.columnText(0) : std::string();
            pageSize.reset();
            const std::uintmax_t frameBytes = (page.empty() ? 4096u : std::stoul(page)) + 24;
            const auto frames = std::max<std::uintmax_t>(JournalRoom::Bytes / frameBytes, 16) - 8;
            db.exec(("PRAGMA wal_autocheckpoint=" + std::to_string(frames)).c_str());
            JournalRoom::uncacheJournal(file);
        }
    }
};

}  // namespace vespra
