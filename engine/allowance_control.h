// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>

#include "vespra_error.h"

namespace vespra {

// A password check refused because too many were asked for: not a wrong
// password. The text says so for the parent.
class ChecksRefused : public VespraError {
public:
    using VespraError::VespraError;
};

// What the two windows ask of the day's allowance. The program's own engine
// serves it when it counts by itself; the guard's proxy serves it when the
// guard counts. Failures throw VespraError with a text for the parent.
class AllowanceControl {
public:
    virtual ~AllowanceControl() = default;
    // Once, when the main window is made: the load routine, or the guard's state.
    virtual void startUp() = 0;
    // The tick timer fired (only the program's own engine enables it).
    virtual void tick() = 0;
    // "开始倒计时": resumes from the display, no password asked.
    virtual void start() = 0;
    // "取消关机": true, and the count stopped, when the password is right.
    virtual bool pause(const std::string& password) = 0;
    // The settings dialog's unlock rule, on every change of its password box.
    virtual bool unlocks(const std::string& password) = 0;
    // Whether the unlock rule is asked at every change of the box: the
    // program's own engine compares in memory; the guard takes each check as
    // an attempt (logged, and paced by the account's budget), so it is asked
    // once the parent has typed the whole password (Enter, or Tab onwards).
    virtual bool checksEachChange() const { return true; }
    // The allowance the dialog shows when it opens.
    virtual std::string allowance() = 0;
    // Checks the current password and both rules before anything is written,
    // then saves and starts the day's count again. Empty when saved, else the
    // refusal's text.
    virtual std::string saveSettings(const std::string& currentPassword, const std::string& allowance,
                                     const std::string& newPassword, const std::string& confirmation) = 0;
    // Whether checks refused as too many can be let through by the parent's
    // authorisation (the desktop's own dialog), and asking for it. done is
    // called later with whether it was given; nothing waits for it.
    virtual bool canAuthorise() const { return false; }
    virtual void authorise(std::function<void(bool)> done) { done(false); }
};

}  // namespace vespra
