// SPDX-License-Identifier: GPL-3.0-or-later
#include "sqlite_db.h"

#include <utility>

namespace vespra {

// Turns SQLite's result codes into thrown SqliteFailure values and frees the handles with their
// owners. A connection is opened first, then keyed if the file is encrypted, and only then used
// through exec or prepare, because SQLCipher needs the key before the first read. Statements point
// back to their SqliteDb for error messages, so it has to outlive their use.
SqliteDb::SqliteDb(const std::filesystem::path& file, bool create) {
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    // SQLite takes UTF-8 names on every platform (a path's c_str is wide on Windows).
    const std::u8string name = file.u8string();
    const int rc = sqlite3_open_v2(reinterpret_cast<const char*>(name.c_str()), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // The message is copied here because closing frees it. The mask keeps the primary code:
        // 266 (SQLITE_IOERR_READ) becomes 10 (SQLITE_IOERR).
        SqliteFailure failure{rc & 0xff, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)};
        // A failed open can still leave a handle, and the destructor does not run when the
        // constructor throws.
        sqlite3_close(db_);
        db_ = nullptr;
        throw failure;
    }
    sqlite3_extended_result_codes(db_, 0);
}

SqliteDb::~SqliteDb() { sqlite3_close_v2(db_); }

// SQLCipher does not test the key here; a wrong one shows as SQLITE_NOTADB at the first read.
void SqliteDb::key(std::string_view key) {
    const int rc = sqlite3_key(db_, key.data(), static_cast<int>(key.size()));
    if (rc != SQLITE_OK) fail(rc);
}

void SqliteDb::exec(const char* sql) {
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) fail(rc);
}

SqliteStatement SqliteDb::prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    // Only the first statement in sql is compiled, since no tail pointer is passed.
    const int rc = sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr);
    if (rc != SQLITE_OK) fail(rc);
    return SqliteStatement(*this, statement);
}

void SqliteDb::fail(int code) const { throw SqliteFailure{code & 0xff, sqlite3_errmsg(db_)}; }

// The source is left with a null statement, which sqlite3_finalize ignores.
SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : db_(other.db_), statement_(std::exchange(other.statement_, nullptr)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    std::swap(db_, other.db_);
    std::swap(statement_, other.statement_);
    return *this;
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

void SqliteStatement::bind(int index, std::string_view text) {
    // Indexes start at 1. SQLITE_TRANSIENT makes SQLite copy the text, so the view may end after
    // the call.
    const int rc = sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) db_->fail(rc);
}

bool SqliteStatement::step() {
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Read the message before reset, which may replace it.
    SqliteFailure failure{rc & 0xff, sqlite3_errmsg(db_->handle())};
    sqlite3_reset(statement_);
    throw failure;
}

void SqliteStatement::reset() {
    sqlite3_reset(statement_);
    // sqlite3_reset keeps bound values, so they are cleared separately.
    sqlite3_clear_bindings(statement_);
}

int SqliteStatement::columnCount() const { return sqlite3_column_count(statement_); }

std::string SqliteStatement::columnName(int column) const {
    const char* name = sqlite3_column_name(statement_, column);
    return name ? name : "";
}

std::string SqliteStatement::columnText(int column) const {
    // The text is fetched before its length, because fetching may convert the value and change its
    // byte count. NULL reads as an empty string.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))) : std::string();
}

}  // namespace vespra
