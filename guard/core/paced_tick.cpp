// SPDX-License-Identifier: GPL-3.0-or-later
#include "paced_tick.h"

#include <algorithm>

namespace vespra {

PacedTick::PacedTick(std::function<void()> each, QObject* parent) : QObject(parent), each_(std::move(each)) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { fired(); });
}

void PacedTick::start() {
    if (timer_.isActive()) return;
    counted_.start();
    nextAt_ = 1000 - carriedMs_ - qint64(owedSeconds_) * 1000;
    const bool owed = owedSeconds_ > 0;
    owedSeconds_ = 0;
    // Seconds owed are ticked (and so saved) before anything else runs: a
    // guard killed again before the next turn of its loop loses none of them.
    if (owed) return fired();
    arm();
}

void PacedTick::owe(int seconds) {
    seconds = std::clamp(seconds, 0, MostAtOnce);
    if (!timer_.isActive()) {
        owedSeconds_ = std::min(owedSeconds_ + seconds, MostAtOnce);
        return;
    }
    nextAt_ -= qint64(seconds) * 1000;
    if (seconds > 0 && !inside_) return fired();
    arm();
}

void PacedTick::stop() {
    if (!timer_.isActive()) return;
    timer_.stop();
    carriedMs_ = std::clamp<qint64>(1000 - (nextAt_ - counted_.elapsed()), 0, 999);
}

void PacedTick::arm() { timer_.start(int(std::max<qint64>(nextAt_ - counted_.elapsed(), 0))); }

void PacedTick::fired() {
    carriedMs_ = 0;
    timer_.start(0);  // active while it ticks: `each` may stop it
    inside_ = true;
    int ticks = 0;
    for (; ticks < MostAtOnce && timer_.isActive() && counted_.elapsed() + EarlyMs >= nextAt_; ++ticks) {
        nextAt_ += 1000;
        each_();
    }
    inside_ = false;
    if (ticks > 1 && afterBurst) afterBurst();
    if (!timer_.isActive()) return;
    // Behind by more than it may catch up with: the rest is not ticked.
    if (counted_.elapsed() >= nextAt_) nextAt_ = counted_.elapsed() / 1000 * 1000 + 1000;
    arm();
}

}  // namespace vespra
