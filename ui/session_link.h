// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>

namespace vespra {

// One window per session: the first start of the program in a session holds
// the session's name; a later start asks it to show its window, and ends.
class SessionLink {
public:
    virtual ~SessionLink() = default;
    // What this start does when a later one asks for the window.
    virtual void onShowAsked(std::function<void()> show) = 0;
};

// Where no other start can be found or asked: this one runs on its own.
class UnlinkedSession final : public SessionLink {
public:
    void onShowAsked(std::function<void()>) override {}
};

// Claims the session for this start. Empty when another start holds it: that
// one has been asked to show its window, and this one ends. Where the session
// cannot be asked (no session bus), a link that is never asked: this start runs.
std::unique_ptr<SessionLink> claimSession();

}  // namespace vespra
