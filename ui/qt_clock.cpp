/*
 * Gives today's date, and the date with the time, as text in the system's locale: dates in its
 * short format, times in the long.
 */
#include "qt_clock.h"

#include <QDateTime>
#include <QLocale>

namespace vespra {

std::string QtClock::todayText() {
    return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString();
}

QString localDateTimeText() {
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale = QLocale::system();
    return locale.toString(now.date(), QLocale::ShortFormat) + u' ' + locale.toString(now.time(), QLocale::LongFormat);
}

}  // namespace vespra
