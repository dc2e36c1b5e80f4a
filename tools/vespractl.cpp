// SPDX-License-Identifier: GPL-3.0-or-later
// vespractl: a family's accounts on the guard, from the command line: who is
// limited and who is a parent, each child's week, extra time today, and the
// use of the last days.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QLoggingCategory>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "account_count.h"
#include "account_ids.h"
#include "duration_text.h"
#include "family_control.h"
#include "family_store.h"
#include "guard_client.h"
#include "secret_line.h"
#include "guard_contract.h"
#include "program_options.h"
#include "translations.h"
#include "week_schedule.h"
#include "week_totals.h"
#include "platform_services.h"

namespace {

// The words of the user's language (translations/vespra_LANG.ts); the
// machine-readable forms (--csv, --json) and the command words stay as they are.
QString said(const char* text) { return QCoreApplication::translate("vespractl", text); }
using vespra::translate;

constexpr const char* Usage =
    QT_TRANSLATE_NOOP("vespractl",
                      "用法：vespractl [--ask-password] [--socket 路径 | --bus 地址] 命令\n"
                      "      vespractl --help | --version\n"
                      "计时服务（vespra-guard）上的家庭账户：\n"
                      "  status [--csv | --json]         每个账户：类别、今天还剩的时间、是否正在计时\n"
                      "  show 账户                       账户的类别、每周的时间、允许的时段、加时、今天的使用和剩余\n"
                      "  grant 账户 [+|-|=]时:分         只限今天：加时、收回时间，或者设定还剩多少\n"
                      "                                  （账户写 machine：本机的计时）\n"
                      "  set 账户 每天的时间 [时段 | --hours 时段]\n"
                      "                                  限制这个账户：每天的时间如“1:00”，或者从星期一起的七个，\n"
                      "                                  用逗号隔开；时段如“07:00-20:30”，一天几段用空格隔开\n"
                      "                                  （07:00-08:00 15:00-20:30），或者同样七天的\n"
                      "                                  （不写：保留原来的时段，没有就是全天）\n"
                      "  limit 账户                      限制这个账户（一周照旧，没有就是每天 1:00、全天）\n"
                      "  exempt 账户                     家长的账户：从不计时，从不注销\n"
                      "  unlist 账户                     重新按本机的时间计时\n"
                      "  history 账户 [--days N] [--csv | --json]  最近 N 天（默认 14 天）的使用，今天在最后\n"
                      "时间都是“时:分”（1:30 是一个半小时；要秒就写 0:00:30）。\n"
                      "账户是登录名或者数字。更改是家长的事：以 root 运行，或者用 --ask-password 给出钟卫的\n"
                      "密码（从标准输入读），或者通过 polkit 请管理员同意（org.vespra.Guard.manage）。\n"
                      "任何人都可以查看自己的账户。\n"
                      "退出码：0 完成，1 被拒绝或失败（原因在标准错误上），2 用法错误。\n");

// polkit may wait for the administrator's password.
constexpr int AuthorizeTimeoutMs = 6 * 60 * 1000;

struct Options {
    std::string bus;
    std::string socket;
    bool askPassword = false;
    bool csv = false;
    bool json = false;
    int days = 14;
    // Kept apart from days, so that main can refuse --days on other commands even when the number
    // given equals the default of 14.
    bool daysGiven = false;
    // Empty means --hours was not given, which is different from an empty string: set() then keeps
    // the hours the account already has.
    std::optional<std::string> hours;
    std::vector<std::string> words;
};

// A usage mistake: what was wrong, in one line, and where the whole usage is.
int usage(const QString& wrong) {
    // Returning the exit code as well as printing lets a caller write "return usage(...)" and be
    // done.
    std::cerr << translate("vespractl", "vespractl：%1；见 vespractl --help。").arg(wrong).toStdString() << '\n';
    return 2;
}

// A refusal of the guard's, or of this tool's, in the user's language.
int refused(const QString& text) {
    // Handles the guard's own texts as well as texts already translated here, and gives the exit
    // code 1 so that a caller can return it directly.
    std::cerr << "vespractl: " << vespra::translatedMessage(text).toStdString() << '\n';
    return 1;
}

// A parent's time, as the family dialog shows it: hours and minutes.
QString hoursMinutes(int seconds) { return QString::fromStdString(vespra::hoursMinutesText(seconds)); }

// The guard keeps a week's allowances as minutes and seconds: shown in hours and minutes.
QStringList weekShown(const QString& allowances) {
    QStringList days;
    const auto week = vespra::parseWeekAllowances(allowances.toStdString());
    if (!week) return {allowances};
    for (int seconds : *week) days << QString::fromStdString(vespra::hoursMinutesText(seconds));
    return days;
}

// Why a week's allowed hours as typed do not read: the day and its fault, or
// how many days were typed; empty when they read.
QString weekHoursFault(const std::string& typed) {
    if (vespra::parseWeekHours(typed)) return QString();
    const QStringList days = QString::fromStdString(typed).split(u',');
    if (days.size() != 1 && days.size() != 7)
        return translate("vespractl",
                         "“%1”是 %2 天的时段：要一天的（每天都一样）或者七天的，用逗号隔开；一天几段用空格隔开，"
                         "例如 \"07:00-08:00 15:00-20:30\"。")
            .arg(QString::fromStdString(typed))
            .arg(days.size());
    const QLocale locale = vespra::shownLocale();
    for (int day = 0; day < days.size(); ++day) {
        const std::string fault = vespra::dayHoursFault(days[day].toStdString());
        if (fault.empty()) continue;
        const QString said = vespra::translatedMessage(QString::fromStdString(fault));
        return days.size() == 1 ? said : translate("vespractl", "%1的时段：%2").arg(locale.dayName(day + 1), said);
    }
    return QString();
}

QString yesNo(bool value) { return value ? translate("vespractl", "是") : translate("vespractl", "否"); }

// An account's kind as a parent reads it; the command words are limit, exempt and unlist.
QString kindText(const QString& kind) {
    // Any kind other than these two, also one this tool does not know, is shown as counted on the
    // machine's time.
    if (kind == QLatin1String("limited")) return translate("vespractl", "限时");
    if (kind == QLatin1String("exempt")) return translate("vespractl", "家长");
    return translate("vespractl", "本机计时");
}

// printf's "%-Ns" counts bytes; a column of Chinese is padded by what it shows.
std::string padded(const QString& text, int width, bool right = false) {
    // Characters from U+1100 up are taken as two columns wide, the rest as one. "账户" in a width of
    // 10 counts as 4 and gets 6 spaces; printf would count its 6 UTF-8 bytes and add only 4. Text
    // wider than the column is kept whole, without padding, since the difference is held at zero.
    int shown = 0;
    for (const QChar c : text) shown += c.unicode() >= 0x1100 ? 2 : 1;
    const std::string pad(std::size_t(std::max(0, width - shown)), ' ');
    return right ? pad + text.toStdString() : text.toStdString() + pad;
}

class Tool {
public:
    // Both references are stored, not copied, so the client and the options must outlive this
    // object; main keeps both until run() has returned.
    Tool(vespra::GuardClient& guard, const Options& options) : guard_(guard), options_(options) {}

