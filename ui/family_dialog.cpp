// SPDX-License-Identifier: GPL-3.0-or-later
#include "family_dialog.h"

#include <algorithm>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "account_count.h"
#include "day_time_text.h"
#include "duration_text.h"
#include "guard_contract.h"
#include "look.h"
#include "settings_change.h"
#include "translations.h"
#include "week_totals.h"
#include "vespra_error.h"
#include "week_schedule.h"

namespace vespra {
namespace {

const char* const Weekdays[7] = {QT_TRANSLATE_NOOP("Family", "星期一"), QT_TRANSLATE_NOOP("Family", "星期二"),
                                 QT_TRANSLATE_NOOP("Family", "星期三"), QT_TRANSLATE_NOOP("Family", "星期四"),
                                 QT_TRANSLATE_NOOP("Family", "星期五"), QT_TRANSLATE_NOOP("Family", "星期六"),
                                 QT_TRANSLATE_NOOP("Family", "星期日")};

// The kind box's words.
QString kindLabel(const QString& kind) {
    if (kind == QLatin1String("limited")) return translate("Family", "限时");
    if (kind == QLatin1String("exempt")) return translate("Family", "不限时（家长）");
    return translate("Family", "本机计时");
}

// The list's words, beside a name.
QString kindShort(const QString& kind) {
    if (kind == QLatin1String("limited")) return translate("Family", "限时");
    if (kind == QLatin1String("exempt")) return translate("Family", "家长");
    return translate("Family", "本机计时");
}

// A parent's time: hours and minutes, as the week's.
QString time(int seconds) { return durationText(seconds); }

// The machine's allowance as the guard keeps it (minutes and seconds), in hours and minutes.
QString machineAllowanceShown(const QString& kept) {
    const auto seconds = parseAllowance(kept.toStdString());
    return seconds ? durationText(*seconds) : kept;
}

// What a text that reads only as minutes and seconds ("45:00") would have been: both readings named.
QString bothReadings(const QString& typed) {
    const std::string refusal = bothReadingsRefusal(typed.toStdString());
    return refusal.empty() ? QString() : translatedMessage(QString::fromStdString(refusal));
}

QLineEdit* smallEdit(QWidget* parent, const QString& placeholder) {
    auto* edit = new QLineEdit(parent);
    edit->setPlaceholderText(placeholder);
    edit->setMaxLength(8);
    edit->setAlignment(Qt::AlignCenter);
    edit->setFixedWidth(64);
    return edit;
}

// A day's allowed hours as the page shows them: stretches by commas.
QString hoursShown(const DayHours& day) {
    return QString::fromStdString(formatDayHours(day)).replace(QLatin1Char(' '), QStringLiteral(", "));
}

// As typed: stretches by commas (a Chinese one too) or spaces, as the two
// boxes of earlier versions took them ("7:00 - 20:30" too).
std::string hoursTyped(QString text) {
    for (const QChar comma : {QChar(u','), QChar(u'，'), QChar(u'、'), QChar(u';'), QChar(u'；')})
        text.replace(comma, QLatin1Char(' '));
    static const QRegularExpression dash(QStringLiteral("\\s*[-–—~～]\\s*")),
        oneDigit(QStringLiteral("(?<![0-9])([0-9]):"));
    text.replace(dash, QStringLiteral("-"));
    text.replace(oneDigit, QStringLiteral("0\\1:"));
    return text.toStdString();
}

QMessageBox::StandardButton askInABox(QWidget* parent, const QString& question) {
    return QMessageBox::question(parent, translate("Family", "家庭"), question,
                                 QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
}

}  // namespace

FamilyDialog::FamilyDialog(FamilyControl& family, QString password, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      family_(family), password_(std::move(password)) {
    setWindowTitle(translate("Family", "家庭"));
    setModal(true);
    setFont(tahoma(12));
    askUnsaved = [this](const QString& question) { return askInABox(this, question); };

    accountList = new QListWidget(this);
    accountList->setFixedWidth(NarrowestList);
    kindBox = new QComboBox(this);
    for (const char* kind : {"limited", "exempt", contract::MachineKind})
        kindBox->addItem(kindLabel(QString::fromLatin1(kind)), QString::fromLatin1(kind));
    makePasswordRow();

    // The account's page scrolls: the dialog fits a small screen, or one at
    // twice the scale, with the list, the message line, Save and Close in sight.
    auto* page = new QWidget;
    auto* right = new QVBoxLayout(page);
    right->setContentsMargins(0, 0, 0, 0);
    auto* kindRow = new QHBoxLayout;
    kindRow->addWidget(new QLabel(translate("Family", "类别："), this));
    kindRow->addWidget(kindBox, 1);
    right->addLayout(kindRow);
    right->addLayout(makeWeek());
    right->addWidget(makeMachinePage());
    todayLabel = new QLabel(this);
    todayLabel->setWordWrap(true);
    right->addWidget(todayLabel);
    right->addLayout(makeExtraRow());
    chartHeading = new QLabel(translate("Family", "最近 14 天的使用："), this);
    right->addWidget(chartHeading);
    chart = new UseChart(this);
    chart->setMinimumHeight(150);
    right->addWidget(chart, 1);

    auto* pageArea = new QScrollArea(this);
    pageArea->setWidgetResizable(true);
    pageArea->setFrameShape(QFrame::NoFrame);
    pageArea->setWidget(page);
    auto* columns = new QHBoxLayout;
    columns->addWidget(accountList);
    columns->addWidget(pageArea, 1);
    auto* whole = new QVBoxLayout(this);
    whole->addWidget(passwordRow);
    whole->addLayout(columns, 1);
    whole->addLayout(makeButtons());
    // Opened as large as its page wants, as far as the screen has room for it.
    const QSize unscrolled = sizeHint() + (page->sizeHint() - pageArea->sizeHint()).expandedTo(QSize(0, 0));
    const QSize room = screen() ? screen()->availableGeometry().size() - QSize(16, 48) : unscrolled;
    resize(unscrolled.boundedTo(room));

    connect(accountList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row == shownRow_ || row < 0 || row >= int(accounts_.size())) return;
        // The account clicked, by number: a save on the way may reload the list.
        const std::uint32_t wanted = accounts_[std::size_t(row)].account;
        if (!mayLeave()) {
            // Staying, with the edit as it was.
            const QSignalBlocker quiet(accountList);
            accountList->setCurrentRow(shownRow_);
            return;
        }
        for (std::size_t i = 0; i < accounts_.size(); ++i)
            if (accounts_[i].account == wanted) return choose(int(i));
    });
    connect(kindBox, &QComboBox::activated, this, [this] {
        unsaved_ = true;
        showKind();
    });
    // The guard's figures once a second: what is counted, and what was
    // changed elsewhere (another window, vespractl, the day's start). The
    // guard remembers this connection's password, so asking again spends
    // none of its checks.
    live_.setInterval(1000);
    connect(&live_, &QTimer::timeout, this, [this] { follow(); });
    live_.start();
    reload();
}

// After a wrong password: typed again here.
void FamilyDialog::makePasswordRow() {
    passwordRow = new QWidget(this);
    auto* passwordLayout = new QHBoxLayout(passwordRow);
    passwordLayout->setContentsMargins(0, 0, 0, 0);
    passwordEdit = new QLineEdit(passwordRow);
    passwordEdit->setEchoMode(QLineEdit::Password);
    passwordEdit->setMaxLength(64);
    auto* retry = new QPushButton(translate("Family", "再试一次"), passwordRow);
    retry->setAutoDefault(false);
    passwordLayout->addWidget(new QLabel(translate("Family", "家长的密码："), passwordRow));
    passwordLayout->addWidget(passwordEdit, 1);
    passwordLayout->addWidget(retry);
    passwordRow->hide();
    connect(retry, &QPushButton::clicked, this, [this] { retryPassword(); });
    connect(passwordEdit, &QLineEdit::returnPressed, this, [this] { retryPassword(); });
}

// A limited account's week, a row a day, and the buttons that copy one day to others.
QLayout* FamilyDialog::makeWeek() {
    auto* week = new QGridLayout;
    week->addWidget(new QLabel(translate("Family", "每天的时间（时:分）"), this), 0, 1);
    week->addWidget(new QLabel(translate("Family", "允许的时段（可以几段，用逗号隔开）"), this), 0, 2);
    for (int day = 0; day < 7; ++day) {
        week->addWidget(new QLabel(translate("Family", Weekdays[day]), this), day + 1, 0);
        // No placeholders: a page without a week shows none (a limited one is filled in).
        allowanceEdits[std::size_t(day)] = smallEdit(this, QString());
        auto* hours = new QLineEdit(this);
        // Room for a few stretches and the commas between them, no more.
        hours->setMaxLength(int(MostRangesADay) * 13);
        hours->setMinimumWidth(180);
        hoursEdits[std::size_t(day)] = hours;
        week->addWidget(allowanceEdits[std::size_t(day)], day + 1, 1);
        week->addWidget(hours, day + 1, 2);
    }
    week->setColumnStretch(2, 1);
    for (std::size_t day = 0; day < 7; ++day)
        for (QLineEdit* edit : {allowanceEdits[day], hoursEdits[day]})
            connect(edit, &QLineEdit::textEdited, this, [this, edit] {
                unsaved_ = true;
                mark(edit, false);
            });

    auto* copies = new QHBoxLayout;
    const std::array<const char*, 3> copyWords{QT_TRANSLATE_NOOP("Family", "每天都照星期一"),
                                               QT_TRANSLATE_NOOP("Family", "工作日照星期一"),
                                               QT_TRANSLATE_NOOP("Family", "星期日照星期六")};
    for (std::size_t i = 0; i < copyButtons.size(); ++i) {
        copyButtons[i] = new QPushButton(translate("Family", copyWords[i]), this);
        copyButtons[i]->setAutoDefault(false);
        copies->addWidget(copyButtons[i]);
    }
    copies->addStretch();
    connect(copyButtons[0], &QPushButton::clicked, this, [this] { copyDay(0, 1, 6); });
    connect(copyButtons[1], &QPushButton::clicked, this, [this] { copyDay(0, 1, 4); });
    connect(copyButtons[2], &QPushButton::clicked, this, [this] { copyDay(5, 6, 6); });

    auto* both = new QVBoxLayout;
    both->setContentsMargins(0, 0, 0, 0);
    both->addLayout(week);
    both->addLayout(copies);
    return both;
}

// The machine's row: its one allowance, and the zone its day follows.
QWidget* FamilyDialog::makeMachinePage() {
    machinePage = new QWidget(this);
    auto* machinePageLayout = new QVBoxLayout(machinePage);
    machinePageLayout->setContentsMargins(0, 0, 0, 0);
    auto* machineLayout = new QHBoxLayout;
    machinePageLayout->addLayout(machineLayout);
    machineAllowanceEdit = smallEdit(machinePage, QStringLiteral("1:00"));
    machineLayout->addWidget(new QLabel(translate("Family", "本机每天的时间（时:分，至少 0:20）："), machinePage));
    machineLayout->addWidget(machineAllowanceEdit);
    machineLayout->addStretch();
    // Where the guard keeps a zone of its own (Windows): the one every day follows.
    zoneLabel = new QLabel(machinePage);
    zoneLabel->setWordWrap(true);
    zoneLabel->hide();
    machinePageLayout->addWidget(zoneLabel);
    machinePage->hide();
    connect(machineAllowanceEdit, &QLineEdit::textEdited, this, [this] {
        unsaved_ = true;
        mark(machineAllowanceEdit, false);
    });
    return machinePage;
}

// Today's extra time, given or taken back.
QLayout* FamilyDialog::makeExtraRow() {
    extraEdit = smallEdit(this, QStringLiteral("0:10"));
    extraEdit->setText(QStringLiteral("0:10"));
    grantButton = new QPushButton(translate("Family", "今天加时"), this);
    grantButton->setAutoDefault(false);
    takeBackButton = new QPushButton(translate("Family", "收回"), this);
    takeBackButton->setAutoDefault(false);
    auto* extraRow = new QHBoxLayout;
    extraRow->addWidget(new QLabel(translate("Family", "加时（时:分）："), this));
    extraRow->addWidget(extraEdit);
    extraRow->addWidget(grantButton);
    extraRow->addWidget(takeBackButton);
    extraRow->addStretch();
    connect(grantButton, &QPushButton::clicked, this, [this] { grantExtra(); });
    connect(takeBackButton, &QPushButton::clicked, this, [this] { takeBack(); });
    return extraRow;
}

// The message line, Save and Close.
QLayout* FamilyDialog::makeButtons() {
    message = new QLabel(this);
    message->setWordWrap(true);
    saveButton = new QPushButton(translate("Family", "保存"), this);
    saveButton->setAutoDefault(false);
    auto* close = new QPushButton(translate("Family", "关闭"), this);
    close->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(message, 1);
    buttons->addWidget(saveButton);
    buttons->addWidget(close);
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    return buttons;
}

void FamilyDialog::say(const QString& text, bool refusal) {
    message->setText(translatedMessage(text));
    QPalette palette = message->palette();
    palette.setColor(QPalette::WindowText, refusal ? QColor(164, 0, 0) : QColor(0, 100, 0));
    message->setPalette(palette);
}

void FamilyDialog::sayFailure(const QString& text) {
    say(text, true);
    if (text.contains(QString::fromUtf8(WrongPasswordMessage))) {
        passwordRow->show();
        passwordEdit->setFocus();
    }
}

void FamilyDialog::retryPassword() {
    password_ = passwordEdit->text();
    passwordEdit->clear();
    say(QString(), false);
    try {
        accounts_ = family_.accounts(password_);
    } catch (const VespraError& error) {
        return sayFailure(QString::fromUtf8(error.what()));
    }
    passwordRow->hide();
    reload();
}

bool FamilyDialog::showAccount(std::uint32_t account) {
    for (std::size_t i = 0; i < accounts_.size(); ++i)
        if (accounts_[i].account == account) {
            choose(int(i));
            return true;
        }
    return false;
}

const FamilyAccount* FamilyDialog::chosen() const {
    return shownRow_ >= 0 && shownRow_ < int(accounts_.size()) ? &accounts_[std::size_t(shownRow_)] : nullptr;
}

bool FamilyDialog::marked(const QLineEdit* edit) { return edit->property("wrong").toBool(); }

void FamilyDialog::mark(QLineEdit* edit, bool wrong) {
    edit->setProperty("wrong", wrong);
    edit->setStyleSheet(wrong ? QStringLiteral("QLineEdit { background: #ffd6d6; border: 1px solid #c00000; }")
                              : QString());
}

QString FamilyDialog::listText(const FamilyAccount& account) {
    const QString name = account.account == contract::MachineAccount ? translate("Family", "本机（未列入的账户）")
                         : account.name.isEmpty()                    ? QStringLiteral("#%1").arg(account.account)
                                                                     : account.name;
    return account.account == contract::MachineAccount
               ? name
               : translate("Family", "%1（%2）").arg(name, kindShort(account.kind));
}

void FamilyDialog::reload() {
    const std::uint32_t keep = chosen() ? chosen()->account : contract::MachineAccount;
    try {
        accounts_ = family_.accounts(password_);
    } catch (const VespraError& error) {
        return sayFailure(QString::fromUtf8(error.what()));
    }
    showAccounts(keep);
}

void FamilyDialog::showAccounts(std::uint32_t keep) {
    const QSignalBlocker quiet(accountList);
    accountList->clear();
    int again = 0;
    for (std::size_t i = 0; i < accounts_.size(); ++i) {
        accountList->addItem(listText(accounts_[i]));
        // What a list too narrow for a long name still cuts is said in full on hover.
        accountList->item(int(i))->setToolTip(accountList->item(int(i))->text());
        if (accounts_[i].account == keep) again = int(i);
    }
    fitListToEntries();
    choose(again);
}

void FamilyDialog::fitListToEntries() {
    // As wide as the longest entry (a language's words may be longer than
    // Chinese), within what leaves the page room on a small screen.
    const int frame = 2 * accountList->frameWidth() + accountList->verticalScrollBar()->sizeHint().width();
    accountList->setFixedWidth(std::clamp(accountList->sizeHintForColumn(0) + frame + 4, NarrowestList, WidestList));
}

void FamilyDialog::follow() {
    std::vector<FamilyAccount> now;
    try {
        now = family_.accounts(password_);
    } catch (const VespraError&) {
        return;  // said by the next change, which needs the guard too
    }
    const FamilyAccount* shown = chosen();
    const auto sameAccounts = [&] {
        if (now.size() != accounts_.size()) return false;
        for (std::size_t i = 0; i < now.size(); ++i)
            if (now[i].account != accounts_[i].account || now[i].name != accounts_[i].name ||
                now[i].kind != accounts_[i].kind)
                return false;
        return true;
    };
    if (!shown) return;
    const auto fresh = std::find_if(now.begin(), now.end(),
                                    [&](const FamilyAccount& account) { return account.account == shown->account; });
    const bool shownChanged = fresh == now.end() || fresh->kind != shown->kind ||
                              fresh->allowances != shown->allowances || fresh->hours != shown->hours;
    const bool listChanged = !sameAccounts();
    if (unsaved_ && (shownChanged || listChanged)) {
        // The parent's edit stays as typed; the figures follow.
        if (fresh != now.end()) {
            FamilyAccount& kept = accounts_[std::size_t(shownRow_)];
            kept.left = fresh->left;
            kept.used = fresh->used;
            kept.extra = fresh->extra;
            kept.sessions = fresh->sessions;
            kept.counting = fresh->counting;
        }
        if (shownChanged) say(translate("Family", "这个账户刚在别处改过。你的改动还在这里，保存就用你填的。"), true);
        return showToday();
    }
    // What was shown is read before the list it is in is replaced.
    const std::uint32_t shownAccount = shown->account;
    accounts_ = std::move(now);
    if (!shownChanged && !listChanged) {
        for (std::size_t i = 0; i < accounts_.size(); ++i)
            if (accounts_[i].account == shownAccount) shownRow_ = int(i);
        return showToday();
    }
    // Changed elsewhere with nothing typed here: the list and the page as the guard has them.
    showAccounts(shownAccount);
}

bool FamilyDialog::mayLeave() {
    if (!unsaved_ || !chosen()) return true;
    const QString name = chosen()->name.isEmpty() ? QStringLiteral("#%1").arg(chosen()->account) : chosen()->name;
    switch (askUnsaved(translate("Family", "对“%1”的改动还没有保存。要保存吗？").arg(name))) {
        case QMessageBox::Save: save(); return !unsaved_;  // a refused save stays, with its refusal shown
        case QMessageBox::Discard: return true;
        default: return false;
    }
}

void FamilyDialog::done(int result) {
    if (!mayLeave()) return;
    QDialog::done(result);
}

void FamilyDialog::choose(int row) {
    if (row < 0 || row >= int(accounts_.size())) return;
    shownRow_ = row;
    unsaved_ = false;
    {
        // The list shows the account the page shows, whatever led here.
        const QSignalBlocker quiet(accountList);
        accountList->setCurrentRow(row);
    }
    say(QString(), false);
    const FamilyAccount& account = accounts_[std::size_t(row)];
    const bool machineRow = account.account == contract::MachineAccount;
    const bool limited = account.kind == QLatin1String("limited");
    kindBox->setCurrentIndex(kindBox->findData(account.kind));
    kindBox->setEnabled(!machineRow);
    const auto allowances = parseWeekAllowances(account.allowances.toStdString());
    const auto hours = parseWeekHours(account.hours.toStdString());
    for (std::size_t day = 0; day < 7; ++day) {
        // Only a limited account has a week: no made-up values for the others.
        allowanceEdits[day]->setText(limited && allowances ? durationText((*allowances)[day]) : QString());
        hoursEdits[day]->setText(limited && hours ? hoursShown((*hours)[day]) : QString());
        for (QLineEdit* edit : {allowanceEdits[day], hoursEdits[day]}) mark(edit, false);
    }
    machineAllowanceEdit->setText(machineRow ? machineAllowanceShown(account.allowances) : QString());
    mark(machineAllowanceEdit, false);
    machinePage->setVisible(machineRow);
    zoneLabel->setText(
        translate("Family", "每天从这个时区的零点开始：%1（系统的时区改了也不变；要改，请再运行一次安装程序）。")
            .arg(account.zone));
    zoneLabel->setVisible(machineRow && !account.zone.isEmpty());
    showToday();
    showKind();
    try {
        std::vector<FamilyDay> days = family_.history(password_, account.account, ChartDays);
        std::vector<std::pair<std::string, int>> use;
        for (const FamilyDay& day : days) use.emplace_back(day.date.toStdString(), day.seconds);
        const WeekTotals totals = weekTotals(use);
        chartHeading->setText(translate("Family", "最近 14 天的使用（本周 %1，上周 %2）：")
                                  .arg(durationText(totals.thisWeek), durationText(totals.lastWeek)));
        chart->setDays(std::move(days));
    } catch (const VespraError& error) {
        chartHeading->setText(translate("Family", "最近 14 天的使用："));
        chart->setDays({});
        sayFailure(QString::fromUtf8(error.what()));
    }
}

void FamilyDialog::showToday() {
    const FamilyAccount* account = chosen();
    if (!account) return todayLabel->clear();
    QString text;
    if (account->account == contract::MachineAccount)
        text = translate("Family", "本机（未列入家庭的账户共用）每天 %1，今天还剩 %2%3。")
                   .arg(machineAllowanceShown(account->allowances), time(account->left),
                        account->counting ? translate("Family", "，正在计时") : QString());
    else if (account->kind == QLatin1String("exempt"))
        text = translate("Family", "家长的账户从不计时，也不受每天的时间限制。");
    else if (account->kind == QLatin1String("limited"))
        text = translate("Family", "今天已用 %1，还剩 %2（加时 %3）%4。")
                   .arg(time(account->used), time(account->left), time(account->extra),
                        account->counting ? translate("Family", "，正在计时") : QString());
    else
        text = translate("Family", "未列入家庭：用本机的时间（见“本机”）。");
    if (account->sessions > 0) text += translate("Family", " 已登录的会话：%1 个。").arg(account->sessions);
    if (account->administrator)
        text += translate("Family",
                          "\n注意：这个账户是管理员，可以自己批准（停止计时服务、改设置），"
                          "限时对它不算数。请把它改为标准账户。");
    todayLabel->setText(text);
}

void FamilyDialog::showKind() {
    const FamilyAccount* account = chosen();
    const bool machineRow = account && account->account == contract::MachineAccount;
    const bool limited = kindBox->currentData().toString() == QLatin1String("limited") && !machineRow;
    for (std::size_t day = 0; day < 7; ++day)
        for (QLineEdit* edit : {allowanceEdits[day], hoursEdits[day]}) {
            edit->setEnabled(limited);
            // A week typed in for an account just made limited starts from the usual one.
            if (limited && edit->text().isEmpty())
                edit->setText(edit == allowanceEdits[day] ? QStringLiteral("1:00") : QStringLiteral("00:00-24:00"));
        }
    for (QPushButton* button : copyButtons) button->setEnabled(limited);
    saveButton->setEnabled(account != nullptr);
    const bool grantable = account && (machineRow || account->kind == QLatin1String("limited"));
    grantButton->setEnabled(grantable);
    takeBackButton->setEnabled(grantable);
    extraEdit->setEnabled(grantable);
}

void FamilyDialog::copyDay(int from, int firstDay, int lastDay) {
    for (int day = firstDay; day <= lastDay; ++day) {
        allowanceEdits[std::size_t(day)]->setText(allowanceEdits[std::size_t(from)]->text());
        hoursEdits[std::size_t(day)]->setText(hoursEdits[std::size_t(from)]->text());
    }
    unsaved_ = true;
}

bool FamilyDialog::readWeek(QStringList& allowances, QStringList& hours) {
    for (std::size_t day = 0; day < 7; ++day)
        for (QLineEdit* edit : {allowanceEdits[day], hoursEdits[day]}) mark(edit, false);
    for (std::size_t day = 0; day < 7; ++day) {
        const QString dayName = translate("Family", Weekdays[day]);
        const QString allowance = allowanceEdits[day]->text().trimmed();
        const auto seconds = parseDuration(allowance);
        if (!seconds) {
            mark(allowanceEdits[day], true);
            const QString both = bothReadings(allowance);
            say(both.isEmpty()
                    ? translate("Family", "%1每天的时间“%2”不是“时:分”（例如 1:30），或超过了一整天（24:00）。")
                          .arg(dayName, allowance)
                    : dayName + QStringLiteral(": ") + both,
                true);
            return false;
        }
        const std::string typed = hoursTyped(hoursEdits[day]->text());
        const auto dayHours = parseDayHours(typed);
        if (!dayHours) {
            mark(hoursEdits[day], true);
            say(translate("Family", "%1允许的时段：%2")
                    .arg(dayName, translatedMessage(QString::fromStdString(dayHoursFault(typed)))),
                true);
            return false;
        }
        allowances << QString::fromStdString(formatAllowance(*seconds));
        hours << QString::fromStdString(formatDayHours(*dayHours));
    }
    return true;
}

void FamilyDialog::save() {
    const FamilyAccount* account = chosen();
    if (!account) return;
    if (account->account == contract::MachineAccount) {
        // Typed in hours and minutes; the guard keeps minutes and seconds, and its
        // least ("20:00") is said here in the page's own unit.
        const QString typed = machineAllowanceEdit->text().trimmed();
        const auto seconds = parseDuration(typed);
        if (!seconds || *seconds < LeastAllowanceSeconds) {
            mark(machineAllowanceEdit, true);
            const QString both = bothReadings(typed);
            return say(!both.isEmpty() ? both
                       : seconds       ? translate("Family", "本机每天的时间至少 0:20。")
                                 : translate("Family", "本机每天的时间“%1”不是“时:分”的时间，例如 1:00。").arg(typed),
                       true);
        }
        try {
            const QString refusal =
                family_.setMachineAllowance(password_, QString::fromStdString(formatAllowance(*seconds)));
            if (!refusal.isEmpty()) {
                mark(machineAllowanceEdit, true);
                return sayFailure(refusal);
            }
        } catch (const VespraError& error) {
            return sayFailure(QString::fromUtf8(error.what()));
        }
        unsaved_ = false;
        reload();
        return say(translate("Family", "已保存。"), false);
    }
    const QString kind = kindBox->currentData().toString();
    const bool limited = kind == QLatin1String("limited");
    QStringList allowances, hours;
    if (limited && !readWeek(allowances, hours)) return;
    try {
        const QString refusal = family_.setAccount(password_, account->account, kind,
                                                   limited ? allowances.join(QLatin1Char(',')) : QString(),
                                                   limited ? hours.join(QLatin1Char(',')) : QString());
        if (!refusal.isEmpty()) return sayFailure(refusal);
    } catch (const VespraError& error) {
        return sayFailure(QString::fromUtf8(error.what()));
    }
    unsaved_ = false;
    reload();
    say(translate("Family", "已保存。"), false);
}

void FamilyDialog::grantExtra() { changeToday(true); }

void FamilyDialog::takeBack() { changeToday(false); }

void FamilyDialog::changeToday(bool give) {
    if (!chosen()) return;
    // Copied: a save asked for below reads the accounts again.
    const std::uint32_t id = chosen()->account;
    const QString typed = extraEdit->text().trimmed();
    const auto seconds = parseDuration(typed);
    if (!seconds || *seconds == 0) {
        mark(extraEdit, true);
        const QString both = bothReadings(typed);
        return say(both.isEmpty() ? translate("Family", "加时必须是“时:分”，例如 0:10。") : both, true);
    }
    mark(extraEdit, false);
    // The accounts are read again after it: edits of the week are asked about first.
    if (!mayLeave()) return;
    const int left = chosen() ? chosen()->left : 0;
    try {
        const QString refusal = give ? family_.grant(password_, id, std::uint32_t(*seconds))
                                     : family_.takeBack(password_, id, std::uint32_t(*seconds));
        if (!refusal.isEmpty()) return sayFailure(refusal);
    } catch (const VespraError& error) {
        return sayFailure(QString::fromUtf8(error.what()));
    }
    unsaved_ = false;
    reload();
    say(give ? translate("Family", "今天加了 %1。").arg(time(*seconds))
             : translate("Family", "今天收回了 %1。").arg(time(std::min(left, *seconds))),
        false);
}

}  // namespace vespra
