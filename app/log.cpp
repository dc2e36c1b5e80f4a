// SPDX-License-Identifier: GPL-3.0-or-later
#include "log.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace vespra {

Q_LOGGING_CATEGORY(logGuard, "vespra.guard", QtInfoMsg)
Q_LOGGING_CATEGORY(logStore, "vespra.store", QtInfoMsg)
Q_LOGGING_CATEGORY(logBus, "vespra.bus", QtInfoMsg)
Q_LOGGING_CATEGORY(logSessions, "vespra.sessions", QtInfoMsg)
Q_LOGGING_CATEGORY(logPower, "vespra.power", QtInfoMsg)
Q_LOGGING_CATEGORY(logWindow, "vespra.window", QtInfoMsg)

namespace {

// True when standard error is the journal's stream (systemd says which in
// JOURNAL_STREAM, as "device:inode"), which reads a "<N>" prefix as the priority.
bool toJournal() {
#ifdef _WIN32
    return false;
#else
    const char* stream = std::getenv("JOURNAL_STREAM");
    struct stat status {};
    if (!stream || fstat(2, &status) != 0) return false;
    unsigned long long device = 0, inode = 0;
    return std::sscanf(stream, "%llu:%llu", &device, &inode) == 2 && device == status.st_dev && inode == status.st_ino;
#endif
}

char priority(QtMsgType type) {
    switch (type) {
        case QtDebugMsg: return '7';
        case QtInfoMsg: return '6';
        case QtWarningMsg: return '4';
        case QtCriticalMsg: return '3';
        case QtFatalMsg: return '2';
    }
    return '6';
}

void writeLine(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Only the program's own messages are named by it; Qt's are written as
    // Qt writes them ("QStandardPaths: …", "qt.qpa.xcb: …"), so that they are
    // never taken for the program's reports.
    const QLatin1String category(context.category ? context.category : "default");
    QString text;
    if (category.startsWith(QLatin1String("vespra.")))
        text = qFormatLogMessage(type, context, message);
    else if (category == QLatin1String("default"))
        text = message;
    else
        text = category + QStringLiteral(": ") + message;
    QByteArray line = text.toUtf8();
    if (toJournal()) line.prepend(QByteArray("<") + priority(type) + ">");
    line += '\n';
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    std::fflush(stderr);
    if (type == QtFatalMsg) std::abort();
}

}  // namespace

void startLog(const char* program, bool verbose) {
    qSetMessagePattern(QString::fromUtf8(program) + QStringLiteral(": %{message}"));
    qInstallMessageHandler(writeLine);
    if (verbose) QLoggingCategory::setFilterRules(QStringLiteral("vespra.*.debug=true"));
}

}  // namespace vespra
