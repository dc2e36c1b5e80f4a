// SPDX-License-Identifier: GPL-3.0-or-later
#include "store_messages.h"

#include "message_text.h"
#include "sqlite_db.h"

namespace vespra {
namespace {

// Builds the sentences shown when the settings file is missing, incomplete or failing. For a
// failure, the cause is picked from the database's message first and its result code second, and
// storeFailureMessage sets it between the action and the raw message. The code must be a primary
// one, since the cases match no extended codes.
std::string causeOf(int code, const std::string& message) {
    // A missing table or column has no code of its own (both come as SQLITE_ERROR), so the start
    // of the message tells them apart.
    if (message.rfind("no such table", 0) == 0) return VESPRA_TEXT("里没有“设置”表");
    if (message.rfind("no such column", 0) == 0) return VESPRA_TEXT("的“设置”表缺少需要的列");
    switch (code) {
        case SQLITE_NOTADB: return VESPRA_TEXT("打不开：数据库密码（DbPassword）不对，或者它不是设置数据库");
        case SQLITE_CORRUPT: return VESPRA_TEXT("已经损坏");
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return VESPRA_TEXT("正被另一个程序占用");
        case SQLITE_READONLY: return VESPRA_TEXT("是只读的，不能写入");
        case SQLITE_PERM:
        case SQLITE_AUTH: return VESPRA_TEXT("没有访问权限");
        case SQLITE_FULL: return VESPRA_TEXT("所在的磁盘已满");
        case SQLITE_CANTOPEN: return VESPRA_TEXT("打不开（文件夹没有写入权限，或者文件不能访问）");
        case SQLITE_IOERR: return VESPRA_TEXT("读写出错（磁盘错误）");
        default: return VESPRA_TEXT("出错");
    }
}

}  // namespace

std::string storeMissingMessage(const std::string& file) {
    return formatMessage(VESPRA_TEXT("找不到设置文件“%1”。请用 vespra-setup 建立它。"), {file});
}

std::string storeNoRowMessage(const std::string& file) {
    return formatMessage(VESPRA_TEXT("设置文件“%1”的“设置”表里没有数据行。"), {file});
}

std::string storeExtraRowsMessage(const std::string& file) {
    return formatMessage(
        VESPRA_TEXT("设置文件“%1”的“设置”表里有不止一行数据，本程序只用第一行。请用 vespra-setup --force 重建它。"),
        {file});
}

std::string storeMissingColumnMessage(const std::string& file, const std::string& column) {
    return formatMessage(VESPRA_TEXT("设置文件“%1”的“设置”表缺少“%2”列。"), {file, column});
}

std::string storeFailureMessage(const std::string& action, const std::string& file, int code,
                                const std::string& databaseMessage) {
    // The cause follows the word “文件” directly, so each text in causeOf has to read on from it:
    // SQLITE_CORRUPT gives “文件已经损坏”.
    return formatMessage(VESPRA_TEXT("无法%1设置文件“%2”：文件%3。（数据库信息：%4）"),
                         {action, file, causeOf(code, databaseMessage), databaseMessage});
}

}  // namespace vespra
