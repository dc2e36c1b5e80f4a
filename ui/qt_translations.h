// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QTranslator>

namespace vespra {

// Qt's own words (a message box's buttons, a line edit's menu) in the
// program's language. The program speaks Chinese, so a box that said "OK"
// under its Chinese text read as half English: Qt's Chinese translation is
// installed, from Qt's translations folder (Debian's qt6-translations-l10n),
// or from "translations" beside the program (the Windows install). False,
// and Qt's English kept, when it is in neither.
bool installQtTranslations(QTranslator& translator);

// Where the translation was found; empty before, or when it was not.
QString qtTranslationsFolder(const QTranslator& translator);

}  // namespace vespra
