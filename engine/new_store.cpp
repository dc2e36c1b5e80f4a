// SPDX-License-Identifier: GPL-3.0-or-later
#include "new_store.h"

#include "sqlite_db.h"

namespace vespra {

void makeNewStore(const std::filesystem::path& file, const std::string& key, const std::string& allowance,
                  const std::string& passwordHash) {
    SqliteDb db(file, true);
    db.key(key);
    db.exec("PRAGMA journal_mode=WAL");
    db.exec("CREATE TABLE 设置 (日期 TEXT, 设置时间 TEXT, 剩余时间 TEXT, 密码 TEXT)");
    auto insert = db.prepare("INSERT INTO 设置 (日期, 设置时间, 剩余时间, 密码) VALUES (?, ?, ?, ?)");
    insert.bind(1, "");
    insert.bind(2, allowance);
    insert.bind(3, allowance);
    insert.bind(4, passwordHash);
    insert.step();
}

}  // namespace vespra
