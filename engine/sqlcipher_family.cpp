// SPDX-License-Identifier: GPL-3.0-or-later
// The family's tables of the guard's store: the listed accounts with their
// settings and today's count, and each account's use per day.
//
// A day's allowed hours may have several stretches. Column 允许时段 keeps
// each day's first one, as versions before several stretches read and write
// it (a guard put back to one of them never allows more than the parent
// did); column 各时段 the whole week, added to a store made before it. A row
// an earlier version saved again has 各时段 empty: 允许时段 holds.
#include <stdexcept>

#include "message_text.h"
#include "sqlcipher_connection.h"
#include "path_text.h"
#include "sqlcipher_store.h"
#include "vespra_error.h"

namespace vespra {
namespace {

constexpr const char* MakeAccounts =
    "create table if not exists 账户 (账户 integer primary key, 名称 text not null, 类别 text not null, "
    "每日时间 text not null, 允许时段 text not null, 日期 text not null, 剩余秒数 integer not null, "
    "额外秒数 integer not null, 各时段 text not null default '')";
constexpr const char* AddRanges = "alter table 账户 add column 各时段 text not null default ''";
// Its columns, one row each, the name second.
constexpr const char* AccountsColumns = "pragma table_info(账户)";
constexpr const char* MakeUse =
    "create table if not exists 使用时间 (账户 integer not null, 日期 text not null, 秒数 integer not null, "
    "额度秒数 integer not null, primary key (账户, 日期))";
constexpr const char* AccountsExist = "select count(*) from sqlite_master where type='table' and name='账户'";
constexpr const char* SelectAccounts =
    "select 账户, 名称, 类别, 每日时间, 允许时段, 日期, 剩余秒数, 额外秒数, 各时段 from 账户 order by 账户";
// A store made before 各时段, read as it is.
constexpr const char* SelectEarlierAccounts =
    "select 账户, 名称, 类别, 每日时间, 允许时段, 日期, 剩余秒数, 额外秒数, '' from 账户 order by 账户";
constexpr const char* SaveAccount =
    "insert or replace into 账户 (账户, 名称, 类别, 每日时间, 允许时段, 日期, 剩余秒数, 额外秒数, 各时段) "
    "values (?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* RemoveAccount = "delete from 账户 where 账户=?";
constexpr const char* SaveCount = "update 账户 set 日期=?, 剩余秒数=?, 额外秒数=? where 账户=?";
constexpr const char* SaveUse = "insert or replace into 使用时间 (账户, 日期, 秒数, 额度秒数) values (?, ?, ?, ?)";
constexpr const char* SelectUse = "select 日期, 秒数, 额度秒数 from 使用时间 where 账户=? and 日期>=? order by 日期";
constexpr const char* ForgetUse = "delete from 使用时间 where 日期<?";

int number(const std::string& text) {
    try {
        return std::stoi(text);
    } catch (const std::logic_error&) {
        return 0;
    }
}

SqliteStatement& prepared(SqliteDb& db, std::optional<SqliteStatement>& slot, const char* sql) {
    if (!slot) slot = db.prepare(sql);
    return *slot;
}

void run(SqliteStatement& statement, std::initializer_list<std::string> values) {
    ResetOnExit reset(statement);
    int index = 1;
    for (const std::string& value : values) statement.bind(index++, value);
    statement.step();
}

}  // namespace

void SqlCipherStore::makeFamily(Connection& c) {
    if (!c.familyMade) {
        c.db.exec(MakeAccounts);
        c.db.exec(MakeUse);
        c.familyMade = true;
    }
    if (rangesKept(c)) return;
    c.db.exec(AddRanges);
    c.selectAccounts.reset();
    c.saveAccount.reset();
    c.rangesKept = true;
}

bool SqlCipherStore::rangesKept(Connection& c) {
    if (!c.rangesKept) {
        SqliteStatement columns = c.db.prepare(AccountsColumns);
        bool found = false;
        while (!found && columns.step()) found = columns.columnText(1) == "各时段";
        c.rangesKept = found;
    }
    return *c.rangesKept;
}

bool SqlCipherStore::familyExists(Connection& c) {
    if (c.familyMade) return true;
    SqliteStatement exists = c.db.prepare(AccountsExist);
    c.familyMade = exists.step() && exists.columnText(0) != "0";
    return c.familyMade;
}

std::vector<AccountRecord> SqlCipherStore::readAccounts() {
    Connection& c = connection();
    std::vector<AccountRecord> accounts;
    try {
        if (!familyExists(c)) return accounts;
        SqliteStatement& select =
            prepared(c.db, c.selectAccounts, rangesKept(c) ? SelectAccounts : SelectEarlierAccounts);
        ResetOnExit reset(select);
        while (select.step()) {
            AccountRecord record;
            record.account = std::uint32_t(std::stoul(select.columnText(0)));
            record.name = select.columnText(1);
            const auto kind = kindNamed(select.columnText(2));
            const auto allowances = parseWeekAllowances(select.columnText(3));
            const std::string ranges = select.columnText(8);
            const auto hours = parseWeekHours(ranges.empty() ? select.columnText(4) : ranges);
            if (!kind || !allowances || !hours)
                throw VespraError(formatMessage(VESPRA_TEXT("设置文件中账户“%1”的设置已损坏（%2）。"),
                                                {record.name, pathText(file_)}));
            record.kind = *kind;
            record.schedule = WeekSchedule{*allowances, *hours};
            record.date = select.columnText(5);
            record.remaining = number(select.columnText(6));
            record.extra = number(select.columnText(7));
            accounts.push_back(std::move(record));
        }
    } catch (const SqliteFailure& failure) {
        fail(VESPRA_TEXT("读取账户从"), failure);
    } catch (const std::logic_error&) {
        throw VespraError(formatMessage(VESPRA_TEXT("设置文件中的账户表已损坏（%1）。"), {pathText(file_)}));
    }
    return accounts;
}

void SqlCipherStore::saveAccounts(const std::vector<AccountRecord>& changed,
                                  const std::vector<std::uint32_t>& removed) {
    inTransaction(VESPRA_TEXT("保存账户到"), true, [&](Connection& c) {
        makeFamily(c);
        for (const AccountRecord& r : changed)
            run(prepared(c.db, c.saveAccount, SaveAccount),
                {std::to_string(r.account), r.name, kindName(r.kind), formatWeekAllowances(r.schedule.allowance),
                 formatWeekFirstRanges(r.schedule.hours), r.date, std::to_string(r.remaining), std::to_string(r.extra),
                 formatWeekHours(r.schedule.hours)});
        for (std::uint32_t account : removed)
            run(prepared(c.db, c.removeAccount, RemoveAccount), {std::to_string(account)});
    });
}

void SqlCipherStore::saveCounts(const std::vector<AccountRecord>& counts, const std::vector<DayUse>& use,
                                bool durable) {
    if (counts.empty() && use.empty()) return;
    inTransaction(VESPRA_TEXT("保存账户的剩余时间到"), durable, [&](Connection& c) {
        makeFamily(c);
        for (const AccountRecord& r : counts)
            run(prepared(c.db, c.saveCount, SaveCount),
                {r.date, std::to_string(r.remaining), std::to_string(r.extra), std::to_string(r.account)});
        for (const DayUse& day : use)
            run(prepared(c.db, c.saveUse, SaveUse),
                {std::to_string(day.account), day.date, std::to_string(day.seconds), std::to_string(day.allowance)});
    });
}

std::vector<DayUse> SqlCipherStore::useSince(std::uint32_t account, const std::string& from) {
    Connection& c = connection();
    std::vector<DayUse> days;
    try {
        if (!familyExists(c)) return days;
        SqliteStatement& select = prepared(c.db, c.selectUse, SelectUse);
        ResetOnExit reset(select);
        select.bind(1, std::to_string(account));
        select.bind(2, from);
        while (select.step())
            days.push_back(
                DayUse{account, select.columnText(0), number(select.columnText(1)), number(select.columnText(2))});
    } catch (const SqliteFailure& failure) {
        fail(VESPRA_TEXT("读取使用时间从"), failure);
    }
    return days;
}

void SqlCipherStore::forgetUseBefore(const std::string& date) {
    Connection& c = connection();
    try {
        if (!familyExists(c)) return;
        run(prepared(c.db, c.forgetUse, ForgetUse), {date});
    } catch (const SqliteFailure& failure) {
        fail(VESPRA_TEXT("删除旧的使用时间从"), failure);
    }
}

}  // namespace vespra
