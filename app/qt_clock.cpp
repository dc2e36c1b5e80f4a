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
    // The zone name some long formats end in would not fit the status bar.
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QStringLiteral(" t")).remove(QStringLiteral("t "));
    return locale.toString(now.date(), QLocale::ShortFormat) + u' ' + locale.toString(now.time(), timeFormat);
}

}  // namespace vespra
