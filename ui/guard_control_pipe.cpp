// SPDX-License-Identifier: GPL-3.0-or-later
// The window as the guard's face on Windows: the guard (the service
// vespra-guard) over its named pipe, with the same face as over the bus.
#include <windows.h>

#include <QTimer>

#include "administrator_helper.h"
#include "allowance_control.h"
#include "cls.h"
#include "pipe_family_control.h"
#include "guard_contract.h"
#include "guard_face.h"
#include "guard_link.h"
#include "log.h"
#include "pipe_frames.h"
#include "pipe_link.h"
#include "vespra_error.h"

namespace vespra {
namespace {

constexpr int CallTimeoutMs = 10 * 1000;
// How often a window whose guard is away looks for it again.
constexpr int LookAgainMs = 2000;

class PipeGuardControl final : public QObject, public AllowanceControl, public PipeFamilyControl {
public:
    PipeGuardControl(std::unique_ptr<PipeLink> link, MainView& view, std::function<void(bool)> onCounting)
        : PipeFamilyControl([this](const QString& call, const QJsonArray& args) { return answered(call, args); }),
          link_(std::move(link)), view_(view), face_(view, std::move(onCounting)) {
        link_->onSignal = [this](const QString& name, const QJsonArray& args) {
            if (name == QLatin1String("Changed") && args.size() == 4 && !ownCount_)
                face_.show(args[0].toString(), args[1].toBool(), args[2].toBool(), args[3].toString());
            else if (name == QLatin1String("ShowWindow") && !ownCount_)
                face_.showWindow();
            else if (name == QLatin1String("AccountChanged") && args.size() == 5)
                showOwn(args);
            else if (name == QLatin1String("AccountShowWindow"))
                face_.showWindow();
            else if (name == QLatin1String("Report") && args.size() == 1)
                face_.report(args[0].toString());
        };
        link_->onLost = [this] {
            face_.lost(QString::fromUtf8(GuardAwayHint));
            lookAgain_.start();
        };
        lookAgain_.setInterval(LookAgainMs);
        QObject::connect(&lookAgain_, &QTimer::timeout, this, [this] {
            if (link_->connectToGuard()) {
                lookAgain_.stop();
                follow();
            }
        });
    }

    void startUp() override {
        view_.styleAsToolWindow();
        if (link_->connectToGuard()) {
            follow();
        } else {
            face_.lost(QString::fromUtf8(GuardAwayHint));
            lookAgain_.start();
        }
    }
    void tick() override {}
    void start() override { answered(QStringLiteral("Start"), {}); }
    bool pause(const std::string& password) override {
        return answered(QStringLiteral("Pause"), {QString::fromStdString(password)}).toBool();
    }
    bool unlocks(const std::string& password) override {
        return answered(QStringLiteral("CheckPassword"), {QString::fromStdString(password)}).toBool();
    }
    std::string allowance() override { return properties().value(QLatin1String("Allowance")).toString().toStdString(); }
    std::string saveSettings(const std::string& currentPassword, const std::string& allowance,
                             const std::string& newPassword, const std::string& confirmation) override {
        return answered(QStringLiteral("SaveSettings"),
                        {QString::fromStdString(currentPassword), QString::fromStdString(allowance),
                         QString::fromStdString(newPassword), QString::fromStdString(confirmation)})
            .toString()
            .toStdString();
    }
    bool canAuthorise() const override { return true; }
    bool checksEachChange() const override { return false; }
    void authorise(std::function<void(bool)> done) override;

private:
    // The guard's word for this window's own account: a listed account's
    // window follows AccountChanged, any other the machine's Changed.
    void showOwn(const QJsonArray& own) {
        ownCount_ = own[0].toString() != QLatin1String(contract::MachineKind);
        face_.showKind(own[0].toString());
        face_.show(own[1].toString(), own[2].toBool(), own[3].toBool(), own[4].toString());
    }

    QJsonValue answered(const QString& name, const QJsonArray& args) {
        const PipeAnswer answer = link_->call(name, args, CallTimeoutMs);
        if (!answer.answered) throw VespraError(GuardNoAnswer);
        if (answer.error == QLatin1String(contract::TooManyChecksError)) throw ChecksRefused(answer.text.toStdString());
        if (!answer.error.isEmpty()) throw VespraError(answer.text.toStdString());
        return answer.value;
    }
    QJsonObject properties() { return answered(QString::fromLatin1(pipe::PropertiesCall), {}).toObject(); }
    void follow() {
        QJsonObject now;
        try {
            now = properties();
        } catch (const VespraError&) {
            return;  // lost: looked for again
        }
        face_.show(now.value(QLatin1String("Display")).toString(), now.value(QLatin1String("StartEnabled")).toBool(),
                   now.value(QLatin1String("Counting")).toBool(), now.value(QLatin1String("TrayHint")).toString());
        QStringList reports;
        for (const QJsonValue& text : now.value(QLatin1String("Reports")).toArray()) reports << text.toString();
        face_.showStanding(reports);
        // Whose count this window shows: the guard tells this connection of its own account's from now on.
        try {
            const QJsonArray own = answered(QStringLiteral("Mine"), {}).toArray();
            if (own.size() == 5) showOwn(own);
        } catch (const VespraError&) {
            // lost: looked for again
        }
    }

    std::unique_ptr<PipeLink> link_;
    MainView& view_;
    GuardFace face_;
    QTimer lookAgain_;
    bool ownCount_ = false;
};

void PipeGuardControl::authorise(std::function<void(bool)> done) {
    // The administrator's own window makes the change: this window, which a
    // child's program may stand in for or reach into, is lent nothing.
    startAdministratorsWindow();
    done(false);
}

}  // namespace

std::optional<ControlFactory> guardControl(bool ownStoreExists) {
    auto link = std::make_unique<PipeLink>();
    // No guard, and a store beside the program: a portable install counts by itself.
    if (!link->connectToGuard() && ownStoreExists) return std::nullopt;
    auto shared = std::make_shared<std::unique_ptr<PipeLink>>(std::move(link));
    return ControlFactory([shared](TForm1& window) {
        return std::make_unique<PipeGuardControl>(std::move(*shared), window,
                                                  [&window](bool counting) { window.setCountingElsewhere(counting); });
    });
}

}  // namespace vespra
