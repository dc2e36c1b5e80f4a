// SPDX-License-Identifier: GPL-3.0-or-later
#include "sd_bus_loop.h"

#include <poll.h>
#include <time.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "log.h"

namespace vespra {

std::unique_ptr<SdBusLoop> SdBusLoop::connect(const std::string& address, std::string& error) {
    sd_bus* bus = nullptr;
    int r = sd_bus_new(&bus);
    if (r >= 0) {
        const char* system = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
        r = sd_bus_set_address(bus, !address.empty() ? address.c_str()
                                    : system         ? system
                                                     : "unix:path=/run/dbus/system_bus_socket");
    }
    if (r >= 0) r = sd_bus_set_bus_client(bus, 1);
    // The guard decides who may do what, by the caller's account and
    // polkit: sd-bus asks nothing of the bus on its own (its own check
    // would wait on the bus for each caller's credentials).
    if (r >= 0) r = sd_bus_set_trusted(bus, 1);
    if (r >= 0) r = sd_bus_start(bus);
    if (r < 0) {
        error = std::strerror(-r);
        sd_bus_unref(bus);
        return nullptr;
    }
    return std::unique_ptr<SdBusLoop>(new SdBusLoop(bus));
}

SdBusLoop::SdBusLoop(sd_bus* bus) : bus_(bus) {
    const int fd = sd_bus_get_fd(bus_);
    readable_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    writable_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    writable_->setEnabled(false);
    QObject::connect(readable_.get(), &QSocketNotifier::activated, this, [this] { serve(); });
    QObject::connect(writable_.get(), &QSocketNotifier::activated, this, [this] { serve(); });
    due_.setSingleShot(true);
    QObject::connect(&due_, &QTimer::timeout, this, [this] { serve(); });
    again_.setSingleShot(true);
    again_.setInterval(0);
    QObject::connect(&again_, &QTimer::timeout, this, [this] { serve(); });
    rearm();
}

SdBusLoop::~SdBusLoop() {
    readable_.reset();
    writable_.reset();
    sd_bus_flush_close_unref(bus_);
}

void SdBusLoop::sent() {
    if (!lost_) rearm();
}

void SdBusLoop::serve() {
    if (lost_) return;
    int r = 0;
    for (int served = 0; served < MostPerRound; ++served) {
        r = sd_bus_process(bus_, nullptr);
        if (r <= 0) break;
    }
    if (r < 0) {
        lost_ = true;
        readable_->setEnabled(false);
        writable_->setEnabled(false);
        due_.stop();
        qCCritical(logBus).noquote() << "the connection to the bus was lost:" << std::strerror(-r);
        if (onLost) onLost();
        return;
    }
    // More may be read already, where the socket no longer tells: another
    // round, after the loop has run what is due.
    if (r > 0) again_.start();
    rearm();
}

void SdBusLoop::rearm() {
    const int events = sd_bus_get_events(bus_);
    writable_->setEnabled(events > 0 && (events & POLLOUT));
    std::uint64_t until = 0;
    if (sd_bus_get_timeout(bus_, &until) < 0 || until == UINT64_MAX) return due_.stop();
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t nowUs = std::uint64_t(now.tv_sec) * 1000000u + std::uint64_t(now.tv_nsec) / 1000u;
    const std::uint64_t waitMs = until > nowUs ? (until - nowUs + 999) / 1000 : 0;
    due_.start(int(waitMs > 60000 ? 60000 : waitMs));
}

}  // namespace vespra
