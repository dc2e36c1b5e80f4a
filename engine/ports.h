// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "settings_row.h"

// The interfaces through which the engine reaches everything outside it. Each
// operation that can fail throws VespraError with a text for the parent.
namespace vespra {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // select * from 设置 (first row).
    virtual SettingsRow readRow() = 0;
    // What was off about the last read, though its row could be used (a
    // table with more than one row); empty when nothing was.
    virtual std::string lastReadWarning() const = 0;
    // update 设置 set 日期=?, 剩余时间=? where 设置时间=?  (remaining := setTime)
    virtual void resetDay(const std::string& today, const std::string& setTime) = 0;
    // update 设置 set 剩余时间=? where 设置时间=?
    // Every save reaches the system at once (a kill loses nothing saved); a
    // durable one is also on the disk when it returns (a power cut neither).
    virtual void saveRemaining(const std::string& remaining, const std::string& setTime, bool durable) = 0;
    // The count's save each second: saveRemaining, unless the store keeps it
    // waiting for a while (a guard whose restart charges what went unsaved).
    virtual void saveCount(const std::string& remaining, const std::string& setTime, bool durable) {
        saveRemaining(remaining, setTime, durable);
    }
    // update 设置 set 设置时间=?, 剩余时间=? where 设置时间=?
    virtual void saveAllowance(const std::string& allowance, const std::string& setTime) = 0;
    // update 设置 set 密码=? where 设置时间=?
    virtual void savePassword(const std::string& password, const std::string& allowance) = 0;
    // The two statements above in one transaction: both are written or neither.
    virtual void saveAllowanceAndPassword(const std::string& allowance, const std::string& setTime,
                                          const std::string& password) = 0;
    // The daily reset and the settings saves are durable. flush makes every
    // save so far durable too.
    virtual void flush() = 0;
    // What a store that keeps the count back (the guard's, which saves it
    // only now and then) has not written yet, written and durable; a store
    // that writes each save at once makes them durable (a flush).
    virtual void writeWaiting() { flush(); }
};

// The password as the store keeps it: never the password itself.
class Passwords {
public:
    virtual ~Passwords() = default;
    // A new password as it is to be stored.
    virtual std::string hash(const std::string& password) = 0;
    // True when the typed text is the password that was stored.
    virtual bool matches(const std::string& stored, const std::string& typed) = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    // Today's local date in the user's short date format.
    virtual std::string todayText() = 0;
    // The day a date text in that format names, as a count of days (any
    // epoch, the same for every text); empty when the text names no day.
    virtual std::optional<std::int64_t> dayNumber(const std::string& dateText) = 0;
};

class Autostart {
public:
    virtual ~Autostart() = default;
    // Makes sure the program is started at every log-on, from this executable.
    virtual void writeEntry(const std::filesystem::path& executable) = 0;
};

class ShutdownLauncher {
public:
    virtual ~ShutdownLauncher() = default;
    // Starts the shutdown command once, detached; never waits for it, never throws.
    virtual void launch() = 0;
};

// What the engine needs of the main window.
// Whose count a window shows: the machine's own (as the program was first
// made), a parent's account (never counted), or a child's own count.
// Whose count a window shows: the machine's own (no family), a parent's
// (never counted), a child's, or the machine's row shared by the accounts a
// family does not list (ended at zero while others have time).
enum class CountOwner { Machine, Parent, Child, Unlisted };

class MainView {
public:
    virtual ~MainView() = default;
    virtual std::string displayText() const = 0;
    virtual void setDisplayText(const std::string& text) = 0;
    virtual void setStartEnabled(bool enabled) = 0;
    virtual void setTickEnabled(bool enabled) = 0;
    virtual void setTrayHint(const std::string& hint) = 0;
    // No taskbar button, alpha 225 of 255.
    virtual void styleAsToolWindow() = 0;
    // Shows a hidden window in its normal state, without forcing it to the front.
    virtual void showNormal() = 0;
    // The standard error report: a message box holding the text.
    virtual void reportError(const std::string& text) = 0;
    // The window's words for whose count it shows and what happens at its
    // end; the account's login name. A view without words ignores it.
    virtual void showOwner(CountOwner, const std::string& /*name*/) {}
    // The guard whose count the window shows is gone for now, or back: a
    // display that does not count on is said to be so.
    virtual void showGuardAway(bool /*away*/) {}
    // Whether each second of the count is seen: the window is on screen, or
    // the tray shows its hint without asking for it first. A view that
    // cannot tell says it is.
    virtual bool eachSecondSeen() const { return true; }
    // looked is called when that may have changed (the window shown or
    // hidden) and just before the tray shows its hint, for a count that
    // skipped the seconds no one saw to catch up first.
    virtual void onLooked(std::function<void()> /*looked*/) {}
};

}  // namespace vespra
