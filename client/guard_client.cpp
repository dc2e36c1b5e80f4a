// SPDX-License-Identifier: GPL-3.0-or-later
#include "guard_client.h"

#include "allowance_control.h"
#include "guard_contract.h"
#include "log.h"

namespace vespra {

QList<QVariant> GuardClient::answered(const QString& method, const QList<QVariant>& arguments, int timeoutMs) {
    const ChannelAnswer answer = channel_->call(method, arguments, timeoutMs);
    if (answer.ok()) return answer.values;
    if (answer.error == QLatin1String(contract::TooManyChecksError)) throw ChecksRefused(answer.text.toStdString());
    if (answer.error.startsWith(QLatin1String("org.vespra.Guard.Error.")) ||
        answer.error == QLatin1String(NotTheGuardError))
        throw VespraError(answer.text.toStdString());
    // The channel's own words say nothing to a parent: they go to the log.
    qCWarning(logBus).noquote() << "vespra-guard:" << answer.error + QStringLiteral(":") << answer.text;
    throw GuardUnreachable(answer.error + QStringLiteral(": ") + answer.text);
}

QVariant GuardClient::first(const QString& method, const QList<QVariant>& arguments) {
    const QList<QVariant> values = answered(method, arguments);
    if (values.isEmpty()) throw GuardUnreachable(method + QStringLiteral(": no value"));
    return values.constFirst();
}

GuardProperties GuardClient::properties() {
    const ChannelAnswer answer = channel_->properties(CallTimeoutMs);
    if (!answer.ok() || answer.values.isEmpty())
        throw GuardUnreachable(answer.error + QStringLiteral(": ") + answer.text);
    const QVariantMap properties = answer.values.constFirst().toMap();
    return GuardProperties{properties.value(QStringLiteral("Display")).toString(),
                           properties.value(QStringLiteral("StartEnabled")).toBool(),
                           properties.value(QStringLiteral("Counting")).toBool(),
                           properties.value(QStringLiteral("TrayHint")).toString(),
                           properties.value(QStringLiteral("Allowance")).toString(),
                           properties.value(QStringLiteral("Reports")).toStringList()};
}

std::optional<OwnCount> GuardClient::mine() {
    const QList<QVariant> own = answered(QStringLiteral("Mine"), {});
    if (own.size() != 5) return std::nullopt;
    return OwnCount{own[0].toString(), own[1].toString(), own[2].toBool(), own[3].toBool(), own[4].toString()};
}

void GuardClient::startCount() { answered(QStringLiteral("Start"), {}); }

bool GuardClient::pauseCount(const QString& password) { return first(QStringLiteral("Pause"), {password}).toBool(); }

bool GuardClient::checkPassword(const QString& password) {
    return first(QStringLiteral("CheckPassword"), {password}).toBool();
}

QString GuardClient::saveSettings(const QString& currentPassword, const QString& allowance, const QString& newPassword,
                                  const QString& confirmation) {
    return first(QStringLiteral("SaveSettings"), {currentPassword, allowance, newPassword, confirmation}).toString();
}

bool GuardClient::authorize(int timeoutMs) {
    const QList<QVariant> values = answered(QStringLiteral("Authorize"), {}, timeoutMs);
    return !values.isEmpty() && values.constFirst().toBool();
}

std::vector<FamilyAccount> GuardClient::accounts(const QString& password) {
    std::vector<FamilyAccount> accounts;
    for (const QVariant& row : first(QStringLiteral("Accounts"), {password}).toList())
        accounts.push_back(familyAccountOf(row.toMap()));
    return accounts;
}

QString GuardClient::setAccount(const QString& password, std::uint32_t account, const QString& kind,
                                const QString& allowances, const QString& hours) {
    return first(QStringLiteral("SetAccount"), {password, uint(account), kind, allowances, hours}).toString();
}

QString GuardClient::grant(const QString& password, std::uint32_t account, std::uint32_t seconds) {
    return first(QStringLiteral("Grant"), {password, uint(account), uint(seconds)}).toString();
}

QString GuardClient::setMachineAllowance(const QString& password, const QString& allowance) {
    // The settings dialog's call, the password kept as it is.
    return saveSettings(password, allowance, {}, {});
}

QString GuardClient::setLeft(const QString& password, std::uint32_t account, std::uint32_t seconds) {
    return first(QStringLiteral("SetLeft"), {password, uint(account), uint(seconds)}).toString();
}

QString GuardClient::takeBack(const QString& password, std::uint32_t account, std::uint32_t seconds) {
    return first(QStringLiteral("TakeBack"), {password, uint(account), uint(seconds)}).toString();
}

std::vector<FamilyDay> GuardClient::history(const QString& password, std::uint32_t account, int days) {
    std::vector<FamilyDay> history;
    for (const QVariant& row : first(QStringLiteral("History"), {password, uint(account), days}).toList())
        history.push_back(familyDayOf(row.toMap()));
    return history;
}

}  // namespace vespra
