// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>

#include "guard_channel.h"

namespace vespra {

// The guard on a bus (the system bus, or a test's): each call a method call
// to its name, answered by its reply or its error.
class BusChannel final : public GuardChannel {
public:
    explicit BusChannel(QDBusConnection bus) : bus_(std::move(bus)) {}

    ChannelAnswer call(const QString& method, const QList<QVariant>& arguments, int timeoutMs) override;
    ChannelAnswer properties(int timeoutMs) override;
    bool isSystemAccount() const override;

private:
    ChannelAnswer send(const QDBusMessage& message, int timeoutMs);

    QDBusConnection bus_;
};

}  // namespace vespra
