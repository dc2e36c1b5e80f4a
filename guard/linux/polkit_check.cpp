// SPDX-License-Identifier: GPL-3.0-or-later
#include "polkit_check.h"

#include <cstdint>

namespace vespra {
namespace {

constexpr std::uint32_t AllowUserInteraction = 1;
// Long enough for a person to type the administrator's password; an
// authentication agent that never answers is given up on then.
constexpr std::uint64_t PersonTimeoutUs = 2ull * 60 * 1000 * 1000;

}  // namespace

void PolkitCheck::authorise(const QString& uniqueName, std::function<void(bool)> answer) {
    const QByteArray name = uniqueName.toLatin1();
    bus_.call(
        "org.freedesktop.PolicyKit1", "/org/freedesktop/PolicyKit1/Authority", "org.freedesktop.PolicyKit1.Authority",
        "CheckAuthorization",
        [name](sd_bus_message* call) {
            // The subject (sa{sv}): the caller's bus connection; no details; no cancellation id.
            return sd_bus_message_append(call, "(sa{sv})sa{ss}us", "system-bus-name", 1, "name", "s", name.constData(),
                                         ManageAction, 0, AllowUserInteraction, "");
        },
        [answer = std::move(answer)](sd_bus_message* reply) {
            // (bba{ss}): is_authorized, is_challenge, details
            int authorised = 0;
            if (!reply || sd_bus_message_is_method_error(reply, nullptr) ||
                sd_bus_message_enter_container(reply, 'r', "bba{ss}") < 0 ||
                sd_bus_message_read_basic(reply, 'b', &authorised) < 0)
                authorised = 0;
            answer(authorised != 0);
        },
        PersonTimeoutUs);
}

}  // namespace vespra
