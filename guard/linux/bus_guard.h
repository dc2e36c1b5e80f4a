// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <systemd/sd-bus.h>

#include <memory>
#include <vector>

#include "caller_accounts.h"
#include "guard_logic.h"
#include "polkit_check.h"
#include "sd_bus_loop.h"

namespace vespra {

// Who calls on the system bus: each caller's account asked of the bus, and
// the administrator's yes asked of polkit, on a connection of its own: the
// checks polkit keeps waiting (for an authentication agent that never
// answers) never fill the replies the guard's own connection may wait for.
class BusCallers final : public Callers {
public:
    BusCallers(SdBusLoop& bus, SdBusLoop& polkitBus) : accounts_(bus), polkit_(polkitBus) {}
    void accountOf(const CallerId& caller, std::function<void(std::optional<std::uint32_t>)> answer) override;
    void authorise(const CallerId& caller, std::function<void(bool)> answer) override;
    // Told of each connection that has left the bus.
    void onGone(std::function<void(const QString&)> gone) { accounts_.onGone = std::move(gone); }

private:
    CallerAccounts accounts_;
    PolkitCheck polkit_;
};

// The guard's object on the bus (/org/vespra/Guard, org.vespra.Guard), as
// the contract's table has it: its properties, its signals, and its methods,
// each dispatched to the logic from the table. A call is checked against the
// table before a byte of its body is read: a member or signature the table
// does not have is refused by sd-bus unread, and a text is read only up to
// what its argument may be (a longer one reaches the logic cut, still too
// long, and is refused there). Nothing here waits on the bus: a method that
// needs the caller's account (or polkit's answer) replies later.
class BusGuard final : public QObject {
    Q_OBJECT

public:
    BusGuard(GuardLogic& logic, SdBusLoop& bus, QObject* parent = nullptr);
    ~BusGuard() override;
    // Serves the object and owns the service's name; false, with the reason
    // in error, when the bus refuses either.
    bool serve(QString& error);

private:
    static int onMethod(sd_bus_message* call, void* self, sd_bus_error* error);
    static int onProperty(sd_bus* bus, const char* path, const char* interface, const char* property,
                          sd_bus_message* reply, void* self, sd_bus_error* error);
    void emitSignal(const char* member, const char* target, const QVariantList& arguments);
    GuardReply later(sd_bus_message* call, const char* outSignature);

    GuardLogic& logic_;
    SdBusLoop& loop_;
    std::vector<sd_bus_vtable> vtable_;
    sd_bus_slot* slot_ = nullptr;
    // Replies to calls still unanswered when the object goes are dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vespra
