// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "settings_row.h"

namespace vespra::test {

inline constexpr const char* TestKey = "kestr_vy";
inline constexpr const char* StandardTable = "CREATE TABLE 设置 (日期 TEXT, 设置时间 TEXT, 剩余时间 TEXT, 密码 TEXT)";

// A fresh folder under the system's temporary folder, removed at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Makes a real SQLCipher store with the given table and rows (each row's
// values in the table's column order).
void makeStore(const std::filesystem::path& file, const std::vector<std::vector<std::string>>& rows,
               const char* table = StandardTable, const std::string& key = TestKey);
void makeStore(const std::filesystem::path& file, const SettingsRow& row, const std::string& key = TestKey);

// Reads every row of 设置 directly, each as 日期, 设置时间, 剩余时间, 密码.
std::vector<SettingsRow> readStore(const std::filesystem::path& file, const std::string& key = TestKey);

}  // namespace vespra::test
