// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>
#include <map>

#include "guard_logic.h"

namespace vespra::test {

// Each caller's account as a transport would learn it; an administrator's yes per caller.
class FakeCallers final : public Callers {
public:
    std::map<CallerId, std::uint32_t> accounts;
    std::map<CallerId, bool> vouched;
    void accountOf(const CallerId& caller, std::function<void(std::optional<std::uint32_t>)> answer) override {
        const auto found = accounts.find(caller);
        answer(found == accounts.end() ? std::nullopt : std::optional<std::uint32_t>(found->second));
    }
    void authorise(const CallerId& caller, std::function<void(bool)> answer) override {
        answer(vouched.count(caller) && vouched[caller]);
    }
};

// Runs the event loop until done says so (or ms have passed); whether it did.
inline bool waitFor(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return done();
}

}  // namespace vespra::test
