// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QVariantList>

#include <string_view>

#include "guard_logic.h"

namespace vespra {

// The contract's methods, each to the logic's control of the same name: the
// one table a transport dispatches from, whatever carries the call. The
// arguments are the method's in arguments in order, already checked against
// its signature by the transport: a text as a QString, a 'u' as a uint, an
// 'i' as an int. Every answer goes to reply; a method with nothing to answer
// answers true, which a transport with no value to send drops.
// False, and nothing called, for a name that is not a method of the contract.
bool callLogic(GuardLogic& logic, const CallerId& caller, std::string_view method, const QVariantList& arguments,
               GuardReply reply);

}  // namespace vespra
