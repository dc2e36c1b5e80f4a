// SPDX-License-Identifier: GPL-3.0-or-later
#include "household_record.h"

#include <sodium.h>

#include <charconv>
#include <stdexcept>

namespace vespra {
namespace {

constexpr std::string_view Heading = "vespra-household 1\n";
constexpr std::string_view SignaturePrefix = "signature ";

void needSodium() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot be initialised");
}

// A line of the heading, "NAME VALUE": its value, or none.
std::optional<std::string_view> valueAfter(std::string_view& rest, std::string_view name) {
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view line = rest.substr(0, end);
    if (line.size() <= name.size() || line.substr(0, name.size()) != name || line[name.size()] != ' ')
        return std::nullopt;
    rest.remove_prefix(end + 1);
    return line.substr(name.size() + 1);
}

// Printable UTF-8 or ASCII, no control characters: a line the rules may read.
bool plainLine(std::string_view line) {
    if (line.empty() || line.size() > MostLineBytes) return false;
    for (unsigned char c : line)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

}  // namespace

std::string signRecord(const HouseholdRecord& record, const SigningKey& key) {
    needSodium();
    std::string text(Heading);
    text += "machine " + key.machine() + "\n";
    text += "kind " + std::string(recordFileName(record.kind)) + "\n";
    text += "serial " + std::to_string(record.serial) + "\n";
    for (const std::string& line : record.lines) {
        if (!plainLine(line)) throw std::invalid_argument("a household record's line is empty, too long or not plain");
        text += line + "\n";
    }
    std::array<unsigned char, crypto_sign_BYTES> signature{};
    crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                         key.secretKey.data());
    return text + std::string(SignaturePrefix) + hexOf(signature.data(), signature.size()) + "\n";
}

std::optional<HouseholdRecord> readRecord(std::string_view text, std::string_view place,
                                          const std::set<MachineId>& pinned, std::string& why) {
    needSodium();
    if (text.size() > MostRecordBytes) {
        why = "larger than " + std::to_string(MostRecordBytes) + " bytes";
        return std::nullopt;
    }
    // The signature's line is the last: what it signs is all before it.
    const std::size_t signatureAt = text.rfind(SignaturePrefix);
    if (text.empty() || text.back() != '\n' || signatureAt == std::string_view::npos ||
        (signatureAt != 0 && text[signatureAt - 1] != '\n')) {
        why = "not signed";
        return std::nullopt;
    }
    const std::string_view signed_ = text.substr(0, signatureAt);
    const std::string_view signatureHex =
        text.substr(signatureAt + SignaturePrefix.size(), text.size() - signatureAt - SignaturePrefix.size() - 1);
    std::array<unsigned char, crypto_sign_BYTES> signature{};
    if (!bytesOfHex(signatureHex, signature)) {
        why = "its signature is not one";
        return std::nullopt;
    }
    std::string_view rest = signed_;
    if (rest.substr(0, Heading.size()) != Heading) {
        why = "not a household record of this version";
        return std::nullopt;
    }
    rest.remove_prefix(Heading.size());
    const auto machine = valueAfter(rest, "machine");
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publicKey{};
    if (!machine || !bytesOfHex(*machine, publicKey)) {
        why = "no machine named";
        return std::nullopt;
    }
    if (!pinned.count(std::string(*machine))) {
        why = "signed by a machine not of the household";
        return std::nullopt;
    }
    const auto kindText = valueAfter(rest, "kind");
    const auto kind = kindText ? recordKindNamed(*kindText) : std::nullopt;
    if (!kind || place != std::string(*machine) + "/" + std::string(*kindText)) {
        why = "not at its signer's place";
        return std::nullopt;
    }
    if (crypto_sign_verify_detached(signature.data(), reinterpret_cast<const unsigned char*>(signed_.data()),
                                    signed_.size(), publicKey.data()) != 0) {
        why = "its signature does not match";
        return std::nullopt;
    }
    const auto serialText = valueAfter(rest, "serial");
    std::uint64_t serial = 0;
    if (!serialText || serialText->empty() ||
        std::from_chars(serialText->data(), serialText->data() + serialText->size(), serial).ptr !=
            serialText->data() + serialText->size() ||
        serial > MostSerial) {
        why = "no serial";
        return std::nullopt;
    }
    HouseholdRecord record{std::string(*machine), *kind, serial, {}};
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        if (!plainLine(line) || record.lines.size() == MostRecordLines) {
            why = "a line out of bounds";
            return std::nullopt;
        }
        record.lines.emplace_back(line);
        rest.remove_prefix(end + 1);
    }
    return record;
}

}  // namespace vespra
