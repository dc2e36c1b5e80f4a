// SPDX-License-Identifier: GPL-3.0-or-later
#include "use_chart.h"

#include <QPainter>

#include <algorithm>

namespace vespra {
namespace {

constexpr int Margin = 6;
constexpr int LabelHeight = 14;
constexpr int Gap = 3;

}  // namespace

UseChart::UseChart(QWidget* parent) : QWidget(parent) {
    setMinimumSize(14 * 12, 100);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void UseChart::setDays(std::vector<FamilyDay> days) {
    days_ = std::move(days);
    update();
}

QRect UseChart::plot() const {
    return QRect(Margin, Margin + LabelHeight, width() - 2 * Margin, height() - 2 * Margin - 2 * LabelHeight);
}

int UseChart::top() const {
    // The scale: the most used or allowed, in whole quarter hours, at least one.
    int most = 15 * 60;
    for (const FamilyDay& day : days_) most = std::max({most, day.seconds, day.allowance});
    return (most + 15 * 60 - 1) / (15 * 60) * (15 * 60);
}

int UseChart::heightOf(int seconds) const {
    return int(qint64(std::clamp(seconds, 0, top())) * plot().height() / top());
}

QRect UseChart::barRect(int index) const {
    const QRect area = plot();
    const int count = std::max<int>(int(days_.size()), 1);
    const int slot = area.width() / count;
    const int height = index >= 0 && index < int(days_.size()) ? heightOf(days_[std::size_t(index)].seconds) : 0;
    return QRect(area.left() + index * slot + Gap / 2, area.bottom() + 1 - height, std::max(slot - Gap, 1), height);
}

void UseChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const QRect area = plot();
    painter.setPen(Qt::gray);
    painter.drawLine(area.bottomLeft() + QPoint(0, 1), area.bottomRight() + QPoint(0, 1));
    painter.setPen(Qt::black);
    painter.drawText(QRect(Margin, 0, width() - 2 * Margin, LabelHeight + Margin), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("%1 分钟").arg(top() / 60));
    for (int i = 0; i < int(days_.size()); ++i) {
        const QRect bar = barRect(i);
        if (bar.height() > 0) painter.fillRect(bar, BarColour);
        const FamilyDay& day = days_[std::size_t(i)];
        // The day of the month under each bar, the allowance as a short line over it.
        painter.setPen(Qt::black);
        painter.drawText(QRect(bar.left() - Gap, area.bottom() + 2, bar.width() + 2 * Gap, LabelHeight),
                         Qt::AlignCenter, day.date.right(2));
        if (day.allowance > 0) {
            const int y = area.bottom() + 1 - heightOf(day.allowance);
            painter.fillRect(QRect(bar.left() - Gap / 2, y - 1, bar.width() + Gap, 2), AllowanceColour);
        }
    }
}

}  // namespace vespra
