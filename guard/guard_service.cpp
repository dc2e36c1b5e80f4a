#include "guard_service.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <algorithm>

#include "time_text.h"
#include "vespra_error.h"

namespace vespra {
namespace {

constexpr const char* InvalidArgumentError = "org.vespra.Guard.Error.InvalidArgument";
constexpr const char* TooManyChecksError = "org.vespra.Guard.Error.TooManyChecks";
constexpr const char* FailedError = "org.vespra.Guard.Error.Failed";
constexpr std::size_t LongestPassword = 64;

bool isPasswordText(const std::string& text) {
    return text.size() <= LongestPassword &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// What the dialog's masked box sends: "mm:ss", a position left blank as a space.
bool isAllowanceText(const std::string& text) {
    if (text.size() != 5 || text[2] != ':') return false;
    for (std::size_t i : {0u, 1u, 3u, 4u})
        if (text[i] != ' ' && (text[i] < '0' || text[i] > '9')) return false;
    return true;
}

}  // namespace

GuardService::GuardService(AllowanceEngine& engine, GuardView& view, QObject* parent)
    : QObject(parent), engine_(engine), view_(view), control_(engine) {
    tick_.setTimerType(Qt::PreciseTimer);
    tick_.setInterval(1000);
    QObject::connect(&tick_, &QTimer::timeout, this, [this] {
        expectWindowsToCount();
        run([this] { control_.tick(); });
    });
    view_.onTickEnabled = [this](bool) { updateTick(); };
    view_.onShowWindow = [this] {
        publish();  // the window shows "01:00" as it comes back
        emit ShowWindow();
    };
    view_.onReport = [this](const std::string& text) { emit Report(QString::fromStdString(text)); };
}

template <class Step>
void GuardService::run(Step&& step) {
    try {
        step();
    } catch (const VespraError& error) {
        view_.reportError(error.what());
    }
    publish();
}

void GuardService::logOn() {
    sessions_ = true;
    run([this] { control_.startUp(); });
    updateTick();
    publish();
}

void GuardService::lastLogOut() {
    sessions_ = false;
    updateTick();
    engine_.flushStore();
    publish();
}

void GuardService::updateTick() {
    if (sessions_ && view_.tickEnabled()) {
        if (!tick_.isActive()) tick_.start();
    } else {
        tick_.stop();
    }
}

void GuardService::expectWindowsToCount() {
    if (++ticksSinceChanged_ >= ResyncTicks) {
        expected_ = GuardState{"", false, false, ""};  // nothing matches it: Changed comes
        return;
    }
    if (!expected_.counting) return;
    if (const auto next = nextDisplay(expected_.display)) {
        expected_.display = *next;
        expected_.trayHint = std::string(CountingHintPrefix) + *next;
    }
}

void GuardService::publish() {
    GuardState now = view_.shown();
    now.counting = tick_.isActive();
    if (now == expected_) return;
    expected_ = now;
    ticksSinceChanged_ = 0;
    emit Changed(QString::fromStdString(now.display), now.startEnabled, now.counting,
                 QString::fromStdString(now.trayHint));
}

QString GuardService::display() const { return QString::fromStdString(view_.shown().display); }
bool GuardService::startEnabled() const { return view_.shown().startEnabled; }
bool GuardService::counting() const { return tick_.isActive(); }
QString GuardService::trayHint() const { return QString::fromStdString(view_.shown().trayHint); }
QString GuardService::allowance() const { return QString::fromStdString(engine_.CachedSetTime); }

bool GuardService::refuse(const char* name, const std::string& text) {
    if (calledFromDBus()) sendErrorReply(QString::fromUtf8(name), QString::fromStdString(text));
    return false;
}

bool GuardService::mayCheck() {
    if (!calledFromDBus()) return true;
    const auto uid = connection().interface()->serviceUid(message().service());
    if (!uid.isValid()) return refuse(FailedError, "无法确定是哪个账户在询问密码。");
    // root may change the store at will anyway.
    if (uid.value() == 0) return true;
    if (limiter_.allow(uid.value(), CheckLimiter::Clock::now())) return true;
    return refuse(TooManyChecksError, "密码试得太频繁了，请过一会儿再试。");
}

void GuardService::Start() {
    run([this] { control_.start(); });
}

bool GuardService::Pause(const QString& password) {
    const std::string typed = password.toStdString();
    if (!isPasswordText(typed)) return refuse(InvalidArgumentError, "密码只能是数字（最多 64 位）。");
    if (!mayCheck()) return false;
    bool paused = false;
    run([&] { paused = control_.pause(typed); });
    return paused;
}

bool GuardService::CheckPassword(const QString& password) {
    const std::string typed = password.toStdString();
    if (!isPasswordText(typed)) return refuse(InvalidArgumentError, "密码只能是数字（最多 64 位）。");
    if (!mayCheck()) return false;
    return control_.unlocks(typed);
}

QString GuardService::SaveSettings(const QString& currentPassword, const QString& allowance,
                                   const QString& newPassword, const QString& confirmation) {
    const std::string current = currentPassword.toStdString(), time = allowance.toStdString(),
                      fresh = newPassword.toStdString(), again = confirmation.toStdString();
    if (!isPasswordText(current) || !isPasswordText(fresh) || !isPasswordText(again)) {
        refuse(InvalidArgumentError, "密码只能是数字（最多 64 位）。");
        return {};
    }
    if (!isAllowanceText(time)) {
        refuse(InvalidArgumentError, "关机时间必须是“分:秒”格式（mm:ss）。");
        return {};
    }
    if (!mayCheck()) return {};
    std::string refusal;
    try {
        refusal = control_.saveSettings(current, time, fresh, again);
    } catch (const VespraError& error) {
        // The caller sees the failure as the reply; the store is as it was.
        publish();
        refuse(FailedError, error.what());
        return {};
    }
    publish();
    return QString::fromStdString(refusal);
}

}  // namespace vespra
