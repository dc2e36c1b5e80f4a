// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <string>

namespace vespra {

// A channel whose other end is not the guard (a socket of another account's): its text says which.
inline constexpr const char* NotTheGuardError = "NotTheGuard";

// What one call brought back: the method's out arguments in order (a list
// of dictionaries as a QVariantList of QVariantMap), or the error's name and
// text (the contract's, or the channel's own: no bus, no guard, no answer).
struct ChannelAnswer {
    QList<QVariant> values;
    QString error;
    QString text;
    bool ok() const { return error.isEmpty(); }
};

// What carries the contract's calls to the guard and back: the system bus,
// the guard's own socket, the Windows pipe. It knows no method; the typed
// client (GuardClient) does.
class GuardChannel {
public:
    virtual ~GuardChannel() = default;
    // The arguments as the contract has them: a text as a QString, a 'u' as a uint, an 'i' as an int.
    virtual ChannelAnswer call(const QString& method, const QList<QVariant>& arguments, int timeoutMs) = 0;
    // The guard's properties (Display, StartEnabled, Counting, TrayHint,
    // Allowance, Reports) as one QVariantMap value.
    virtual ChannelAnswer properties(int timeoutMs) = 0;
    // Whether this process is the system's own account (root), which the guard takes as the parent.
    virtual bool isSystemAccount() const { return false; }
};

// vespractl's way to the guard: its own socket at socketPath when it is
// given; else the bus at busAddress when that is given; else, for root or a
// caller that gives the password, the guard's socket where the running guard
// has made it, and the system bus otherwise (where polkit is asked, and a
// guard of an earlier version is). On Windows, the guard's pipe.
std::unique_ptr<GuardChannel> commandChannel(const std::string& busAddress, const std::string& socketPath,
                                             bool givesPassword);

}  // namespace vespra
