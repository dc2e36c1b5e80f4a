#pragma once

#include <string>
#include <string_view>

namespace vespra {

inline constexpr std::string_view InitialPassword = "480759";

// An argon2id hash (libsodium's crypto_pwhash_str) of the password.
std::string hashPassword(std::string_view password);

// True when the typed text is the stored password. A stored value that is not
// a hash is compared as plain text, so that a hand-made store still opens.
bool passwordMatches(std::string_view stored, std::string_view typed);

}  // namespace vespra
