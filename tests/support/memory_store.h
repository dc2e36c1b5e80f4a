// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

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

// Passwords kept as they are typed, for the rules' tests.
class PlainPasswords final : public Passwords {
public:
    std::string hash(const std::string& password) override { return "plain:" + password; }
    bool matches(const std::string& stored, const std::string& typed) override {
        return stored == typed || stored == "plain:" + typed;
    }
};

}  // namespace vespra::test
