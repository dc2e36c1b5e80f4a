// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QDateTime>
#include <QTimeZone>
#include <QLocale>
#include <QString>

#include <functional>

#include "account_count.h"
#include "ports.h"

namespace vespra {

// Local date and time in the user's own formats.
class QtClock final : public Clock {
public:
    std::string todayText() override;
    std::optional<std::int64_t> dayNumber(const std::string& dateText) override;
};

// The wall clock of the system's zone, read anew each time: a listed
// account's allowed hours follow the zone and daylight saving as they change.
class LocalWallClock final : public WallClock {
public:
    WallTime now() override;
};

// The wall time of a local date and time.
WallTime wallTimeOf(const QDateTime& local);

// Milliseconds from now to the next local midnight.
qint64 msecsUntilTomorrow();

// The local date in the zone the clock was made in, with its daylight saving,
// whatever zone the system is set to later: on Windows any account may change
// the time zone, and a guard whose day followed it would give a new day (and
// the time back) to whoever moved the zone east across midnight.
class ZoneKeptClock final : public Clock, public WallClock {
public:
    explicit ZoneKeptClock(QTimeZone zone = QTimeZone::systemTimeZone(),
                           std::function<QDateTime()> utcNow = &QDateTime::currentDateTimeUtc);
    std::string todayText() override;
    std::optional<std::int64_t> dayNumber(const std::string& dateText) override { return local_.dayNumber(dateText); }
    qint64 msecsUntilTomorrow() const;
    WallTime now() override;

private:
    QTimeZone zone_;
    std::function<QDateTime()> utcNow_;
    QtClock local_;
};

// The status bar's clock: short date, a space, long time, in the user's own
// formats, read once when the window is made (as a running program keeps the
// formats it started with). The formats are not looked up again each second,
// and the date's text is made again only when the day changes.
class LocalDateTimeText {
public:
    LocalDateTimeText();
    QString now();

private:
    QLocale locale_;
    QString timeFormat_;
    QDate day_;
    QString dayText_;
};

}  // namespace vespra
