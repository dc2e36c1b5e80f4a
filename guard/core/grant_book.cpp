// SPDX-License-Identifier: GPL-3.0-or-later
#include "grant_book.h"

#include <QRandomGenerator>

#include <algorithm>

namespace vespra {

GrantBook::GrantBook(std::function<std::string()> random) : random_(std::move(random)) {}

std::string GrantBook::issue(const CallerId& connection, Clock::time_point now) {
    forget(connection);
    // Old tokens go with each issue: the book stays as small as the connections asking.
    for (auto it = issued_.begin(); it != issued_.end();)
        it = now - it->second.at > TokenLife ? issued_.erase(it) : std::next(it);
    std::string token = random_();
    issued_[token] = Issued{connection, now};
    return token;
}

std::optional<CallerId> GrantBook::redeem(const std::string& token, Clock::time_point now) {
    if (token.size() != TokenLength) return std::nullopt;
    const auto found = issued_.find(token);
    if (found == issued_.end()) return std::nullopt;
    const Issued issued = found->second;
    issued_.erase(found);  // once, whatever comes of it
    if (now - issued.at > TokenLife || now < issued.at) return std::nullopt;
    vouched_.insert(issued.connection);
    return issued.connection;
}

bool GrantBook::take(const CallerId& connection) { return vouched_.erase(connection) != 0; }

void GrantBook::forget(const CallerId& connection) {
    vouched_.erase(connection);
    for (auto it = issued_.begin(); it != issued_.end();)
        it = it->second.connection == connection ? issued_.erase(it) : std::next(it);
}

std::string randomToken() {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string token;
    for (std::size_t i = 0; i < GrantBook::TokenLength; ++i)
        token.push_back(Digits[QRandomGenerator::system()->bounded(16)]);
    return token;
}

}  // namespace vespra