    int run() {
        const std::vector<std::string>& w = options_.words;
        const std::string& command = w.front();
        if (options_.hours && command != "set") return usage(translate("vespractl", "--hours 只用于 set"));
        if (command == "status" && w.size() == 1) return status();
        if (command == "grant" && w.size() == 3) return grant(w[1], w[2]);
        if (command == "set" && w.size() >= 4 && options_.hours)
            return usage(translate("vespractl", "set 的时段只能给一次"));
        if (command == "set" && w.size() >= 3) {
            // A day's stretches typed without quotes are one day's hours, as with them.
            std::optional<std::string> hours = options_.hours;
            for (std::size_t i = 3; i < w.size(); ++i) hours = i == 3 ? w[i] : *hours + " " + w[i];
            return set(w[1], "limited", w[2], hours);
        }
        if ((command == "limit" || command == "exempt" || command == "unlist") && w.size() == 2)
            return kind(w[1], command);
        if (command == "history" && w.size() == 2) return history(w[1]);
        if (command == "show" && w.size() == 2) return show(w[1]);
        static const std::vector<std::pair<std::string, const char*>> shapes = {
            {"status", QT_TRANSLATE_NOOP("vespractl", "status 后面不再跟别的")},
            {"grant", QT_TRANSLATE_NOOP("vespractl", "grant 要一个账户和 时:分、+时:分、-时:分 或 =时:分")},
            {"set", QT_TRANSLATE_NOOP("vespractl", "set 要一个账户、它每天的时间，也可以再加时段")},
            {"limit", QT_TRANSLATE_NOOP("vespractl", "limit 要一个账户")},
            {"exempt", QT_TRANSLATE_NOOP("vespractl", "exempt 要一个账户")},
            {"unlist", QT_TRANSLATE_NOOP("vespractl", "unlist 要一个账户")},
            {"history", QT_TRANSLATE_NOOP("vespractl", "history 要一个账户")},
            {"show", QT_TRANSLATE_NOOP("vespractl", "show 要一个账户")}};
        for (const auto& [name, shape] : shapes)
            if (command == name) return usage(said(shape));
        return usage(translate("vespractl", "没有“%1”这个命令").arg(QString::fromStdString(command)));
    }

private:
    // The account an ACCOUNT word names, or empty (and a message) when none.
    std::optional<std::uint32_t> account(const std::string& word, bool machineToo) {
        // Comes before the name lookup, so where the machine is accepted this word means the
        // machine even if a login has the same name. Commands that pass false look it up like any
        // other name.
        if (machineToo && word == "machine") return vespra::contract::MachineAccount;
        if (const auto named = vespra::accountIdNamed(word)) return named;
        // Only when the name lookup fails is the word read as a number. At most ten digits reach
        // std::stoull, and 9999999999 fits its 64 bits, so it cannot throw for range; the digit
        // check rules out signs and spaces.
        if (!word.empty() && word.size() <= 10 && word.find_first_not_of("0123456789") == std::string::npos) {
            const unsigned long long number = std::stoull(word);
            // Numbers from MachineAccount up are not accepted, so the machine's row can be reached
            // by its word alone and the cast loses nothing.
            if (number < vespra::contract::MachineAccount) return std::uint32_t(number);
        }
        refused(translate("vespractl", "没有名为“%1”的账户。").arg(QString::fromStdString(word)));
        return std::nullopt;
    }

