// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame_calls.h"

#include <QJsonArray>

#include "guard_calls.h"
#include "pipe_frames.h"

namespace vespra {
namespace {

QJsonObject answerFrame(double id, const GuardAnswer& answer) {
    QJsonObject message{{QStringLiteral("id"), id}};
    if (answer.error) {
        message.insert(QStringLiteral("error"), QString::fromLatin1(answer.error));
        message.insert(QStringLiteral("text"), answer.text);
    } else {
        message.insert(QStringLiteral("value"), QJsonValue::fromVariant(answer.value));
    }
    return message;
}

QJsonObject signalFrame(const char* name, const QJsonArray& args = {}) {
    QJsonObject message{{QStringLiteral("signal"), QString::fromLatin1(name)}};
    if (!args.isEmpty()) message.insert(QStringLiteral("args"), args);
    return message;
}

}  // namespace

bool answerFrameCall(GuardLogic& logic, const CallerId& caller, const QJsonObject& call,
                     std::function<void(const QJsonObject&)> send) {
    const double id = call.value(QLatin1String("id")).toDouble();
    const QString name = call.value(QLatin1String("call")).toString();
    GuardReply reply = [send = std::move(send), id](const GuardAnswer& answer) { send(answerFrame(id, answer)); };
    if (name == QLatin1String(pipe::PropertiesCall)) {
        logic.catchUp();
        const QJsonObject properties{{QStringLiteral("Display"), logic.display()},
                                     {QStringLiteral("StartEnabled"), logic.startEnabled()},
                                     {QStringLiteral("Counting"), logic.counting()},
                                     {QStringLiteral("TrayHint"), logic.trayHint()},
                                     {QStringLiteral("Allowance"), logic.allowance()},
                                     {QStringLiteral("Reports"), QJsonArray::fromStringList(logic.reports())}};
        reply(GuardAnswer{properties.toVariantMap(), nullptr, {}});
        return true;
    }
    return callLogic(logic, caller, name.toStdString(), pipe::argumentsOf(call), std::move(reply));
}

void forwardSignalFrames(GuardLogic& logic, QObject* context, std::function<void(const QJsonObject&)> toEveryone,
                         std::function<void(const CallerId&, const QJsonObject&)> toOne) {
    QObject::connect(&logic, &GuardLogic::changed, context,
                     [toEveryone](const QString& display, bool startEnabled, bool counting, const QString& trayHint) {
                         toEveryone(signalFrame("Changed", {display, startEnabled, counting, trayHint}));
                     });
    QObject::connect(&logic, &GuardLogic::showWindow, context, [toEveryone] { toEveryone(signalFrame("ShowWindow")); });
    QObject::connect(&logic, &GuardLogic::report, context,
                     [toEveryone](const QString& text) { toEveryone(signalFrame("Report", {text})); });
    QObject::connect(
        &logic, &GuardLogic::accountChanged, context,
        [toOne](const CallerId& target, const QString& kind, const QString& display, bool startEnabled, bool counting,
                const QString& trayHint) {
            toOne(target, signalFrame("AccountChanged", {kind, display, startEnabled, counting, trayHint}));
        });
    QObject::connect(&logic, &GuardLogic::accountShowWindow, context,
                     [toOne](const CallerId& target) { toOne(target, signalFrame("AccountShowWindow")); });
}

}  // namespace vespra
