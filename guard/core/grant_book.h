// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace vespra {

using CallerId = QString;

// An elevated administrator's yes, where no polkit asks for it (Windows):
// the window (or vespractl.exe) asks for a token bound to its own
// connection, hands it to the elevated helper UAC starts, and the helper
// redeems it. The yes then belongs to that connection only, once, and only
// when redeemed within TokenLife of its issue; any other connection, a token
// used or replaced already, or one too old, is refused. No process of the
// same session can take it: a token names a connection, not a session.
class GrantBook {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto TokenLife = std::chrono::minutes(2);
    static constexpr std::size_t TokenLength = 32;

    // random: TokenLength hexadecimal digits from the system's own source.
    explicit GrantBook(std::function<std::string()> random);

    // A new token for this connection; one it had before is no longer good.
    std::string issue(const CallerId& connection, Clock::time_point now);
    // The helper's token: the connection vouched for, or nothing.
    std::optional<CallerId> redeem(const std::string& token, Clock::time_point now);
    // Whether the connection holds a redeemed yes; taken by asking.
    bool take(const CallerId& connection);
    // A connection that has gone: its token and its yes go too.
    void forget(const CallerId& connection);

private:
    struct Issued {
        CallerId connection;
        Clock::time_point at;
    };
    std::function<std::string()> random_;
    std::map<std::string, Issued> issued_;
    std::set<CallerId> vouched_;
};

// The system's random source, as TokenLength hexadecimal digits.
std::string randomToken();

}  // namespace vespra
