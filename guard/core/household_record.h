// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vespra {

// A machine of the household, named by its Ed25519 public key: 64 lowercase
// hexadecimal digits. Its records are in the shared folder's MACHINE/.
using MachineId = std::string;

// A machine's signing key (libsodium's Ed25519), kept in its guard's store.
struct SigningKey {
    std::array<unsigned char, 32> publicKey{};
    std::array<unsigned char, 64> secretKey{};
    MachineId machine() const;
    static SigningKey generate();
};

// What one file of a machine holds: its use of each child by day, the
// grants made on it, or the settings last changed on it. A machine writes
// only its own files, each whole, signed, with a serial raised at each write.
enum class RecordKind { Use, Grants, Settings };
std::string_view recordFileName(RecordKind kind);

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
inline constexpr std::size_t MostRecordLines = 1000;
inline constexpr std::size_t MostLineBytes = 600;

}  // namespace vespra
