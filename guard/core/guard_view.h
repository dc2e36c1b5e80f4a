// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>

#include "message_text.h"
#include "ports.h"

namespace vespra {

// What the guard's engine shows: the state every window mirrors.
struct GuardState {
    std::string display = "00:00";
    bool startEnabled = false;
    bool counting = false;
    std::string trayHint = VESPRA_TEXT("钟卫");
    bool operator==(const GuardState&) const = default;
};

// The guard engine's view: no window, only the state, and hooks for what a
// window would do (tick on or off, come back at one minute, report).
class GuardView final : public MainView {
public:
    std::function<void(bool)> onTickEnabled;
    std::function<void()> onShowWindow;
    std::function<void(const std::string&)> onReport;

    // Display, start button and hint as the engine left them; counting is the guard's to fill in.
    GuardState shown() const { return shown_; }
    bool tickEnabled() const { return tickEnabled_; }

    std::string displayText() const override { return shown_.display; }
    void setDisplayText(const std::string& text) override { shown_.display = text; }
    void setStartEnabled(bool enabled) override { shown_.startEnabled = enabled; }
    void setTickEnabled(bool enabled) override;
    void setTrayHint(const std::string& hint) override { shown_.trayHint = hint; }
    void styleAsToolWindow() override {}
    void showNormal() override;
    void reportError(const std::string& text) override;

private:
    GuardState shown_;
    bool tickEnabled_ = false;
};

}  // namespace vespra
