// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <string_view>

// A thin RAII layer over the SQLCipher C API: a connection and prepared
// statements that finalise themselves. Failures throw SqliteFailure carrying
// the database's own result code and message; callers turn them into texts
// for the parent.
namespace vespra {

struct SqliteFailure {
    int code;             // primary result code (SQLITE_BUSY, SQLITE_NOTADB, ...)
    std::string message;  // the database's own message
};

class SqliteStatement;

class SqliteDb {
public:
    // Opens an existing file for reading and writing; never creates one
    // unless create is true.
    SqliteDb(const std::filesystem::path& file, bool create);
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    void key(std::string_view key);
    void exec(const char* sql);
    SqliteStatement prepare(const char* sql);
    [[noreturn]] void fail(int code) const;
    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

class SqliteStatement {
public:
    SqliteStatement(SqliteDb& db, sqlite3_stmt* statement) : db_(&db), statement_(statement) {}
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    void bind(int index, std::string_view text);
    // True while a row is ready.
    bool step();
    // Ends the current run, so that no read snapshot is held between uses.
    void reset();
    int columnCount() const;
    std::string columnName(int column) const;
    std::string columnText(int column) const;

private:
    SqliteDb* db_;
    sqlite3_stmt* statement_;
};

}  // namespace vespra
