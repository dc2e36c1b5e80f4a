// SPDX-License-Identifier: GPL-3.0-or-later
#include "sqlcipher_store.h"

#ifdef __linux__
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <fstream>

#include <array>
#include <stdexcept>
#include <string>
#include <system_error>

#include "message_text.h"
#include "path_text.h"
#include "sqlcipher_connection.h"
#include "store_messages.h"
#include "vespra_error.h"

namespace vespra {
namespace {

constexpr const char* SelectRow = "select * from 设置";
constexpr const char* ResetDay = "update 设置 set 日期=?, 剩余时间=? where 设置时间=?";
constexpr const char* SaveRemaining = "update 设置 set 剩余时间=? where 设置时间=?";
constexpr const char* SaveAllowance = "update 设置 set 设置时间=?, 剩余时间=? where 设置时间=?";
constexpr const char* SavePassword = "update 设置 set 密码=? where 设置时间=?";

constexpr const char* MakeLedger =
    "create table if not exists 密码检查 (账户 integer not null, 日期 text not null, 次数 integer not null, "
    "primary key (账户, 日期))";
constexpr const char* SelectChecks = "select 次数 from 密码检查 where 账户=? and 日期=?";
constexpr const char* RecordChecks = "insert or replace into 密码检查 (账户, 日期, 次数) values (?, ?, ?)";
constexpr const char* ForgetOtherDays = "delete from 密码检查 where 日期<>?";

}  // namespace

JournalRoom::JournalRoom(const std::filesystem::path& file, SqlCipherStore::Sharing sharing) {
    if (sharing != SqlCipherStore::Sharing::Exclusive) return;
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return;
    std::filesystem::path journal = file;
    journal += "-wal";
    const std::uintmax_t size =
        std::filesystem::exists(journal, error) ? std::filesystem::file_size(journal, error) : 0;
    if (error || size >= Bytes) return;
    // Best effort: a disk full already leaves the journal as it is.
    {
        std::ofstream out(journal, std::ios::binary | std::ios::app);
        const std::string zeros(64 * 1024, '\0');
        for (std::uintmax_t written = size; out && written < Bytes; written += zeros.size())
            out.write(zeros.data(), std::streamsize(std::min<std::uintmax_t>(zeros.size(), Bytes - written)));
    }
    // As SQLite would make it: no one may read it who may not read the store.
    std::filesystem::permissions(journal, std::filesystem::status(file, error).permissions(),
                                 std::filesystem::perm_options::replace, error);
}

void JournalRoom::uncacheJournal([[maybe_unused]] const std::filesystem::path& file) {
#ifdef __linux__
    std::filesystem::path journal = file;
    journal += "-wal";
    const int fd = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return;
    // Only pages already written may leave the cache.
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
#endif
}

SqlCipherStore::SqlCipherStore(std::filesystem::path file, std::string key, Sharing sharing)
    : file_(std::move(file)), key_(std::move(key)), sharing_(sharing) {}

SqlCipherStore::~SqlCipherStore() {
    if (opener_.joinable()) opener_.join();
}

void SqlCipherStore::openAhead() {
    if (connection_ || opener_.joinable()) return;
    opener_ = std::thread([this] {
        try {
            connection_ = std::make_unique<Connection>(file_, key_, sharing_);
        } catch (...) {
            // Left to connection(), which opens again and names the cause.
        }
    });
}

SqlCipherStore::Connection& SqlCipherStore::connection() {
    if (opener_.joinable()) opener_.join();
    if (connection_) return *connection_;
    std::error_code error;
    if (!std::filesystem::is_regular_file(file_, error)) throw VespraError(storeMissingMessage(pathText(file_)));
    try {
        connection_ = std::make_unique<Connection>(file_, key_, sharing_);
    } catch (const SqliteFailure& failure) {
        fail(VESPRA_TEXT("打开"), failure);
    }
    return *connection_;
}

void SqlCipherStore::fail(const char* action, const SqliteFailure& failure) const {
    throw VespraError(storeFailureMessage(action, pathText(file_), failure.code, failure.message));
}

SettingsRow SqlCipherStore::readRow() {
    Connection& c = connection();
    try {
        if (!c.selectRow) c.selectRow = c.db.prepare(SelectRow);
        SqliteStatement& select = *c.selectRow;
        ResetOnExit resetAfterRead(select);
        if (!select.step()) throw VespraError(storeNoRowMessage(pathText(file_)));
        SettingsRow row;
        const std::array<std::pair<std::string_view, std::string*>, 4> columns{
            {{"日期", &row.date}, {"设置时间", &row.setTime}, {"剩余时间", &row.remaining}, {"密码", &row.password}}};
        for (const auto& [name, target] : columns) {
            int found = -1;
            for (int i = 0; i < select.columnCount() && found < 0; ++i)
                if (select.columnName(i) == name) found = i;
            if (found < 0) throw VespraError(storeMissingColumnMessage(pathText(file_), std::string(name)));
            *target = select.columnText(found);
        }
        lastReadWarning_ = select.step() ? storeExtraRowsMessage(pathText(file_)) : std::string();
        return row;
    } catch (const SqliteFailure& failure) {
        fail(VESPRA_TEXT("读取"), failure);
    }
}

void SqlCipherStore::update(const char* action, std::optional<SqliteStatement>& slot, const char* sql,
                            std::initializer_list<std::string_view> values, bool durable) {
    Connection& c = connection();
    try {
        if (!slot) slot = c.db.prepare(sql);
        // Inside a transaction the commit decides, not this statement.
        const bool ownCommit = sqlite3_get_autocommit(c.db.handle()) != 0;
        DurableCommit commit(c.db, durable && ownCommit);
        {
            ResetOnExit resetAfterUpdate(*slot);
            int index = 1;
            for (std::string_view value : values) slot->bind(index++, value);
            slot->step();
        }
        if (ownCommit && committed_) committed_();
    } catch (const SqliteFailure& failure) {
        fail(action, failure);
    }
}

void SqlCipherStore::resetDay(const std::string& today, const std::string& setTime) {
    update(VESPRA_TEXT("保存今天的日期到"), connection().resetDay, ResetDay, {today, setTime, setTime}, true);
}

void SqlCipherStore::saveRemaining(const std::string& remaining, const std::string& setTime, bool durable) {
    update(VESPRA_TEXT("保存剩余时间到"), connection().saveRemaining, SaveRemaining, {remaining, setTime}, durable);
}

void SqlCipherStore::saveAllowance(const std::string& allowance, const std::string& setTime) {
    update(VESPRA_TEXT("保存关机时间到"), connection().saveAllowance, SaveAllowance, {allowance, allowance, setTime},
           true);
}

void SqlCipherStore::savePassword(const std::string& password, const std::string& allowance) {
    update(VESPRA_TEXT("保存密码到"), connection().savePassword, SavePassword, {password, allowance}, true);
}

void SqlCipherStore::saveAllowanceAndPassword(const std::string& allowance, const std::string& setTime,
                                              const std::string& password) {
    inTransaction(VESPRA_TEXT("保存设置到"), true, [&](Connection&) {
        saveAllowance(allowance, setTime);
        savePassword(password, allowance);
    });
}

void SqlCipherStore::inTransaction(const char* action, bool durable, const std::function<void(Connection&)>& steps) {
    Connection& c = connection();
    // Set before the transaction: SQLite refuses to change it inside one.
    DurableCommit commit(c.db, durable);
    try {
        c.db.exec("BEGIN IMMEDIATE");
    } catch (const SqliteFailure& failure) {
        fail(action, failure);
    }
    try {
        steps(c);
        c.db.exec("COMMIT");
    } catch (const SqliteFailure& failure) {
        rollBack(c);
        fail(action, failure);
    } catch (...) {
        rollBack(c);
        throw;
    }
    if (committed_) committed_();
}

void SqlCipherStore::rollBack(Connection& c) {
    sqlite3_exec(c.db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    // A table or column the transaction made is gone with it: looked for again.
    c.ledgerMade = c.familyMade = c.householdMade = false;
    c.rangesKept.reset();
    c.selectAccounts.reset();
    c.saveAccount.reset();
}

void SqlCipherStore::flush() {
    if (!connection_ && !opener_.joinable()) return;  // nothing was saved through this store
    Connection& c = connection();
    // A checkpoint flushes the WAL, copies it into the file and flushes that.
    const int rc = sqlite3_wal_checkpoint_v2(c.db.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY)
        fail(VESPRA_TEXT("保存"), SqliteFailure{rc & 0xff, sqlite3_errmsg(c.db.handle())});
}

void SqlCipherStore::makeLedger(Connection& c) {
    if (c.ledgerMade) return;
    c.db.exec(MakeLedger);
    c.ledgerMade = true;
}

int SqlCipherStore::checksOn(std::uint32_t account, const std::string& day) {
    Connection& c = connection();
    try {
        makeLedger(c);
        if (!c.selectChecks) c.selectChecks = c.db.prepare(SelectChecks);
        ResetOnExit resetAfterRead(*c.selectChecks);
        c.selectChecks->bind(1, std::to_string(account));
        c.selectChecks->bind(2, day);
        return c.selectChecks->step() ? std::stoi(c.selectChecks->columnText(0)) : 0;
    } catch (const SqliteFailure& failure) {
        fail(VESPRA_TEXT("读取密码检查次数从"), failure);
    } catch (const std::logic_error&) {
        return 0;  // not a number: as if never counted, and written anew by the next check
    }
}

void SqlCipherStore::recordChecks(std::uint32_t account, const std::string& day, int count) {
    Connection& c = connection();
    try {
        makeLedger(c);
    } catch (const SqliteFailure& failure) {
        fail(VESPRA_TEXT("保存密码检查次数到"), failure);
    }
    update(VESPRA_TEXT("保存密码检查次数到"), c.recordChecks, RecordChecks,
           {std::to_string(account), day, std::to_string(count)}, false);
    update(VESPRA_TEXT("保存密码检查次数到"), c.forgetOtherDays, ForgetOtherDays, {day}, false);
}

}  // namespace vespra
