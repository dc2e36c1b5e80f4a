// SPDX-License-Identifier: GPL-3.0-or-later
#include <QClipboard>
#include <QtTest>

#include "digit_filter.h"

#include "mid.h"
#include "password.h"
#include "ui_fixture.h"

using vespra::SettingsRow;
using vespra::test::dropText;
using vespra::test::MainWindowFixture;
using vespra::test::typeText;

namespace {

// The row most tests start from: allowance 45:00 with 10:00 still to run. The two times differ so
// that a test can tell a value taken from the allowance from one taken from the remaining time.
// The password is plain text here, and the unlock, the wrong-password and the hashing checks all
// build on it.
const SettingsRow Counting{"2026/12/15", "45:00", "10:00", "480759"};

// The dialog is built on the base fixture's window and its control, so a save reaches the same
// store and the same running countdown that the tests then read through stored() and window.
struct DialogFixture : MainWindowFixture {
    explicit DialogFixture(const SettingsRow& row = Counting)
        : MainWindowFixture(row), dialog(window->control(), window.get()) {
        // What "☆" does, without the modal loop.
        dialog.FormShow();
        // show() returns at once, so the test's own code goes on while the dialog is visible; a
        // modal exec() would block here until the dialog closed.
        dialog.show();
    }
    // Sends keystrokes that are added to what the box already holds, so it opens the lock only
    // from an empty box and only while the stored password is still the one in Counting.
    void unlock() { typeText(dialog.LabeledEdit1, "480759"); }
    // Sets the text directly instead of typing it, so cursor position and half-filled input play
    // no part; the tests on typing send keys themselves.
    void setAllowance(const QString& text) { dialog.MaskEdit1->setText(text); }
    // Unlocks, fills in the allowance and both new-password boxes, and clicks "保存".
    void save(const QString& allowance, const QString& newPassword, const QString& confirmation) {
        // Unlocking has to come first: until the password matches, the other boxes and the button
        // are disabled, and keystrokes or a click on them would do nothing.
        unlock();
        setAllowance(allowance);
        typeText(dialog.LabeledEdit2, newPassword);
        typeText(dialog.LabeledEdit3, confirmation);
        dialog.Button1->click();
    }
    // Copies the texts of the message boxes open at this moment, so the result outlives the boxes.
    // An empty list means that no message was raised.
    QStringList boxTexts() const {
        QStringList texts;
        for (QMessageBox* box : messageBoxes()) texts << box->text();
        return texts;
    }
    // As a member of the derived struct it is constructed after the base's window and destroyed
    // before it. That order matters because the window is its parent: a Qt parent deletes the
    // children it still has, and this one is not on the heap.
    vespra::TForm2 dialog;
};

}  // namespace

class SettingsDialogTest : public QObject {
    Q_OBJECT

private slots:
    // The lock follows the text on every change, in both directions: five digits keep it shut, the
    // sixth opens it, and a seventh shuts it again.
    void lockedUntilTheRightPasswordIsTyped() {
        DialogFixture f;
        QWidget* locked[] = {f.dialog.MaskEdit1, f.dialog.LabeledEdit2, f.dialog.LabeledEdit3, f.dialog.Button1};
        for (QWidget* w : locked) QVERIFY(!w->isEnabled());
        QCOMPARE(f.dialog.MaskEdit1->text(), QString("45:00"));
        typeText(f.dialog.LabeledEdit1, "48075");
        for (QWidget* w : locked) QVERIFY(!w->isEnabled());
        typeText(f.dialog.LabeledEdit1, "9");  // unlocked at once, no Enter
        for (QWidget* w : locked) QVERIFY(w->isEnabled());
        typeText(f.dialog.LabeledEdit1, "1");
        for (QWidget* w : locked) QVERIFY(!w->isEnabled());
        // Opened again by "☆": the box is cleared and the dialog locked.
        f.dialog.LabeledEdit1->setText("480759");
        // Hidden first, so that the click below really shows the dialog anew, with a full password
        // box there to be cleared.
        f.dialog.hide();
        // Queued before the click because the click runs the modal loop and comes back only when
        // the dialog closes. The zero timer fires inside that loop, makes its checks on the open
        // dialog, and reject() lets the click return.
        QTimer::singleShot(0, &f.dialog, [&] {
            QVERIFY(f.dialog.LabeledEdit1->text().isEmpty());
            for (QWidget* w : locked) QVERIFY(!w->isEnabled());
            f.dialog.reject();
        });
        f.window->btn_set->click();
    }

