// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's own words in the program's language: a message box's buttons say
// "确定", not "OK", under the program's Chinese.
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "qt_translations.h"

class QtTranslationsTest : public QObject {
    Q_OBJECT

private slots:
    void aMessageBoxsButtonsSpeakChinese() {
        QTranslator translator;
        QVERIFY2(vespra::installQtTranslations(translator), "Qt's Chinese translation (qt6-translations-l10n)");
        QVERIFY(!vespra::qtTranslationsFolder(translator).isEmpty());
        QMessageBox box(QMessageBox::Critical, QStringLiteral("错误"), QStringLiteral("密码错了，再试试！"),
                        QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
        QCoreApplication::removeTranslator(&translator);
    }
};

QTEST_MAIN(QtTranslationsTest)
#include "qt_translations_test.moc"
