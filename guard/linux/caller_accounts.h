// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "sd_bus_loop.h"

namespace vespra {

// The account behind each caller's bus connection, learned without waiting:
// asked of the bus asynchronously once per connection and kept until the
// connection goes. A caller's account cannot change while it is connected.
class CallerAccounts final {
public:
    using Answer = std::function<void(std::optional<uint>)>;

    explicit CallerAccounts(SdBusLoop& bus);

    // Calls answer with the account of the unique name, or empty when the bus
    // could not say; at once when it is known.
    void accountOf(const QString& uniqueName, Answer answer);

    // Told of each connection that has left the bus.
    std::function<void(const QString& uniqueName)> onGone;

private:
    SdBusLoop& bus_;
    std::map<QString, uint> known_;
    std::map<QString, std::vector<Answer>> asking_;
};

}  // namespace vespra
