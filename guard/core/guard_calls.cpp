// SPDX-License-Identifier: GPL-3.0-or-later
#include "guard_calls.h"

#include <cstdint>

namespace vespra {

namespace {

struct Arguments {
    const QVariantList& list;
    QString text(int i) const { return list.value(i).toString(); }
    std::uint32_t number(int i) const { return list.value(i).toUInt(); }
    int signedNumber(int i) const { return list.value(i).toInt(); }
};

using Call = void (*)(GuardLogic&, const CallerId&, const Arguments&, GuardReply&&);

struct Entry {
    std::string_view method;
    Call call;
};

constexpr Entry Table[] = {
    {"Start",
     [](GuardLogic& logic, const CallerId& caller, const Arguments&, GuardReply&& reply) {
         logic.start(caller);
         reply(GuardAnswer{true, nullptr, {}});
     }},
    {"Pause", [](GuardLogic& logic, const CallerId& caller, const Arguments& a,
                 GuardReply&& reply) { logic.pause(caller, a.text(0), std::move(reply)); }},
    {"CheckPassword", [](GuardLogic& logic, const CallerId& caller, const Arguments& a,
                         GuardReply&& reply) { logic.checkPassword(caller, a.text(0), std::move(reply)); }},
    {"SaveSettings",
     [](GuardLogic& logic, const CallerId& caller, const Arguments& a, GuardReply&& reply) {
         logic.saveSettings(caller, a.text(0), a.text(1), a.text(2), a.text(3), std::move(reply));
     }},
    {"Authorize", [](GuardLogic& logic, const CallerId& caller, const Arguments&,
                     GuardReply&& reply) { logic.authorize(caller, std::move(reply)); }},
    {"Mine", [](GuardLogic& logic, const CallerId& caller, const Arguments&,
                GuardReply&& reply) { logic.mine(caller, std::move(reply)); }},
    {"Accounts", [](GuardLogic& logic, const CallerId& caller, const Arguments& a,
                    GuardReply&& reply) { logic.family().accounts(caller, a.text(0), std::move(reply)); }},
    {"SetAccount",
     [](GuardLogic& logic, const CallerId& caller, const Arguments& a, GuardReply&& reply) {
         logic.family().setAccount(caller, a.text(0), a.number(1), a.text(2), a.text(3), a.text(4), std::move(reply));
     }},
    {"Grant",
     [](GuardLogic& logic, const CallerId& caller, const Arguments& a, GuardReply&& reply) {
         logic.family().grant(caller, a.text(0), a.number(1), a.number(2), std::move(reply));
     }},
    {"SetLeft",
     [](GuardLogic& logic, const CallerId& caller, const Arguments& a, GuardReply&& reply) {
         logic.family().setLeft(caller, a.text(0), a.number(1), a.number(2), std::move(reply));
     }},
    {"TakeBack",
     [](GuardLogic& logic, const CallerId& caller, const Arguments& a, GuardReply&& reply) {
         logic.family().takeBack(caller, a.text(0), a.number(1), a.number(2), std::move(reply));
     }},
    {"History",
     [](GuardLogic& logic, const CallerId& caller, const Arguments& a, GuardReply&& reply) {
         logic.family().history(caller, a.text(0), a.number(1), a.signedNumber(2), std::move(reply));
     }},
};

}  // namespace

bool callLogic(GuardLogic& logic, const CallerId& caller, std::string_view method, const QVariantList& arguments,
               GuardReply reply) {
    // What the call reads or changes is the count of now, not of the last wake-up.
    logic.catchUp();
    for (const Entry& entry : Table)
        if (entry.method == method) {
            entry.call(logic, caller, Arguments{arguments}, std::move(reply));
            return true;
        }
    return false;
}

}  // namespace vespra
