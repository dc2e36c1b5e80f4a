// SPDX-License-Identifier: GPL-3.0-or-later
#include "translations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace vespra {
namespace {

struct CatalogEntry {
    const char* context;
    const char* source;
};

constexpr CatalogEntry Catalog[] = {
#include "message_catalog.inc"
};

// One pattern as an expression that takes a message made of it apart.
struct Pattern {
    const char* context;
    const char* source;
    QRegularExpression expression;
    std::vector<int> argumentOfCapture;  // capture i+1 is "%N", N = this[i]
    qsizetype fixedLength = 0;
    QString start;  // the text before its first "%N": a message that begins otherwise is not tried
};

// Where lupdate files a VESPRA_TEXT: after the namespace or class it is in.
bool isMessageContext(const char* context) {
    const std::string_view name(context);
    return name == "vespra" || name.rfind("vespra::", 0) == 0 || name.rfind("std", 0) == 0;
}

std::vector<Pattern> makePatterns() {
    static const QRegularExpression Placeholder(QStringLiteral("%([1-9])"));
    std::vector<Pattern> patterns;
    for (const CatalogEntry& entry : Catalog) {
        const QString source = QString::fromUtf8(entry.source);
        Pattern pattern{entry.context, entry.source, {}, {}, 0, {}};
        QString expression = QStringLiteral("^");
        qsizetype at = 0;
        for (auto it = Placeholder.globalMatch(source); it.hasNext();) {
            const auto found = it.next();
            const QString fixed = source.mid(at, found.capturedStart() - at);
            expression += QRegularExpression::escape(fixed) + QStringLiteral("(.*?)");
            pattern.fixedLength += fixed.size();
            if (pattern.argumentOfCapture.empty()) pattern.start = fixed;
            pattern.argumentOfCapture.push_back(found.captured(1).toInt());
            at = found.capturedEnd();
        }
        const QString rest = source.mid(at);
        pattern.fixedLength += rest.size();
        if (pattern.argumentOfCapture.empty()) pattern.start = rest;
        if (pattern.fixedLength == 0) continue;  // "%1" alone would take any text
        pattern.expression = QRegularExpression(expression + QRegularExpression::escape(rest) + QStringLiteral("$"),
                                                QRegularExpression::DotMatchesEverythingOption);
        patterns.push_back(std::move(pattern));
    }
    // The longest fixed text first: "设置文件“%1”的…" before "%1的…"; of two
    // alike, the message's (the engine's "保存", to save, before a window's
    // button "保存", Save).
    std::stable_sort(patterns.begin(), patterns.end(), [](const Pattern& a, const Pattern& b) {
        if (a.fixedLength != b.fixedLength) return a.fixedLength > b.fixedLength;
        return isMessageContext(a.context) && !isMessageContext(b.context);
    });
    return patterns;
}

const std::vector<Pattern>& patterns() {
    static const std::vector<Pattern> made = makePatterns();
    return made;
}

// "%1".."%9" in one pass, so that an argument's own "%1" stays.
QString substituted(const QString& pattern, const std::vector<QString>& arguments) {
    QString text;
    text.reserve(pattern.size() + 32);
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('%') && i + 1 < pattern.size() && pattern[i + 1] >= QLatin1Char('1') &&
            pattern[i + 1] <= QLatin1Char('9')) {
            const auto index = static_cast<std::size_t>(pattern[i + 1].unicode() - '1');
            if (index < arguments.size()) {
                text += arguments[index];
                ++i;
                continue;
            }
        }
        text += c;
    }
    return text;
}

bool translated(const QString& message, int depth, QString& out);

QString argumentTranslated(const QString& argument, int depth) {
    QString out;
    return depth < 4 && translated(argument, depth + 1, out) ? out : argument;
}

bool translated(const QString& message, int depth, QString& out) {
    for (const Pattern& pattern : patterns()) {
        if (!message.startsWith(pattern.start)) continue;
        const auto found = pattern.expression.match(message);
        if (!found.hasMatch()) continue;
        std::vector<QString> arguments(9);
        for (std::size_t i = 0; i < pattern.argumentOfCapture.size(); ++i)
            arguments[static_cast<std::size_t>(pattern.argumentOfCapture[i] - 1)] =
                argumentTranslated(found.captured(static_cast<int>(i) + 1), depth);
        out = substituted(QCoreApplication::translate(pattern.context, pattern.source), arguments);
        return true;
    }
    return false;
}

bool isChinese(const QString& language) {
    return language == QLatin1String("C") || language == QLatin1String("POSIX") ||
           QLocale(language).language() == QLocale::Chinese;
}

}  // namespace

void Translations::install() { install(QLocale::system().uiLanguages()); }

void Translations::install(const QStringList& languages) {
    QCoreApplication::removeTranslator(&program_);
    QCoreApplication::removeTranslator(&qt_);
    language_ = QStringLiteral("zh");
    QString qtName = QStringLiteral("qtbase_zh_CN");
    QLocale words(QLocale::Chinese, QLocale::China);
    for (const QString& language : languages) {
        if (isChinese(language)) break;
        const QLocale locale(language);
        if (locale.language() == QLocale::C) continue;
        if (program_.load(locale, QStringLiteral("vespra"), QStringLiteral("_"), QStringLiteral(":/i18n"))) {
            QCoreApplication::installTranslator(&program_);
            language_ = QLocale::languageToCode(locale.language());
            qtName = QStringLiteral("qtbase_") + QLocale(locale.language(), locale.territory()).name();
            words = locale;
            break;
        }
    }
    // Dates and numbers as the system's locale has them; under C, as the words' language does.
    const QLocale system = QLocale::system();
    QLocale::setDefault(system.language() == QLocale::C ? words : system);
    if (language_ == QLatin1String("en")) return;  // Qt's own words are English
    for (const QString& folder : {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                  QCoreApplication::applicationDirPath() + QStringLiteral("/translations")})
        if (qt_.load(qtName, folder) || qt_.load(QStringLiteral("qtbase_") + language_, folder)) {
            QCoreApplication::installTranslator(&qt_);
            return;
        }
}

QString Translations::qtTranslationsFolder() const {
    return qt_.filePath().isEmpty() ? QString() : QFileInfo(qt_.filePath()).absolutePath();
}

QString translatedMessage(const QString& message) {
    // No translation installed (the program's own language): every message
    // as it was made, without a look at the patterns (the tray's hint is
    // shown each second). Its name is the first text a translation has.
    if (QCoreApplication::translate("Window", "钟卫") == QStringLiteral("钟卫")) return message;
    QString out;
    if (translated(message, 0, out)) return out;
    if (!message.contains(QLatin1Char('\n'))) return message;
    QStringList lines = message.split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (translated(line, 0, out)) line = out;
    return lines.join(QLatin1Char('\n'));
}

QLocale shownLocale() {
    const QLocale chosen;  // install() makes it the system's, or under C the words' language's
    return chosen.language() == QLocale::C ? QLocale(QLocale::Chinese, QLocale::China) : chosen;
}

QString translatedMessage(std::string_view message) {
    return translatedMessage(QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())));
}

}  // namespace vespra
