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
    // Since the last second ticked; whole seconds slept through (their
    // caller should have caught up first) are owed to the next start, never
    // given back. From inside `each` the rest of a stall is dropped.
    const qint64 passedMs = std::max<qint64>(counted_.elapsed() - nextAt_ + 1000, 0);
    timer_.stop();
    if (!inside_) owedSeconds_ = int(std::min<qint64>(owedSeconds_ + passedMs / 1000, MostAtOnce));
    carriedMs_ = inside_ ? std::min<qint64>(passedMs, 999) : passedMs % 1000;
}

void PacedTick::arm() { arm(dueIn ? dueIn() : 1); }

void PacedTick::arm(int ahead) {
    ahead = std::clamp(ahead, 1, MostAtOnce);
    timer_.start(int(std::max<qint64>(nextAt_ + qint64(ahead - 1) * 1000 - counted_.elapsed(), 0)));
}

int PacedTick::owed() const {
    if (!timer_.isActive() || inside_) return 0;
    const qint64 passed = counted_.elapsed() - nextAt_;
    return passed < 0 ? 0 : int(std::min<qint64>(passed / 1000 + 1, MostAtOnce));
}

void PacedTick::catchUp() {
    // Only seconds wholly past: one a timer would tick a little early waits for it.
    if (owed() > 0) tickDue(0);
}

void PacedTick::fired() { tickDue(EarlyMs); }

void PacedTick::tickDue(qint64 earlyMs) {
    carriedMs_ = 0;
    timer_.start(0);  // active while it ticks: `each` may stop it
    inside_ = true;
    burstEarlyMs_ = earlyMs;
    int ticks = 0;
    for (; ticks < MostAtOnce && timer_.isActive() && counted_.elapsed() + earlyMs >= nextAt_; ++ticks) {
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
