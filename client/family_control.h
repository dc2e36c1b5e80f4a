// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <vector>

namespace vespra {

// One account as the guard lists it for the family dialog.
struct FamilyAccount {
    std::uint32_t account = 0;
    QString name;
    QString kind;        // "limited", "exempt", or "machine" (not listed)
    QString allowances;  // seven "mm:ss", Monday first (the machine's row: its one allowance)
    QString hours;       // seven "HH:MM-HH:MM"
    int left = 0;        // seconds left today
    int extra = 0;       // seconds given today beyond the allowance
    int used = 0;        // seconds used today
    int sessions = 0;
    bool counting = false;
    // A limited account that may approve itself as an administrator (Windows' UAC).
    bool administrator = false;
    // The machine's row: the zone the guard's day follows, where it keeps one (Windows).
    QString zone;
};

// One day of an account's use.
struct FamilyDay {
    QString date;  // "yyyy-mm-dd"
    int seconds = 0;
    int allowance = 0;  // that day's allowance with its extra; 0 when not limited
    int extra = 0;      // the extra in it (told for today)
};

// A row of the guard's Accounts and History, as either link carries it.
FamilyAccount familyAccountOf(const QVariantMap& row);
FamilyDay familyDayOf(const QVariantMap& row);

// The guard's family controls as the window's dialog asks for them. Each
// call is checked by the guard with the parent's password (and its budget);
// a failure to reach the guard, or its refusal as an error, throws VespraError.
class FamilyControl {
public:
    virtual ~FamilyControl() = default;
    virtual std::vector<FamilyAccount> accounts(const QString& password) = 0;
    // Empty when saved, else the guard's refusal.
    virtual QString setAccount(const QString& password, std::uint32_t account, const QString& kind,
                               const QString& allowances, const QString& hours) = 0;
    virtual QString grant(const QString& password, std::uint32_t account, std::uint32_t seconds) = 0;
    // The machine's own daily allowance ("mm:ss", the settings dialog's); empty when saved, else the refusal.
    virtual QString setMachineAllowance(const QString& password, const QString& allowance) = 0;
    // The time left today set to seconds (extra taken back first).
    virtual QString setLeft(const QString& password, std::uint32_t account, std::uint32_t seconds) = 0;
    // Seconds taken back from what is left today, in one step (never below none).
    virtual QString takeBack(const QString& password, std::uint32_t account, std::uint32_t seconds) = 0;
    virtual std::vector<FamilyDay> history(const QString& password, std::uint32_t account, int days) = 0;
};

}  // namespace vespra
