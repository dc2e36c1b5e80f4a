// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

namespace vespra {

// A once-a-second tick that keeps the pace of the monotonic clock: a second
// the thread was kept from (a flood of calls, a loaded machine) is ticked at
// the next one, up to MostAtOnce, and the part of a second counted before a
// stop is carried to the next start, so that neither keeping the guard busy
// nor stopping and starting the count (a session that comes and goes, a
// screen locked and unlocked) gives time back. The tick may stop itself from
// inside `each`.
class PacedTick final : public QObject {
public:
    explicit PacedTick(std::function<void()> each, QObject* parent = nullptr);
    void start();
    void stop();
    bool isActive() const { return timer_.isActive(); }
    // Seconds the count missed before it could run (a guard killed, and
    // started again while the session went on): ticked at once, as a stall's
    // are, within the start or, when ticking already, within this call.
    void owe(int seconds);
    // After several ticks at once (seconds owed, or a stall's): a count
    // written only now and then is written, for those seconds are older than
    // any write after them would say.
    std::function<void()> afterBurst;

    // An hour: more than any stall of a running guard; a machine that slept
    // is not behind (the monotonic clock stops while it sleeps).
    static constexpr int MostAtOnce = 3600;
    // A timer that fires a little early still ticks then.
    static constexpr int EarlyMs = 50;

private:
    void fired();
    void arm();

    std::function<void()> each_;
    QTimer timer_;
    QElapsedTimer counted_;
    qint64 nextAt_ = 0;
    // What was counted of the second under way when the tick stopped.
    qint64 carriedMs_ = 0;
    int owedSeconds_ = 0;
    // Ticking now: what `each` owes is ticked by the loop under way.
    bool inside_ = false;
};

}  // namespace vespra
