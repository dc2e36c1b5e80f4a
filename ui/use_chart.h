// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QWidget>

#include <vector>

#include "family_control.h"

namespace vespra {

// An account's use of the last days as bars, one a day, today last, with
// each day's allowance as a line across them; drawn with QPainter.
class UseChart final : public QWidget {
public:
    explicit UseChart(QWidget* parent = nullptr);
    void setDays(std::vector<FamilyDay> days);
    const std::vector<FamilyDay>& days() const { return days_; }

    // Where the bar of day `index` is drawn (its full height when used up to the top).
    QRect barRect(int index) const;
    // The height, in pixels, that `seconds` take on the chart.
    int heightOf(int seconds) const;

    static inline const QColor BarColour{52, 101, 164};
    static inline const QColor AllowanceColour{204, 0, 0};

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect plot() const;
    int top() const;

    std::vector<FamilyDay> days_;
};

}  // namespace vespra
