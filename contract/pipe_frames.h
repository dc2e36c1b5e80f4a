// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QVariantList>

#include <cstdint>

#include "guard_contract.h"

// How the contract travels on the Windows pipe: each message a JSON object
// after its length (four bytes, little-endian), at most LongestMessage long.
//   a call:    {"id": 7, "call": "Pause", "args": ["480759"]}   ("Properties": every property)
//   an answer: {"id": 7, "value": true} or {"id": 7, "error": "org.vespra.Guard.Error.…", "text": "…"}
//   a signal:  {"signal": "Changed", "args": ["59:58", false, true, "距离关机还有：59:58"]}
namespace vespra::pipe {

inline constexpr const char* PropertiesCall = "Properties";

QByteArray frame(const QJsonObject& message);

// Reads the messages out of what arrives, in whatever pieces it arrives.
class FrameReader {
public:
    enum class Status { Incomplete, Message, Broken };
    // The guard reads its callers' messages up to LongestMessage; a window
    // reads the guard's up to LongestAnswer.
    explicit FrameReader(std::uint32_t longest = contract::LongestMessage) : longest_(longest) {}
    void feed(const char* bytes, qsizetype size) { pending_.append(bytes, size); }
    // The next whole message; Broken (for good) when a length is over the cap
    // or a message is not a JSON object.
    Status next(QJsonObject& message);

private:
    QByteArray pending_;
    std::uint32_t longest_;
    bool broken_ = false;
};

// A call the contract has: a method of it (or "Properties"), an id, and
// arguments of the method's signature.
bool isContractCall(const QJsonObject& message);
// A contract call's arguments in order, as its signature has them: a text
// as a QString, a 'u' as a uint, an 'i' as an int, a 'b' as a bool. For a
// message that isContractCall took.
QVariantList argumentsOf(const QJsonObject& call);

}  // namespace vespra::pipe
