// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <systemd/sd-bus.h>

#include <functional>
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
    // in error, when it cannot.
    static std::unique_ptr<SdBusLoop> connect(const std::string& address, std::string& error);
    ~SdBusLoop() override;

    sd_bus* bus() const { return bus_; }
    // The loop's interest after anything was sent outside a round: what
    // sd-bus could not write at once is written when the socket takes it.
    void sent();
    // Told once when the connection to the bus is lost.
    std::function<void()> onLost;

    // Messages served in one round before the event loop runs again.
    static constexpr int MostPerRound = 64;

private:
    explicit SdBusLoop(sd_bus* bus);
    void serve();
    void rearm();

    sd_bus* bus_;
    std::unique_ptr<QSocketNotifier> readable_;
    std::unique_ptr<QSocketNotifier> writable_;
    QTimer due_;
    QTimer again_;
    bool lost_ = false;
};

}  // namespace vespra
