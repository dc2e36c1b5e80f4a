// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include "translations.h"

class TranslationsTest : public QObject {
    Q_OBJECT
};

QTEST_MAIN(TranslationsTest)
#include "translations_test.moc"
