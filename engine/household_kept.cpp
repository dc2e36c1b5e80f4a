// SPDX-License-Identifier: GPL-3.0-or-later
#include "household_kept.h"

#include <sodium.h>

#include <stdexcept>

namespace vespra {

std::string hexOf(const unsigned char* bytes, std::size_t size) {
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, size);
    hex.pop_back();
    return hex;
}

bool isLowerHex(std::string_view text, std::size_t digits) {
    if (text.size() != digits) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool bytesOfHex(std::string_view hex, unsigned char* bytes, std::size_t size) {
    if (!isLowerHex(hex, size * 2)) return false;
    std::size_t got = 0;
    return sodium_hex2bin(bytes, size, hex.data(), hex.size(), nullptr, &got, nullptr) == 0 && got == size;
}

MachineId SigningKey::machine() const { return hexOf(publicKey.data(), publicKey.size()); }

SigningKey SigningKey::generate() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot be initialised");
    SigningKey key;
    crypto_sign_keypair(key.publicKey.data(), key.secretKey.data());
    return key;
}

std::string_view recordFileName(RecordKind kind) {
    switch (kind) {
        case RecordKind::Use: return "use";
        case RecordKind::Grants: return "grants";
        case RecordKind::Settings: return "settings";
    }
    return "use";
}

std::optional<RecordKind> recordKindNamed(std::string_view name) {
    for (RecordKind kind : {RecordKind::Use, RecordKind::Grants, RecordKind::Settings})
        if (recordFileName(kind) == name) return kind;
    return std::nullopt;
}

}  // namespace vespra
