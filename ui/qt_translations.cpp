// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt_translations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>

namespace vespra {

bool installQtTranslations(QTranslator& translator) {
    // The first folder with a loadable file decides; the one beside the program is tried only
    // after Qt's own. The application keeps just a pointer, so the translator must live as long as
    // its words are wanted.
    for (const QString& folder : {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                  QCoreApplication::applicationDirPath() + QStringLiteral("/translations")})
        if (translator.load(QStringLiteral("qtbase_zh_CN"), folder)) return QCoreApplication::installTranslator(&translator);
    return false;
}

QString qtTranslationsFolder(const QTranslator& translator) {
    return translator.filePath().isEmpty() ? QString() : QFileInfo(translator.filePath()).absolutePath();
}

}  // namespace vespra
