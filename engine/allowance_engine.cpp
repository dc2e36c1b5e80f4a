// SPDX-License-Identifier: GPL-3.0-or-later
#include "allowance_engine.h"

#include <algorithm>
#include <system_error>

#include "message_text.h"
#include "time_text.h"
#include "vespra_error.h"

namespace vespra {
namespace {

void requireTimeText(const std::string& text, const char* column) {
    if (!isTimeText(text))
        throw VespraError(formatMessage(VESPRA_TEXT("设置文件中的“%1”不是“分:秒”格式的时间（mm:ss）：“%2”。"),
                                        {column, text.substr(0, 40) + (text.size() > 40 ? "…" : "")}));
}

std::string notTimeMessage(const std::string& display) {
    return formatMessage(VESPRA_TEXT("倒计时显示的“%1”不是“分:秒”格式的时间。"), {display});
}

}  // namespace

AllowanceEngine::AllowanceEngine(SettingsStore& store, Passwords& passwords, Clock& clock, Autostart& autostart,
                                 ShutdownLauncher& shutdown, MainView& view, std::filesystem::path executable)
    : store_(store), passwords_(passwords), clock_(clock), autostart_(autostart), shutdown_(shutdown), view_(view),
      executable_(std::move(executable)) {}

void AllowanceEngine::writeAutostartEntry() {
    try {
        autostart_.writeEntry(executable_);
        autostartFailure_.clear();
    } catch (const VespraError& error) {
        // An account without the right to the machine-wide folder must still
        // be limited: report the failure and go on with the start-up.
        if (autostartFailure_.empty()) view_.reportError(error.what());
        autostartFailure_ = error.what();
    }
}

void AllowanceEngine::FormCreate() {
    writeAutostartEntry();

    std::error_code ignored;
    std::filesystem::current_path(executable_.parent_path(), ignored);

    view_.styleAsToolWindow();

    const std::string today = clock_.todayText();

    const SettingsRow row = store_.readRow();
    requireTimeText(row.setTime, "设置时间");
    const std::string warning = store_.lastReadWarning();
    if (!warning.empty() && storeWarning_ != warning) view_.reportError(warning);
    storeWarning_ = warning;
    CachedDate = row.date;
    CachedSetTime = row.setTime;
    CachedPassword = row.password;
    passwordRead_ = true;

    pendingReset_.reset();
    dayCounted_ = today;
    if (isNewDay(today, CachedDate)) {
        try {
            store_.resetDay(today, CachedSetTime);
            saveFailure_.clear();
        } catch (const VespraError& error) {
            // A store that can be read but not written must still limit the
            // day: count from the allowance, and write it when the store lets.
            reportSaveFailure(error);
            pendingReset_ = today;
        }
    }

    if (pendingReset_) {
        CachedRemaining = CachedSetTime;
    } else {
        const SettingsRow reread = store_.readRow();
        requireTimeText(reread.remaining, "剩余时间");
        CachedRemaining = reread.remaining;
    }

    setDisplay(CachedRemaining);
    Button1Click();
}

bool AllowanceEngine::isNewDay(const std::string& today, const std::string& stored) {
    if (today == stored) return false;
    const auto now = clock_.dayNumber(today), then = clock_.dayNumber(stored);
    // A text that names no day (empty, another format) is an old one.
    if (!now || !then) return true;
    return *now > *then || *now < *then - 1;
}

bool AllowanceEngine::newDayBegun() { return passwordRead_ && isNewDay(clock_.todayText(), dayCounted_); }

void AllowanceEngine::setDisplay(const std::string& text) {
    if (view_.displayText() == text) return;
    view_.setDisplayText(text);
    MaskEdit1Change();
}

void AllowanceEngine::MaskEdit1Change() {
    if (view_.displayText() != TimeUsedUp) view_.setStartEnabled(true);
}

void AllowanceEngine::Button1Click() {
    const std::string display = view_.displayText();
    const auto counters = parseTimeText(display);
    if (!counters) throw VespraError(notTimeMessage(display));
    CountMinutes = counters->minutes;
    CountSeconds = counters->seconds;
    view_.setTickEnabled(true);
}

void AllowanceEngine::Timer2Timer() {
    if (view_.displayText() != TimeUsedUp) {
        const MinutesSeconds next = countedDown({CountMinutes, CountSeconds});
        CountMinutes = next.minutes;
        CountSeconds = next.seconds;
        setDisplay(formatCountdown(CountMinutes, CountSeconds));
        const std::string display = view_.displayText();
        view_.setTrayHint(std::string(CountingHintPrefix) + display);
        saveTick(display);
    } else {
        view_.setStartEnabled(false);
        shutdown_.launch();
        view_.setTickEnabled(false);
    }
    // Saved or not: a failing store must not hide the one-minute warning.
    if (view_.displayText() == OneMinuteLeft) view_.showNormal();
}

void AllowanceEngine::saveTick(const std::string& display) {
    try {
        if (pendingReset_) {
            store_.resetDay(*pendingReset_, CachedSetTime);
            pendingReset_.reset();
        }
        const bool durable = ++savesSinceFlush_ >= FlushEveryTicks || display == TimeUsedUp;
        store_.saveCount(display, CachedSetTime, durable);
        if (durable) savesSinceFlush_ = 0;
        saveFailure_.clear();
    } catch (const VespraError& error) {
        reportSaveFailure(error);
    }
}

void AllowanceEngine::writeWaitingCount() {
    try {
        store_.writeWaiting();
    } catch (const VespraError& error) {
        reportSaveFailure(error);
    }
}

void AllowanceEngine::flushStore() {
    try {
        store_.flush();
        savesSinceFlush_ = 0;
    } catch (const VespraError& error) {
        reportSaveFailure(error);
    }
}

void AllowanceEngine::reportSaveFailure(const VespraError& error) {
    if (saveFailure_.empty()) view_.reportError(error.what());
    saveFailure_ = error.what();
}

std::vector<std::string> AllowanceEngine::standingFailures() const {
    std::vector<std::string> standing;
    for (const std::string* text : {&storeWarning_, &autostartFailure_, &saveFailure_})
        if (!text->empty()) standing.push_back(*text);
    return standing;
}

bool AllowanceEngine::passwordMatches(const std::string& typed) {
    return passwordRead_ && passwords_.matches(CachedPassword, typed);
}

bool AllowanceEngine::Button2Click(const std::string& typed) {
    if (!passwordMatches(typed)) return false;
    view_.setTickEnabled(false);
    view_.setTrayHint(std::string(PausedHint));
    return true;
}

void AllowanceEngine::grantExtra(int seconds) {
    const auto shown = parseTimeText(view_.displayText());
    if (!shown) throw VespraError(notTimeMessage(view_.displayText()));
    setLeft(shown->minutes * 60 + shown->seconds + std::max(seconds, 0));
}

void AllowanceEngine::takeBack(int seconds) {
    const auto shown = parseTimeText(view_.displayText());
    if (!shown) throw VespraError(notTimeMessage(view_.displayText()));
    setLeft(std::max(shown->minutes * 60 + shown->seconds - std::max(seconds, 0), 0));
}

void AllowanceEngine::setLeft(int seconds) {
    constexpr int Most = 99 * 60 + 59;
    const int total = std::clamp(seconds, 0, Most);
    const std::string text = formatCountdown(total / 60, total % 60);
    store_.saveRemaining(text, CachedSetTime, true);
    const bool wasUsedUp = view_.displayText() == TimeUsedUp;
    CachedRemaining = text;
    CountMinutes = total / 60;
    CountSeconds = total % 60;
    setDisplay(text);
    // A count that had reached "00:00" has stopped: it goes on from the extra time.
    if (wasUsedUp && total > 0) Button1Click();
}

void AllowanceEngine::saveSettings(const std::string& allowance, const std::optional<std::string>& newPassword) {
    if (newPassword)
        store_.saveAllowanceAndPassword(allowance, CachedSetTime, passwords_.hash(*newPassword));
    else
        store_.saveAllowance(allowance, CachedSetTime);
    FormCreate();
}

}  // namespace vespra
