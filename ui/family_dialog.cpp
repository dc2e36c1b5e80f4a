// SPDX-License-Identifier: GPL-3.0-or-later
#include "family_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "account_count.h"
#include "guard_contract.h"
#include "look.h"
#include "vespra_error.h"
#include "week_schedule.h"

namespace vespra {
namespace {

const char* const Weekdays[7] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};

QString kindLabel(const QString& kind) {
    if (kind == QLatin1String("limited")) return QStringLiteral("限时");
    if (kind == QLatin1String("exempt")) return QStringLiteral("不限时（家长）");
    return QStringLiteral("本机计时");
}

QString time(int seconds) { return QString::fromStdString(countText(seconds)); }

QLineEdit* smallEdit(QWidget* parent, const QString& placeholder) {
    auto* edit = new QLineEdit(parent);
    edit->setPlaceholderText(placeholder);
    edit->setMaxLength(7);
    edit->setAlignment(Qt::AlignCenter);
    edit->setFixedWidth(64);
    return edit;
}

}  // namespace

FamilyDialog::FamilyDialog(FamilyControl& family, QString password, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      family_(family), password_(std::move(password)) {
    setWindowTitle(QStringLiteral("家庭"));
    setModal(true);
    setFont(tahoma(12));

    accountList = new QListWidget(this);
    accountList->setFixedWidth(170);
    kindBox = new QComboBox(this);
    for (const char* kind : {"limited", "exempt", contract::MachineKind})
        kindBox->addItem(kindLabel(QString::fromLatin1(kind)), QString::fromLatin1(kind));

    auto* week = new QGridLayout;
    week->addWidget(new QLabel(QStringLiteral("每天的时间"), this), 0, 1);
    week->addWidget(new QLabel(QStringLiteral("允许从"), this), 0, 2);
    week->addWidget(new QLabel(QStringLiteral("到"), this), 0, 3);
    for (int day = 0; day < 7; ++day) {
        week->addWidget(new QLabel(QString::fromUtf8(Weekdays[day]), this), day + 1, 0);
        allowanceEdits[std::size_t(day)] = smallEdit(this, QStringLiteral("60:00"));
        fromEdits[std::size_t(day)] = smallEdit(this, QStringLiteral("00:00"));
        toEdits[std::size_t(day)] = smallEdit(this, QStringLiteral("24:00"));
        week->addWidget(allowanceEdits[std::size_t(day)], day + 1, 1);
        week->addWidget(fromEdits[std::size_t(day)], day + 1, 2);
        week->addWidget(toEdits[std::size_t(day)], day + 1, 3);
    }

    week->setColumnStretch(4, 1);
    todayLabel = new QLabel(this);
    todayLabel->setWordWrap(true);
    extraEdit = smallEdit(this, QStringLiteral("10:00"));
    extraEdit->setText(QStringLiteral("10:00"));
    grantButton = new QPushButton(QStringLiteral("今天加时"), this);
    auto* extraRow = new QHBoxLayout;
    extraRow->addWidget(new QLabel(QStringLiteral("加时（分:秒）："), this));
    extraRow->addWidget(extraEdit);
    extraRow->addWidget(grantButton);
    extraRow->addStretch();

    chart = new UseChart(this);
    chart->setMinimumHeight(120);
    message = new QLabel(this);
    message->setWordWrap(true);
    saveButton = new QPushButton(QStringLiteral("保存"), this);
    saveButton->setAutoDefault(false);
    grantButton->setAutoDefault(false);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(message, 1);
    buttons->addWidget(saveButton);
    buttons->addWidget(close);

    auto* right = new QVBoxLayout;
    auto* kindRow = new QHBoxLayout;
    kindRow->addWidget(new QLabel(QStringLiteral("类别："), this));
    kindRow->addWidget(kindBox, 1);
    right->addLayout(kindRow);
    right->addLayout(week);
    right->addWidget(todayLabel);
    right->addLayout(extraRow);
    right->addWidget(new QLabel(QStringLiteral("最近 14 天的使用："), this));
    right->addWidget(chart, 1);

    auto* columns = new QHBoxLayout;
    columns->addWidget(accountList);
    columns->addLayout(right, 1);
    auto* whole = new QVBoxLayout(this);
    whole->addLayout(columns, 1);
    whole->addLayout(buttons);

    connect(accountList, &QListWidget::currentRowChanged, this, [this](int row) { choose(row); });
    connect(kindBox, &QComboBox::currentIndexChanged, this, [this] { showKind(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    connect(grantButton, &QPushButton::clicked, this, [this] { grantExtra(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    reload();
}

void FamilyDialog::say(const QString& text, bool refusal) {
    message->setText(text);
    QPalette palette = message->palette();
    palette.setColor(QPalette::WindowText, refusal ? QColor(164, 0, 0) : QColor(0, 100, 0));
    message->setPalette(palette);
}

const FamilyAccount* FamilyDialog::chosen() const {
    const int row = accountList->currentRow();
    return row >= 0 && row < int(accounts_.size()) ? &accounts_[std::size_t(row)] : nullptr;
}

void FamilyDialog::reload() {
    const std::uint32_t keep = chosen() ? chosen()->account : contract::MachineAccount;
    try {
        accounts_ = family_.accounts(password_);
    } catch (const VespraError& error) {
        return say(QString::fromUtf8(error.what()), true);
    }
    const QSignalBlocker quiet(accountList);
    accountList->clear();
    int again = 0;
    for (std::size_t i = 0; i < accounts_.size(); ++i) {
        const FamilyAccount& account = accounts_[i];
        const QString name = account.account == contract::MachineAccount ? QStringLiteral("本机（未列入的账户）")
                             : account.name.isEmpty()                    ? QStringLiteral("#%1").arg(account.account)
                                                                         : account.name;
        accountList->addItem(account.account == contract::MachineAccount
                                 ? name
                                 : QStringLiteral("%1（%2）").arg(name, kindLabel(account.kind)));
        if (account.account == keep) again = int(i);
    }
    accountList->setCurrentRow(again);
    choose(again);
}

void FamilyDialog::choose(int row) {
    if (row < 0 || row >= int(accounts_.size())) return;
    const FamilyAccount& account = accounts_[std::size_t(row)];
    const bool machineRow = account.account == contract::MachineAccount;
    {
        const QSignalBlocker quiet(kindBox);
        kindBox->setCurrentIndex(kindBox->findData(account.kind));
    }
    kindBox->setEnabled(!machineRow);
    const auto allowances = parseWeekAllowances(account.allowances.toStdString());
    const auto hours = parseWeekHours(account.hours.toStdString());
    for (std::size_t day = 0; day < 7; ++day) {
        allowanceEdits[day]->setText(QString::fromStdString(
            formatAllowance(allowances && account.kind == QLatin1String("limited") ? (*allowances)[day] : 3600)));
        const DayHours dayHours = hours ? (*hours)[day] : DayHours{};
        fromEdits[day]->setText(QString::fromStdString(clockText(dayHours.from)));
        toEdits[day]->setText(QString::fromStdString(clockText(dayHours.to)));
    }
    if (account.kind == QLatin1String("exempt"))
        todayLabel->setText(QStringLiteral("今天已用 %1，不限时。").arg(time(account.used)));
    else if (machineRow)
        todayLabel->setText(QStringLiteral("本机今天还剩 %1。").arg(time(account.left)));
    else
        todayLabel->setText(QStringLiteral("今天已用 %1，还剩 %2（加时 %3）%4。")
                                .arg(time(account.used), time(account.left), time(account.extra),
                                     account.counting ? QStringLiteral("，正在计时") : QString()));
    if (account.administrator)
        todayLabel->setText(todayLabel->text() + QStringLiteral("\n注意：这个账户是管理员，可以自己批准（停止计时服务、改设置），"
                                                                "限时对它不算数。请把它改为标准账户。"));
    showKind();
    if (machineRow) {
        chart->setDays({});
        return;
    }
    try {
        std::vector<FamilyDay> days = family_.history(password_, account.account, ChartDays);
        chart->setDays(std::move(days));
    } catch (const VespraError& error) {
        chart->setDays({});
        say(QString::fromUtf8(error.what()), true);
    }
}

void FamilyDialog::showKind() {
    const FamilyAccount* account = chosen();
    const bool machineRow = account && account->account == contract::MachineAccount;
    const bool limited = kindBox->currentData().toString() == QLatin1String("limited") && !machineRow;
    for (std::size_t day = 0; day < 7; ++day)
        for (QLineEdit* edit : {allowanceEdits[day], fromEdits[day], toEdits[day]}) edit->setEnabled(limited);
    saveButton->setEnabled(account && !machineRow);
    const bool grantable = account && (machineRow || account->kind == QLatin1String("limited"));
    grantButton->setEnabled(grantable);
    extraEdit->setEnabled(grantable);
}

void FamilyDialog::save() {
    const FamilyAccount* account = chosen();
    if (!account) return;
    QStringList allowances, hours;
    for (std::size_t day = 0; day < 7; ++day) {
        allowances << allowanceEdits[day]->text().trimmed();
        hours << fromEdits[day]->text().trimmed() + QLatin1Char('-') + toEdits[day]->text().trimmed();
    }
    const QString kind = kindBox->currentData().toString();
    const bool limited = kind == QLatin1String("limited");
    try {
        const QString refusal = family_.setAccount(password_, account->account, kind,
                                                   limited ? allowances.join(QLatin1Char(',')) : QString(),
                                                   limited ? hours.join(QLatin1Char(',')) : QString());
        if (!refusal.isEmpty()) return say(refusal, true);
    } catch (const VespraError& error) {
        return say(QString::fromUtf8(error.what()), true);
    }
    reload();
    say(QStringLiteral("已保存。"), false);
}

void FamilyDialog::grantExtra() {
    const FamilyAccount* account = chosen();
    if (!account) return;
    const auto seconds = parseAllowance(extraEdit->text().trimmed().toStdString());
    if (!seconds || *seconds == 0) return say(QStringLiteral("加时必须是“分:秒”，例如 10:00。"), true);
    try {
        const QString refusal = family_.grant(password_, account->account, std::uint32_t(*seconds));
        if (!refusal.isEmpty()) return say(refusal, true);
    } catch (const VespraError& error) {
        return say(QString::fromUtf8(error.what()), true);
    }
    reload();
    say(QStringLiteral("今天加了 %1。").arg(time(*seconds)), false);
}

}  // namespace vespra