    void restoringFromMinimisedKeepsWhatWasTyped() {
        DialogFixture f;
        f.unlock();
        f.setAllowance("33:00");
        typeText(f.dialog.LabeledEdit2, "42");
        // Minimised and restored: the window system hides and shows it again.
        f.dialog.showMinimized();
        // The second show must not be taken for a fresh opening: a reset here would wipe the
        // password, the allowance and the half-entered new password, and lock the dialog again.
        f.dialog.hide();
        f.dialog.showNormal();
        QCOMPARE(f.dialog.LabeledEdit1->text(), QString("480759"));
        QCOMPARE(f.dialog.MaskEdit1->text(), QString("33:00"));
        QCOMPARE(f.dialog.LabeledEdit2->text(), QString("42"));
        QVERIFY(f.dialog.Button1->isEnabled());
    }

    // The allowance "ab:cd" is not a time. With such a row neither an empty password box nor the
    // right password may open the dialog.
    void aRowThatFailedItsCheckKeepsTheDialogLocked() {
        DialogFixture f({"2026/12/15", "ab:cd", "10:00", "480759"});
        closeBoxes();
        QWidget* locked[] = {f.dialog.MaskEdit1, f.dialog.LabeledEdit2, f.dialog.LabeledEdit3, f.dialog.Button1};
        // Typing one digit and deleting it makes the box change back to empty, so the lock is
        // tested on an empty text that arrives as an edit, not just on the initial state.
        typeText(f.dialog.LabeledEdit1, "4");
        QTest::keyClick(f.dialog.LabeledEdit1, Qt::Key_Backspace);
        QVERIFY(f.dialog.LabeledEdit1->text().isEmpty());
        for (QWidget* w : locked) QVERIFY(!w->isEnabled());
        typeText(f.dialog.LabeledEdit1, "480759");
        for (QWidget* w : locked) QVERIFY(!w->isEnabled());
    }

    void enterInTheBoxesNeverSaves() {
        DialogFixture f;
        f.unlock();
        f.setAllowance("33:00");
        // Enter is pressed while the dialog is unlocked and holds a valid, unsaved 33:00, so a
        // save set off by any of the four boxes would show up in the store.
        for (QLineEdit* box : {f.dialog.LabeledEdit1, f.dialog.LabeledEdit2, f.dialog.LabeledEdit3, f.dialog.MaskEdit1})
            QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(f.dialog.isVisible());
        QCOMPARE(QString::fromStdString(f.stored().setTime), QString("45:00"));
        // In a QDialog, Enter clicks the default button, so the save button must not be one.
        QVERIFY(!f.dialog.Button1->isDefault());
    }

    void thePasswordBoxesTakeDigitsOnly() {
        DialogFixture f;
        f.unlock();
        for (QLineEdit* box : {f.dialog.LabeledEdit2, f.dialog.LabeledEdit3}) {
            // The letter, the full-width digit, the emoji and the carriage return are all dropped,
            // which leaves "1" and "3". The full-width digit shows that only ASCII digits count,
            // not everything Unicode calls a digit.
            typeText(box, "1a２😀\r3");
            QTest::keyClick(box, Qt::Key_Return);
            QCOMPARE(box->text(), QString("13"));
            QCOMPARE(box->echoMode(), QLineEdit::Password);
        }
        QVERIFY(f.dialog.isVisible());  // Enter does not save
        QCOMPARE(QString::fromStdString(f.stored().setTime), QString("45:00"));
    }

    void garbageNeverReachesTheStore() {
        const QString garbage[] = {"abc", "１２３", "😀😀", QString(10000, 'z'), "\u0001\u0002\u001b", "12:ab",
                                   "-5",  "99999",  "1 2"};
        DialogFixture f;
        f.unlock();
        // Each text goes in by three routes, typing, pasting and dropping, since a filter on key
        // presses alone would miss the other two.
        for (const QString& text : garbage) {
            for (QLineEdit* box : {f.dialog.LabeledEdit2, f.dialog.LabeledEdit3}) {
                box->clear();
                typeText(box, text);
                QApplication::clipboard()->setText(text);
                box->setFocus();
                QTest::keySequence(box, QKeySequence::Paste);
                dropText(box, text);
                QVERIFY2(vespra::isDigitsOnly(box->text()), qPrintable(box->text()));
            }
            // The allowance starts from a valid 30:00, fully selected, so typing replaces it and
            // whatever the mask lets through is what the save has to judge.
            f.dialog.MaskEdit1->setText("30:00");
            f.dialog.MaskEdit1->selectAll();
            typeText(f.dialog.MaskEdit1, text);
            QApplication::clipboard()->setText(text);
            f.dialog.MaskEdit1->paste();
            dropText(f.dialog.MaskEdit1, text);
            f.dialog.Button1->click();
            closeBoxes();
            if (f.dialog.isVisible()) continue;  // saved: it must be a time of at least 20:00
            const std::string saved = f.stored().setTime;
            // With the length and the colon fixed, string order agrees with time order for
            // two-digit fields: "09:59" sorts below "20:00", and "20:01" above it.
            QVERIFY2(saved.size() == 5 && saved[2] == ':' && saved >= "20:00", saved.c_str());
            f.dialog.show();
            f.unlock();
        }
        QVERIFY(!f.stored().setTime.empty());
    }

