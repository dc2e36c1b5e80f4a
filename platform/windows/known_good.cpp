// SPDX-License-Identifier: GPL-3.0-or-later
#include "known_good.h"

#include <algorithm>

#include "message_text.h"
#include "vespra_error.h"
#include "wide_text.h"

namespace vespra {
namespace {

constexpr const wchar_t* Allowance = L"Allowance";
constexpr const wchar_t* ShutdownCommand = L"ShutdownCommand";
constexpr const wchar_t* TimeZone = L"TimeZone";

// A value's text, bounded: its words (REG_MULTI_SZ) or its one text
// (REG_SZ); nothing when it is missing or of another type.
std::optional<std::vector<std::string>> words(HKEY key, const wchar_t* name, DWORD wanted) {
    std::wstring value(4096, L'\0');
    DWORD type = 0, bytes = DWORD(value.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &bytes) != ERROR_SUCCESS ||
        type != wanted)
        return std::nullopt;
    value.resize(bytes / sizeof(wchar_t));
    std::vector<std::string> out;
    for (std::size_t at = 0; at < value.size();) {
        const std::size_t end = std::min(value.find(L'\0', at), value.size());
        if (end == at) break;  // the list's end
        out.push_back(utf8(value.substr(at, end - at)));
        at = end + 1;
    }
    if (wanted == REG_SZ && out.empty()) out.emplace_back();
    return out;
}

LSTATUS setValue(HKEY key, const wchar_t* name, DWORD type, const std::vector<std::string>& texts) {
    std::wstring value;
    for (const std::string& text : texts) value += wide(text) + L'\0';
    if (type == REG_MULTI_SZ || value.empty()) value += L'\0';
    return RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                          DWORD(value.size() * sizeof(wchar_t)));
}

}  // namespace

std::optional<KnownGood> readKnownGood(const KnownGoodPlace& place) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(place.root, place.key.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return std::nullopt;
    const auto allowance = words(key, Allowance, REG_SZ);
    const auto command = words(key, ShutdownCommand, REG_MULTI_SZ);
    const auto zone = words(key, TimeZone, REG_SZ);
    RegCloseKey(key);
    if (!allowance) return std::nullopt;
    return KnownGood{allowance->front(), command.value_or(std::vector<std::string>{}),
                     zone ? zone->front() : std::string()};
}

void keepKnownGood(const KnownGood& known, const KnownGoodPlace& place) {
    if (readKnownGood(place) == known) return;  // written only when it changed
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExW(place.root, place.key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                                     nullptr, &key, nullptr);
    // The allowance last: a record that is only partly written reads as none.
    if (status == ERROR_SUCCESS) status = setValue(key, ShutdownCommand, REG_MULTI_SZ, known.shutdownCommand);
    if (status == ERROR_SUCCESS) status = setValue(key, TimeZone, REG_SZ, {known.timeZone});
    if (status == ERROR_SUCCESS) status = setValue(key, Allowance, REG_SZ, {known.allowance});
    if (key) RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        throw VespraError(formatMessage(VESPRA_TEXT("无法写入注册表 HKEY_LOCAL_MACHINE\\%1：%2。"),
                                        {utf8(place.key), systemMessage(DWORD(status))}));
}

void forgetKnownGood(const KnownGoodPlace& place) { RegDeleteKeyW(place.root, place.key.c_str()); }

}  // namespace vespra
