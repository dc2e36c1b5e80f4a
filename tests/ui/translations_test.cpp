// SPDX-License-Identifier: GPL-3.0-or-later
// The program's words in the user's language: Chinese, its own, as it is
// made; English where the user's language is English, the messages of the
// engine and the guard found again from their patterns; Qt's own words in
// the same language as the program's.
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "allowance_engine.h"
#include "settings_change.h"
#include "settings_file.h"
#include "sqlite_db.h"
#include "store_messages.h"
#include "translations.h"
#include "vespra_error.h"

namespace {

std::string settingsRefusal(const std::string& text) {
    try {
        vespra::parseSettings(text, "/etc/vespra/vespra.ini");
    } catch (const vespra::VespraError& error) {
        return error.what();
    }
    return {};
}

// Messages as the engine, the guard and the platform make them.
struct Made {
    const char* name;
    std::string message;
    const char* english;
};

std::vector<Made> madeMessages() {
    return {
        {"a constant", vespra::WrongPasswordMessage, "Wrong PIN, try again!"},
        {"a hint and its count", vespra::formatMessage(vespra::CountingHintPattern, {"59:58"}),
         "Until shutdown: 59:58"},
        {"a store's failure, its action and cause translated in turn",
         vespra::storeFailureMessage("读取", "/var/lib/vespra/set.db", SQLITE_CORRUPT,
                                     "database disk image is malformed"),
         "Could not read the settings file “/var/lib/vespra/set.db”: the file is damaged. (The database said: database "
         "disk image is malformed)"},
        {"a settings line, the refusal inside it translated", settingsRefusal("DbPassword=a\nDbPassword=b\n"),
         "The settings file “/etc/vespra/vespra.ini”, line 2: DbPassword is set twice."},
        {"an action that is a window's word too, as the message's",
         vespra::storeFailureMessage("保存", "/var/lib/vespra/set.db", SQLITE_FULL, "database or disk is full"),
         "Could not save the settings file “/var/lib/vespra/set.db”: the file is on a full disk. (The database said: "
         "database or disk is full)"},
        {"an argument's own %1 kept", vespra::storeMissingMessage("/tmp/%1 x"),
         "The settings file “/tmp/%1 x” is missing. Make it with vespra-setup."},
        {"lines each on its own", std::string(vespra::WrongPasswordMessage) + "\n" + std::string(vespra::PausedHint),
         "Wrong PIN, try again!\nVespra is paused"},
        {"a text of no pattern, as it came", "vespra-guard 2.0 said something new",
         "vespra-guard 2.0 said something new"},
    };
}

}  // namespace

class TranslationsTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { translations_.install(QStringList{QStringLiteral("C")}); }

    void theProgramsOwnLanguage_data() {
        QTest::addColumn<QStringList>("languages");
        QTest::newRow("Chinese") << QStringList{QStringLiteral("zh_CN")};
        QTest::newRow("C") << QStringList{QStringLiteral("C")};
        QTest::newRow("a language with no translation") << QStringList{QStringLiteral("de_DE")};
        QTest::newRow("Chinese before English") << QStringList{QStringLiteral("zh_TW"), QStringLiteral("en_US")};
    }
    void theProgramsOwnLanguage() {
        QFETCH(QStringList, languages);
        translations_.install(languages);
        QCOMPARE(translations_.language(), QStringLiteral("zh"));
        QCOMPARE(vespra::translate("Window", "钟卫"), QStringLiteral("钟卫"));
        // Every message exactly as it was made.
        for (const Made& made : madeMessages())
            QCOMPARE(vespra::translatedMessage(made.message), QString::fromStdString(made.message));
        // Qt's own buttons in Chinese too, not "OK" under Chinese words.
        QVERIFY2(!translations_.qtTranslationsFolder().isEmpty(), "Qt's Chinese translation (qt6-translations-l10n)");
        QMessageBox box(QMessageBox::Critical, QStringLiteral("错误"), QStringLiteral("密码错了，再试试！"),
                        QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
    }

    void english_data() {
        QTest::addColumn<QStringList>("languages");
        QTest::newRow("English") << QStringList{QStringLiteral("en_US")};
        QTest::newRow("British English") << QStringList{QStringLiteral("en_GB")};
        QTest::newRow("German, then English") << QStringList{QStringLiteral("de_DE"), QStringLiteral("en")};
    }
    void english() {
        QFETCH(QStringList, languages);
        translations_.install(languages);
        QCOMPARE(translations_.language(), QStringLiteral("en"));
        QCOMPARE(vespra::translate("Window", "钟卫"), QStringLiteral("Vespra"));
        for (const Made& made : madeMessages()) {
            QVERIFY2(!made.message.empty(), made.name);
            QCOMPARE(vespra::translatedMessage(made.message), QString::fromUtf8(made.english));
        }
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), QStringLiteral("Wrong password"),
                        QMessageBox::Ok);
        QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("OK"));
    }

private:
    vespra::Translations translations_;
};

QTEST_MAIN(TranslationsTest)
#include "translations_test.moc"