    // The limit is inclusive and looks at the digits as written, not at the total of seconds:
    // 19:99 would come to 20:39 but is refused, while 20:75 is accepted and stored unchanged, not
    // turned into 21:15. A missing digit gets its own message and is not read as zero.
    void allowanceRule_data() {
        QTest::addColumn<QString>("typed");  // keys typed into the cleared box; the colon is the mask's
        QTest::addColumn<QString>("saved");  // empty: refused
        QTest::addColumn<QString>("message");
        const QString tooSmall = "关机时间设置最小值为20:00！";
        const QString incomplete = "关机时间请填写完整的分和秒，例如 45:00！";
        QTest::newRow("20:00") << "2000"
                               << "20:00"
                               << "";
        QTest::newRow("19:59") << "1959"
                               << "" << tooSmall;
        QTest::newRow("20:75") << "2075"
                               << "20:75"
                               << "";
        QTest::newRow("19:99") << "1999"
                               << "" << tooSmall;
        QTest::newRow("99:99") << "9999"
                               << "99:99"
                               << "";
        QTest::newRow("09:00") << "0900"
                               << "" << tooSmall;
        QTest::newRow("three digits") << "900"
                                      << "" << incomplete;
        QTest::newRow("blank second") << "20 0"
                                      << "" << incomplete;
        QTest::newRow("nothing typed") << ""
                                       << "" << incomplete;
        QTest::newRow("letters") << "ab2c0d00"
                                 << "20:00"
                                 << "";
    }
    void allowanceRule() {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        QFETCH(QString, message);
        DialogFixture f;
        f.unlock();
        // Clearing leaves the mask's colon in place, and the cursor goes to the start so that the
        // first key lands in the first digit; "2000" then reads 20:00.
        f.dialog.MaskEdit1->clear();
        f.dialog.MaskEdit1->setCursorPosition(0);
        QTest::keyClicks(f.dialog.MaskEdit1, typed);
        f.dialog.Button1->click();
        // Read straight after the click, before the countdown has had a second to tick, so the
        // remaining time can be compared exactly.
        const SettingsRow row = f.stored();
        if (!saved.isEmpty()) {
            QCOMPARE(QString::fromStdString(row.setTime), saved);
            // A save also restarts the countdown: the remaining time becomes the full new
            // allowance in the store and in the main window.
            QCOMPARE(QString::fromStdString(row.remaining), saved);
            QVERIFY(!f.dialog.isVisible());
            QCOMPARE(f.window->MaskEdit1->text(), saved);
            QVERIFY(f.boxTexts().isEmpty());
        } else {
            // A refusal raises exactly one message and leaves both times as they were, 45:00 and
            // 10:00.
            QCOMPARE(f.boxTexts(), QStringList{message});
            QCOMPARE(QString::fromStdString(row.setTime), QString("45:00"));
            QCOMPARE(QString::fromStdString(row.remaining), QString("10:00"));
            QVERIFY(f.dialog.isVisible());
        }
    }

    void allowanceAndPasswordInOneSave() {
        DialogFixture f;
        f.save("30:00", "2468", "2468");
        QVERIFY(!f.dialog.isVisible());
        const SettingsRow row = f.stored();
        QCOMPARE(QString::fromStdString(row.setTime), QString("30:00"));
        QVERIFY(row.password != "2468");  // stored hashed
        // The hash can't be compared with a fixed text, so the check goes through passwordMatches,
        // and the main window then has to accept the new password as well.
        QVERIFY(vespra::passwordMatches(row.password, "2468"));
        typeText(f.window->LabeledEdit1, "480759");
        f.window->Button2Click();
        QVERIFY(f.window->Timer2.isActive());  // the old one no longer pauses
        closeBoxes();
        typeText(f.window->LabeledEdit1, "2468");
        f.window->Button2Click();
        QVERIFY(!f.window->Timer2.isActive());
    }

