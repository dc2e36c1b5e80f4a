// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "ports.h"

namespace vespra {

inline constexpr std::string_view InitialPassword = "480759";

// An argon2id hash (libsodium's crypto_pwhash_str) of the password.
std::string hashPassword(std::string_view password);

// True when the typed text is the stored password. A stored value that is not
// a hash is compared as plain text, so that a hand-made store still opens.
bool passwordMatches(std::string_view stored, std::string_view typed);

// The two above as the engine's port.
class SodiumPasswords final : public Passwords {
public:
    std::string hash(const std::string& password) override { return hashPassword(password); }
    bool matches(const std::string& stored, const std::string& typed) override {
        return passwordMatches(stored, typed);
    }
};

}  // namespace vespra
