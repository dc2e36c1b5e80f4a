// SPDX-License-Identifier: GPL-3.0-or-later
// vespractl: a family's accounts on the guard, from the command line: who is
// limited and who is a parent, each child's week, extra time today, and the
// use of the last days.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <iostream>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "account_count.h"
#include "account_ids.h"
#include "family_store.h"
#include "guard_client.h"
#include "guard_contract.h"
#include "program_options.h"
#include "week_schedule.h"
#include "platform_services.h"

namespace {

constexpr const char* Usage =
    "usage: vespractl [--ask-password] [--bus ADDRESS] COMMAND\n"
    "       vespractl --help | --version\n"
    "The family's accounts on the time guard (vespra-guard):\n"
    "  status [--csv | --json]         every account: kind, time left today, counting or not\n"
    "  show ACCOUNT                    the account's kind, week, hours, extra, use and time left today\n"
    "  grant ACCOUNT [+|-|=]MM:SS      today only: add extra time, take time back, or set what is left\n"
    "                                  (ACCOUNT \"machine\": the machine's row)\n"
    "  set ACCOUNT ALLOWANCES [HOURS | --hours HOURS]\n"
    "                                  limits the account: ALLOWANCES \"60:00\" or seven from Monday,\n"
    "                                  by commas; HOURS \"07:00-20:30\" or seven likewise (left out:\n"
    "                                  the hours it had, or all day)\n"
    "  limit ACCOUNT                   limits the account (its week as it was, or 60:00 all day)\n"
    "  exempt ACCOUNT                  a parent's account: never counted, never ended\n"
    "  unlist ACCOUNT                  counted on the machine's row again\n"
    "  history ACCOUNT [--days N] [--csv | --json]  the use of the last N days (default 14), today last\n"
    "ACCOUNT is a login name or a number. A change is the parent's: run as root, or give the\n"
    "time limit's password with --ask-password (read from standard input), or the administrator\n"
    "is asked through polkit (org.vespra.Guard.manage). Anyone may see their own account.\n"
    "Exit status: 0 done, 1 refused or failed (the reason on standard error), 2 usage.\n";

constexpr int CallTimeoutMs = 10 * 1000;
// polkit may wait for the administrator's password.
constexpr int AuthorizeTimeoutMs = 6 * 60 * 1000;

struct Options {
    std::string bus;
    bool askPassword = false;
    bool csv = false;
    bool json = false;
    int days = 14;
    bool daysGiven = false;
    std::optional<std::string> hours;
    std::vector<std::string> words;
};

// A usage mistake: what was wrong, in one line, and where the whole usage is.
int usage(const std::string& wrong) {
    std::cerr << "vespractl: " << wrong << "; see 'vespractl --help'.\n";
    return 2;
}

int refused(const QString& text) {
    std::cerr << "vespractl: " << text.toStdString() << '\n';
    return 1;
}

QString yesNo(bool value) { return QString::fromLatin1(value ? "yes" : "no"); }

class Tool {
public:
    Tool(vespra::GuardClient& guard, const Options& options) : guard_(guard), options_(options) {}

    int run() {
        const std::vector<std::string>& w = options_.words;
        const std::string& command = w.front();
        if (options_.hours && command != "set") return usage("--hours is for set");
        if (command == "status" && w.size() == 1) return status();
        if (command == "grant" && w.size() == 3) return grant(w[1], w[2]);
        if (command == "set" && w.size() == 4 && options_.hours) return usage("set takes its HOURS once");
        if (command == "set" && (w.size() == 3 || w.size() == 4))
            return set(w[1], "limited", w[2], w.size() == 4 ? std::optional<std::string>(w[3]) : options_.hours);
        if ((command == "limit" || command == "exempt" || command == "unlist") && w.size() == 2)
            return kind(w[1], command);
        if (command == "history" && w.size() == 2) return history(w[1]);
        if (command == "show" && w.size() == 2) return show(w[1]);
        static const std::vector<std::pair<std::string, std::string>> shapes = {
            {"status", "status takes nothing more"},
            {"grant", "grant takes an ACCOUNT and MM:SS, +MM:SS, -MM:SS or =MM:SS"},
            {"set", "set takes an ACCOUNT, its ALLOWANCES and perhaps HOURS"},
            {"limit", "limit takes one ACCOUNT"},
            {"exempt", "exempt takes one ACCOUNT"},
            {"unlist", "unlist takes one ACCOUNT"},
            {"history", "history takes one ACCOUNT"},
            {"show", "show takes one ACCOUNT"}};
        for (const auto& [name, shape] : shapes)
            if (command == name) return usage(shape);
        return usage("no command \"" + command + "\"");
    }

private:
    // The account an ACCOUNT word names, or empty (and a message) when none.
    std::optional<std::uint32_t> account(const std::string& word, bool machineToo) {
        if (machineToo && word == "machine") return vespra::contract::MachineAccount;
        if (const auto named = vespra::accountIdNamed(word)) return named;
        if (!word.empty() && word.size() <= 10 && word.find_first_not_of("0123456789") == std::string::npos) {
            const unsigned long long number = std::stoull(word);
            if (number < vespra::contract::MachineAccount) return std::uint32_t(number);
        }
        refused(QStringLiteral("没有名为“%1”的账户。").arg(QString::fromStdString(word)));
        return std::nullopt;
    }

