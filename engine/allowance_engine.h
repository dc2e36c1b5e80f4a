// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "message_text.h"
#include "ports.h"
#include "vespra_error.h"

namespace vespra {

inline constexpr std::string_view CountingHintPrefix = "距离关机还有：";
// A child's own count in a family: its end logs the child off (the machine
// shuts down only when everyone is out of time), so no word of a shutdown.
inline constexpr std::string_view AccountHintPrefix = "今天还剩：";
// The hints with their count, as a translation finds them (the prefix above
// and the time).
inline constexpr const char* CountingHintPattern = VESPRA_TEXT("距离关机还有：%1");
inline constexpr const char* AccountHintPattern = VESPRA_TEXT("今天还剩：%1");
inline constexpr std::string_view PausedHint = VESPRA_TEXT("钟卫已暂停");
// A power cut loses at most this many seconds of counting; a kill or a crash
// loses at most the second being counted.
inline constexpr int FlushEveryTicks = 30;

// The day's allowance: start-up with the daily reset, the once-a-second
// countdown, the pause by password and the save of new settings. It holds the
// counters and the cached settings row for the whole run; the main window
// owns it and the settings dialog is handed it. It owns no timer: the view's
// tick timer calls Timer2Timer.
class AllowanceEngine {
public:
    AllowanceEngine(SettingsStore& store, Passwords& passwords, Clock& clock, Autostart& autostart,
                    ShutdownLauncher& shutdown, MainView& view, std::filesystem::path executable);

    // The load routine: autostart entry, working folder, window style, read
    // the row, daily reset, show the remaining time, start the countdown.
    // Throws VespraError where a step fails; the cache then stays as it was.
    void FormCreate();
    // Start: loads the counters from the display and enables the tick.
    void Button1Click();
    // The tick. A failing save is reported once per run of failures. Every
    // FlushEveryTicks-th save, and the save of "00:00", is durable.
    void Timer2Timer();
    // Makes every save so far durable, as before the program ends or the
    // count stops for long.
    void flushStore();
    // The count the store keeps back, written now (SettingsStore::writeWaiting).
    void writeWaitingCount();
    // The pause: true (and the tick stopped) when the typed text is the password.
    bool Button2Click(const std::string& typed);

    // The failures met that still hold (a store that cannot be written, an
    // autostart entry that cannot be, a store with more than one row), for a
    // window that opens after they were reported.
    std::vector<std::string> standingFailures() const;

    // True when the day counted since the last start-up has ended (midnight
    // passed), by the same rule as the daily reset: a service that runs for
    // days starts the new day then.
    bool newDayBegun();

    // False until a start-up has read the row: a password never read matches nothing.
    bool passwordMatches(const std::string& typed);
    // Whether a start-up has read the row.
    bool rowRead() const { return passwordRead_; }
    // Writes the new allowance and, when given, the new password (hashed) in
    // one transaction, then runs the load routine again. The caller has
    // checked both with checkSettingsChange.
    void saveSettings(const std::string& allowance, const std::optional<std::string>& newPassword);

    // Extra time for today only, added to what is left and saved at once
    // (at most "99:59"); the next daily reset gives the allowance again.
    // Whether the count runs is left as it was.
    void grantExtra(int seconds);
    // The time left today set to seconds (at most "99:59", what the display shows).
    void setLeft(int seconds);
    // Seconds taken back from what is left today, never below none.
    void takeBack(int seconds);

    std::int32_t CountMinutes = 0;
    std::int32_t CountSeconds = 0;
    std::string CachedDate;
    std::string CachedSetTime;
    std::string CachedRemaining;
    std::string CachedPassword;

private:
    void setDisplay(const std::string& text);
    void MaskEdit1Change();
    void writeAutostartEntry();
    void saveTick(const std::string& display);
    void reportSaveFailure(const VespraError& error);
    // The daily reset's rule: a later day, or a stored day so far ahead that
    // the clock must have been wrong then. A clock stepped back by a day
    // gives nothing back.
    bool isNewDay(const std::string& today, const std::string& stored);

    SettingsStore& store_;
    Passwords& passwords_;
    Clock& clock_;
    Autostart& autostart_;
    ShutdownLauncher& shutdown_;
    MainView& view_;
    std::filesystem::path executable_;
    // A failure that repeats every second (or at every reload) is reported at
    // the start of each run of failures only.
    // Each failure's text while it holds; empty when it does not.
    std::string saveFailure_;
    std::string autostartFailure_;
    std::string storeWarning_;
    bool passwordRead_ = false;
    int savesSinceFlush_ = 0;
    // Today's date text while the daily reset could not be written: the count
    // goes on from the allowance, and each tick tries the reset again.
    std::optional<std::string> pendingReset_;
    // The day the last start-up counted for.
    std::string dayCounted_;
};

}  // namespace vespra
