// SPDX-License-Identifier: GPL-3.0-or-later
// The household's tables of the guard's store: this machine's signing key,
// and what the guard has seen of the other machines' records (the highest
// use of each child by day, the serial of each file, the grants by id, each
// machine's last word on a child's settings), so that a file deleted, put
// back older or replayed gives nothing back after a restart either.
#include <sodium.h>

#include <stdexcept>

#include "message_text.h"
#include "path_text.h"
#include "sqlcipher_connection.h"
#include "sqlcipher_store.h"
#include "vespra_error.h"

namespace vespra {
namespace {

constexpr const char* MakeTables[] = {
    "create table if not exists 家庭组本机 (公钥 text not null, 私钥 text not null)",
    "create table if not exists 家庭组用量 (机器 text not null, 孩子 text not null, 日期 text not null, "
    "秒数 integer not null, primary key (机器, 孩子, 日期))",
    "create table if not exists 家庭组序号 (机器 text not null, 种类 text not null, 序号 text not null, "
    "primary key (机器, 种类))",
    "create table if not exists 家庭组授予 (编号 text primary key, 机器 text not null, 孩子 text not null, "
    "日期 text not null, 秒数 integer not null, 给予者 text not null)",
    "create table if not exists 家庭组设置 (孩子 text not null, 机器 text not null, 计数 text not null, "
    "类别 text not null, 每日时间 text not null, 允许时段 text not null, primary key (孩子, 机器))",
};
constexpr const char* HouseholdExists = "select count(*) from sqlite_master where type='table' and name='家庭组本机'";

void run(SqliteDb& db, const char* sql, std::initializer_list<std::string> values) {
    SqliteStatement statement = db.prepare(sql);
    int index = 1;
    for (const std::string& value : values) statement.bind(index++, value);
    statement.step();
}

std::uint64_t unsignedOf(const std::string& text) {
    try {
        return std::stoull(text);
    } catch (const std::logic_error&) {
        return 0;
    }
}

int intOf(const std::string& text) {
    try {
        return std::stoi(text);
    } catch (const std::logic_error&) {
        return 0;
    }
}

}  // namespace

void SqlCipherStore::makeHousehold(Connection& c) {
    if (c.householdMade) return;
    for (const char* sql : MakeTables) c.db.exec(sql);
    c.householdMade = true;
}

bool SqlCipherStore::householdExists(Connection& c) {
    if (c.householdMade) return true;
    SqliteStatement exists = c.db.prepare(HouseholdExists);
    c.householdMade = exists.step() && exists.columnText(0) != "0";
    return c.householdMade;
}

std::optional<SigningKey> SqlCipherStore::readSigningKey() {
    Connection& c = connection();
    try {
        if (!householdExists(c)) return std::nullopt;
        SqliteStatement select = c.db.prepare("select 公钥, 私钥 from 家庭组本机");
        if (!select.step()) return std::nullopt;
        SigningKey key;
        if (!bytesOfHex(select.columnText(0), key.publicKey) || !bytesOfHex(select.columnText(1), key.secretKey))
            throw VespraError(
                formatMessage(VESPRA_TEXT("设置文件中本机的家庭组密钥已损坏（%1）。"), {pathText(file_)}));
        return key;
    } catch (const SqliteFailure& failure) {
        fail(VESPRA_TEXT("读取家庭组密钥从"), failure);
    }
}

void SqlCipherStore::saveSigningKey(const SigningKey& key) {
    inTransaction(VESPRA_TEXT("保存家庭组密钥到"), true, [&](Connection& c) {
        makeHousehold(c);
        SqliteStatement count = c.db.prepare("select count(*) from 家庭组本机");
        if (count.step() && count.columnText(0) != "0")
            throw VespraError(
                formatMessage(VESPRA_TEXT("设置文件中已经有本机的家庭组密钥（%1）。"), {pathText(file_)}));
        run(c.db, "insert into 家庭组本机 (公钥, 私钥) values (?, ?)",
            {hexOf(key.publicKey.data(), key.publicKey.size()), hexOf(key.secretKey.data(), key.secretKey.size())});
    });
}

HouseholdKept SqlCipherStore::readHousehold() {
    Connection& c = connection();
    HouseholdKept kept;
    try {
        if (!householdExists(c)) return kept;
        SqliteStatement use = c.db.prepare("select 机器, 孩子, 日期, 秒数 from 家庭组用量");
        while (use.step())
            kept.highestUse[{use.columnText(0), use.columnText(1), use.columnText(2)}] = intOf(use.columnText(3));
        SqliteStatement serials = c.db.prepare("select 机器, 种类, 序号 from 家庭组序号");
        while (serials.step())
            if (const auto kind = recordKindNamed(serials.columnText(1)))
                kept.serials[{serials.columnText(0), *kind}] = unsignedOf(serials.columnText(2));
        SqliteStatement grants = c.db.prepare("select 编号, 机器, 孩子, 日期, 秒数, 给予者 from 家庭组授予");
        while (grants.step())
            kept.grants[grants.columnText(0)] = {
                grants.columnText(1), HouseholdGrant{grants.columnText(0), grants.columnText(2), grants.columnText(3),
                                                     intOf(grants.columnText(4)), grants.columnText(5)}};
        SqliteStatement settings = c.db.prepare("select 孩子, 机器, 计数, 类别, 每日时间, 允许时段 from 家庭组设置");
        while (settings.step())
            kept.settings[{settings.columnText(0), settings.columnText(1)}] =
                HouseholdSetting{settings.columnText(0), unsignedOf(settings.columnText(2)), settings.columnText(3),
                                 settings.columnText(4), settings.columnText(5)};
    } catch (const SqliteFailure& failure) {
        fail(VESPRA_TEXT("读取家庭组记录从"), failure);
    }
    return kept;
}

void SqlCipherStore::saveHousehold(const HouseholdKept& changed) {
    if (changed.empty()) return;
    inTransaction(VESPRA_TEXT("保存家庭组记录到"), false, [&](Connection& c) {
        makeHousehold(c);
        for (const auto& [key, seconds] : changed.highestUse)
            run(c.db, "insert or replace into 家庭组用量 (机器, 孩子, 日期, 秒数) values (?, ?, ?, ?)",
                {std::get<0>(key), std::get<1>(key), std::get<2>(key), std::to_string(seconds)});
        for (const auto& [key, serial] : changed.serials)
            run(c.db, "insert or replace into 家庭组序号 (机器, 种类, 序号) values (?, ?, ?)",
                {key.first, std::string(recordFileName(key.second)), std::to_string(serial)});
        for (const auto& [id, grant] : changed.grants)
            run(c.db,
                "insert or replace into 家庭组授予 (编号, 机器, 孩子, 日期, 秒数, 给予者) values (?, ?, ?, ?, ?, ?)",
                {id, grant.first, grant.second.child, grant.second.date, std::to_string(grant.second.seconds),
                 grant.second.by});
        for (const auto& [key, setting] : changed.settings)
            run(c.db,
                "insert or replace into 家庭组设置 (孩子, 机器, 计数, 类别, 每日时间, 允许时段) values (?, ?, ?, ?, ?, "
                "?)",
                {key.first, key.second, std::to_string(setting.counter), setting.kind, setting.allowances,
                 setting.hours});
    });
}

void SqlCipherStore::forgetMachine(const MachineId& machine) {
    inTransaction(VESPRA_TEXT("删除家庭组成员的记录从"), true, [&](Connection& c) {
        if (!householdExists(c)) return;
        for (const char* sql : {"delete from 家庭组用量 where 机器=?", "delete from 家庭组序号 where 机器=?",
                                "delete from 家庭组授予 where 机器=?", "delete from 家庭组设置 where 机器=?"})
            run(c.db, sql, {machine});
    });
}

}  // namespace vespra