    // The parent's password, or the administrator's yes, before a change.
    std::optional<QString> parentsWord() {
        if (options_.askPassword) {
            const std::string prompt = translate("vespractl", "钟卫的密码：").toStdString();
            return QString::fromStdString(vespra::readSecretLine(prompt.c_str()));
        }
        if (guard_.channel().isSystemAccount()) return QString();
        bool authorized = false;
        try {
            authorized = guard_.authorize(AuthorizeTimeoutMs);
        } catch (const vespra::VespraError& error) {
            return failed(error), std::nullopt;
        }
        if (!authorized)
#ifdef _WIN32
            // No prompt is shown for another process to answer: the administrator's own prompt is the yes.
            return refused(translate("vespractl",
                                     "vespractl 不是以管理员身份运行的：请在“以管理员身份运行”的命令提示符里"
                                     "运行它，或者加 --ask-password 输入钟卫的密码。")),
                   std::nullopt;
#else
            return refused(translate("vespractl", "管理员没有同意（polkit 的 org.vespra.Guard.manage）。")),
                   std::nullopt;
#endif
        return QString();
    }

    int failed(const vespra::VespraError& error) {
        // The channel's own words say nothing to a parent: one sentence, and where to look.
        if (dynamic_cast<const vespra::GuardUnreachable*>(&error))
            return refused(translate("vespractl",
                                     "计时服务（vespra-guard）没有运行，或者没有回应；"
                                     "请看 systemctl status vespra-guard（Windows：服务 vespra-guard）。"));
        return refused(QString::fromUtf8(error.what()));
    }

    // A change whose answer is a refusal's text, empty when done.
    template <class Call>
    int change(Call call) {
        try {
            const QString refusal = call();
            return refusal.isEmpty() ? 0 : refused(refusal);
        } catch (const vespra::VespraError& error) {
            return failed(error);
        }
    }

