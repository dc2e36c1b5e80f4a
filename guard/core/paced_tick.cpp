// SPDX-License-Identifier: GPL-3.0-or-later
#include "paced_tick.h"

namespace vespra {

PacedTick::PacedTick(std::function<void()> each, QObject* parent) : QObject(parent), each_(std::move(each)) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, [this] { fired(); });
}

void PacedTick::start() {
    if (timer_.isActive()) return;
    counted_.start();
    nextAt_ = 1000;
    timer_.start();
}

void PacedTick::fired() {
    for (int ticks = 0; ticks < MostAtOnce && timer_.isActive() && counted_.elapsed() + EarlyMs >= nextAt_; ++ticks) {
        nextAt_ += 1000;
        each_();
    }
    // Behind by more than it may catch up with: the rest is not ticked.
    if (counted_.elapsed() >= nextAt_) nextAt_ = counted_.elapsed() / 1000 * 1000 + 1000;
}

}  // namespace vespra
