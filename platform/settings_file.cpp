// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings_file.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>

#include "command_line.h"
#include "message_text.h"
#include "path_text.h"
#include "vespra_error.h"

namespace vespra {
namespace {

constexpr std::size_t MaxFileSize = 64 * 1024;
constexpr std::size_t MaxValueSize = 4096;

bool isValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        std::uint32_t code = length == 1 ? c : c & (0x7f >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80) return false;
            code = (code << 6) | (next & 0x3f);
        }
        const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
        i += length;
    }
    return true;
}

bool hasControlCharacter(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
    return false;
}

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Decimal digits only, not too many of them.
std::optional<int> wholeNumber(std::string_view value) {
    if (value.empty() || value.size() > 9 ||
        !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoi(std::string(value));
}

// "x11, wayland tty": the words between commas and blanks.
std::vector<std::string> sessionTypes(std::string_view value) {
    std::vector<std::string> types;
    std::string word;
    for (char c : std::string(value) + ',') {
        if (c == ',' || c == ' ' || c == '\t') {
            if (!word.empty()) types.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return types;
}

// Each key's reader: its value taken into the settings, or the reason it is
// refused (a message; the line is named by the caller).
using KeyReader = std::string (*)(std::string_view value, ProgramSettings& settings);

std::string readDbPassword(std::string_view value, ProgramSettings& settings) {
    if (value.empty()) return VESPRA_TEXT("DbPassword（数据库密码）不能为空。");
    settings.dbPassword = std::string(value);
    return {};
}

std::string readShutdownCommand(std::string_view value, ProgramSettings& settings) {
    auto words = splitCommandLine(value);
    if (!words) return VESPRA_TEXT("ShutdownCommand（关机命令）的引号不成对，或以单独的反斜杠结尾。");
    if (words->empty() || words->front().empty()) return VESPRA_TEXT("ShutdownCommand（关机命令）不能为空。");
    settings.shutdownCommand = std::move(*words);
    settings.shutdownCommandGiven = true;
    return {};
}

std::string readBudgetNumber(std::string_view key, std::string_view value, int& into) {
    const auto number = wholeNumber(value);
    if (!number || *number < 1 || *number > 100000)
        return formatMessage(VESPRA_TEXT("%1 应为 1 到 100000 之间的整数。"), {key});
    into = *number;
    return {};
}

std::string readTrueOrFalse(std::string_view key, std::string_view value, bool& into) {
    if (value != "true" && value != "false") return formatMessage(VESPRA_TEXT("%1 应为 true 或 false。"), {key});
    into = value == "true";
    return {};
}

std::string readTimeZone(std::string_view value, ProgramSettings& settings) {
    if (value.empty() || value.size() > 64 || !std::all_of(value.begin(), value.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   std::string_view(" ()+-_/.").find(c) != std::string_view::npos;
        }))
        return VESPRA_TEXT("TimeZone（时区）应为时区的名称，例如 China Standard Time 或 Asia/Shanghai。");
    settings.timeZone = std::string(value);
    return {};
}

std::string readSessionTypes(std::string_view value, ProgramSettings& settings) {
    settings.countedSessionTypes = sessionTypes(value);
    if (settings.countedSessionTypes.empty())
        return VESPRA_TEXT("CountedSessionTypes（计时的会话类型）不能为空，例如 x11,wayland,mir,tty。");
    for (const std::string& type : settings.countedSessionTypes)
        if (!std::all_of(type.begin(), type.end(),
                         [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }))
            return formatMessage(VESPRA_TEXT("CountedSessionTypes 里的“%1”不是会话类型（小写字母和数字，例如 tty）。"),
                                 {type});
    return {};
}

// Every key the file may set, each at most once.
constexpr std::pair<std::string_view, KeyReader> Keys[] = {
    {"DbPassword", readDbPassword},
    {"ShutdownCommand", readShutdownCommand},
    {"CountedSessionTypes", readSessionTypes},
    {"CheckBurst",
     [](std::string_view v, ProgramSettings& s) { return readBudgetNumber("CheckBurst", v, s.checkBurst); }},
    {"CheckEverySeconds",
     [](std::string_view v, ProgramSettings& s) {
         return readBudgetNumber("CheckEverySeconds", v, s.checkEverySeconds);
     }},
    {"ChecksPerDay",
     [](std::string_view v, ProgramSettings& s) { return readBudgetNumber("ChecksPerDay", v, s.checksPerDay); }},
    {"PauseWhenLocked",
     [](std::string_view v, ProgramSettings& s) { return readTrueOrFalse("PauseWhenLocked", v, s.pauseWhenLocked); }},
    {"CountRemoteDesktop",
     [](std::string_view v, ProgramSettings& s) {
         return readTrueOrFalse("CountRemoteDesktop", v, s.countRemoteDesktop);
     }},
    {"TimeZone", readTimeZone},
};

}  // namespace

ProgramSettings parseSettings(std::string_view text, const std::string& fileName) {
    const auto failAt = [&](std::size_t line, const std::string& what) -> VespraError {
        return VespraError(
            formatMessage(VESPRA_TEXT("设置文件“%1”第 %2 行：%3"), {fileName, std::to_string(line), what}));
    };
    if (text.size() > MaxFileSize)
        throw VespraError(
            formatMessage(VESPRA_TEXT("设置文件“%1”太大（超过 64 KiB），它不像是本程序的设置文件。"), {fileName}));
    if (!isValidUtf8(text))
        throw VespraError(formatMessage(VESPRA_TEXT("设置文件“%1”不是 UTF-8 编码的文本。"), {fileName}));
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

    ProgramSettings settings;
    std::set<std::string_view> seen;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = trim(line);
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos)
            throw failAt(lineNumber, VESPRA_TEXT("应为“名称=值”的形式，例如 DbPassword=kestr_vy。"));
        const std::string key(trim(line.substr(0, equals)));
        const std::string_view value = trim(line.substr(equals + 1));
        if (value.size() > MaxValueSize) throw failAt(lineNumber, formatMessage(VESPRA_TEXT("%1 的值太长。"), {key}));
        if (hasControlCharacter(value))
            throw failAt(lineNumber, formatMessage(VESPRA_TEXT("%1 的值含有控制字符。"), {key}));
        const auto known =
            std::find_if(std::begin(Keys), std::end(Keys), [&key](const auto& k) { return k.first == key; });
        if (known == std::end(Keys))
            throw failAt(
                lineNumber,
                formatMessage(VESPRA_TEXT("不认识的设置“%1”（只有 "
                                          "DbPassword、ShutdownCommand、CountedSessionTypes、CheckBurst、CheckEverySeco"
                                          "nds、ChecksPerDay、PauseWhenLocked、CountRemoteDesktop 和 TimeZone）。"),
                              {key}));
        if (!seen.insert(known->first).second)
            throw failAt(lineNumber, formatMessage(VESPRA_TEXT("%1 设置了两次。"), {key}));
        if (const std::string refusal = known->second(value, settings); !refusal.empty())
            throw failAt(lineNumber, refusal);
    }
    return settings;
}

