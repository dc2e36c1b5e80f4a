// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QLocale>
#include <QString>
#include <QTranslator>

#include <string_view>

namespace vespra {

// The program's words in the user's language. The program's own language is
// Chinese: its texts are written in it and shown as they are where the
// user's language is Chinese, under the C and POSIX locales, and where no
// translation of the user's languages is built in. Elsewhere the
// translation (translations/vespra_LANG.ts) is installed, with Qt's own for
// a message box's buttons and a line edit's menu, from Qt's translations
// folder (Debian's qt6-translations-l10n) or from "translations" beside the
// program (the Windows install).
class Translations {
public:
    // From the system's locale: LANGUAGE, LC_ALL, LC_MESSAGES, LANG.
    void install();
    // For the tests: as if the user's languages were these ("en_US", "zh_CN").
    void install(const QStringList& languages);

    // "zh" for the program's own, else the translation's ("en").
    QString language() const { return language_; }
    // Where Qt's own translation was found; empty when it was not.
    QString qtTranslationsFolder() const;

private:
    QTranslator program_;
    QTranslator qt_;
    QString language_ = QStringLiteral("zh");
};

// A message of the engine, the guard or a tool (VESPRA_TEXT, message_text.h)
// in the installed language: found again from its pattern, with its
// arguments each translated in turn when they are messages themselves; a
// message of several lines line by line. A text made of no known pattern
// (a guard newer than this window, a file's name) is shown as it came.
QString translatedMessage(std::string_view message);
QString translatedMessage(const QString& message);
inline QString translatedMessage(const char* message) { return translatedMessage(std::string_view(message)); }
inline QString translatedMessage(const std::string& message) { return translatedMessage(std::string_view(message)); }

}  // namespace vespra

namespace vespra {

// One of the windows' own words in the installed language; lupdate reads
// translate(CONTEXT, TEXT) as QCoreApplication::translate.
inline QString translate(const char* context, const char* source) {
    return QCoreApplication::translate(context, source);
}

// The locale dates and numbers are shown in: the system's, or under C and
// POSIX that of the words' language (Chinese, the program's own, unless a
// translation was installed for another).
QLocale shownLocale();

}  // namespace vespra
