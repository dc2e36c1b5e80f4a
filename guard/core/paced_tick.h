// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

namespace vespra {

// A once-a-second tick that keeps the pace of the clock: a second the thread
// was kept from (a flood of big calls, a loaded machine) is ticked at the
// next one, up to MostAtOnce, so that no time is given back by keeping the
// guard busy. The tick may stop itself from inside `each`.
class PacedTick final : public QObject {
public:
    explicit PacedTick(std::function<void()> each, QObject* parent = nullptr);
    void start();
    void stop() { timer_.stop(); }
    bool isActive() const { return timer_.isActive(); }

    static constexpr int MostAtOnce = 30;
    // A timer that fires a little early still ticks then.
    static constexpr int EarlyMs = 50;

private:
    void fired();

    std::function<void()> each_;
    QTimer timer_;
    QElapsedTimer counted_;
    qint64 nextAt_ = 0;
};

}  // namespace vespra
