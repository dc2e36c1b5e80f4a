// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// Texts for the parent about the settings file, naming the file and the cause,
// with the database's own message after them.
namespace vespra {

std::string storeMissingMessage(const std::string& file);
std::string storeNoRowMessage(const std::string& file);
std::string storeExtraRowsMessage(const std::string& file);
std::string storeMissingColumnMessage(const std::string& file, const std::string& column);
// action: what was being done, e.g. "读取" or "保存剩余时间到".
std::string storeFailureMessage(const std::string& action, const std::string& file, int code,
                                const std::string& databaseMessage);

}  // namespace vespra
