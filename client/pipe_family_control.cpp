// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipe_family_control.h"

#include <QJsonObject>

namespace vespra {

std::vector<FamilyAccount> PipeFamilyControl::accounts(const QString& password) {
    std::vector<FamilyAccount> accounts;
    for (const QJsonValue& row : answered_(QStringLiteral("Accounts"), {password}).toArray())
        accounts.push_back(familyAccountOf(row.toObject().toVariantMap()));
    return accounts;
}

QString PipeFamilyControl::setAccount(const QString& password, std::uint32_t account, const QString& kind,
                                      const QString& allowances, const QString& hours) {
    return answered_(QStringLiteral("SetAccount"), {password, double(account), kind, allowances, hours}).toString();
}

QString PipeFamilyControl::grant(const QString& password, std::uint32_t account, std::uint32_t seconds) {
    return answered_(QStringLiteral("Grant"), {password, double(account), double(seconds)}).toString();
}

QString PipeFamilyControl::setMachineAllowance(const QString& password, const QString& allowance) {
    // The settings dialog's call, the password kept as it is.
    return answered_(QStringLiteral("SaveSettings"), {password, allowance, QString(), QString()}).toString();
}

QString PipeFamilyControl::setLeft(const QString& password, std::uint32_t account, std::uint32_t seconds) {
    return answered_(QStringLiteral("SetLeft"), {password, double(account), double(seconds)}).toString();
}

QString PipeFamilyControl::takeBack(const QString& password, std::uint32_t account, std::uint32_t seconds) {
    return answered_(QStringLiteral("TakeBack"), {password, double(account), double(seconds)}).toString();
}

std::vector<FamilyDay> PipeFamilyControl::history(const QString& password, std::uint32_t account, int days) {
    std::vector<FamilyDay> history;
    for (const QJsonValue& row : answered_(QStringLiteral("History"), {password, double(account), days}).toArray())
        history.push_back(familyDayOf(row.toObject().toVariantMap()));
    return history;
}

}  // namespace vespra
