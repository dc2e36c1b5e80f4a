// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <systemd/sd-bus.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>

namespace vespra {

// One sd-bus connection to the system bus (or a test's), served from Qt's
// event loop. sd-bus reads a message's header before its body, and turns
// nothing of the body into values until it is asked to: a message that
// nothing here asked for is dropped or refused unread, whatever its size.
// A round serves a bounded number of messages, then lets the loop run the
// count's timers before the next.
class SdBusLoop final : public QObject {
    Q_OBJECT

public:
    // Connects to address (empty: the system bus); empty, with the reason
    // in error, when it cannot. A peer is no bus: a program's own socket
    // (systemd's), which is spoken to directly, with no name of its own.
    enum class Kind { Bus, Peer };
    static std::unique_ptr<SdBusLoop> connect(const std::string& address, std::string& error, Kind kind = Kind::Bus);
    ~SdBusLoop() override;

    sd_bus* bus() const { return bus_; }
    // The loop's interest after anything was sent outside a round: what
    // sd-bus could not write at once is written when the socket takes it.
    void sent();
    // Told once when the connection to the bus is lost.
    std::function<void()> onLost;

    // A method call, its arguments written by append (may be empty); answer
    // gets the reply (a method return or an error), or nullptr when the call
    // could not be sent. An empty answer asks for no reply at all. timeoutUs
    // 0: sd-bus's own (25 s).
    using Append = std::function<int(sd_bus_message*)>;
    using Answer = std::function<void(sd_bus_message* reply)>;
    void call(const char* destination, const char* path, const char* interface, const char* member,
              const Append& append, Answer answer, std::uint64_t timeoutUs = 0);
    // The signals of sender (a well-known name, whose owner is followed, or
    // the bus itself, org.freedesktop.DBus) on path (or, when pathNamespace,
    // under it), of interface and member. A signal any other connection
    // sends, to this one alone, that only looks like one of them (the bus
    // delivers a signal addressed to a connection whatever its rules) is
    // dropped unread.
    void onSignal(const char* sender, const char* path, bool pathNamespace, const char* interface, const char* member,
                  std::function<void(sd_bus_message*)> signal);
    // Whether the message was sent by sender's owner now (or by the bus itself).
    bool sentBy(sd_bus_message* message, const std::string& sender) const;

    // Messages served in one round before the event loop runs again.
    static constexpr int MostPerRound = 64;

    struct Callback;

private:
    explicit SdBusLoop(sd_bus* bus);
    void serve();
    void rearm();
    // Follows who owns the well-known name, from now on.
    void follow(const std::string& name);
    // A slot's callback, kept until its slot is freed (freeWithSlot makes
    // the slot the bus's own) or dropped when no slot was made.
    Callback* hold(std::function<void(sd_bus_message*)> function);
    void freeWithSlot(sd_bus_slot* slot);
    void drop(Callback* callback);

    std::set<Callback*> callbacks_;

    std::map<std::string, std::string> owners_;

    sd_bus* bus_;
    std::unique_ptr<QSocketNotifier> readable_;
    std::unique_ptr<QSocketNotifier> writable_;
    QTimer due_;
    QTimer again_;
    bool lost_ = false;
};

}  // namespace vespra
