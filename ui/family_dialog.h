// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <array>
#include <functional>
#include <vector>

#include "family_control.h"
#include "use_chart.h"

namespace vespra {

// The family dialog, opened from the settings dialog once the parent's
// password has unlocked it: each account with its kind, a limited account's
// allowance (hours and minutes) and allowed hours (one stretch or a few)
// for each weekday, extra
// time today, today's use and what is left (the guard's, asked once a
// second while the dialog is open, with what was changed elsewhere), and
// the last 14 days as a chart. Every change is the guard's to
// check (with the password) and to save whole; a field that is not a time
// is marked and named before anything is sent; a refusal is shown in the
// dialog and leaves everything as it was; a wrong password is typed again
// in the dialog; unsaved edits are asked about before they are lost.
class FamilyDialog final : public QDialog {
public:
    FamilyDialog(FamilyControl& family, QString password, QWidget* parent);

    // Reads the accounts again, keeping the chosen one.
    void reload();
    void choose(int row);
    // The account's page, when it is listed (the dialog opened again on the
    // account last shown); whether it was.
    bool showAccount(std::uint32_t account);
    void save();
    void grantExtra();
    // Takes the amount in the extra box back from what is left today.
    void takeBack();
    // The password typed again after the guard refused the one given.
    void retryPassword();
    // Monday's day for every day, for Tuesday to Friday, or Saturday's for Sunday.
    void copyDay(int from, int firstDay, int lastDay);
    bool unsaved() const { return unsaved_; }

    // Asked when unsaved edits would be lost: Save, Discard or Cancel (a
    // test's stand-in answers for the parent).
    std::function<QMessageBox::StandardButton(const QString& question)> askUnsaved;

    static constexpr int ChartDays = 14;
    // The account list's width: its entries' own, within these.
    static constexpr int NarrowestList = 170;
    static constexpr int WidestList = 280;
    const std::vector<FamilyAccount>& accounts() const { return accounts_; }

    QListWidget* accountList = nullptr;
    QComboBox* kindBox = nullptr;
    std::array<QLineEdit*, 7> allowanceEdits{};
    // Each day's allowed hours: "07:00-20:30", or a few stretches ("07:00-08:00, 15:00-20:30").
    std::array<QLineEdit*, 7> hoursEdits{};
    QLineEdit* extraEdit = nullptr;
    QPushButton* grantButton = nullptr;
    QPushButton* takeBackButton = nullptr;
    // The machine's page: its own daily allowance (the settings dialog's).
    QWidget* machinePage = nullptr;
    QLineEdit* machineAllowanceEdit = nullptr;
    QPushButton* saveButton = nullptr;
    QLabel* zoneLabel = nullptr;
    QLabel* chartHeading = nullptr;  // with this week's use and last week's
    QLabel* todayLabel = nullptr;
    QLabel* message = nullptr;
    UseChart* chart = nullptr;
    QWidget* passwordRow = nullptr;
    QLineEdit* passwordEdit = nullptr;
    std::array<QPushButton*, 3> copyButtons{};

    // Whether the edit is marked as not holding a time.
    static bool marked(const QLineEdit* edit);
    // The account on the page, if any.
    const FamilyAccount* chosen() const;

protected:
    void done(int result) override;

private:
    // The dialog's parts, made once by the constructor.
    void makePasswordRow();
    QLayout* makeWeek();
    QWidget* makeMachinePage();
    QLayout* makeExtraRow();
    QLayout* makeButtons();
    // The guard's figures again; a change made elsewhere shown, an edit in progress kept.
    void follow();
    static QString listText(const FamilyAccount& account);
    // The list as read, and the page of the account kept (the first when it is gone).
    void showAccounts(std::uint32_t keep);
    void fitListToEntries();
    void showKind();
    void showToday();
    void say(const QString& text, bool refusal);
    // Extra time given (the amount in the box), or taken back.
    void changeToday(bool give);
    // A call refused for the password: the box to type it again.
    void sayFailure(const QString& text);
    // The week as typed, checked field by field; the first fault named and marked.
    bool readWeek(QStringList& allowances, QStringList& hours);
    void mark(QLineEdit* edit, bool wrong);
    // Leaving the chosen account (another chosen, or the dialog closed): false to stay.
    bool mayLeave();

    FamilyControl& family_;
    QString password_;
    std::vector<FamilyAccount> accounts_;
    int shownRow_ = -1;
    bool unsaved_ = false;
    QTimer live_;
};

}  // namespace vespra
