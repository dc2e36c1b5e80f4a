// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QStringList>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vespra {

// A channel whose other end is not the guard (a socket of another account's): its text says which.
inline constexpr const char* NotTheGuardError = "NotTheGuard";

// A method's answer from the guard: its out arguments (a list of
// dictionaries as a QVariantList of QVariantMap), or the error's name and text.
struct ClientAnswer {
    QList<QVariant> values;
    QString error;
    QString text;
    bool ok() const { return error.isEmpty(); }
};

// The command-line tool's way to the guard (the system bus on Linux, the pipe on Windows).
class GuardClient {
public:
    virtual ~GuardClient() = default;
    virtual ClientAnswer call(const QString& method, const QList<QVariant>& arguments, int timeoutMs) = 0;
    // Whether this process is the system's own account (root), which the guard takes as the parent.
    virtual bool isSystemAccount() const = 0;
    // What the guard reports that still holds (its Reports property): a
    // store that fails, a pipe taken, a zone that is not the system's.
    virtual QStringList reports(int timeoutMs) = 0;
};

// A line from standard input, not echoed when it is a terminal, where the
// prompt is shown (standard error) first; from a pipe it is read as it comes,
// with no prompt. Empty at its end.
std::string readSecretLine(const char* prompt);

// The guard on its own socket at socketPath when it is given; else on the bus
// at busAddress when that is given; else, for root or a caller that gives
// the password, on the guard's socket where the running guard has made it,
// and on the system bus otherwise (where polkit is asked, and a guard of an
// earlier version is). On Windows, the guard's pipe.
std::unique_ptr<GuardClient> makeGuardClient(const std::string& busAddress, const std::string& socketPath,
                                             bool givesPassword);

}  // namespace vespra
