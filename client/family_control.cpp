// SPDX-License-Identifier: GPL-3.0-or-later
#include "family_control.h"

namespace vespra {

FamilyAccount familyAccountOf(const QVariantMap& row) {
    FamilyAccount account;
    account.account = row.value(QStringLiteral("account")).toUInt();
    account.name = row.value(QStringLiteral("name")).toString();
    account.kind = row.value(QStringLiteral("kind")).toString();
    account.allowances = row.value(QStringLiteral("allowances")).toString();
    account.hours = row.value(QStringLiteral("hours")).toString();
    account.left = row.value(QStringLiteral("left")).toInt();
    account.extra = row.value(QStringLiteral("extra")).toInt();
    account.used = row.value(QStringLiteral("used")).toInt();
    account.sessions = row.value(QStringLiteral("sessions")).toInt();
    account.counting = row.value(QStringLiteral("counting")).toBool();
    account.administrator = row.value(QStringLiteral("administrator")).toBool();
    account.zone = row.value(QStringLiteral("zone")).toString();
    return account;
}

FamilyDay familyDayOf(const QVariantMap& row) {
    return FamilyDay{row.value(QStringLiteral("date")).toString(), row.value(QStringLiteral("seconds")).toInt(),
                     row.value(QStringLiteral("allowance")).toInt(), row.value(QStringLiteral("extra")).toInt()};
}

}  // namespace vespra