std::string settingsText(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return {};
    std::ifstream in(file, std::ios::binary);
    std::string text;
    if (in) {
        // Read one byte past the limit, so that a huge file is refused without being read whole.
        text.resize(MaxFileSize + 1);
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<std::size_t>(in.gcount()));
    }
    if (!in && !in.eof()) throw VespraError(formatMessage(VESPRA_TEXT("无法读取设置文件“%1”。"), {pathText(file)}));
    return text;
}

ProgramSettings loadSettings(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return ProgramSettings{};
    return parseSettings(settingsText(file), pathText(file));
}

std::string settingsWithTimeZone(std::string_view text, std::string_view zone) {
    std::string kept;
    // The file's own line ends, "\r\n" as Windows' editors write them.
    const char* end = text.find("\r\n") != std::string_view::npos || text.empty() ? "\r\n" : "\n";
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t newline = text.find('\n', start);
        const std::size_t next = newline == std::string_view::npos ? text.size() : newline + 1;
        const std::string_view line = text.substr(start, next - start);
        start = next;
        std::string_view content = trim(line);
        if (content.starts_with("\xEF\xBB\xBF")) content = trim(content.substr(3));  // a BOM before the first line
        const std::size_t equals = content.find('=');
        if (equals != std::string_view::npos && trim(content.substr(0, equals)) == "TimeZone") continue;
        kept += line;
        if (line.back() != '\n') kept += end;
    }
    return kept + "TimeZone=" + std::string(zone) + end;
}

}  // namespace vespra
