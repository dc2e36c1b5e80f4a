// SPDX-License-Identifier: GPL-3.0-or-later
#include "password.h"

#include <sodium.h>

#include "message_text.h"
#include "vespra_error.h"

namespace vespra {
namespace {

// Tells stored hashes from plain text by their prefix: libsodium checks the former, and the rest
// are compared directly.
constexpr unsigned long long HashOps = 2;
constexpr std::size_t HashMemory = 19u * 1024u * 1024u;
constexpr std::string_view HashPrefix = "$argon2";

// sodium_init returns 1 when the library is already set up, so this can be called before every
// use.
void initSodium() {
    if (sodium_init() < 0) throw VespraError(VESPRA_TEXT("无法初始化密码库（libsodium）。"));
}

}  // namespace

std::string hashPassword(std::string_view password) {
    initSodium();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.data(), password.size(), HashOps, HashMemory) != 0)
        throw VespraError(VESPRA_TEXT("无法生成密码的散列值：内存不足。"));
    // The salt and the cost settings are part of this text, so hashing the same password again
    // gives another text.
    return hash;
}

bool passwordMatches(std::string_view stored, std::string_view typed) {
    if (stored.substr(0, HashPrefix.size()) != HashPrefix) return stored == typed;
    initSodium();
    const std::string hash(stored);  // the verify call wants a terminated text
    return crypto_pwhash_str_verify(hash.c_str(), typed.data(), typed.size()) == 0;
}

}  // namespace vespra