    // The parent's password, or the administrator's yes, before a change.
    std::optional<QString> parentsWord() {
        if (options_.askPassword) return QString::fromStdString(vespra::readSecretLine("钟卫的密码："));
        if (guard_.isSystemAccount()) return QString();
        const vespra::ClientAnswer authorized = guard_.call(QStringLiteral("Authorize"), {}, AuthorizeTimeoutMs);
        if (!authorized.ok()) return failed(authorized), std::nullopt;
        if (authorized.values.isEmpty() || !authorized.values.front().toBool())
            return refused(QStringLiteral("管理员没有同意（polkit 的 org.vespra.Guard.manage）。")), std::nullopt;
        return QString();
    }

    int failed(const vespra::ClientAnswer& answer) {
        if (answer.error.startsWith(QLatin1String("org.vespra.Guard.Error."))) return refused(answer.text);
        // The transport's own words say nothing to a parent: one sentence, and where to look.
        return refused(
            QStringLiteral("计时服务（vespra-guard）没有运行，或者没有回应；"
                           "请看 systemctl status vespra-guard（Windows：服务 vespra-guard）。"));
    }

    // A method whose answer is a refusal's text, empty when done.
    int change(const QString& method, const QList<QVariant>& arguments) {
        const vespra::ClientAnswer answer = guard_.call(method, arguments, CallTimeoutMs);
        if (!answer.ok()) return failed(answer);
        const QString refusal = answer.values.isEmpty() ? QString() : answer.values.front().toString();
        return refusal.isEmpty() ? 0 : refused(refusal);
    }

    QVariantList rows(const QString& method, const QList<QVariant>& arguments, int& status) {
        const vespra::ClientAnswer answer = guard_.call(method, arguments, CallTimeoutMs);
        status = answer.ok() ? 0 : failed(answer);
        return answer.ok() && !answer.values.isEmpty() ? answer.values.front().toList() : QVariantList();
    }

    // For a read: the password when asked for it, else none (the caller's own account, or root's all).
    std::optional<QString> readersWord() { return options_.askPassword ? parentsWord() : QString(); }

    int status() {
        const auto password = readersWord();
        if (!password) return 1;
        int result = 0;
        const QVariantList accounts = rows(QStringLiteral("Accounts"), {*password}, result);
        if (result) return result;
        if (options_.json) return printJson(statusJson(accounts));
        if (options_.csv) return printStatusCsv(statusJson(accounts));
        std::printf("%-10s %-16s %-8s %8s %8s %8s %s\n", "ACCOUNT", "NAME", "KIND", "LEFT", "USED", "EXTRA",
                    "COUNTING");
        for (const QVariant& value : accounts) {
            const QVariantMap row = value.toMap();
            const uint id = row.value(QStringLiteral("account")).toUInt();
            const QString kind = row.value(QStringLiteral("kind")).toString();
            const bool exempt = kind == QLatin1String("exempt");
            const QString name = row.value(QStringLiteral("name")).toString();
            const std::string left =
                exempt ? std::string("-") : vespra::countText(row.value(QStringLiteral("left")).toInt());
            const std::string used = id == vespra::contract::MachineAccount || exempt
                                         ? std::string("-")
                                         : vespra::countText(row.value(QStringLiteral("used")).toInt());
            const std::string extra = kind == QLatin1String("limited")
                                          ? vespra::countText(row.value(QStringLiteral("extra")).toInt())
                                          : std::string("-");
            const std::string who =
                id == vespra::contract::MachineAccount ? std::string("machine") : std::to_string(id);
            std::printf("%-10s %-16s %-8s %8s %8s %8s %s\n", who.c_str(),
                        (name.isEmpty() ? QStringLiteral("-") : name).toUtf8().constData(), kind.toUtf8().constData(),
                        left.c_str(), used.c_str(), extra.c_str(),
                        yesNo(row.value(QStringLiteral("counting")).toBool()).toUtf8().constData());
        }
        // What a parent should know besides, on standard error: the table stays a table.
        for (const QVariant& value : accounts)
            if (const QVariantMap row = value.toMap(); row.value(QStringLiteral("administrator")).toBool())
                std::fprintf(stderr,
                             "注意：%s 是管理员，可以自己批准（停止计时服务、改设置），限时对它不算数。"
                             "请把它改为标准账户。\n",
                             row.value(QStringLiteral("name")).toString().toUtf8().constData());
        for (const QString& report : guard_.reports(CallTimeoutMs))
            std::fprintf(stderr, "注意：%s\n", report.toUtf8().constData());
        return 0;
    }

