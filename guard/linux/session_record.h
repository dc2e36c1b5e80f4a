// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "session_facts.h"

namespace vespra {

// A session as logind's record (/run/systemd/sessions/ID) tells it. logind
// writes its own keys first (UID, REMOTE, TYPE, ORIGINAL_TYPE, CLASS), and
// an owner's texts after them: a display set by the owner is written as it
// is (systemd 252), so an owner may add lines of its own ("CLASS=background",
// "UID=0"), which sd-login, taking a key's last line, believes. Each key's
// first line is logind's; a key written twice marks the record as tampered
// with (the facts are still logind's, but its time of making is not told).
struct SessionRecord {
    SessionFacts facts;
    bool tampered = false;
};

// Nothing when the record names no account or class (not one of logind's).
std::optional<SessionRecord> parseSessionRecord(std::string_view text);

// What of a record is read: logind's own keys are in its first few hundred bytes.
inline constexpr std::size_t MostRecordBytes = 64 * 1024;

}  // namespace vespra
