// SPDX-License-Identifier: GPL-3.0-or-later
#include "sd_bus_loop.h"

#include <poll.h>
#include <time.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "log.h"

namespace vespra {

namespace {

constexpr const char* BusDriver = "org.freedesktop.DBus";

}  // namespace

// A callback's function, freed with its slot; the loop empties it first
// when it goes, so that nothing it holds (a caller's message, which holds
// the bus) keeps the bus from being freed.
struct SdBusLoop::Callback {
    SdBusLoop* loop;
    std::function<void(sd_bus_message*)> function;
};

namespace {

int run(sd_bus_message* message, void* callback, sd_bus_error*) {
    // sd-bus holds the slot (and so its callback) until the function returns.
    const auto& function = static_cast<SdBusLoop::Callback*>(callback)->function;
    if (function) function(message);
    return 0;
}

}  // namespace

SdBusLoop::Callback* SdBusLoop::hold(std::function<void(sd_bus_message*)> function) {
    auto* callback = new Callback{this, std::move(function)};
    callbacks_.insert(callback);
    return callback;
}

void SdBusLoop::freeWithSlot(sd_bus_slot* slot) {
    sd_bus_slot_set_destroy_callback(slot, [](void* userdata) {
        auto* callback = static_cast<Callback*>(userdata);
        callback->loop->callbacks_.erase(callback);
        delete callback;
    });
    // Floating: the bus holds the slot, and frees it when the call is
    // answered or the bus goes; the reference the call gave here is let go.
    sd_bus_slot_set_floating(slot, 1);
    sd_bus_slot_unref(slot);
}

void SdBusLoop::drop(Callback* callback) {
    callbacks_.erase(callback);
    delete callback;
}

std::unique_ptr<SdBusLoop> SdBusLoop::connect(const std::string& address, std::string& error, Kind kind) {
    sd_bus* bus = nullptr;
    int r = sd_bus_new(&bus);
    if (r >= 0) {
        const char* system = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
        r = sd_bus_set_address(bus, !address.empty() ? address.c_str()
                                    : system         ? system
                                                     : "unix:path=/run/dbus/system_bus_socket");
    }
    if (r >= 0) r = sd_bus_set_bus_client(bus, kind == Kind::Bus);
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
    for (Callback* callback : callbacks_) callback->function = nullptr;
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

void SdBusLoop::call(const char* destination, const char* path, const char* interface, const char* member,
                     const Append& append, Answer answer, std::uint64_t timeoutUs) {
    sd_bus_message* message = nullptr;
    int r = sd_bus_message_new_method_call(bus_, &message, destination, path, interface, member);
    if (r >= 0) r = sd_bus_message_set_auto_start(message, 0);
    if (r >= 0 && append) r = append(message);
    if (r >= 0 && !answer) {
        r = sd_bus_message_set_expect_reply(message, 0);
        if (r >= 0) r = sd_bus_send(bus_, message, nullptr);
    } else if (r >= 0) {
        Callback* callback = hold(std::move(answer));
        sd_bus_slot* slot = nullptr;
        r = sd_bus_call_async(bus_, &slot, message, &run, callback, timeoutUs);
        if (r >= 0) {
            freeWithSlot(slot);
        } else {
            answer = std::move(callback->function);
            drop(callback);
        }
    }
    sd_bus_message_unref(message);
    sent();
    if (r < 0) {
        qCDebug(logBus) << "could not call" << member << "of" << destination << ":" << std::strerror(-r);
        if (answer) answer(nullptr);
    }
}

void SdBusLoop::onSignal(const char* sender, const char* path, bool pathNamespace, const char* interface,
                         const char* member, std::function<void(sd_bus_message*)> signal) {
    const std::string from = sender;
    if (from != BusDriver) follow(from);
    std::string rule = "type='signal',sender='" + from + "',interface='" + interface + "',member='" + member + "'";
    if (path) rule += std::string(pathNamespace ? ",path_namespace='" : ",path='") + path + "'";
    Callback* callback = hold([this, from, signal = std::move(signal)](sd_bus_message* message) {
        if (sentBy(message, from)) signal(message);
    });
    sd_bus_slot* slot = nullptr;
    const int r = sd_bus_add_match_async(bus_, &slot, rule.c_str(), &run, nullptr, callback);
    if (r < 0) {
        drop(callback);
        qCWarning(logBus) << "cannot follow" << member << "of" << sender << ":" << std::strerror(-r);
    } else {
        freeWithSlot(slot);
    }
    sent();
}

bool SdBusLoop::sentBy(sd_bus_message* message, const std::string& sender) const {
    const char* from = sd_bus_message_get_sender(message);
    if (!from) return false;
    if (sender == BusDriver) return sender == from;
    const auto owner = owners_.find(sender);
    return owner != owners_.end() && !owner->second.empty() && owner->second == from;
}

void SdBusLoop::follow(const std::string& name) {
    if (owners_.count(name)) return;
    owners_[name];
    // Its owner from now on, then its owner now: a change that comes first is not lost.
    Callback* changed = hold([this, name](sd_bus_message* message) {
        const char *changedName = nullptr, *oldOwner = nullptr, *newOwner = nullptr;
        if (!sentBy(message, BusDriver) ||
            sd_bus_message_read(message, "sss", &changedName, &oldOwner, &newOwner) < 0 || name != changedName)
            return;
        owners_[name] = newOwner;
    });
    const std::string rule =
        "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
        "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='" +
        name + "'";
    sd_bus_slot* slot = nullptr;
    if (sd_bus_add_match_async(bus_, &slot, rule.c_str(), &run, nullptr, changed) < 0)
        drop(changed);
    else
        freeWithSlot(slot);
    call(
        BusDriver, "/org/freedesktop/DBus", BusDriver, "GetNameOwner",
        [name](sd_bus_message* m) { return sd_bus_message_append(m, "s", name.c_str()); },
        [this, name](sd_bus_message* reply) {
            const char* owner = nullptr;
            if (reply && !sd_bus_message_is_method_error(reply, nullptr) &&
                sd_bus_message_read(reply, "s", &owner) >= 0 && owners_[name].empty())
                owners_[name] = owner;
        });
}

}  // namespace vespra