    // Each account as the guard tells it, numbers in seconds; "account" is "machine" for the machine's row.
    static QJsonArray statusJson(const QVariantList& accounts) {
        QJsonArray out;
        for (const QVariant& value : accounts) {
            const QVariantMap row = value.toMap();
            const uint id = row.value(QStringLiteral("account")).toUInt();
            const QString kind = row.value(QStringLiteral("kind")).toString();
            QJsonObject account{{QStringLiteral("account"), id == vespra::contract::MachineAccount
                                                                ? QJsonValue(QStringLiteral("machine"))
                                                                : QJsonValue(qint64(id))},
                                {QStringLiteral("name"), row.value(QStringLiteral("name")).toString()},
                                {QStringLiteral("kind"), kind},
                                {QStringLiteral("allowances"), row.value(QStringLiteral("allowances")).toString()},
                                {QStringLiteral("hours"), row.value(QStringLiteral("hours")).toString()},
                                {QStringLiteral("counting"), row.value(QStringLiteral("counting")).toBool()},
                                {QStringLiteral("sessions"), row.value(QStringLiteral("sessions")).toInt()}};
            // What does not apply to the account is left out, not made up.
            if (kind != QLatin1String("exempt"))
                account[QStringLiteral("left")] = row.value(QStringLiteral("left")).toInt();
            if (kind == QLatin1String("limited"))
                account[QStringLiteral("extra")] = row.value(QStringLiteral("extra")).toInt();
            if (id != vespra::contract::MachineAccount && kind != QLatin1String("exempt"))
                account[QStringLiteral("used")] = row.value(QStringLiteral("used")).toInt();
            if (row.value(QStringLiteral("administrator")).toBool()) account[QStringLiteral("administrator")] = true;
            out.append(account);
        }
        return out;
    }

    // One line an account, seconds as numbers; a field that does not apply is empty.
    static int printStatusCsv(const QJsonArray& accounts) {
        std::puts("account,name,kind,left,used,extra,counting");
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
            if (name.contains(QLatin1Char(',')) || name.contains(QLatin1Char('"')))
                name = QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
            const QStringList fields{field(row, "account"), name, field(row, "kind"), field(row, "left"),
                                     field(row, "used"), field(row, "extra"), field(row, "counting")};
            std::puts(fields.join(QLatin1Char(',')).toUtf8().constData());
        }
        return 0;
    }

    static int printJson(const QJsonArray& value) {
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
        const QVariantList accounts = rows(QStringLiteral("Accounts"), {*password}, result);
        if (result) return result;
        for (const QVariant& value : accounts) {
            const QVariantMap row = value.toMap();
            if (row.value(QStringLiteral("account")).toUInt() != *id) continue;
            const QString kind = row.value(QStringLiteral("kind")).toString();
            const auto line = [](const char* what, const QString& text) {
                std::printf("%-10s %s\n", what, text.toUtf8().constData());
            };
            const auto time = [&row](const char* key) {
                return QString::fromStdString(vespra::countText(row.value(QString::fromLatin1(key)).toInt()));
            };
            line("account", *id == vespra::contract::MachineAccount ? QStringLiteral("machine") : QString::number(*id));
            line("name", row.value(QStringLiteral("name")).toString());
            line("kind", kind);
            if (kind == QLatin1String("exempt")) return 0;  // a parent: nothing counted
            line("week", row.value(QStringLiteral("allowances")).toString());
            if (kind == QLatin1String("limited")) {
                line("hours", row.value(QStringLiteral("hours")).toString());
                line("extra", time("extra"));
            }
            if (*id != vespra::contract::MachineAccount) line("used", time("used"));
            line("left", time("left"));
            line("counting", yesNo(row.value(QStringLiteral("counting")).toBool()));
            return 0;
        }
        return refused(
            QStringLiteral("账户 %1 不在计时服务的列表里（不是这台电脑上的人）。").arg(QString::fromStdString(who)));
    }

