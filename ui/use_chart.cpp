// SPDX-License-Identifier: GPL-3.0-or-later
#include "use_chart.h"

#include <QDate>
#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QToolTip>

#include <algorithm>

#include "day_time_text.h"
#include "translations.h"

namespace vespra {
namespace {

// Pixels: Margin is the space round the chart and beside the scale's values, Gap the space between
// neighbouring bars.
constexpr int Margin = 6;
constexpr int Gap = 3;

// Whole minutes: the chart's scale and values.
QString hoursAndMinutes(int seconds) { return durationText(std::max(seconds, 0) / 60 * 60); }

// Text that is not an ISO date gives an invalid QDate, which labelText tests for before it formats
// anything.
QDate dateOf(const FamilyDay& day) { return QDate::fromString(day.date, Qt::ISODate); }

// The day of the month in the user's locale: its short date without the
// year ("12/15" in English, "15.12" in German), "12-15" in Chinese.
QString monthDayText(const QDate& date) {
    const QLocale locale = shownLocale();
    if (locale.language() == QLocale::Chinese) return date.toString(QStringLiteral("MM-dd"));
    // Takes the year out together with the separator that would be left hanging: "M/d/yy" becomes
    // "M/d", "dd.MM.yy" becomes "dd.MM", "yyyy-MM-dd" becomes "MM-dd". The last alternative
    // catches a year in the middle.
    static const QRegularExpression Year(QStringLiteral("^y+[^dM]*|[^dM]*y+$|y+"));
    return locale.toString(date, locale.dateFormat(QLocale::ShortFormat).remove(Year));
}

// "周二" over "12-15".
QString labelText(const FamilyDay& day) {
    // A date that can't be read is shown as it was stored. Otherwise the line break parts the
    // weekday from the date; valueText turns it into a space.
    const QDate date = dateOf(day);
    if (!date.isValid()) return day.date;
    return shownLocale().dayName(date.dayOfWeek(), QLocale::ShortFormat) + QLatin1Char('\n') + monthDayText(date);
}

}  // namespace

UseChart::UseChart(QWidget* parent) : QWidget(parent) {
    // Wide enough for the legend and the average on one line.
    const QFontMetrics metrics(font());
    // The literal is the four legend captions and the average run together, looked up as one text
    // of its own, so a translation has to keep it in step with the captions paintEvent draws. A
    // legend entry takes its caption plus metrics.height() + 9 pixels (box, 3 and 10); the 13
    // leaves a little spare.
    const int legend = metrics.horizontalAdvance(translate("Chart", "使用超出当天的时间加时平均每天 00:00")) +
                       4 * (metrics.height() + 13) + metrics.horizontalAdvance(QStringLiteral("00:00")) + 4 * Margin;
    setMinimumSize(std::max(14 * 16 + 40, legend), 150);
    // Qt no longer clears the background, so paintEvent has to fill the whole widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The order matters: the last element is taken as today.
void UseChart::setDays(std::vector<FamilyDay> days) {
    days_ = std::move(days);
    update();
}

// Worked out afresh from the font and size at each call, so nothing goes stale after a resize.
// QRect's bottom() is the last row inside, so the baseline the bars stand on is bottom() + 1.
QRect UseChart::plot() const {
    const QFontMetrics metrics(font());
    const int axis = metrics.horizontalAdvance(QStringLiteral("00:00")) + Margin;
    const int legend = metrics.height() + Margin;
    const int labels = 2 * metrics.height() + 2;
    return QRect(Margin + axis, Margin + legend, width() - 2 * Margin - axis, height() - 2 * Margin - legend - labels);
}

int UseChart::top() const {
    // The scale: the most used or allowed, in whole half hours, at least one.
    int most = 30 * 60;
    for (const FamilyDay& day : days_) most = std::max({most, day.seconds, day.allowance});
    // Rounds up: 7800 s (2:10) gives (7800 + 1799) / 1800 = 5 half hours, 9000 s. Starting from 30
    // minutes keeps the result above zero, and heightOf divides by it.
    return (most + 30 * 60 - 1) / (30 * 60) * (30 * 60);
}

int UseChart::gridStep() const {
    // Whole hours, rounded down: a top of 3:30 counts as 3 and keeps half-hour steps, while 9:00
    // takes two-hour steps, its last line at 8:00.
    const int hours = top() / 3600;
    return hours <= 3 ? 30 * 60 : hours <= 8 ? 3600 : 2 * 3600;
}

int UseChart::heightOf(int seconds) const {
    // Multiplied before dividing to keep precision, in 64 bits so that the product can't overflow.
    // Values outside the scale are held to its ends.
    return int(qint64(std::clamp(seconds, 0, top())) * plot().height() / top());
}

// Whole pixels: 300 pixels for 14 days give 21 each, and the 6 left over stay empty at the right.
// With no days the divisor is 1.
int UseChart::slotWidth() const { return plot().width() / std::max<int>(int(days_.size()), 1); }

QRect UseChart::barRect(int index) const {
    const QRect area = plot();
    const int slot = slotWidth();
    // An index outside the days gives a bar of no height instead of reading past the vector.
    const int height = index >= 0 && index < int(days_.size()) ? heightOf(days_[std::size_t(index)].seconds) : 0;
    return QRect(area.left() + index * slot + Gap / 2, area.bottom() + 1 - height, std::max(slot - Gap, 1), height);
}

int UseChart::labelEvery() const {
    const QFontMetrics metrics(font());
    const int wanted = metrics.horizontalAdvance(QStringLiteral("12-31")) + 4;
    const int slot = std::max(slotWidth(), 1);
    // Rounded up: a label wanting 39 pixels over slots of 16 gives (39 + 15) / 16 = 3, so every
    // third day is labelled.
    return std::max(1, (wanted + slot - 1) / slot);
}

std::vector<QRect> UseChart::labelRects() const {
    const QFontMetrics metrics(font());
    const int every = labelEvery();
    const int count = int(days_.size());
    const int slot = slotWidth();
    const int wide = every * slot;
    // Default rectangles are empty, which is how paintEvent knows a day without a label.
    std::vector<QRect> rects(static_cast<std::size_t>(count));
    // Counted back from today, so that today is always labelled.
    for (int i = count - 1; i >= 0; i -= every) {
        // Centred under its bar's slot and as wide as the slots it stands for, less 2 pixels to
        // keep neighbours apart.
        const int centre = plot().left() + i * slot + slot / 2;
        QRect label(centre - wide / 2 + 1, plot().bottom() + 3, wide - 2, 2 * metrics.height());
        // Today's, the last, kept inside the chart.
        label.setRight(std::min(label.right(), width() - 1));
        rects[std::size_t(i)] = label;
    }
    return rects;
}

QString UseChart::valueText(int index) const {
    if (index < 0 || index >= int(days_.size())) return {};
    const FamilyDay& day = days_[std::size_t(index)];
    QString text = translate("Chart", "%1：用了 %2")
                       .arg(labelText(day).replace(QLatin1Char('\n'), QLatin1Char(' ')), hoursAndMinutes(day.seconds));
    // The allowance already includes the extra time. With 7200 s allowed, 1800 of them extra, and
    // 8100 s used, the text gives 1:30 as the day's own, 0:30 extra and 0:15 over.
    if (day.allowance > 0) {
        text += translate("Chart", "，当天的时间 %1").arg(hoursAndMinutes(day.allowance - day.extra));
        if (day.extra > 0) text += translate("Chart", "，加时 %1").arg(hoursAndMinutes(day.extra));
        if (day.seconds > day.allowance)
            text += translate("Chart", "，超出 %1").arg(hoursAndMinutes(day.seconds - day.allowance));
    }
    return text;
}

int UseChart::dayAt(QPoint point) const {
    const QRect area = plot();
    // Without the test on the left edge, a point just left of the plot would divide to 0 and pass
    // for the first day. Only x counts, so the tooltip shows over the whole column, not just the
    // bar.
    if (point.x() < area.left() || days_.empty()) return -1;
    const int index = (point.x() - area.left()) / std::max(slotWidth(), 1);
    return index < int(days_.size()) ? index : -1;
}

bool UseChart::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString text = valueText(dayAt(help->pos()));
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QWidget::event(event);
}

void UseChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const QRect area = plot();
    const QFontMetrics metrics(font());
    const int slot = slotWidth();
    const int count = int(days_.size());

