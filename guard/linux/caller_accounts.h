// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace vespra {

// The account behind each caller's bus connection, learned without waiting:
// asked of the bus asynchronously once per connection and kept until the
// connection goes. A caller's account cannot change while it is connected.
class CallerAccounts final : public QObject {
    Q_OBJECT

public:
    using Answer = std::function<void(std::optional<uint>)>;

    explicit CallerAccounts(QDBusConnection bus, QObject* parent = nullptr);

    // Calls answer with the account of the unique name, or empty when the bus
    // could not say; at once when it is known.
    void accountOf(const QString& uniqueName, Answer answer);

    // Told of each connection that has left the bus.
    std::function<void(const QString& uniqueName)> onGone;

private slots:
    void nameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

private:
    QDBusConnection bus_;
    std::map<QString, uint> known_;
    std::map<QString, std::vector<Answer>> asking_;
};

}  // namespace vespra
