// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

#include <memory>
#include <optional>

#include "family_control.h"
#include "guard_channel.h"
#include "message_text.h"
#include "vespra_error.h"

namespace vespra {

// The words for a guard that cannot be reached in time.
inline constexpr const char* GuardNoAnswer = VESPRA_TEXT("计时服务（vespra-guard）没有回应，请稍后再试。");

// The guard could not be reached, or answered outside the contract: what()
// is the words for a parent, detail() the channel's own (for the log).
class GuardUnreachable : public VespraError {
public:
    explicit GuardUnreachable(QString detail) : VespraError(GuardNoAnswer), detail_(std::move(detail)) {}
    const QString& detail() const { return detail_; }

private:
    QString detail_;
};

// What the guard shows every window (its properties).
struct GuardProperties {
    QString display;
    bool startEnabled = false;
    bool counting = false;
    QString trayHint;
    QString allowance;
    QStringList reports;
};

// Whose count a window shows: its own account's, where the guard lists it (Mine).
struct OwnCount {
    QString kind;
    QString display;
    bool startEnabled = false;
    bool counting = false;
    QString trayHint;
};

// The guard's contract as calls with types, over whichever channel carries
// them, and one reading of its errors: a spent budget throws ChecksRefused,
// the guard's refusal (or a channel's to a peer that is not the guard)
// VespraError with its text, and anything else GuardUnreachable.
class GuardClient : public FamilyControl {
public:
    // How long a call may take before the guard is taken not to answer.
    static constexpr int CallTimeoutMs = 10 * 1000;

    explicit GuardClient(std::unique_ptr<GuardChannel> channel) : channel_(std::move(channel)) {}

    GuardChannel& channel() { return *channel_; }

    GuardProperties properties();
    // The caller's own count, from now on told to this connection; none for
    // an answer that is not five values.
    std::optional<OwnCount> mine();
    void startCount();
    bool pauseCount(const QString& password);
    bool checkPassword(const QString& password);
    // Empty when saved, else the refusal.
    QString saveSettings(const QString& currentPassword, const QString& allowance, const QString& newPassword,
                         const QString& confirmation);
    // The administrator's yes, asked of polkit (or the caller's own elevation on Windows).
    bool authorize(int timeoutMs);

    std::vector<FamilyAccount> accounts(const QString& password) override;
    QString setAccount(const QString& password, std::uint32_t account, const QString& kind, const QString& allowances,
                       const QString& hours) override;
    QString grant(const QString& password, std::uint32_t account, std::uint32_t seconds) override;
    QString setMachineAllowance(const QString& password, const QString& allowance) override;
    QString setLeft(const QString& password, std::uint32_t account, std::uint32_t seconds) override;
    QString takeBack(const QString& password, std::uint32_t account, std::uint32_t seconds) override;
    std::vector<FamilyDay> history(const QString& password, std::uint32_t account, int days) override;

private:
    // The method's out arguments, or its error thrown as above.
    QList<QVariant> answered(const QString& method, const QList<QVariant>& arguments, int timeoutMs = CallTimeoutMs);
    QVariant first(const QString& method, const QList<QVariant>& arguments);

    std::unique_ptr<GuardChannel> channel_;
};

}  // namespace vespra