    // A read: its rows, or none and the failure's status.
    template <class Call>
    auto read(Call call, int& status) -> decltype(call()) {
        try {
            return call();
        } catch (const vespra::VespraError& error) {
            status = failed(error);
            return {};
        }
    }

    // The guard's Accounts, read once into the family's rows.
    std::vector<vespra::FamilyAccount> accounts(const QString& word, int& status) {
        return read([&] { return guard_.accounts(word); }, status);
    }

    // For a read: the password when asked for it, else none (the caller's own account, or root's all).
    std::optional<QString> readersWord() { return options_.askPassword ? parentsWord() : QString(); }

    int status() {
        const auto password = readersWord();
        if (!password) return 1;
        int result = 0;
        const std::vector<vespra::FamilyAccount> accounts = this->accounts(*password, result);
        if (result) return result;
        if (options_.json) return printJson(statusJson(accounts));
        if (options_.csv) return printStatusCsv(statusJson(accounts));
        std::printf("%s %s %s %s %s %s %s\n", padded(translate("vespractl", "账户"), 10).c_str(),
                    padded(translate("vespractl", "名称"), 16).c_str(),
                    padded(translate("vespractl", "类别"), 8).c_str(),
                    padded(translate("vespractl", "还剩"), 8, true).c_str(),
                    padded(translate("vespractl", "已用"), 8, true).c_str(),
                    padded(translate("vespractl", "加时"), 8, true).c_str(),
                    translate("vespractl", "计时中").toStdString().c_str());
        for (const vespra::FamilyAccount& row : accounts) {
            const bool machine = row.account == vespra::contract::MachineAccount;
            const bool exempt = row.kind == QLatin1String("exempt");
            const QString none = QStringLiteral("-");
            const QString left = exempt ? none : hoursMinutes(row.left);
            const QString used = machine || exempt ? none : hoursMinutes(row.used);
            const QString extra = row.kind == QLatin1String("limited") ? hoursMinutes(row.extra) : none;
            const std::string who = machine ? std::string("machine") : std::to_string(row.account);
            std::printf("%-10s %s %s %8s %8s %8s %s\n", who.c_str(),
                        padded(row.name.isEmpty() ? none : row.name, 16).c_str(), padded(kindText(row.kind), 8).c_str(),
                        left.toUtf8().constData(), used.toUtf8().constData(), extra.toUtf8().constData(),
                        yesNo(row.counting).toUtf8().constData());
        }
        // What a parent should know besides, on standard error: the table stays a table.
        for (const vespra::FamilyAccount& row : accounts)
            if (row.administrator)
                std::fprintf(stderr, "%s\n",
                             translate("vespractl",
                                       "注意：%1 是管理员，可以自己批准（停止计时服务、改设置），限时对它不算数。"
                                       "请把它改为标准账户。")
                                 .arg(row.name)
                                 .toUtf8()
                                 .constData());
        for (const QString& report : standingReports())
            std::fprintf(
                stderr, "%s\n",
                translate("vespractl", "注意：%1").arg(vespra::translatedMessage(report)).toUtf8().constData());
        return 0;
    }

    // Each account as the guard tells it, numbers in seconds; "account" is "machine" for the machine's row.
    static QJsonArray statusJson(const std::vector<vespra::FamilyAccount>& accounts) {
        QJsonArray out;
        for (const vespra::FamilyAccount& row : accounts) {
            const bool machine = row.account == vespra::contract::MachineAccount;
            const bool exempt = row.kind == QLatin1String("exempt");
            QJsonObject account{{QStringLiteral("account"),
                                 machine ? QJsonValue(QStringLiteral("machine")) : QJsonValue(qint64(row.account))},
                                {QStringLiteral("name"), row.name},
                                {QStringLiteral("kind"), row.kind},
                                {QStringLiteral("hours"), row.hours},
                                {QStringLiteral("counting"), row.counting},
                                {QStringLiteral("sessions"), row.sessions}};
            // What does not apply to the account is left out, not made up.
            // Each day's allowance in seconds, Monday first (the machine's: its one, each day).
            if (const auto week = vespra::parseWeekAllowances(row.allowances.toStdString()); week && !exempt) {
                QJsonArray days;
                for (int seconds : *week) days.append(seconds);
                account[QStringLiteral("allowances")] = days;
            }
            if (!exempt) account[QStringLiteral("left")] = row.left;
            if (row.kind == QLatin1String("limited")) account[QStringLiteral("extra")] = row.extra;
            if (!machine && !exempt) account[QStringLiteral("used")] = row.used;
            if (row.administrator) account[QStringLiteral("administrator")] = true;
            out.append(account);
        }
        return out;
    }

