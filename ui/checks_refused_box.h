// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

#include "allowance_control.h"

namespace vespra {

// The box for checks refused as too many: the guard's text, and where the
// control can lift the budget, the offer to ask the parent's authorisation
// (the desktop's own dialog). authorised runs once it is given. Does not
// block, as every box of the program.
void showChecksRefused(AllowanceControl& control, const QString& text, std::function<void()> authorised);

}  // namespace vespra