    // "MM:SS" or "+MM:SS" adds extra time for today; "-MM:SS" takes time back
    // (never below none left); "=MM:SS" sets what is left today.
    int grant(const std::string& who, const std::string& time) {
        const char sign = !time.empty() && (time[0] == '+' || time[0] == '-' || time[0] == '=') ? time[0] : '+';
        const auto seconds = vespra::parseAllowance(time.substr(time.empty() || time[0] != sign ? 0 : 1));
        if (!seconds || (*seconds == 0 && sign != '='))
            return refused(QStringLiteral("时间必须是“分:秒”（例如 10:00、+10:00、-5:00 或 =30:00），加减时不为零。"));
        const auto id = account(who, true);
        if (!id) return 1;
        auto word = parentsWord();
        if (!word) return 1;
        if (sign == '+') return change(QStringLiteral("Grant"), {*word, uint(*id), uint(*seconds)});
        if (sign == '=') return change(QStringLiteral("SetLeft"), {*word, uint(*id), uint(*seconds)});
        int status = 0;
        std::optional<int> left;
        for (const QVariant& row : rows(QStringLiteral("Accounts"), {*word}, status))
            if (row.toMap().value(QStringLiteral("account")).toUInt() == *id)
                left = row.toMap().value(QStringLiteral("left")).toInt();
        if (status) return status;
        if (!left) return refused(QStringLiteral("账户 %1 不在计时服务的列表里。").arg(QString::fromStdString(who)));
        // An administrator's yes was for the read: the change asks again.
        if (!options_.askPassword && !(word = parentsWord())) return 1;
        return change(QStringLiteral("SetLeft"), {*word, uint(*id), uint(std::max(0, *left - *seconds))});
    }

    int set(const std::string& who, const std::string& kind, const std::string& allowances,
            std::optional<std::string> hours = std::string()) {
        if (kind == "limited" && !vespra::parseWeekAllowances(allowances))
            return refused(QStringLiteral("“%1”不是每天的时间（例如 60:00，或从星期一起的七个，用逗号隔开）。")
                               .arg(QString::fromStdString(allowances)));
        if (kind == "limited" && hours && !vespra::parseWeekHours(*hours))
            return refused(QStringLiteral("“%1”不是允许的时段（例如 07:00-20:30，或七个，用逗号隔开）。")
                               .arg(QString::fromStdString(*hours)));
        const auto id = account(who, false);
        if (!id) return 1;
        auto word = parentsWord();
        if (!word) return 1;
        if (!hours) {
            // Left out: the hours it had stay (a bedtime is not lost by changing the time).
            int result = 0;
            const auto week = weekOf(*id, *word, result);
            if (result) return result;
            hours = week ? week->second : std::string("00:00-24:00");
            if (!(word = againForTheChange(*word))) return 1;
        }
        return change(QStringLiteral("SetAccount"),
                      {*word, uint(*id), QString::fromStdString(kind), QString::fromStdString(allowances),
                       QString::fromStdString(*hours)});
    }

    // The week and hours a limited account has now, or nothing for another.
    std::optional<std::pair<std::string, std::string>> weekOf(std::uint32_t id, const QString& word, int& result) {
        for (const QVariant& value : rows(QStringLiteral("Accounts"), {word}, result)) {
            const QVariantMap row = value.toMap();
            if (row.value(QStringLiteral("account")).toUInt() == id &&
                row.value(QStringLiteral("kind")).toString() == QLatin1String("limited"))
                return std::pair{row.value(QStringLiteral("allowances")).toString().toStdString(),
                                 row.value(QStringLiteral("hours")).toString().toStdString()};
        }
        return std::nullopt;
    }