    // One line an account, seconds as numbers; a field that does not apply is empty.
    static int printStatusCsv(const QJsonArray& accounts) {
        std::puts("account,name,kind,left,used,extra,counting");
        // Undefined must be tested first, because a missing key would otherwise come out as 0. An
        // exempt account gives a line like "1001,kid,exempt,,,,false", with left, used and extra
        // empty.
        const auto field = [](const QJsonObject& row, const char* key) {
            const QJsonValue value = row.value(QLatin1String(key));
            return value.isUndefined() ? QString()
                   : value.isBool()    ? QString::fromLatin1(value.toBool() ? "true" : "false")
                   : value.isString()  ? value.toString()
                                       : QString::number(value.toInteger());
        };
        for (const QJsonValue& value : accounts) {
            const QJsonObject row = value.toObject();
            QString name = field(row, "name");
            // A name with a comma or a quote is put in quotes and its own quotes are doubled: a,b
            // becomes "a,b" and a"b becomes "a""b". Without this a comma in a name would shift the
            // columns after it.
            if (name.contains(QLatin1Char(',')) || name.contains(QLatin1Char('"')))
                name = QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
            // This order must match the header line printed above.
            const QStringList fields{field(row, "account"), name,
                                     field(row, "kind"),    field(row, "left"),
                                     field(row, "used"),    field(row, "extra"),
                                     field(row, "counting")};
            std::puts(fields.join(QLatin1Char(',')).toUtf8().constData());
        }
        return 0;
    }

    static int printJson(const QJsonArray& value) {
        // fputs and not puts, because the indented form already ends with a newline.
        std::fputs(QJsonDocument(value).toJson(QJsonDocument::Indented).constData(), stdout);
        return 0;
    }

    // One account's whole set-up and today, a line each.
    int show(const std::string& who) {
        const auto id = account(who, true);
        if (!id) return 1;
        const auto password = readersWord();
        if (!password) return 1;
        int result = 0;
        const std::vector<vespra::FamilyAccount> accounts = this->accounts(*password, result);
        if (result) return result;
        bool parentsList = false;  // a parent is told every account, the machine's row first
        for (const vespra::FamilyAccount& row : accounts) {
            parentsList = parentsList || row.account == vespra::contract::MachineAccount;
            if (row.account != *id) continue;
            const QString& kind = row.kind;
            const auto line = [](const char* what, const QString& text) {
                std::printf("%s %s\n", padded(said(what), 10).c_str(), text.toUtf8().constData());
            };
            line(QT_TRANSLATE_NOOP("vespractl", "账户"),
                 *id == vespra::contract::MachineAccount ? QStringLiteral("machine") : QString::number(*id));
            line(QT_TRANSLATE_NOOP("vespractl", "名称"), row.name);
            // The command's word beside the kind, where the language has other words for it.
            line(QT_TRANSLATE_NOOP("vespractl", "类别"),
                 kindText(kind) == kind ? kind : kindText(kind) + QStringLiteral(" (") + kind + QLatin1Char(')'));
            if (kind == QLatin1String("exempt")) return 0;  // a parent: nothing counted
            if (kind == QLatin1String("limited")) {
                // The week as a table, a line a day from Monday (one value stands for every day).
                const QStringList allowances = weekShown(row.allowances);
                const QStringList hours = row.hours.split(u',');
                const QLocale locale = vespra::shownLocale();
                std::printf("%s %s %s\n", padded(QString(), 10).c_str(),
                            padded(translate("vespractl", "每天的时间"), 10).c_str(),
                            translate("vespractl", "允许的时段").toUtf8().constData());
                for (int day = 0; day < 7; ++day)
                    std::printf("%s %s %s\n", padded(locale.dayName(day + 1, QLocale::ShortFormat), 10).c_str(),
                                padded(allowances.value(day, allowances.value(0)), 10).c_str(),
                                hours.value(day, hours.value(0)).toUtf8().constData());
                line(QT_TRANSLATE_NOOP("vespractl", "加时"), hoursMinutes(row.extra));
            } else {
                line(QT_TRANSLATE_NOOP("vespractl", "每天的时间"), weekShown(row.allowances).value(0));
            }
            if (*id != vespra::contract::MachineAccount)
                line(QT_TRANSLATE_NOOP("vespractl", "已用"), hoursMinutes(row.used));
            line(QT_TRANSLATE_NOOP("vespractl", "还剩"), hoursMinutes(row.left));
            line(QT_TRANSLATE_NOOP("vespractl", "计时中"), yesNo(row.counting));
            return 0;
        }
        if (!parentsList)
            return refused(translate("vespractl", "只有家长能查看别的账户：你看得到的只有你自己的（%1 不是）。")
                               .arg(QString::fromStdString(who)));
        return refused(translate("vespractl", "账户 %1 不在计时服务的列表里（不是这台电脑上的人）。")
                           .arg(QString::fromStdString(who)));
    }

