// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QJsonValue>

#include "guard_channel.h"

namespace vespra {

// A framed answer's value (the guard's socket, the pipe) as a bus reply has
// it: one out argument, or a method's several in order.
ChannelAnswer framedAnswer(const QString& method, const QJsonValue& value);

}  // namespace vespra
