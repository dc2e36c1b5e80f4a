// SPDX-License-Identifier: GPL-3.0-or-later
#include "store_fixture.h"

#include <stdlib.h>

#include <stdexcept>

#include "sqlite_db.h"

namespace vespra::test {

// Gives tests real store files in a folder of their own, written and read through SqliteDb with
// plain statements. In both directions the key is set straight after opening, since SQLCipher
// needs it before the first statement that touches the file.
TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vespra-test-XXXXXX").string();
    // mkdtemp fills in the X's within pattern itself, so afterwards the string holds the folder's
    // real name.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // A test may have made the folder read-only, and nothing can be removed from it until that is
    // undone.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void makeStore(const std::filesystem::path& file, const std::vector<std::vector<std::string>>& rows, const char* table,
               const std::string& key) {
    SqliteDb db(file, true);
    db.key(key);
    db.exec(table);
    for (const auto& row : rows) {
        std::string sql = "INSERT INTO 设置 VALUES (";
        // One placeholder a value: four give "?, ?, ?, ?". Binding counts from 1, hence i + 1
        // below.
        for (std::size_t i = 0; i < row.size(); ++i) sql += i ? ", ?" : "?";
        auto insert = db.prepare((sql + ")").c_str());
        for (std::size_t i = 0; i < row.size(); ++i) insert.bind(static_cast<int>(i + 1), row[i]);
        insert.step();
    }
}

void makeStore(const std::filesystem::path& file, const SettingsRow& row, const std::string& key) {
    makeStore(file, {{row.date, row.setTime, row.remaining, row.password}}, StandardTable, key);
}

std::vector<SettingsRow> readStore(const std::filesystem::path& file, const std::string& key) {
    SqliteDb db(file, false);
    db.key(key);
    auto select = db.prepare("select 日期, 设置时间, 剩余时间, 密码 from 设置");
    std::vector<SettingsRow> rows;
    while (select.step())
        rows.push_back({select.columnText(0), select.columnText(1), select.columnText(2), select.columnText(3)});
    return rows;
}

}  // namespace vespra::test