    // "H:MM" or "+H:MM" adds extra time for today; "-H:MM" takes time back
    // (never below none left); "=H:MM" sets what is left today.
    int grant(const std::string& who, const std::string& time) {
        const char sign = !time.empty() && (time[0] == '+' || time[0] == '-' || time[0] == '=') ? time[0] : '+';
        const std::string length = time.substr(time.empty() || time[0] != sign ? 0 : 1);
        if (const std::string both = vespra::bothReadingsRefusal(length); !both.empty())
            return refused(QString::fromStdString(both));
        const auto seconds = vespra::parseHoursMinutes(length);
        if (!seconds || (*seconds == 0 && sign != '='))
            return refused(
                translate("vespractl", "时间必须是“时:分”（例如 0:10、+0:10、-0:05 或 =1:30），加减时不为零。"));
        const auto id = account(who, true);
        if (!id) return 1;
        auto word = parentsWord();
        if (!word) return 1;
        if (sign == '+') return change([&] { return guard_.grant(*word, *id, *seconds); });
        if (sign == '=') return change([&] { return guard_.setLeft(*word, *id, *seconds); });
        return change([&] { return guard_.takeBack(*word, *id, *seconds); });
    }

    int set(const std::string& who, const std::string& kind, const std::string& typed,
            std::optional<std::string> hours = std::string()) {
        // Typed in hours and minutes; the guard keeps minutes and seconds.
        std::string allowances;
        if (kind == "limited") {
            const auto week = vespra::parseWeekHoursMinutes(typed);
            if (!week) {
                if (const std::string both = vespra::weekBothReadingsRefusal(typed); !both.empty())
                    return refused(QString::fromStdString(both));
                return refused(
                    translate("vespractl", "“%1”不是每天的时间（“时:分”，例如 1:00，或从星期一起的七个，用逗号隔开）。")
                        .arg(QString::fromStdString(typed)));
            }
            allowances = vespra::formatWeekAllowances(*week);
        }
        if (kind == "limited" && hours)
            if (const QString fault = weekHoursFault(*hours); !fault.isEmpty()) return refused(fault);
        const auto id = account(who, false);
        if (!id) return 1;
        auto word = parentsWord();
        if (!word) return 1;
        if (kind == "limited") {
            int result = 0;
            const auto now = listedAs(*id, *word, result);
            if (result) return result;
            // A parent is never limited by a mistyped name: limit says it first.
            if (now && now->kind == "exempt")
                return refused(translate("vespractl",
                                         "%1 是家长的账户，从不计时：set 没有改变它。要限制它，先用 "
                                         "vespractl limit %1。")
                                   .arg(QString::fromStdString(who)));
            // Left out: the hours it had stay (a bedtime is not lost by changing the time).
            if (!hours) hours = now && now->kind == "limited" ? now->hours : std::string("00:00-24:00");
            // As the guard reads it, in its shortest form: spaces typed twice count against no bound.
            if (const auto week = vespra::parseWeekHours(*hours)) hours = vespra::formatWeekHours(*week);
            if (!(word = againForTheChange(*word))) return 1;
        }
        return change([&] {
            return guard_.setAccount(*word, *id, QString::fromStdString(kind), QString::fromStdString(allowances),
                                     QString::fromStdString(*hours));
        });
    }

