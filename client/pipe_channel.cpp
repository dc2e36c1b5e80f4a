// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>

#include <QJsonArray>
#include <QJsonObject>

#include <iostream>

#include "guard_client.h"
#include "message_text.h"
#include "pipe_frames.h"
#include "pipe_link.h"

namespace vespra {
namespace {

class PipeClient final : public GuardClient {
public:
    ClientAnswer call(const QString& method, const QList<QVariant>& arguments, int timeoutMs) override {
        if (!link_.connectToGuard())
            return {{}, QStringLiteral("NoGuard"), QString::fromUtf8(VESPRA_TEXT("找不到计时服务 vespra-guard。"))};
        const PipeAnswer answer = link_.call(method, QJsonArray::fromVariantList(arguments), timeoutMs);
        if (!answer.answered) return {{}, QStringLiteral("NoAnswer"), QString::fromUtf8(VESPRA_TEXT("没有回应。"))};
        if (!answer.error.isEmpty()) return {{}, answer.error, answer.text};
        ClientAnswer done;
        const QVariant value = answer.value.toVariant();
        // Several out arguments come as one list; a list of rows stays one value.
        if (method == QLatin1String("Mine"))
            done.values = value.toList();
        else
            done.values << value;
        return done;
    }
    // The guard takes an elevated administrator's own connection (vespractl
    // run from an administrator's prompt) as the parent's word.
    bool isSystemAccount() const override { return false; }
    QStringList reports(int timeoutMs) override {
        if (!link_.connectToGuard()) return {};
        const PipeAnswer answer = link_.call(QString::fromLatin1(pipe::PropertiesCall), {}, timeoutMs);
        if (!answer.answered || !answer.error.isEmpty()) return {};
        return answer.value.toObject().value(QLatin1String("Reports")).toVariant().toStringList();
    }

private:
    PipeLink link_;
};

}  // namespace

std::string readSecretLine(const char* prompt) {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    const bool console = GetConsoleMode(input, &mode);
    if (console) {
        std::cerr << prompt << std::flush;
        SetConsoleMode(input, mode & ~DWORD(ENABLE_ECHO_INPUT));
    }
    std::string line;
    std::getline(std::cin, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (console) {
        SetConsoleMode(input, mode);
        std::cerr << '\n';
    }
    return line;
}

std::unique_ptr<GuardClient> makeGuardClient(const std::string&, const std::string&, bool) {
    return std::make_unique<PipeClient>();
}

}  // namespace vespra
