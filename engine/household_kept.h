// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

namespace vespra {

// A machine of the household, named by its Ed25519 public key: 64 lowercase
// hexadecimal digits. Its records are in the shared folder's MACHINE/.
using MachineId = std::string;

// Bytes as lowercase hexadecimal digits, two each.
std::string hexOf(const unsigned char* bytes, std::size_t size);
// Whether the text is exactly `digits` lowercase hexadecimal digits.
bool isLowerHex(std::string_view text, std::size_t digits);
// The bytes of exactly `size` * 2 lowercase hexadecimal digits, as hexOf writes them.
bool bytesOfHex(std::string_view hex, unsigned char* bytes, std::size_t size);
template <std::size_t N>
bool bytesOfHex(std::string_view hex, std::array<unsigned char, N>& bytes) {
    return bytesOfHex(hex, bytes.data(), N);
}

// A machine's signing key (libsodium's Ed25519), kept in its guard's store.
struct SigningKey {
    std::array<unsigned char, 32> publicKey{};
    std::array<unsigned char, 64> secretKey{};
    MachineId machine() const;
    static SigningKey generate();
    bool operator==(const SigningKey&) const = default;
};

// What one file of a machine holds: its use of each child by day, the
// grants made on it, or the settings last changed on it.
enum class RecordKind { Use, Grants, Settings };
std::string_view recordFileName(RecordKind kind);
std::optional<RecordKind> recordKindNamed(std::string_view name);

// What the household's records say, line by line. Children go by their
// household name (a machine maps it to its own account: uids and RIDs differ).
struct HouseholdUse {
    std::string child;
    std::string date;  // "yyyy-mm-dd"
    int seconds = 0;   // counted on the writing machine that day
    bool operator==(const HouseholdUse&) const = default;
};
struct HouseholdGrant {
    std::string id;  // 32 hexadecimal digits, made by the machine it was granted on
    std::string child;
    std::string date;
    int seconds = 0;  // more (or, taken back, less) time that day
    std::string by;   // who granted it: a parent's name, or a phone's
    bool operator==(const HouseholdGrant&) const = default;
};
struct HouseholdSetting {
    std::string child;
    std::uint64_t counter = 0;  // raised by whoever changes it last
    std::string kind;           // "limited" or "exempt"
    std::string allowances;     // the week's allowances, as the guard keeps them
    std::string hours;          // the week's allowed hours, as the guard keeps them
    bool operator==(const HouseholdSetting&) const = default;
};

// What a guard has seen of the household's records, kept in its store, so
// that a file deleted, put back older or replayed gives nothing back.
struct HouseholdKept {
    std::map<std::tuple<MachineId, std::string, std::string>, int> highestUse;  // (machine, child, date)
    std::map<std::pair<MachineId, RecordKind>, std::uint64_t> serials;
    std::map<std::string, std::pair<MachineId, HouseholdGrant>> grants;      // by id
    std::map<std::pair<std::string, MachineId>, HouseholdSetting> settings;  // (child, machine)
    bool empty() const { return highestUse.empty() && serials.empty() && grants.empty() && settings.empty(); }
    bool operator==(const HouseholdKept&) const = default;
};

// Where the guard keeps its signing key and what it has seen of the
// household, beside its other tables (made by the first save; a store
// without them reads as no key and nothing seen). Failures throw VespraError.
class HouseholdStore {
public:
    virtual ~HouseholdStore() = default;
    virtual std::optional<SigningKey> readSigningKey() = 0;
    // This machine's key, kept once: a second one is refused.
    virtual void saveSigningKey(const SigningKey& key) = 0;
    virtual HouseholdKept readHousehold() = 0;
    // What changed (each entry written over the one it replaces), in one transaction.
    virtual void saveHousehold(const HouseholdKept& changed) = 0;
    // A member removed: everything seen of it.
    virtual void forgetMachine(const MachineId& machine) = 0;
};

}  // namespace vespra