    // An administrator's yes is for one call: after a read, the change asks
    // again (polkit's auth_admin_keep answers at once). A password or root's
    // word holds as it is.
    std::optional<QString> againForTheChange(const QString& word) {
        if (!word.isEmpty() || guard_.isSystemAccount()) return word;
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
        QString allowances = QStringLiteral("60:00"), hours = QStringLiteral("00:00-24:00");
        for (const QVariant& value : rows(QStringLiteral("Accounts"), {*word}, result)) {
            const QVariantMap row = value.toMap();
            if (row.value(QStringLiteral("account")).toUInt() != *id ||
                row.value(QStringLiteral("allowances")).toString().contains(QLatin1Char(',')) == false)
                continue;
            allowances = row.value(QStringLiteral("allowances")).toString();
            if (!row.value(QStringLiteral("hours")).toString().isEmpty())
                hours = row.value(QStringLiteral("hours")).toString();
        }
        if (result) return result;
        const auto again = againForTheChange(*word);
        if (!again) return 1;
        return change(QStringLiteral("SetAccount"), {*again, uint(*id), QStringLiteral("limited"), allowances, hours});
    }

    int history(const std::string& who) {
        const auto id = account(who, false);
        if (!id) return 1;
        const auto password = readersWord();
        if (!password) return 1;
        int result = 0;
        const QVariantList days = rows(QStringLiteral("History"), {*password, uint(*id), options_.days}, result);
        if (result) return result;
        static const char* const Weekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
        const auto weekday = [](const std::string& date) {
            const auto day = vespra::dayOfDate(date);
            return day ? Weekdays[vespra::wallTimeOf(*day, 0).weekday] : "-";
        };
        if (options_.json) {
            QJsonArray out;
            for (const QVariant& value : days) {
                const QVariantMap day = value.toMap();
                const QString date = day.value(QStringLiteral("date")).toString();
                out.append(QJsonObject{{QStringLiteral("date"), date},
                                       {QStringLiteral("weekday"), QString::fromLatin1(weekday(date.toStdString()))},
                                       {QStringLiteral("seconds"), day.value(QStringLiteral("seconds")).toInt()},
                                       {QStringLiteral("allowance"), day.value(QStringLiteral("allowance")).toInt()}});
            }
            return printJson(out);
        }
        if (options_.csv)
            std::printf("date,seconds,allowance\n");
        else
            std::printf("%-10s %-3s %8s %9s\n", "DATE", "DAY", "USED", "ALLOWANCE");
        for (const QVariant& value : days) {
            const QVariantMap day = value.toMap();
            const std::string date = day.value(QStringLiteral("date")).toString().toStdString();
            const int seconds = day.value(QStringLiteral("seconds")).toInt();
            const int allowance = day.value(QStringLiteral("allowance")).toInt();
            if (options_.csv)
                std::printf("%s,%d,%d\n", date.c_str(), seconds, allowance);
            else
                std::printf("%-10s %-3s %8s %9s\n", date.c_str(), weekday(date), vespra::countText(seconds).c_str(),
                            allowance ? vespra::countText(allowance).c_str() : "-");
        }
        return 0;
    }

    vespra::GuardClient& guard_;
    const Options& options_;
};

}  // namespace

int main(int argc, char** argv) {
    // The password it reads, and the parent's authority it may be given,
    // are not for another process of the same account to take.
    vespra::keepFromOtherProcesses();
    Options options;
    vespra::ProgramOptions parser("vespractl", Usage);
    parser.value("--bus", [&](const char* v) { options.bus = v; });
    parser.flag("--ask-password", [&] { options.askPassword = true; });
    parser.flag("--csv", [&] { options.csv = true; });
    parser.flag("--json", [&] { options.json = true; });
    parser.value("--hours", [&](const char* v) { options.hours = v; });
    parser.brief();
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
    if (options.words.empty()) return usage("no command given");
    if (badDays) return usage("--days takes a number of days from 1 to 400");
    if (options.daysGiven && options.words.front() != "history") return usage("--days is for history");
    if (options.csv && options.words.front() != "history" && options.words.front() != "status")
        return usage("--csv is for status and history");
    if (options.json && options.words.front() != "history" && options.words.front() != "status")
        return usage("--json is for status and history");
    if (options.json && options.csv) return usage("one of --csv and --json");

    QCoreApplication app(argc, argv);
    const auto guard = vespra::makeGuardClient(options.bus);
    return Tool(*guard, options).run();
}
