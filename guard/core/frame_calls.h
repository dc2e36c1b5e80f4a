// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QJsonObject>
#include <QObject>

#include <functional>

#include "guard_logic.h"

namespace vespra {

// The contract's calls and signals as frames (pipe_frames.h), whichever
// stream carries them: the named pipe on Windows, the guard's own socket on
// Linux. The transport reads and bounds each message, and knows its caller;
// what a call does and what every window is told is decided here, once.

// A call of the contract (pipe::isContractCall took it): "Properties" answered
// from the logic, a method through the logic's table. False, and nothing
// answered, for a call that is neither.
bool answerFrameCall(GuardLogic& logic, const CallerId& caller, const QJsonObject& call,
                     std::function<void(const QJsonObject&)> send);

// The guard's signals as frames: each window's count to every connection,
// a listed account's to that account's connection only. Sent while context lives.
void forwardSignalFrames(GuardLogic& logic, QObject* context, std::function<void(const QJsonObject&)> toEveryone,
                         std::function<void(const CallerId&, const QJsonObject&)> toOne);

}  // namespace vespra
