// SPDX-License-Identifier: GPL-3.0-or-later
#include "session_record.h"

#include <cstdint>
#include <map>
#include <string>

#include "whole_number.h"

namespace vespra {

std::optional<SessionRecord> parseSessionRecord(std::string_view text) {
    SessionRecord record;
    std::map<std::string_view, std::string_view> first;
    // A last line without its end was cut short: not read.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) break;
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        if (!first.emplace(line.substr(0, equals), line.substr(equals + 1)).second) record.tampered = true;
    }
    const auto value = [&](std::string_view key) {
        const auto found = first.find(key);
        return found == first.end() ? std::optional<std::string_view>() : found->second;
    };
    const auto uid = value("UID");
    const auto account = uid ? wholeNumber<std::uint32_t>(*uid) : std::nullopt;
    const auto sessionClass = value("CLASS");
    if (!account || !sessionClass) return std::nullopt;
    SessionFacts& facts = record.facts;
    facts.account = *account;
    facts.sessionClass = QString::fromUtf8(sessionClass->data(), qsizetype(sessionClass->size()));
    if (const auto type = value("TYPE")) facts.type = QString::fromUtf8(type->data(), qsizetype(type->size()));
    if (const auto type = value("ORIGINAL_TYPE"))
        facts.originalType = QString::fromUtf8(type->data(), qsizetype(type->size()));
    // Remote only on logind's own "1": a count is the safe reading of anything else.
    const auto remote = value("REMOTE");
    facts.remote = remote && *remote == "1";
    // logind writes REALTIME after the owner's texts: in a tampered record, the owner's may come first.
    if (!record.tampered)
        if (const auto madeUs = value("REALTIME"))
            if (const auto us = wholeNumber<std::uint64_t>(*madeUs)) facts.sinceMs = qint64(*us / 1000);
    return record;
}

}  // namespace vespra
