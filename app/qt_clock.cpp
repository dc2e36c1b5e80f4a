// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt_clock.h"

#include <QDateTime>
#include <QLocale>

namespace vespra {

std::string QtClock::todayText() {
    return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString();
}

std::optional<std::int64_t> QtClock::dayNumber(const std::string& dateText) {
    const QLocale locale = QLocale::system();
    QDate date = locale.toDate(QString::fromStdString(dateText), QLocale::ShortFormat);
    if (!date.isValid()) return std::nullopt;
    // A two-digit year reads as 19yy: the store's dates are all from this century.
    if (date.year() < 1970 && !locale.dateFormat(QLocale::ShortFormat).contains(QLatin1String("yyyy")))
        date = date.addYears(100);
    return date.toJulianDay();
}

WallTime wallTimeOf(const QDateTime& local) {
    // Julian day 2440588 is 1970-01-01.
    return vespra::wallTimeOf(local.date().toJulianDay() - 2440588, local.time().msecsSinceStartOfDay() / 1000);
}

WallTime LocalWallClock::now() { return wallTimeOf(QDateTime::currentDateTime()); }

qint64 msecsUntilTomorrow() {
    const QDateTime now = QDateTime::currentDateTime();
    return now.msecsTo(QDateTime(now.date().addDays(1), QTime(0, 0)));
}

ZoneKeptClock::ZoneKeptClock(QTimeZone zone, std::function<QDateTime()> utcNow)
    : zone_(std::move(zone)), utcNow_(std::move(utcNow)) {}

std::string ZoneKeptClock::todayText() {
    return QLocale::system().toString(utcNow_().toTimeZone(zone_).date(), QLocale::ShortFormat).toStdString();
}

qint64 ZoneKeptClock::msecsUntilTomorrow() const {
    const QDateTime now = utcNow_().toTimeZone(zone_);
    return now.msecsTo(QDateTime(now.date().addDays(1), QTime(0, 0), zone_));
}

WallTime ZoneKeptClock::now() { return wallTimeOf(utcNow_().toTimeZone(zone_)); }

LocalDateTimeText::LocalDateTimeText()
    : locale_(QLocale::system()), timeFormat_(locale_.timeFormat(QLocale::LongFormat)) {
    // The zone name some long formats end in would not fit the status bar.
    timeFormat_.remove(QStringLiteral(" t")).remove(QStringLiteral("t "));
}

QString LocalDateTimeText::now() {
    const QDateTime now = QDateTime::currentDateTime();
    if (now.date() != day_) {
        day_ = now.date();
        dayText_ = locale_.toString(day_, QLocale::ShortFormat) + u' ';
    }
    return dayText_ + locale_.toString(now.time(), timeFormat_);
}

}  // namespace vespra
