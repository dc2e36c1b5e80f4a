// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace vespra {

// A once-a-second tick that keeps the pace of the monotonic clock: a second
// the thread was kept from (a flood of calls, a loaded machine) is ticked at
// the next one, up to MostAtOnce, and the part of a second counted before a
// stop is carried to the next start, so that neither keeping the guard busy
// nor stopping and starting the count (a session that comes and goes, a
// screen locked and unlocked) gives time back. The tick may stop itself from
// inside `each`. Where nothing needs a second at its own moment, the thread
// sleeps: `dueIn` says how many seconds ahead the next one that does is,
// and the seconds before it are ticked then, or when catchUp is called
// (something is about to read or change what they count).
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
    // How many seconds ahead (1: the next) the next tick is that must run at
    // its own second; asked after each wake-up. None: every second.
    std::function<int()> dueIn;
    // The seconds that have passed, ticked now (never inside `each`).
    void catchUp();
    // What `dueIn` says may have changed: the wake-up is set again, this many seconds ahead.
    void rearm(int dueIn) {
        if (timer_.isActive() && !inside_) arm(dueIn);
    }
    // Inside `each` now.
    bool ticking() const { return inside_; }
    // How many whole seconds have passed that are not ticked yet.
    int owed() const;
    // Inside `each`: another second of the same wake-up comes right after
    // this one, which is not the present yet.
    bool moreDue() const { return secondsBehind() > 0; }
    // Inside `each`: how many seconds of this wake-up come after this one.
    int secondsBehind() const {
        const qint64 ahead = counted_.elapsed() + burstEarlyMs_ - nextAt_;
        return inside_ && ahead >= 0 ? int(std::min<qint64>(ahead / 1000 + 1, MostAtOnce)) : 0;
    }

    // An hour: more than any stall of a running guard; a machine that slept
    // is not behind (the monotonic clock stops while it sleeps).
    static constexpr int MostAtOnce = 3600;
    // A timer that fires a little early still ticks then.
    static constexpr int EarlyMs = 50;

private:
    void fired();
    // Ticks every second due by now, earlyMs ahead.
    void tickDue(qint64 earlyMs);
    void arm();
    void arm(int ahead);

    std::function<void()> each_;
    QTimer timer_;
    QElapsedTimer counted_;
    qint64 nextAt_ = 0;
    // What was counted of the second under way when the tick stopped.
    qint64 carriedMs_ = 0;
    int owedSeconds_ = 0;
    // Ticking now: what `each` owes is ticked by the loop under way.
    bool inside_ = false;
    qint64 burstEarlyMs_ = 0;
};

}  // namespace vespra
