// SPDX-License-Identifier: GPL-3.0-or-later
#include <QLineEdit>
#include <QPaintEvent>
#include <QScreen>
#include <QtTest>

#include "count_display.h"
#include "look.h"

namespace {

// Records the region of each paint the display gets.
class PaintRecorder final : public QObject {
public:
    QRegion painted;
    // Returning false lets the display handle the event as usual. Regions add up over several
    // paints, so a test sees everything repainted since the recorder was installed.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted |= static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

// A display already on screen with 10:00 painted, so that what a test sets next is a change to a
// shown text. The window is the display's parent and deletes it.
struct ShownDisplay {
    QWidget window;
    vespra::CountDisplay* display = new vespra::CountDisplay(&window);
    ShownDisplay() {
        window.resize(284, 200);
        display->setGeometry(40, 72, 204, 54);
        display->setFont(vespra::tahoma(40));
        display->setText(QStringLiteral("10:00"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    // What the window shows now, from its backing store, where the display is.
    QImage onScreen() {
        // Lets a repaint still waiting in the event loop happen before the pixels are read.
        QCoreApplication::processEvents();
        return window.screen()
            ->grabWindow(window.winId())
            .toImage()
            .copy(display->geometry())
            .convertToFormat(QImage::Format_RGB32);
    }
};

}  // namespace

// Holds the display to two references: QLineEdit's input mask for the text it keeps, and a whole
// paint by grab() for its pixels. PaintRecorder tells how much was repainted on the way there.
class CellTextTest : public QObject {
    Q_OBJECT

private slots:
    void keepsTheTextAsTheMaskDoes_data() {
        QTest::addColumn<QString>("given");
        QTest::newRow("a count") << "59:59";
        QTest::newRow("zero") << "00:00";
        QTest::newRow("one digit of minutes") << "5:00";
        QTest::newRow("no colon") << "1234";
        QTest::newRow("letters") << "ab:cd";
        QTest::newRow("too long") << "123:456";
        QTest::newRow("empty") << "";
        QTest::newRow("full-width digits") << "１２:３４";
        QTest::newRow("blank") << " 1: 2";
    }
    void keepsTheTextAsTheMaskDoes() {
        QFETCH(QString, given);
        QLineEdit masked;
        // In this mask 0 is an optional digit, 9 a required one and _ the blank. The expected text
        // is whatever QLineEdit makes of the same input, so no row has to spell it out.
        masked.setInputMask(QStringLiteral("09:99;_"));
        masked.setMaxLength(5);
        masked.setText(given);
        vespra::CountDisplay display(nullptr);
        display.setText(given);
        QCOMPARE(display.text(), masked.text());
    }

    void aTickRepaintsOnlyTheDigitThatChanged() {
        ShownDisplay shown;
        PaintRecorder recorder;
        // Installed after the window is exposed, to leave the first whole paint out of the record.
        shown.display->installEventFilter(&recorder);
        shown.display->setText(QStringLiteral("10:01"));
        QTRY_VERIFY(!recorder.painted.isEmpty());
        const QRect painted = recorder.painted.boundingRect();
        // The last of five characters, not the whole display.
        QVERIFY2(painted.left() > shown.display->width() / 2, qPrintable(QString::number(painted.left())));
        // With a width of 204, the painted box must start past 102 and be narrower than 68.
        QVERIFY(painted.width() < shown.display->width() / 3);
    }

    void whatIsShownAfterTicksIsWhatAWholePaintShows() {
        ShownDisplay shown;
        // From 10:00, the first step changes four digits, the next two only the last one, and
        // 00:00 the two middle ones. The last two texts also differ in length as given.
        for (const char* text : {"09:59", "09:58", "09:50", "00:00", "1:5", "45:00"}) {
            shown.display->setText(QString::fromLatin1(text));
            const QImage now = shown.onScreen();
            QCOMPARE(now, shown.display->grab().toImage().convertToFormat(QImage::Format_RGB32));
        }
        // A new font or size lays the characters out again.
        shown.display->setFont(vespra::tahoma(30));
        shown.display->setText(QStringLiteral("12:34"));
        shown.display->resize(180, 54);
        shown.display->setText(QStringLiteral("12:35"));
        // This display has never had another text, font or size, so it has no leftovers: a stale
        // cell in the shown one makes the images differ.
        vespra::CountDisplay fresh(nullptr);
        fresh.resize(180, 54);
        fresh.setFont(vespra::tahoma(30));
        fresh.setText(QStringLiteral("12:35"));
        QCOMPARE(shown.onScreen(), fresh.grab().toImage().convertToFormat(QImage::Format_RGB32));
    }

    // The column whole says whether the entire display must be repainted. A changed last digit
    // touches its own cell, but in a joining script a character's shape can depend on its
    // neighbours, and a longer text moves the others.
    void aClockTextRepaintsItsSecondsAndAJoiningScriptRepaintsWhole_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("whole");
        QTest::newRow("seconds") << "2026/12/16 23:59:58"
                                 << "2026/12/16 23:59:59" << false;
        QTest::newRow("han") << "2026年12月16日 8:05:01"
                             << "2026年12月16日 8:05:02" << false;
        QTest::newRow("arabic") << "١٦/١٢/٢٠٢٦ ٨:٠٥:٠١ م"
                                << "١٦/١٢/٢٠٢٦ ٨:٠٥:٠٢ م" << true;
        QTest::newRow("devanagari") << "१६/१२/२०२६ ८:०५:०१"
                                    << "१६/१२/२०२६ ८:०५:०२" << true;
        QTest::newRow("longer") << "9:59:59"
                                << "10:00:00" << true;
    }
    void aClockTextRepaintsItsSecondsAndAJoiningScriptRepaintsWhole() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, whole);
        QWidget window;
        window.resize(240, 40);
        auto* clock = new vespra::CellText(&window, QColor(138, 185, 236), false);
        clock->setGeometry(10, 10, 220, 19);
        clock->setFont(vespra::tahoma(12));
        clock->setText(before);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        PaintRecorder recorder;
        clock->installEventFilter(&recorder);
        clock->setText(after);
        QTRY_VERIFY(!recorder.painted.isEmpty());
        // Fails both ways: on a full repaint where a part would do, and on a partial one where the
        // whole is needed.
        QCOMPARE(recorder.painted.boundingRect() == clock->rect(), whole);
        const QImage shown = window.screen()->grabWindow(window.winId()).toImage().copy(clock->geometry());
        QCOMPARE(shown.convertToFormat(QImage::Format_RGB32),
                 clock->grab().toImage().convertToFormat(QImage::Format_RGB32));
    }

    void hiddenItIsNotPaintedAndShowsItsLastTextWhenShown() {
        ShownDisplay shown;
        shown.window.hide();
        PaintRecorder recorder;
        shown.display->installEventFilter(&recorder);
        shown.display->setText(QStringLiteral("09:59"));
        // Two changes while hidden, so that showing the window must bring up the second and not
        // the first.
        shown.display->setText(QStringLiteral("09:58"));
        QCoreApplication::processEvents();
        QVERIFY(recorder.painted.isEmpty());
        shown.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        QCOMPARE(shown.display->text(), QString("09:58"));
        QCOMPARE(shown.onScreen(), shown.display->grab().toImage().convertToFormat(QImage::Format_RGB32));
    }
};

QTEST_MAIN(CellTextTest)
#include "cell_text_test.moc"
