// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "household_kept.h"

namespace vespra {

// Each machine writes only its own files, each whole, signed, with a
// serial raised at each write.
struct HouseholdRecord {
    MachineId machine;
    RecordKind kind = RecordKind::Use;
    std::uint64_t serial = 0;
    // The body, a line each ("use anna 2027-01-04 1830"); the rules read it.
    std::vector<std::string> lines;
    bool operator==(const HouseholdRecord&) const = default;
};

// The file's text: a heading, the body, and the signature of all before it.
std::string signRecord(const HouseholdRecord& record, const SigningKey& key);

// A file read back, at PLACE ("MACHINE/use", relative to the shared folder).
// Accepted only whole and as signed: no bigger than MostRecordBytes (looked
// at before any of it is read), its signer a machine pinned at pairing, the
// place its signer's and its kind's, every line within its bounds. `why`
// says what was refused, for the log.
std::optional<HouseholdRecord> readRecord(std::string_view text, std::string_view place,
                                          const std::set<MachineId>& pinned, std::string& why);

inline constexpr std::size_t MostRecordBytes = 64 * 1024;
// A serial or a setting's counter: milliseconds since the epoch for the
// next hundred thousand years, and far from where one more would wrap.
inline constexpr std::uint64_t MostSerial = std::uint64_t(1) << 52;
inline constexpr std::size_t MostRecordLines = 1000;
inline constexpr std::size_t MostLineBytes = 600;

}  // namespace vespra
