// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "guard_logic.h"

namespace vespra::test {

// Each caller's account as a transport would learn it; an administrator's yes per caller.
class FakeCallers final : public Callers {
public:
    std::map<CallerId, std::uint32_t> accounts;
    std::map<CallerId, bool> vouched;
    // Answers that wait in `waiting` until answerAll: with late, who calls
    // (a slow bus); with silentPolkit, an administrator's yes (an
    // authentication agent that does not answer).
    bool late = false;
    bool silentPolkit = false;
    std::vector<std::function<void()>> waiting;
    void accountOf(const CallerId& caller, std::function<void(std::optional<std::uint32_t>)> answer) override {
        const auto found = accounts.find(caller);
        const auto account = found == accounts.end() ? std::nullopt : std::optional<std::uint32_t>(found->second);
        if (late) return waiting.push_back([answer, account] { answer(account); });
        answer(account);
    }
    // Callers that are the parent's in every call (an elevated administrator's own connection).
    std::set<CallerId> parents;
    bool speaksAsParent(const CallerId& caller) override { return parents.count(caller) != 0; }
    void authorise(const CallerId& caller, std::function<void(bool)> answer) override {
        const bool yes = vouched.count(caller) && vouched[caller];
        if (silentPolkit) return waiting.push_back([answer, yes] { answer(yes); });
        answer(yes);
    }
    void answerAll() {
        late = silentPolkit = false;
        while (!waiting.empty()) {
            auto next = std::move(waiting.front());
            waiting.erase(waiting.begin());
            next();
        }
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
