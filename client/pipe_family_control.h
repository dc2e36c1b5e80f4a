// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QJsonArray>
#include <QJsonValue>

#include <functional>

#include "family_control.h"

namespace vespra {

// The family's calls on the Windows pipe, for any window that shows the
// family dialog. answered sends one call and gives its value, or throws as
// the window's link throws (VespraError; ChecksRefused for a spent budget).
class PipeFamilyControl : public FamilyControl {
public:
    using Answered = std::function<QJsonValue(const QString& call, const QJsonArray& arguments)>;
    explicit PipeFamilyControl(Answered answered) : answered_(std::move(answered)) {}

    std::vector<FamilyAccount> accounts(const QString& password) override;
    QString setAccount(const QString& password, std::uint32_t account, const QString& kind, const QString& allowances,
                       const QString& hours) override;
    QString grant(const QString& password, std::uint32_t account, std::uint32_t seconds) override;
    QString setMachineAllowance(const QString& password, const QString& allowance) override;
    QString setLeft(const QString& password, std::uint32_t account, std::uint32_t seconds) override;
    QString takeBack(const QString& password, std::uint32_t account, std::uint32_t seconds) override;
    std::vector<FamilyDay> history(const QString& password, std::uint32_t account, int days) override;

private:
    Answered answered_;
};

}  // namespace vespra