    void passwordsThatDifferWriteNothing() {
        DialogFixture f;
        // The allowance is valid by itself, but a save is all or nothing: the mismatch in the
        // passwords keeps 30:00 out of the store too.
        f.save("30:00", "2468", "2469");
        QCOMPARE(f.boxTexts(), QStringList{"新密码两次输入不相同，再试试！"});
        QVERIFY(f.dialog.LabeledEdit3->text().isEmpty());
        // Only the confirmation is emptied, and it gets the focus, so it can be retyped at once.
        QCOMPARE(f.dialog.focusWidget(), f.dialog.LabeledEdit3);
        QVERIFY(f.dialog.isVisible());
        SettingsRow row = f.stored();
        QCOMPARE(QString::fromStdString(row.setTime), QString("45:00"));
        QCOMPARE(QString::fromStdString(row.password), QString("480759"));
        // The main window counts on from what it showed, and every second is still saved.
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(f.stored().remaining), QString("09:59"), 3000);
        // A second tick is awaited because one alone could be the last before the countdown
        // stopped.
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(f.stored().remaining), QString("09:58"), 3000);
    }

    void aSaveRestartsAPausedCountdownFromTheNewAllowance() {
        DialogFixture f;
        typeText(f.window->LabeledEdit1, "480759");
        f.window->Button2Click();
        QVERIFY(!f.window->Timer2.isActive());
        f.unlock();
        f.setAllowance("25:30");
        f.dialog.Button1->click();
        // The pause ends with the save, and counting starts at 25:30, not at the 10:00 that was
        // left; the first stored tick is therefore 25:29.
        QVERIFY(f.window->Timer2.isActive());
        QCOMPARE(f.window->MaskEdit1->text(), QString("25:30"));
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(f.stored().remaining), QString("25:29"), 3000);
    }

    void aFailingSaveIsReportedAndTheDialogStaysOpen() {
        DialogFixture f;
        f.unlock();
        f.setAllowance("30:00");
        std::filesystem::remove(f.folder / "set.db-wal");
        {
            vespra::SqliteDb lock(f.folder / "set.db", false);
            lock.key(vespra::test::TestKey);
            // An exclusive transaction on a second connection keeps the dialog's save from
            // writing. The click has to happen inside this block: the rollback and the end of the
            // scope free the database again for the stored() call below.
            lock.exec("BEGIN EXCLUSIVE");
            f.dialog.Button1->click();
            sqlite3_exec(lock.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        }
        const QStringList texts = f.boxTexts();
        QCOMPARE(texts.size(), 1);
        // The message names the database file, so the user can tell what could not be written.
        QVERIFY(texts[0].contains("set.db"));
        QVERIFY(f.dialog.isVisible());
        QCOMPARE(QString::fromStdString(f.stored().setTime), QString("45:00"));
    }

    void layout() {
        DialogFixture f;
        QCOMPARE(f.dialog.windowTitle(), QString("设置"));
        QCOMPARE(f.dialog.size(), QSize(279, 345));
        QVERIFY(f.dialog.isModal());
        // Opacity is kept as a fraction, 225/255 being about 0.882, so it is scaled back and
        // rounded instead of comparing floating-point values.
        QCOMPARE(qRound(f.dialog.windowOpacity() * 255), 225);
        const std::tuple<QWidget*, QRect> controls[] = {
            {f.dialog.LabeledEdit1, {79, 35, 121, 25}},  {f.dialog.Label1, {80, 78, 120, 16}},
            {f.dialog.MaskEdit1, {79, 97, 121, 25}},     {f.dialog.LabeledEdit2, {79, 183, 121, 25}},
            {f.dialog.LabeledEdit3, {79, 243, 121, 25}}, {f.dialog.Button1, {39, 299, 200, 25}}};
        for (const auto& [widget, geometry] : controls) QCOMPARE(widget->geometry(), geometry);
        QCOMPARE(f.dialog.LabeledEdit1->toolTip(), QString("初始密码为：480759。\n如更改密码，请记牢！\n^_^"));
        QCOMPARE(f.dialog.MaskEdit1->toolTip(), QString("最大设置值：99:99\n最小设置值：20:00\n请按格式设置！"));
        QCOMPARE(f.dialog.LabeledEdit2->toolTip(), QString("仅限数字"));
        QCOMPARE(f.dialog.Button1->text(), QString("保存"));
        QCOMPARE(f.dialog.Button1->cursor().shape(), Qt::PointingHandCursor);
        for (QLineEdit* box : {f.dialog.LabeledEdit1, f.dialog.LabeledEdit2, f.dialog.LabeledEdit3}) {
            // displayText() gives what is drawn, not what is held: one asterisk for each
            // character, whatever password character the platform's style would use.
            box->setText("123");
            QCOMPARE(box->displayText(), QString("***"));
        }
        for (QLineEdit* edit :
             {f.dialog.LabeledEdit1, f.dialog.MaskEdit1, f.dialog.LabeledEdit2, f.dialog.LabeledEdit3})
            vespra::test::expectFlatFrame(edit);
    }

    // Qt Test calls this after every test function and data row, also when a failed check has
    // ended it early, so an open message box can't turn up in the next test's boxTexts().
    void cleanup() { closeBoxes(); }

private:
    static void closeBoxes() { MainWindowFixture::closeMessageBoxes(); }
};

QTEST_MAIN(SettingsDialogTest)
#include "settings_dialog_test.moc"
