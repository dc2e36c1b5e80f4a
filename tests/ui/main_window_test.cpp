// SPDX-License-Identifier: GPL-3.0-or-later
#include <QClipboard>
#include <QMimeData>
#include <QtTest>

#include "mid.h"
#include "translations.h"
#include "ui_fixture.h"

using vespra::SettingsRow;
using vespra::test::MainWindowFixture;

namespace {

const SettingsRow Counting{"2026/12/15", "45:00", "10:00", "480759"};

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void keyFilter_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("digits") << "0123456789"
                                << "0123456789";
        QTest::newRow("letters") << "abcXYZ"
                                 << "";
        QTest::newRow("symbols") << "!@#$%^&*()-+= ,.;'\""
                                 << "";
        QTest::newRow("mixed") << "1a2b3"
                               << "123";
        QTest::newRow("full-width digits") << "１２３"
                                           << "";
        QTest::newRow("emoji") << "4😀5"
                               << "45";
        QTest::newRow("control characters") << "1\u0007\u001b2"
                                            << "12";
        QTest::newRow("10 000 letters") << QString(10000, 'z') + "7"
                                        << "7";
    }
    void keyFilter() {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        MainWindowFixture f(Counting);
        vespra::test::typeText(f.window->LabeledEdit1, typed);
        QCOMPARE(f.window->LabeledEdit1->text(), kept);
    }

    void backspacePastedAndDroppedText() {
        MainWindowFixture f(Counting);
        QLineEdit* box = f.window->LabeledEdit1;
        QTest::keyClicks(box, "123");
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->text(), QString("12"));
        QApplication::clipboard()->setText("9x8\n7\t😀" + QString(10000, 'a'));
        QTest::keySequence(box, QKeySequence::Paste);
        QCOMPARE(box->text(), QString("12987"));
        box->clear();
        box->setFocus();
        QApplication::clipboard()->setText("4\u0007\u00015");
        box->paste();
        // paste() itself goes through the same filter as the keyboard's paste
        QCOMPARE(box->text(), QString("45"));
    }

    void droppedText() {
        MainWindowFixture f(Counting);
        QLineEdit* box = f.window->LabeledEdit1;
        vespra::test::dropText(box, "1x2😀\u00073");
        QCOMPARE(box->text(), QString("123"));
        vespra::test::dropText(box, QString(10000, u'\uff11'));  // full-width digits
        QCOMPARE(box->text(), QString("123"));
    }

    // The program shows its window before the store's key is derived: the
    // count is blank until the store is read, then yesterday's row is reset
    // and counted as if it had been read at once. A window never painted
    // (covered whole when mapped) reads its store all the same.
    void aWindowShownBeforeItsStoreIsReadFillsInItsCount_data() {
        QTest::addColumn<bool>("shown");
        QTest::newRow("shown, then painted") << true;
        QTest::newRow("never painted") << false;
    }
    void aWindowShownBeforeItsStoreIsReadFillsInItsCount() {
        QFETCH(bool, shown);
        const SettingsRow yesterday{"2026/12/14", "45:00", "00:00", Counting.password};
        MainWindowFixture f(yesterday, vespra::StoreRead::AfterFirstPaint, shown);
        QCOMPARE(f.window->MaskEdit1->text(), QString());
        QVERIFY(!f.window->Timer2.isActive());
        QCOMPARE(f.stored().date, yesterday.date);
        QVERIFY(f.autostart.written.empty());
        QVERIFY(QTest::qWaitFor([&] { return f.window->Timer2.isActive(); }, 10000));
        QCOMPARE(f.window->MaskEdit1->text(), QString("45:00"));
        QCOMPARE(f.stored().date, f.clock.today);
        QCOMPARE(f.autostart.written.size(), 1u);
    }

    void enterWithTheRightPasswordPauses() {
        MainWindowFixture f(Counting);
        QVERIFY(f.window->Timer2.isActive());
        QTest::keyClicks(f.window->LabeledEdit1, "480759");
        QTest::keyClick(f.window->LabeledEdit1, Qt::Key_Return);
        QVERIFY(!f.window->Timer2.isActive());
        QCOMPARE(f.window->RzTrayIcon1->toolTip(), QString("钟卫已暂停"));
        QVERIFY(f.window->LabeledEdit1->text().isEmpty());
        QCOMPARE(f.window->focusWidget(), f.window->LabeledEdit1);
        QVERIFY(MainWindowFixture::messageBoxes().isEmpty());
        QVERIFY(f.window->Button1->isEnabled());  // start resumes without the password
        f.window->Button1->click();
        QVERIFY(f.window->Timer2.isActive());
    }

    void aWrongPasswordIsRefusedAndTheCountGoesOn() {
        MainWindowFixture f(Counting);
        QTest::keyClicks(f.window->LabeledEdit1, "1234");
        QTest::mouseClick(f.window->Button2, Qt::LeftButton);
        const auto boxes = MainWindowFixture::messageBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0]->text(), QString("密码错了，再试试！"));
        QCOMPARE(boxes[0]->windowTitle(), QString("错误"));
        QCOMPARE(boxes[0]->icon(), QMessageBox::Warning);
        QCOMPARE(boxes[0]->parentWidget(), nullptr);
        QVERIFY(f.window->LabeledEdit1->text().isEmpty());
        QCOMPARE(f.window->focusWidget(), f.window->LabeledEdit1);
        QVERIFY(f.window->Timer2.isActive());
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(f.stored().remaining), QString("09:59"), 3000);
    }

    void anEmptyBoxMatchesOnlyAnEmptyPassword() {
        {
            MainWindowFixture f(Counting);
            f.window->Button2->click();
            QVERIFY(f.window->Timer2.isActive());
            QCOMPARE(MainWindowFixture::messageBoxes().size(), 1);
        }
        MainWindowFixture f({"2026/12/15", "45:00", "10:00", ""});
        f.window->Button2->click();
        QVERIFY(!f.window->Timer2.isActive());
        QVERIFY(MainWindowFixture::messageBoxes().isEmpty());
    }

    void theStatusClockRunsWhilePaused() {
        MainWindowFixture f(Counting);
        f.window->control().pause("480759");
        const QString before = f.window->StatusPanel1->text();
        QVERIFY(!before.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(f.window->StatusPanel1->text() != before, 2500);
    }

    void theStatusClockIsTheShortDateAndTheLongTimeWithoutItsZone() {
        vespra::LocalDateTimeText clock;
        const QLocale locale = QLocale::system();
        QString timeFormat = locale.timeFormat(QLocale::LongFormat);
        timeFormat.remove(QStringLiteral(" t")).remove(QStringLiteral("t "));
        for (int i = 0; i < 2; ++i) {  // the day's text made once, then reused
            const QDate before = QDate::currentDate();
            const QString text = clock.now();
            const QDateTime after = QDateTime::currentDateTime();
            if (after.date() != before) continue;  // midnight passed in between
            const QString day = locale.toString(before, QLocale::ShortFormat) + u' ';
            QVERIFY2(text.startsWith(day), qPrintable(text));
            const QTime time = locale.toTime(text.mid(day.size()), timeFormat);
            QVERIFY2(time.isValid(), qPrintable(text));
            QVERIFY(time.secsTo(after.time()) >= 0 && time.secsTo(after.time()) <= 1);
        }
    }

    void crossHidesAndTheTrayBringsItBack() {
        MainWindowFixture f(Counting);
        f.window->btn_cls->click();
        QVERIFY(!f.window->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(f.window->RzTrayIcon1->toolTip() == "距离关机还有：09:59", 3000);
        emit f.window->RzTrayIcon1->activated(QSystemTrayIcon::Trigger);
        QVERIFY(f.window->isVisible());
        emit f.window->RzTrayIcon1->activated(QSystemTrayIcon::DoubleClick);
        QVERIFY(f.window->isVisible());
        f.window->close();  // closing hides too; nothing ends the program
        QVERIFY(!f.window->isVisible());
        f.window->showMinimized();
        QTRY_VERIFY(!f.window->isVisible());
    }

    void oneMinuteLeftBringsTheWindowBack() {
        MainWindowFixture f({"2026/12/15", "45:00", "01:01", "480759"});
        f.window->hide();
        f.window->Timer2Timer();
        QCOMPARE(f.window->MaskEdit1->text(), QString("01:00"));
        QVERIFY(f.window->isVisible());
    }

    void helpMessage() {
        MainWindowFixture f(Counting);
        f.window->btn_hlp->click();
        const auto boxes = MainWindowFixture::messageBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0]->windowTitle(), QString("帮助"));
        const QStringList lines = boxes[0]->text().split('\n');
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], QString("本软件用途：防止少儿长时间使用电脑。"));
        QCOMPARE(lines[1], QString("\u3000初始密码：480759。"));
        // Each line begins with exactly its ideographic spaces, nothing before them on screen.
        for (const QString& line : lines.mid(2)) {
            QVERIFY2(line.startsWith(QString(3, QChar(0x3000))) && line[3] != QChar(0x3000), qPrintable(line));
            QVERIFY(!line.contains('\r'));
        }
        // It names the folder the install puts the README in.
        QVERIFY2(lines[3].contains(VESPRA_DOC_DIR), qPrintable(lines[3]));
    }

    void enterOnAFocusedButtonClicksIt() {
        MainWindowFixture f(Counting);
        vespra::TForm1& w = *f.window;
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClicks(w.LabeledEdit1, "480759");
        w.Button2->setFocus();
        QTest::keyClick(w.Button2, Qt::Key_Return);
        QVERIFY(!w.Timer2.isActive());
        QCOMPARE(w.RzTrayIcon1->toolTip(), QString("钟卫已暂停"));
        w.Button1->setFocus();
        QTest::keyClick(w.Button1, Qt::Key_Enter);
        QVERIFY(w.Timer2.isActive());
        w.Button2Click();  // the empty box: refused
        MainWindowFixture::closeMessageBoxes();
        QTest::keyClicks(w.LabeledEdit1, "480759");
        w.Button2->setFocus();
        QTest::keyClick(w.Button2, Qt::Key_Space);
        QVERIFY(!w.Timer2.isActive());
    }

    void speedButtonsStartTheirCaptionAtTheirMargin() {
        MainWindowFixture f(Counting);
        QCOMPARE(f.window->btn_set->margin(), 0);
        QCOMPARE(f.window->btn_hlp->margin(), 4);
        QCOMPARE(f.window->btn_cls->margin(), 2);
        // The same caption drawn with each margin starts that many pixels further right.
        const auto firstInkColumn = [](int margin) {
            vespra::SpeedButton button("?", margin, nullptr);
            button.setFont(QFont("Arial", -1));
            button.resize(23, 22);
            const QImage image = button.grab().toImage();
            const QRgb background = image.pixel(image.width() - 1, 0);
            for (int x = 0; x < image.width(); ++x)
                for (int y = 0; y < image.height(); ++y)
                    if (image.pixel(x, y) != background) return x;
            return -1;
        };
        const int at0 = firstInkColumn(0);
        QVERIFY(at0 >= 0);
        QCOMPARE(firstInkColumn(4), at0 + 4);
        QCOMPARE(firstInkColumn(2), at0 + 2);
    }

    void passwordBoxShowsStarsAndTheEditsAreFlat() {
        MainWindowFixture f(Counting);
        f.window->LabeledEdit1->setText("4807");
        QCOMPARE(f.window->LabeledEdit1->displayText(), QString("****"));
        vespra::test::expectFlatFrame(f.window->LabeledEdit1);
        vespra::test::expectFlatFrame(f.window->MaskEdit1);
    }

    void theStatusBarIsNotADragSurface() {
        MainWindowFixture f(Counting);
        vespra::TForm1& w = *f.window;
        QCOMPARE(w.RzFormShape1->geometry(), QRect(0, 0, 283, 349));
        QCOMPARE(w.RzFormShape1->mapTo(&w, QPoint(0, 0)), QPoint(1, 1));
        const QPoint start = w.pos();
        QTest::mousePress(w.StatusBar1, Qt::LeftButton, Qt::NoModifier, QPoint(60, 9));
        QTest::mouseMove(w.StatusBar1, QPoint(20, 2));
        QTest::mouseRelease(w.StatusBar1, Qt::LeftButton, Qt::NoModifier, QPoint(20, 2));
        QCOMPARE(w.pos(), start);
        // The free background just above it is.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(150, 340), w.RzFormShape1->mapToGlobal(QPointF(150, 340)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.RzFormShape1, &press);
        QMouseEvent move(QEvent::MouseMove, QPointF(110, 300), w.RzFormShape1->mapToGlobal(QPointF(110, 300)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.RzFormShape1, &move);
        QTRY_COMPARE(w.pos(), start + QPoint(-40, -40));
    }

    void aStoreFailureOpensTheWindowWithoutACountdown() {
        vespra::test::TempFolder folder;
        vespra::SqlCipherStore store(folder / "set.db", vespra::test::TestKey);
        vespra::test::FakeClock clock;
        vespra::test::FakeAutostart autostart;
        vespra::test::FakeShutdown shutdown;
        vespra::SodiumPasswords passwords;
        vespra::TForm1 window({store, passwords, clock, autostart, shutdown, folder / "vespra"});
        const auto boxes = MainWindowFixture::messageBoxes();
        QCOMPARE(boxes.size(), 1);
        QVERIFY(boxes[0]->text().contains(QString::fromStdString((folder / "set.db").string())));
        QCOMPARE(window.MaskEdit1->text(), QString("00:00"));
        QVERIFY(!window.Button1->isEnabled());
        QVERIFY(!window.Timer2.isActive());
        MainWindowFixture::closeMessageBoxes();
    }

    void layout_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pixels");
        // left, top, width, height inside the panel's border, as laid out for the parent's eye
        QTest::newRow("Label5") << "Label5" << QRect(31, 9, 60, 16) << "钟卫" << 13;
        QTest::newRow("Label1") << "Label1" << QRect(40, 50, 210, 16) << "距离今天关机时间还有(分:秒)：" << 13;
        QTest::newRow("MaskEdit1") << "MaskEdit1" << QRect(40, 72, 204, 54) << "10:00" << 40;
        QTest::newRow("Button1") << "Button1" << QRect(40, 144, 204, 25) << "开始倒计时" << 13;
        QTest::newRow("Label4")
            << "Label4" << QRect(40, 185, 204, 42)
            << "注意：当天关机时间是累计的，重启也不会失效。请及时保存你的工作，本程序到时将强制关机。" << 12;
        QTest::newRow("LabeledEdit1") << "LabeledEdit1" << QRect(40, 309, 121, 25) << "" << 17;
        QTest::newRow("LabeledEdit1Label") << "LabeledEdit1Label" << QRect(40, 290, 45, 16) << "密码：" << 13;
        QTest::newRow("Button2") << "Button2" << QRect(169, 309, 75, 25) << "取消关机" << 13;
        QTest::newRow("btn_set") << "btn_set" << QRect(5, 5, 23, 22) << "☆" << 21;
        QTest::newRow("btn_hlp") << "btn_hlp" << QRect(232, 5, 23, 22) << "?" << 21;
        QTest::newRow("btn_cls") << "btn_cls" << QRect(255, 5, 23, 22) << "×" << 29;
        QTest::newRow("StatusBar1") << "StatusBar1" << QRect(0, 349, 283, 19) << "" << 12;
    }
    void layout() {
        QFETCH(QString, control);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        QFETCH(int, pixels);
        MainWindowFixture f(Counting);
        vespra::TForm1& w = *f.window;
        const std::map<QString, QWidget*> controls{{"Label5", w.Label5},
                                                   {"Label1", w.Label1},
                                                   {"MaskEdit1", w.MaskEdit1},
                                                   {"Button1", w.Button1},
                                                   {"Label4", w.Label4},
                                                   {"LabeledEdit1", w.LabeledEdit1},
                                                   {"LabeledEdit1Label", w.LabeledEdit1Label},
                                                   {"Button2", w.Button2},
                                                   {"btn_set", w.btn_set},
                                                   {"btn_hlp", w.btn_hlp},
                                                   {"btn_cls", w.btn_cls},
                                                   {"StatusBar1", w.StatusBar1}};
        QWidget* widget = controls.at(control);
        // The panel's one-pixel border shifts everything by one.
        QCOMPARE(widget->mapTo(&w, QPoint(0, 0)), geometry.topLeft() + QPoint(1, 1));
        QCOMPARE(widget->size(), geometry.size());
        QCOMPARE(widget->font().pixelSize(), pixels);
        QString shown;
        if (auto* label = qobject_cast<QLabel*>(widget)) shown = label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) shown = button->text();
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) shown = edit->text();
        if (auto* display = dynamic_cast<vespra::CountDisplay*>(widget)) shown = display->text();
        QCOMPARE(shown, text);
    }

    void ownersWords_data() {
        QTest::addColumn<int>("owner");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("controls");
        QTest::newRow("a parent") << int(vespra::CountOwner::Parent) << "mum：家长的账户"
                                  << "从不计时" << false;
        QTest::newRow("a child") << int(vespra::CountOwner::Child) << "ann 今天还剩(分:秒)："
                                 << "你的会话会被注销" << true;
        // Not listed in a family: the machine's time, and an end of the session, not a word of a forced shutdown.
        QTest::newRow("an unlisted account") << int(vespra::CountOwner::Unlisted) << "本机今天还剩(分:秒)："
                                             << "你的会话会被注销" << true;
        // Back to the machine's own count: the words it was first made with.
        QTest::newRow("the machine") << int(vespra::CountOwner::Machine) << "距离今天关机时间还有(分:秒)："
                                     << "本程序到时将强制关机" << true;
    }
    void theSettingsDialogMadeAfterTheOwnerIsToldSaysWhoseItIs() {
        MainWindowFixture f(Counting);
        vespra::TForm1& w = *f.window;
        w.showOwner(vespra::CountOwner::Child, "ann");  // the guard's word, before the dialog is made
        auto* settings = new vespra::TForm2(w.control(), &w);
        w.setSettingsDialog(settings);
        QCOMPARE(settings->Label1->text(), QStringLiteral("本机的时间(分:秒)："));
        QVERIFY(settings->Label1->toolTip().contains(QStringLiteral("ann")));
    }
    void ownersWords() {
        QFETCH(int, owner);
        QFETCH(QString, heading);
        QFETCH(QString, notice);
        QFETCH(bool, controls);
        MainWindowFixture f(Counting);
        vespra::TForm1& w = *f.window;
        const std::string name = owner == int(vespra::CountOwner::Parent) ? "mum" : "ann";
        auto* settings = new vespra::TForm2(w.control(), &w);  // the window's child, gone with it
        w.setSettingsDialog(settings);
        if (owner == int(vespra::CountOwner::Machine)) w.showOwner(vespra::CountOwner::Child, name);
        w.showOwner(vespra::CountOwner(owner), name);
        QCOMPARE(w.Label1->text(), heading);
        QVERIFY2(w.Label4->text().contains(notice), qPrintable(w.Label4->text()));
        // A parent has nothing to start or pause, and no word of a power-off.
        for (QWidget* control : {static_cast<QWidget*>(w.Button1), static_cast<QWidget*>(w.LabeledEdit1),
                                 static_cast<QWidget*>(w.Button2)})
            QCOMPARE(control->isVisibleTo(&w), controls);
        if (owner == int(vespra::CountOwner::Parent))
            for (const QString& text : {w.Label1->text(), w.Label4->text(), w.StatusPanel0->text()})
                QVERIFY2(!text.contains(QStringLiteral("关机")), qPrintable(text));
        if (owner == int(vespra::CountOwner::Child) || owner == int(vespra::CountOwner::Unlisted)) {
            QCOMPARE(w.Button2->text(), QStringLiteral("暂停计时"));
            QVERIFY2(!w.Label4->text().contains(QStringLiteral("强制关机")), qPrintable(w.Label4->text()));
        }
        // The settings dialog says whose allowance it shows.
        QCOMPARE(settings->Label1->text(), owner == int(vespra::CountOwner::Machine)
                                               ? QStringLiteral("关机时间(分:秒)：")
                                               : QStringLiteral("本机的时间(分:秒)："));
        // A family's notice fits its box: no line is cut off above the bevel (the machine's is as it was made).
        if (owner != int(vespra::CountOwner::Machine)) {
            const QFontMetrics metrics(w.Label4->font());
            const QRect needed =
                metrics.boundingRect(QRect(0, 0, w.Label4->width(), 1000), Qt::TextWordWrap, w.Label4->text());
            QVERIFY2(needed.height() <= w.Label4->height(), qPrintable(QString::number(needed.height())));
            QVERIFY(w.Label4->geometry().bottom() < 267);
        }
        QCOMPARE(w.Label4->geometry().height(),
                 owner == int(vespra::CountOwner::Child) || owner == int(vespra::CountOwner::Unlisted) ? 70 : 42);
        if (const QString folder = qEnvironmentVariable("VESPRA_ARTEFACTS"); !folder.isEmpty()) {
            QDir().mkpath(folder);
            w.grab().save(folder + QStringLiteral("/window-%1.png").arg(owner));
        }
    }

    // Under English the window's words are English and each fits where the
    // window's fixed layout puts it, for every owner of the count.
    void inEnglish_data() {
        QTest::addColumn<int>("owner");
        QTest::addColumn<QString>("heading");
        QTest::newRow("the machine") << int(vespra::CountOwner::Machine) << "Left today (min:sec):";
        QTest::newRow("a child") << int(vespra::CountOwner::Child) << "ann, left today (min:sec):";
        QTest::newRow("a parent") << int(vespra::CountOwner::Parent) << "mum: a parent's account";
        QTest::newRow("an unlisted account") << int(vespra::CountOwner::Unlisted) << "Shared time left (min:sec):";
    }
    void inEnglish() {
        QFETCH(int, owner);
        QFETCH(QString, heading);
        vespra::Translations english;
        english.install(QStringList{QStringLiteral("en_US")});
        MainWindowFixture f(Counting);
        vespra::TForm1& w = *f.window;
        auto* settings = new vespra::TForm2(w.control(), &w);
        w.setSettingsDialog(settings);
        if (owner != int(vespra::CountOwner::Machine))
            w.showOwner(vespra::CountOwner(owner), owner == int(vespra::CountOwner::Parent) ? "mum" : "ann");
        QCOMPARE(w.windowTitle(), QStringLiteral("Vespra"));
        QCOMPARE(w.Label1->text(), heading);
        QCOMPARE(w.LabeledEdit1Label->text(), QStringLiteral("PIN:"));
        if (owner == int(vespra::CountOwner::Machine)) {
            QCOMPARE(w.Button2->text(), QStringLiteral("Pause"));
            QTRY_COMPARE_WITH_TIMEOUT(w.RzTrayIcon1->toolTip(), QStringLiteral("Until shutdown: 09:59"), 3000);
        }
        // One line each, whole: nothing cut off at either end.
        for (QWidget* widget : QList<QWidget*>{w.Label1, w.Label5, w.LabeledEdit1Label, w.StatusPanel0, w.Button1,
                                               w.Button2, settings->Label1, settings->Button1}) {
            const QString text = qobject_cast<QLabel*>(widget) ? qobject_cast<QLabel*>(widget)->text()
                                                               : qobject_cast<QPushButton*>(widget)->text();
            const int room = widget->width() - (qobject_cast<QPushButton*>(widget) ? 8 : 0);
            QVERIFY2(QFontMetrics(widget->font()).horizontalAdvance(text) <= room, qPrintable(text));
            QVERIFY2(!text.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))), qPrintable(text));
        }
        const QFontMetrics metrics(w.Label4->font());
        const QRect needed =
            metrics.boundingRect(QRect(0, 0, w.Label4->width(), 1000), Qt::TextWordWrap, w.Label4->text());
        QVERIFY2(needed.height() <= w.Label4->height(), qPrintable(w.Label4->text()));
        if (const QString folder = qEnvironmentVariable("VESPRA_ARTEFACTS"); !folder.isEmpty()) {
            QDir().mkpath(folder);
            w.grab().save(folder + QStringLiteral("/window-english-%1.png").arg(owner));
            settings->show();
            settings->grab().save(folder + QStringLiteral("/settings-english.png"));
        }
    }

    void window() {
        MainWindowFixture f(Counting);
        vespra::TForm1& w = *f.window;
        QCOMPARE(w.size(), QSize(285, 370));
        QCOMPARE(w.windowTitle(), QString("钟卫"));
        QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY((w.windowFlags() & Qt::Tool) == Qt::Tool);
        QCOMPARE(qRound(w.windowOpacity() * 255), 225);
        QCOMPARE(w.palette().color(QPalette::Window), QColor(169, 203, 241));
        QCOMPARE(w.MaskEdit1->palette().color(QPalette::Text), QColor(128, 128, 192));
        QCOMPARE(w.MaskEdit1->focusPolicy(), Qt::NoFocus);
        QCOMPARE(w.LabeledEdit1->echoMode(), QLineEdit::Password);
        QCOMPARE(w.btn_cls->toolTip(), QString("这个不是关闭，是最小化哦！"));
        QCOMPARE(w.btn_set->toolTip(), QString("设置"));
        QCOMPARE(w.btn_hlp->toolTip(), QString("帮助"));
        for (QWidget* hand :
             {static_cast<QWidget*>(w.Button1), static_cast<QWidget*>(w.Button2), static_cast<QWidget*>(w.btn_set),
              static_cast<QWidget*>(w.btn_hlp), static_cast<QWidget*>(w.btn_cls)})
            QCOMPARE(hand->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(w.StatusPanel0->width(), 120);
        // The clock's panel stretches to the bar's right edge, less the bar's own few pixels of margin.
        const int clockRight = w.StatusPanel1->mapTo(w.StatusBar1, QPoint(w.StatusPanel1->width(), 0)).x();
        QVERIFY2(clockRight >= 283 - 4, qPrintable(QString::number(clockRight)));
        QVERIFY(w.StatusPanel1->x() > w.StatusPanel0->x() + 119);
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.Button1->setFocus();
        QTest::keyClick(w.Button1, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w.LabeledEdit1);
        QTest::keyClick(w.LabeledEdit1, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w.Button2);
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
