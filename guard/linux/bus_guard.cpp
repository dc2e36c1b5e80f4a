// SPDX-License-Identifier: GPL-3.0-or-later
#include "bus_guard.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "guard_calls.h"
#include "guard_contract.h"
#include "log.h"
#include "sd_bus_values.h"

namespace vespra {

void BusCallers::accountOf(const CallerId& caller, std::function<void(std::optional<std::uint32_t>)> answer) {
    accounts_.accountOf(caller, [answer = std::move(answer)](std::optional<uint> uid) {
        answer(uid ? std::optional<std::uint32_t>(*uid) : std::nullopt);
    });
}

void BusCallers::authorise(const CallerId& caller, std::function<void(bool)> answer) {
    polkit_.authorise(caller, std::move(answer));
}

BusGuard::BusGuard(GuardLogic& logic, SdBusLoop& bus, QObject* parent) : QObject(parent), logic_(logic), loop_(bus) {
    // The object's table is the contract's: sd-bus refuses, unread, any
    // member or signature that is not in it. The contract's names and
    // signatures are string literals, there for the whole run.
    vtable_.push_back(SD_BUS_VTABLE_START(0));
    for (const contract::Member& member : contract::Members) {
        const char* name = member.name.data();
        const char* in = member.in.data();
        switch (member.kind) {
            case contract::Kind::Property:
                vtable_.push_back(SD_BUS_PROPERTY(name, in, &BusGuard::onProperty, 0, 0));
                break;
            case contract::Kind::Signal: vtable_.push_back(SD_BUS_SIGNAL(name, in, 0)); break;
            case contract::Kind::Method:
                vtable_.push_back(
                    SD_BUS_METHOD(name, in, member.out.data(), &BusGuard::onMethod, SD_BUS_VTABLE_UNPRIVILEGED));
                break;
        }
    }
    vtable_.push_back(SD_BUS_VTABLE_END);

    connect(&logic_, &GuardLogic::changed, this,
            [this](const QString& display, bool startEnabled, bool counting, const QString& trayHint) {
                emitSignal("Changed", nullptr, {display, startEnabled, counting, trayHint});
            });
    connect(&logic_, &GuardLogic::showWindow, this, [this] { emitSignal("ShowWindow", nullptr, {}); });
    connect(&logic_, &GuardLogic::report, this, [this](const QString& text) { emitSignal("Report", nullptr, {text}); });
    connect(&logic_, &GuardLogic::accountChanged, this,
            [this](const CallerId& target, const QString& kind, const QString& display, bool startEnabled,
                   bool counting, const QString& trayHint) {
                emitSignal("AccountChanged", target.toLatin1().constData(),
                           {kind, display, startEnabled, counting, trayHint});
            });
    connect(&logic_, &GuardLogic::accountShowWindow, this,
            [this](const CallerId& target) { emitSignal("AccountShowWindow", target.toLatin1().constData(), {}); });
}

BusGuard::~BusGuard() {
    *alive_ = false;
    sd_bus_slot_unref(slot_);
}

bool BusGuard::serve(QString& error) {
    int r =
        sd_bus_add_object_vtable(loop_.bus(), &slot_, contract::ObjectPath, contract::Interface, vtable_.data(), this);
    if (r >= 0) r = sd_bus_request_name(loop_.bus(), contract::ServiceName, 0);
    if (r < 0) error = QString::fromLocal8Bit(std::strerror(-r));
    loop_.sent();
    return r >= 0;
}

int BusGuard::onMethod(sd_bus_message* call, void* self, sd_bus_error*) {
    auto& guard = *static_cast<BusGuard*>(self);
    // sd-bus has matched the member and the whole signature to the table.
    const contract::Member* method = contract::method(sd_bus_message_get_member(call));
    const char* sender = sd_bus_message_get_sender(call);
    if (!method || !sender) return -EINVAL;
    QVariantList arguments;
    for (std::size_t i = 0; i < method->in.size(); ++i) {
        const char type = method->in[i];
        int r = 0;
        if (type == 's') {
            const char* text = nullptr;
            r = sd_bus_message_read_basic(call, 's', &text);
            if (r < 0) return r;
            if (!mayFit(text, method->longest[i])) {
                qCDebug(logBus).noquote()
                    << sender << "sent a text longer than" << method->name.data() << "reads: refused unread";
                const QByteArray refusal = tooLongRefusal().text.toUtf8();
                return sd_bus_reply_method_errorf(call, contract::InvalidArgumentError, "%s", refusal.constData());
            }
            arguments << QString::fromUtf8(text);
        } else if (type == 'u') {
            std::uint32_t number = 0;
            r = sd_bus_message_read_basic(call, 'u', &number);
            arguments << uint(number);
        } else if (type == 'i') {
            std::int32_t number = 0;
            r = sd_bus_message_read_basic(call, 'i', &number);
            arguments << int(number);
        } else {
            r = -EINVAL;
        }
        if (r < 0) return r;
    }
    callLogic(guard.logic_, QString::fromLatin1(sender), method->name, arguments,
              guard.later(call, method->out.data()));
    return 1;
}

int BusGuard::onProperty(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply, void* self,
                         sd_bus_error*) {
    GuardLogic& logic = static_cast<BusGuard*>(self)->logic_;
    logic.catchUp();
    const std::string_view name = property;
    if (name == "Display") return appendValue(reply, "s", logic.display());
    if (name == "StartEnabled") return appendValue(reply, "b", logic.startEnabled());
    if (name == "Counting") return appendValue(reply, "b", logic.counting());
    if (name == "TrayHint") return appendValue(reply, "s", logic.trayHint());
    if (name == "Allowance") return appendValue(reply, "s", logic.allowance());
    if (name == "Reports") return appendValue(reply, "as", logic.reports());
    return -ENOENT;
}

void BusGuard::emitSignal(const char* member, const char* target, const QVariantList& arguments) {
    const contract::Member* signal = nullptr;
    for (const contract::Member& m : contract::Members)
        if (m.kind == contract::Kind::Signal && m.name == member) signal = &m;
    sd_bus_message* message = nullptr;
    int r = sd_bus_message_new_signal(loop_.bus(), &message, contract::ObjectPath, contract::Interface, member);
    if (r >= 0 && target) r = sd_bus_message_set_destination(message, target);
    if (r >= 0 && signal) r = appendValues(message, signal->in, arguments);
    if (r >= 0) r = sd_bus_send(loop_.bus(), message, nullptr);
    if (r < 0) qCWarning(logBus) << "could not send" << member << "to the windows:" << std::strerror(-r);
    sd_bus_message_unref(message);
    loop_.sent();
}

GuardReply BusGuard::later(sd_bus_message* call, const char* outSignature) {
    // Only a call whose texts fit is held: its whole message is small.
    std::shared_ptr<sd_bus_message> held(sd_bus_message_ref(call), sd_bus_message_unref);
    return [this, alive = std::weak_ptr<bool>(alive_), held, outSignature](const GuardAnswer& answer) {
        if (alive.expired()) return;
        int r = 0;
        if (answer.error) {
            const QByteArray text = answer.text.toUtf8();
            r = sd_bus_reply_method_errorf(held.get(), answer.error, "%s", text.constData());
        } else {
            sd_bus_message* reply = nullptr;
            r = sd_bus_message_new_method_return(held.get(), &reply);
            if (r >= 0) r = appendAnswer(reply, outSignature, answer.value);
            if (r >= 0) r = sd_bus_send(loop_.bus(), reply, nullptr);
            sd_bus_message_unref(reply);
        }
        if (r < 0) qCDebug(logBus) << "an answer could not be sent:" << std::strerror(-r);
        loop_.sent();
    };
}

}  // namespace vespra
