// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "ports.h"

namespace vespra::test {

// The main window as the engine sees it, with a record of what it was told.
class FakeView final : public MainView {
public:
    std::string display = "00:00";
    bool startEnabled = false;
    bool tick = false;
    std::string hint = "钟卫";
    int shownNormal = 0;
    bool styled = false;
    std::vector<std::string> reports;

    std::string displayText() const override { return display; }
    void setDisplayText(const std::string& text) override { display = text; }
    void setStartEnabled(bool enabled) override { startEnabled = enabled; }
    void setTickEnabled(bool enabled) override { tick = enabled; }
    void setTrayHint(const std::string& text) override { hint = text; }
    void styleAsToolWindow() override { styled = true; }
    void showNormal() override { ++shownNormal; }
    void reportError(const std::string& text) override { reports.push_back(text); }
};

}  // namespace vespra::test