    // Today's slot, behind everything.
    if (count > 0)
        painter.fillRect(QRect(area.left() + (count - 1) * slot, area.top(), slot, area.height() + 1), TodayColour);
    // The scale: a grid line and its value at each step.
    for (int value = 0; value <= top(); value += gridStep()) {
        // The same sum as a bar's top edge in barRect, so a bar of exactly this value ends at its
        // line.
        const int y = area.bottom() + 1 - heightOf(value);
        painter.setPen(value == 0 ? Qt::gray : GridColour);
        painter.drawLine(area.left(), y, area.right(), y);
        painter.setPen(Qt::darkGray);
        painter.drawText(QRect(Margin, y - metrics.height() / 2, area.left() - Margin - 3, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, hoursAndMinutes(value));
    }

    const std::vector<QRect> labels = labelRects();
    int total = 0;
    for (int i = 0; i < count; ++i) {
        const FamilyDay& day = days_[std::size_t(i)];
        total += day.seconds;
        const QRect bar = barRect(i);
        // Use equal to the allowance is not over it, and a day without an allowance never is.
        const bool over = day.allowance > 0 && day.seconds > day.allowance;
        if (bar.height() > 0) painter.fillRect(bar, over ? OverColour : BarColour);
        if (day.allowance > 0) {
            // The day's own allowance as a line; today's extra as a band above it.
            const int own = day.allowance - day.extra;
            // Widened by the gap to fill the slot, so lines of neighbouring days meet. It is
            // painted after the extra band, which would otherwise cover part of it.
            const QRect line(bar.left() - Gap / 2, area.bottom() - heightOf(own), bar.width() + Gap, 2);
            if (day.extra > 0)
                painter.fillRect(QRect(line.left(), area.bottom() + 1 - heightOf(day.allowance), line.width(),
                                       heightOf(day.allowance) - heightOf(own)),
                                 ExtraColour);
            painter.fillRect(line, AllowanceColour);
        }
        if (!labels[std::size_t(i)].isEmpty()) {
            QFont labelFont = font();
            labelFont.setBold(i == count - 1);
            painter.setFont(labelFont);
            painter.setPen(Qt::black);
            painter.drawText(labels[std::size_t(i)], Qt::AlignHCenter | Qt::AlignTop,
                             i == count - 1 ? translate("Chart", "今天") + QLatin1Char('\n') + monthDayText(dateOf(day))
                                            : labelText(day));
            // Back to the plain font: the legend is drawn after the loop and measured with it.
            painter.setFont(font());
        }
    }

    // The legend, and the days' average.
    int x = area.left();
    const int y = Margin;
    const int box = metrics.height() - 4;
    // Each call moves x past its entry, so the order of the calls is the order on screen. A thin
    // key is a 2-pixel stroke, like the allowance line in the chart.
    const auto key = [&](const QColor& colour, const QString& text, bool thin) {
        painter.fillRect(QRect(x, y + (thin ? box / 2 - 1 : 2), box, thin ? 2 : box), colour);
        x += box + 3;
        painter.setPen(Qt::black);
        painter.drawText(QRect(x, y, metrics.horizontalAdvance(text) + 2, metrics.height()), Qt::AlignVCenter, text);
        x += metrics.horizontalAdvance(text) + 10;
    };
    key(BarColour, translate("Chart", "使用"), false);
    key(OverColour, translate("Chart", "超出"), false);
    key(AllowanceColour, translate("Chart", "当天的时间"), true);
    key(ExtraColour, translate("Chart", "加时"), false);
    if (count > 0) {
        // Days without use count too: 3600, 5400 and 0 s average 3000 s, 50 minutes.
        const QString average = translate("Chart", "平均每天 %1").arg(hoursAndMinutes(total / count));
        painter.drawText(QRect(area.left(), y, area.width(), metrics.height()), Qt::AlignRight | Qt::AlignVCenter,
                         average);
    }
}

}  // namespace vespra
