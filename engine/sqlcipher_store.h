// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "check_limiter.h"
#include "family_store.h"
#include "household_kept.h"
#include "ports.h"
#include "sqlite_db.h"

namespace vespra {

// The settings store: one SQLCipher file holding table 设置 with one row.
// The connection is opened on first use and kept (deriving the key is slow);
// a failed open is tried again by the next operation.
// It also keeps the guard's count of password checks, and the family's
// accounts and use, in tables of their own (made on first use; the settings
// table is never created).
class SqlCipherStore final : public SettingsStore, public CheckLedger, public FamilyStore, public HouseholdStore {
public:
    // Shared: other processes (a second window, the store tool) may open the
    // file too. Exclusive: the connection holds its locks for as long as it is
    // open, so no other process can read or write the store meanwhile, and the
    // journal's index lives in this process's memory instead of a shared file
    // beside the store (the guard's store is the guard's alone).
    enum class Sharing { Shared, Exclusive };

    SqlCipherStore(std::filesystem::path file, std::string key, Sharing sharing = Sharing::Shared);
    ~SqlCipherStore() override;
    SqlCipherStore(const SqlCipherStore&) = delete;
    SqlCipherStore& operator=(const SqlCipherStore&) = delete;

    // Starts opening the connection on a thread of its own: deriving the key
    // takes some 40 ms, which can pass while the window system starts. The
    // first operation waits for it; a failure there is met again, and
    // reported, by that operation's own open.
    void openAhead();

    SettingsRow readRow() override;
    void resetDay(const std::string& today, const std::string& setTime) override;
    void saveRemaining(const std::string& remaining, const std::string& setTime, bool durable) override;
    void saveAllowance(const std::string& allowance, const std::string& setTime) override;
    void savePassword(const std::string& password, const std::string& allowance) override;
    void saveAllowanceAndPassword(const std::string& allowance, const std::string& setTime,
                                  const std::string& password) override;
    void flush() override;

    std::string lastReadWarning() const override { return lastReadWarning_; }
    // Told after each update of a row is committed (a transaction's once):
    // where the file's own times cannot say when the counts were last
    // written, the guard keeps that moment itself. A table made, or the use
    // of old days forgotten, carries no count and is not told.
    void onCommitted(std::function<void()> committed) { committed_ = std::move(committed); }

    int checksOn(std::uint32_t account, const std::string& day) override;
    void recordChecks(std::uint32_t account, const std::string& day, int count) override;

    std::vector<AccountRecord> readAccounts() override;
    void saveAccounts(const std::vector<AccountRecord>& changed, const std::vector<std::uint32_t>& removed) override;
    void saveCounts(const std::vector<AccountRecord>& counts, const std::vector<DayUse>& use, bool durable) override;
    std::vector<DayUse> useSince(std::uint32_t account, const std::string& from) override;
    void forgetUseBefore(const std::string& date) override;

    std::optional<SigningKey> readSigningKey() override;
    void saveSigningKey(const SigningKey& key) override;
    HouseholdKept readHousehold() override;
    void saveHousehold(const HouseholdKept& changed) override;
    void forgetMachine(const MachineId& machine) override;

private:
    struct Connection;

    Connection& connection();
    void makeLedger(Connection& c);
    void makeFamily(Connection& c);
    bool familyExists(Connection& c);
    void makeHousehold(Connection& c);
    bool householdExists(Connection& c);
    // A transaction undone, and what this connection knew of the tables with it.
    void rollBack(Connection& c);
    // Whether table 账户 has its column 各时段 (a store made before it has not).
    bool rangesKept(Connection& c);
    // Runs the steps in one transaction: all are written or none.
    void inTransaction(const char* action, bool durable, const std::function<void(Connection&)>& steps);
    [[noreturn]] void fail(const char* action, const SqliteFailure& failure) const;
    void update(const char* action, std::optional<SqliteStatement>& slot, const char* sql,
                std::initializer_list<std::string_view> values, bool durable);

    std::filesystem::path file_;
    std::string key_;
    Sharing sharing_;
    std::unique_ptr<Connection> connection_;
    std::thread opener_;
    std::string lastReadWarning_;
    std::function<void()> committed_;
};

}  // namespace vespra
