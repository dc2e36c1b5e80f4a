// SPDX-License-Identifier: GPL-3.0-or-later
#include "store_messages.h"

#include "sqlite_db.h"

namespace vespra {
namespace {

std::string quoted(const std::string& file) { return "“" + file + "”"; }

std::string causeOf(int code, const std::string& message) {
    if (message.rfind("no such table", 0) == 0) return "里没有“设置”表";
    if (message.rfind("no such column", 0) == 0) return "的“设置”表缺少需要的列";
    switch (code) {
        case SQLITE_NOTADB: return "打不开：数据库密码（DbPassword）不对，或者它不是设置数据库";
        case SQLITE_CORRUPT: return "已经损坏";
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return "正被另一个程序占用";
        case SQLITE_READONLY: return "是只读的，不能写入";
        case SQLITE_PERM:
        case SQLITE_AUTH: return "没有访问权限";
        case SQLITE_FULL: return "所在的磁盘已满";
        case SQLITE_CANTOPEN: return "打不开（文件夹没有写入权限，或者文件不能访问）";
        case SQLITE_IOERR: return "读写出错（磁盘错误）";
        default: return "出错";
    }
}

}  // namespace

std::string storeMissingMessage(const std::string& file) {
    return "找不到设置文件" + quoted(file) + "。请用 vespra-setup 建立它。";
}

std::string storeNoRowMessage(const std::string& file) {
    return "设置文件" + quoted(file) + "的“设置”表里没有数据行。";
}

std::string storeExtraRowsMessage(const std::string& file) {
    return "设置文件" + quoted(file) +
           "的“设置”表里有不止一行数据，本程序只用第一行。请用 vespra-setup --force 重建它。";
}

std::string storeMissingColumnMessage(const std::string& file, const std::string& column) {
    return "设置文件" + quoted(file) + "的“设置”表缺少“" + column + "”列。";
}

std::string storeFailureMessage(const std::string& action, const std::string& file, int code,
                                const std::string& databaseMessage) {
    return "无法" + action + "设置文件" + quoted(file) + "：文件" + causeOf(code, databaseMessage) +
           "。（数据库信息：" + databaseMessage + "）";
}

}  // namespace vespra
