// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <string>
#include <vector>

#include "family_store.h"
#include "ports.h"
#include "vespra_error.h"

namespace vespra::test {

// The store's statements on one row held in memory, for the rules' tests
// where no SQLCipher is built (the Windows cross build). Each update finds
// the row by its allowance, as the real statements do.
class MemoryStore final : public SettingsStore {
public:
    explicit MemoryStore(SettingsRow row) : row(std::move(row)) {}
    SettingsRow row;
    bool failing = false;  // every write refused, as a locked or read-only store refuses it
    int durableSaves = 0;

    SettingsRow readRow() override { return row; }
    std::string lastReadWarning() const override { return {}; }
    void resetDay(const std::string& today, const std::string& setTime) override {
        write();
        if (row.setTime == setTime) row.date = today, row.remaining = setTime;
    }
    void saveRemaining(const std::string& remaining, const std::string& setTime, bool durable) override {
        write();
        if (row.setTime == setTime) row.remaining = remaining;
        durableSaves += durable;
    }
    void saveAllowance(const std::string& allowance, const std::string& setTime) override {
        write();
        if (row.setTime == setTime) row.setTime = row.remaining = allowance;
    }
    void savePassword(const std::string& password, const std::string& allowance) override {
        write();
        if (row.setTime == allowance) row.password = password;
    }
    void saveAllowanceAndPassword(const std::string& allowance, const std::string& setTime,
                                  const std::string& password) override {
        write();
        saveAllowance(allowance, setTime);
        savePassword(password, allowance);
    }
    void flush() override {}

private:
    void write() const {
        if (failing) throw VespraError("设置文件正被另一个程序占用。");
    }
};

// The family's tables held in memory, for the guard logic's tests in the
// Windows cross build; each tick's save is counted.
class MemoryFamilyStore final : public FamilyStore {
public:
    std::map<std::uint32_t, AccountRecord> accounts;
    std::map<std::pair<std::uint32_t, std::string>, DayUse> use;
    int tickSaves = 0;
    bool failing = false;  // each tick's save refused, as a full disk refuses it

    std::vector<AccountRecord> readAccounts() override {
        std::vector<AccountRecord> records;
        for (const auto& entry : accounts) records.push_back(entry.second);
        return records;
    }
    void saveAccounts(const std::vector<AccountRecord>& changed, const std::vector<std::uint32_t>& removed) override {
        for (const AccountRecord& record : changed) accounts[record.account] = record;
        for (std::uint32_t account : removed) accounts.erase(account);
    }
    void saveCounts(const std::vector<AccountRecord>& counts, const std::vector<DayUse>& days, bool) override {
        ++tickSaves;
        if (failing) throw VespraError("无法保存账户的剩余时间：磁盘已满。");
        for (const AccountRecord& record : counts) {
            AccountRecord& kept = accounts[record.account];
            kept.date = record.date, kept.remaining = record.remaining, kept.extra = record.extra;
        }
        for (const DayUse& day : days) use[{day.account, day.date}] = day;
    }
    int historyReads = 0;  // each read of the stored use
    std::vector<DayUse> useSince(std::uint32_t account, const std::string& from) override {
        ++historyReads;
        std::vector<DayUse> days;
        for (const auto& [key, day] : use)
            if (key.first == account && key.second >= from) days.push_back(day);
        return days;
    }
    void forgetUseBefore(const std::string& date) override {
        for (auto it = use.begin(); it != use.end();) it = it->first.second < date ? use.erase(it) : std::next(it);
    }
};

// Passwords kept as they are typed, for the rules' tests.
class PlainPasswords final : public Passwords {
public:
    std::string hash(const std::string& password) override { return "plain:" + password; }
    bool matches(const std::string& stored, const std::string& typed) override {
        return stored == typed || stored == "plain:" + typed;
    }
};

}  // namespace vespra::test
