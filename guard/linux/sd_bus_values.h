// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QVariant>

#include <systemd/sd-bus.h>

#include <cstddef>
#include <string_view>

namespace vespra {

// The guard's answers and signals written into an sd-bus message as a
// signature has them: each complete type of signature from the value (or
// the list of values) given; a{sv}'s values by their own type (text, yes or
// no, the integers, a list of texts). A negative errno when a value does not
// fit its type.
int appendValues(sd_bus_message* message, std::string_view signature, const QVariantList& values);
int appendValue(sd_bus_message* message, std::string_view type, const QVariant& value);

// Whether a caller's text of UTF-8 can be within longest characters (four
// bytes each at most), read no further than that: a longer one is refused
// before it is turned into a QString.
bool mayFit(const char* text, std::size_t longest);

// The answer's value as the out signature has it: one complete type from
// the value itself, several from the value as a list.
int appendAnswer(sd_bus_message* message, std::string_view signature, const QVariant& value);

}  // namespace vespra
