// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QWidget>

#include <vector>

#include "family_control.h"

namespace vespra {

// An account's use of the last days as bars, one a day, today last, read at a
// glance: a scale of hours with grid lines, each day's weekday and date under
// its bar (every other one, or fewer, when the chart is too narrow for all:
// they never run together; today's always), today's slot marked, a day over
// its allowance in another colour, each day's allowance as a line across its
// bar, today's extra time apart above it, a legend and the days' average;
// the value of a bar as its tooltip. Drawn with QPainter.
class UseChart final : public QWidget {
public:
    explicit UseChart(QWidget* parent = nullptr);
    void setDays(std::vector<FamilyDay> days);
    const std::vector<FamilyDay>& days() const { return days_; }

    // Where the bar of day `index` is drawn (its full height when used up to the top).
    QRect barRect(int index) const;
    // The height, in pixels, that `seconds` take on the chart.
    int heightOf(int seconds) const;
    // Where each day's label is drawn; empty for a day left unlabelled.
    std::vector<QRect> labelRects() const;
    // The scale's step, in seconds, between grid lines.
    int gridStep() const;
    // What a bar's tooltip says.
    QString valueText(int index) const;

    static inline const QColor BarColour{52, 101, 164};
    static inline const QColor OverColour{230, 120, 0};
    static inline const QColor AllowanceColour{204, 0, 0};
    static inline const QColor ExtraColour{115, 210, 22};
    static inline const QColor TodayColour{232, 240, 252};
    static inline const QColor GridColour{220, 220, 220};

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRect plot() const;
    int top() const;
    int slotWidth() const;
    // Every how many days a label fits.
    int labelEvery() const;
    int dayAt(QPoint point) const;

    std::vector<FamilyDay> days_;
};

}  // namespace vespra