    // How a listed account is set now (its kind, week and hours), or nothing for one not listed.
    struct Listed {
        std::string kind, allowances, hours;
    };
    std::optional<Listed> listedAs(std::uint32_t id, const QString& word, int& result) {
        for (const vespra::FamilyAccount& row : accounts(word, result))
            if (row.account == id)
                return Listed{row.kind.toStdString(), row.allowances.toStdString(), row.hours.toStdString()};
        return std::nullopt;
    }

    // An administrator's yes is for one call: after a read, the change asks
    // again (and polkit asks the administrator again: the action is never
    // kept). A password or root's word holds as it is.
    std::optional<QString> againForTheChange(const QString& word) {
        if (!word.isEmpty() || guard_.channel().isSystemAccount()) return word;
        return parentsWord();
    }

    int kind(const std::string& who, const std::string& command) {
        if (command == "exempt") return set(who, "exempt", "", "");
        if (command == "unlist") return set(who, vespra::contract::MachineKind, "", "");
        // limit: the week it had, when it was listed before.
        const auto id = account(who, false);
        if (!id) return 1;
        const auto word = parentsWord();
        if (!word) return 1;
        int result = 0;
        // The guard's own form: minutes and seconds.
        QString allowances = QStringLiteral("60:00"), hours = QStringLiteral("00:00-24:00");
        for (const vespra::FamilyAccount& row : accounts(*word, result)) {
            if (row.account != *id || !row.allowances.contains(QLatin1Char(','))) continue;
            allowances = row.allowances;
            if (!row.hours.isEmpty()) hours = row.hours;
        }
        if (result) return result;
        const auto again = againForTheChange(*word);
        if (!again) return 1;
        return change([&] { return guard_.setAccount(*again, *id, QStringLiteral("limited"), allowances, hours); });
    }

    int history(const std::string& who) {
        const auto id = account(who, true);
        if (!id) return 1;
        const auto password = readersWord();
        if (!password) return 1;
        int result = 0;
        // Two weeks at least, for this week's total and last week's; the days asked for are shown.
        std::vector<vespra::FamilyDay> days;
        std::vector<std::pair<std::string, int>> use;
        for (const vespra::FamilyDay& day :
             read([&] { return guard_.history(*password, *id, std::max(options_.days, 14)); }, result)) {
            days.push_back(day);
            use.emplace_back(day.date.toStdString(), day.seconds);
        }
        if (result) return result;
        const vespra::WeekTotals totals = vespra::weekTotals(use);
        if (days.size() > std::size_t(options_.days)) days.erase(days.begin(), days.end() - options_.days);
        static const char* const Weekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
        const auto weekday = [](const std::string& date) {
            const auto day = vespra::dayOfDate(date);
            return day ? Weekdays[vespra::wallTimeOf(*day, 0).weekday] : "-";
        };
        if (options_.json) {
            QJsonArray out;
            for (const vespra::FamilyDay& day : days)
                out.append(
                    QJsonObject{{QStringLiteral("date"), day.date},
                                {QStringLiteral("weekday"), QString::fromLatin1(weekday(day.date.toStdString()))},
                                {QStringLiteral("seconds"), day.seconds},
                                {QStringLiteral("allowance"), day.allowance}});
            return printJson(out);
        }
        // The weekday in the user's language; --csv and --json keep theirs.
        const QLocale locale = vespra::shownLocale();
        const auto shownWeekday = [&locale](const std::string& date) {
            const auto day = vespra::dayOfDate(date);
            return day ? locale.dayName(vespra::wallTimeOf(*day, 0).weekday + 1, QLocale::ShortFormat)
                       : QStringLiteral("-");
        };
        if (options_.csv)
            std::printf("date,seconds,allowance\n");
        else
            std::printf("%s %s %s %s\n", padded(translate("vespractl", "日期"), 10).c_str(),
                        padded(translate("vespractl", "星期"), 4).c_str(),
                        padded(translate("vespractl", "已用"), 8, true).c_str(),
                        padded(translate("vespractl", "当天的时间"), 10, true).c_str());
        for (const vespra::FamilyDay& day : days) {
            const std::string date = day.date.toStdString();
            const int seconds = day.seconds, allowance = day.allowance;
            if (options_.csv)
                std::printf("%s,%d,%d\n", date.c_str(), seconds, allowance);
            else
                std::printf("%-10s %s %8s %10s\n", date.c_str(), padded(shownWeekday(date), 4).c_str(),
                            vespra::hoursMinutesText(seconds).c_str(),
                            allowance ? vespra::hoursMinutesText(allowance).c_str() : "-");
        }
        if (!options_.csv)
            std::printf("%s\n", translate("vespractl", "本周 %1，上周 %2")
                                    .arg(hoursMinutes(totals.thisWeek), hoursMinutes(totals.lastWeek))
                                    .toUtf8()
                                    .constData());
        return 0;
    }

