// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>

#include "caller_accounts.h"
#include "guard_logic.h"
#include "polkit_check.h"

namespace vespra {

// Who calls on the system bus: each caller's account asked of the bus, and
// the administrator's yes asked of polkit, on a connection of its own: the
// checks polkit keeps waiting (for an authentication agent that never
// answers) never fill the replies the guard's own connection may wait for.
class BusCallers final : public Callers {
public:
    BusCallers(QDBusConnection bus, QDBusConnection polkitBus) : accounts_(bus), polkit_(polkitBus) {}
    void accountOf(const CallerId& caller, std::function<void(std::optional<std::uint32_t>)> answer) override;
    void authorise(const CallerId& caller, std::function<void(bool)> answer) override;
    // Told of each connection that has left the bus.
    void onGone(std::function<void(const QString&)> gone) { accounts_.onGone = std::move(gone); }

private:
    CallerAccounts accounts_;
    PolkitCheck polkit_;
};

// The guard's object on the system bus (/org/vespra/Guard), which the
// adaptor made from org.vespra.Guard.xml serves: the logic's state as
// properties, its signals, and its controls as methods. Nothing here waits on
// the bus: a method that needs the caller's account (or polkit's answer)
// replies later, when the bus has told.
class BusGuard final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_PROPERTY(QString Display READ display)
    Q_PROPERTY(bool StartEnabled READ startEnabled)
    Q_PROPERTY(bool Counting READ counting)
    Q_PROPERTY(QString TrayHint READ trayHint)
    Q_PROPERTY(QString Allowance READ allowance)
    Q_PROPERTY(QStringList Reports READ reports)

public:
    BusGuard(GuardLogic& logic, QDBusConnection bus, QObject* parent = nullptr);

    QString display() const { return logic_.display(); }
    bool startEnabled() const { return logic_.startEnabled(); }
    bool counting() const { return logic_.counting(); }
    QString trayHint() const { return logic_.trayHint(); }
    QString allowance() const { return logic_.allowance(); }
    QStringList reports() const { return logic_.reports(); }

public slots:
    void Start();
    bool Pause(const QString& password);
    bool CheckPassword(const QString& password);
    QString SaveSettings(const QString& currentPassword, const QString& allowance, const QString& newPassword,
                         const QString& confirmation);
    bool Authorize();
    QString Mine(QString& display, bool& startEnabled, bool& counting, QString& trayHint);
    QList<QVariantMap> Accounts(const QString& password);
    QString SetAccount(const QString& password, uint account, const QString& kind, const QString& allowances,
                       const QString& hours);
    QString Grant(const QString& password, uint account, uint seconds);
    QString SetLeft(const QString& password, uint account, uint seconds);
    QString TakeBack(const QString& password, uint account, uint seconds);
    QList<QVariantMap> History(const QString& password, uint account, int days);

signals:
    void Changed(const QString& display, bool startEnabled, bool counting, const QString& trayHint);
    void ShowWindow();
    void Report(const QString& text);

private:
    // How an answer's value is sent: as it is, as several out arguments
    // (a list of them), or as a list of dictionaries (aa{sv}).
    enum class Shape { One, Several, Dictionaries };
    // The reply to the message being handled, sent when the logic answers.
    GuardReply later(Shape shape = Shape::One);
    // AccountChanged and AccountShowWindow go to one window's connection only.
    void sendTo(const CallerId& target, const char* member, const QList<QVariant>& arguments);

    GuardLogic& logic_;
    QDBusConnection bus_;
};

}  // namespace vespra