    // What the guard reports that still holds: a store that fails, a pipe taken, a zone that is not the system's.
    QStringList standingReports() {
        try {
            return guard_.properties().reports;
        } catch (const vespra::VespraError&) {
            return {};
        }
    }

    vespra::GuardClient& guard_;
    const Options& options_;
};

}  // namespace

int main(int argc, char** argv) {
    // The password it reads, and the parent's authority it may be given,
    // are not for another process of the same account to take.
    vespra::keepFromOtherProcesses();
    QCoreApplication app(argc, argv);
    vespra::Translations translations;
    translations.install();
    const QByteArray usageText = said(Usage).toUtf8();
    Options options;
    vespra::ProgramOptions parser("vespractl", usageText.constData());
    parser.value("--bus", [&](const char* v) { options.bus = v; });
    parser.value("--socket", [&](const char* v) { options.socket = v; });
    parser.flag("--ask-password", [&] { options.askPassword = true; });
    parser.flag("--csv", [&] { options.csv = true; });
    parser.flag("--json", [&] { options.json = true; });
    parser.value("--hours", [&](const char* v) { options.hours = v; });
    parser.brief([](bool missingValue, const std::string& word) {
        return usage((missingValue ? translate("vespractl", "缺少 %1 的值") : translate("vespractl", "不认识的选项 %1"))
                         .arg(QString::fromStdString(word)));
    });
    bool badDays = false;
    parser.value("--days", [&](const char* v) {
        const std::string text = v;
        badDays = text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos;
        if (!badDays) options.days = std::stoi(text);
        badDays = badDays || options.days < 1 || options.days > vespra::KeptUseDays;
        options.daysGiven = true;
    });
    parser.operands([&](const char* word) {
        options.words.emplace_back(word);
        return true;
    });
    if (const auto exit = parser.parse(argc, argv)) return *exit;
    if (options.words.empty()) return usage(translate("vespractl", "没有给出命令"));
    if (badDays) return usage(translate("vespractl", "--days 要 1 到 400 之间的天数"));
    if (options.daysGiven && options.words.front() != "history")
        return usage(translate("vespractl", "--days 只用于 history"));
    if (options.csv && options.words.front() != "history" && options.words.front() != "status")
        return usage(translate("vespractl", "--csv 只用于 status 和 history"));
    if (options.json && options.words.front() != "history" && options.words.front() != "status")
        return usage(translate("vespractl", "--json 只用于 status 和 history"));
    if (options.json && options.csv) return usage(translate("vespractl", "--csv 和 --json 只能用一个"));

    // A guard that cannot be reached is said in one sentence, not in the channel's words too.
    QLoggingCategory::setFilterRules(QStringLiteral("vespra.bus.warning=false"));
    vespra::GuardClient guard(vespra::commandChannel(options.bus, options.socket, options.askPassword));
    return Tool(guard, options).run();
}
