// SPDX-License-Identifier: GPL-3.0-or-later
// The two windows in guard mode: TForm1 and TForm2 fed by the guard's proxy,
// against the guard's own service object, engine and store on a private bus.
// The guard runs on a thread of its own, as it runs in a process of its own:
// the window's calls wait for it as they wait for the real guard.
#include <QProcess>
#include <QThread>
#include <QToolTip>
#include <QtTest>

#include <climits>
#include <cstdlib>
#include <memory>
#include <set>

#include "day_time_text.h"
#include "time_text.h"
#include "family_dialog.h"
#include "guard_control.h"
#include "bus_guard.h"
#include "guard_assembly.h"
#include "look.h"
#include "qt_clock.h"
#include "mid.h"
#include "passwd_accounts.h"
#include "translations.h"
#include "ui_fixture.h"

// Stands for Qt's own XEmbed tray icon (found by its class's name), whose
// tooltip is asked for each time it is shown; the offscreen platform has none.
class QSystemTrayIconSys final : public QWidget {
    Q_OBJECT
};

namespace vespra::test {
namespace {

// The seconds a count's text shows ("10:04", or a tray hint ending in it); -1 for none.
int secondsShown(const QString& text) {
    const auto time = parseTimeText(text.right(5).toStdString());
    return time ? time->minutes * 60 + time->seconds : -1;
}

// A bus of the test's own, as the system bus would be.
class PrivateBus {
public:
    // The daemon prints its address as its first line of output, and --nofork keeps it the very
    // process that daemon_ can end. If no line comes within ten seconds, address_ stays empty,
    // which initTestCase looks for.
    PrivateBus() {
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (daemon_.waitForReadyRead(10000)) address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    // Asks the daemon to end and kills it after five seconds. The last wait lets a killed process
    // finish before the QProcess goes.
    ~PrivateBus() {
        daemon_.terminate();
        if (!daemon_.waitForFinished(5000)) daemon_.kill();
        daemon_.waitForFinished(5000);
    }
    const QString& address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
};

// Everything the guard holds, made and used on its own thread.
// The machine's own accounts, some of them administrators as a test says.
class TestNames final : public AccountNames {
public:
    std::vector<std::pair<std::uint32_t, std::string>> localAccounts() override { return real.localAccounts(); }
    std::string nameOf(std::uint32_t account) override { return real.nameOf(account); }
    // Answered from the set and not from the machine, so the result does not depend on the groups
    // of whoever runs the test.
    bool isAdministrator(std::uint32_t account) override { return administrators.count(account) > 0; }
    // Read on the guard's thread, so a test fills it within onGuard.
    std::set<std::uint32_t> administrators;

private:
    PasswdAccounts real;
};

// The guard's own graph on the test's bus, its power-off and clocks faked;
// as on Linux, it saves and wakes only now and then.
struct GuardUnderTest {
    GuardUnderTest(const std::filesystem::path& folder, const QString& address, CheckBudget budget)
        : serviceBus(connectService(address)), store(folder / "set.db", TestKey), callers(*serviceBus, *serviceBus),
          guard({store, clock, wallClock, msecsUntilTomorrow, autostart, shutdown, callers, names, folder / "vespra",
                 budget, SparseSaveSeconds}),
          logic(guard.logic()), object(logic, *serviceBus) {
        callers.onGone([this](const QString& name) { logic.forgetCaller(name); });
        QString refused;
        if (!object.serve(refused)) qFatal("the guard cannot serve on the test's bus: %s", qPrintable(refused));
    }
    static std::unique_ptr<SdBusLoop> connectService(const QString& address) {
        std::string error;
        auto loop = SdBusLoop::connect(address.toStdString(), error);
        if (!loop) qFatal("cannot reach the test's bus: %s", error.c_str());
        return loop;
    }
    std::unique_ptr<SdBusLoop> serviceBus;
    SqlCipherStore store;
    FakeClock clock;
    FakeWallClock wallClock;
    FakeAutostart autostart;
    FakeShutdown shutdown;
    TestNames names;
    BusCallers callers;
    GuardAssembly guard;
    GuardLogic& logic;
    BusGuard object;
};

class GuardThread {
public:
    GuardThread(const std::filesystem::path& folder, const QString& address, CheckBudget budget) {
        thread_.start();
        context_.moveToThread(&thread_);
        onGuard([&] { parts_ = std::make_unique<GuardUnderTest>(folder, address, budget); });
    }
    ~GuardThread() {
        onGuard([&] { parts_.reset(); });
        thread_.quit();
        thread_.wait();
    }
    // Runs on the guard's thread, and waits for it.
    template <class Step>
    void onGuard(Step&& step) {
        QMetaObject::invokeMethod(&context_, std::forward<Step>(step), Qt::BlockingQueuedConnection);
    }
    GuardLogic& service() { return parts_->logic; }
    GuardUnderTest& parts() { return *parts_; }

private:
    QThread thread_;
    QObject context_;
    std::unique_ptr<GuardUnderTest> parts_;
};

// A store, a bus, the guard on it and the two windows following it.
struct GuardModeFixture {
    explicit GuardModeFixture(const SettingsRow& row, CheckBudget budget = {}, bool withStore = true,
                              const std::function<void(SqlCipherStore&)>& prepare = {}) {
        if (withStore) makeStore(folder / "set.db", row);
        if (prepare) {
            SqlCipherStore store(folder / "set.db", TestKey);
            prepare(store);
        }
        budget.rootExempt = false;  // this test runs as root, as a child's window does not
        budget_ = budget;
        startGuard();
    }
    ~GuardModeFixture() {
        MainWindowFixture::closeMessageBoxes();
        dialog.reset();
        window.reset();
        guard.reset();
        windowBus.reset();
        for (const QString& name : windowBusNames) QDBusConnection::disconnectFromBus(name);
    }
    void startGuard() { guard = std::make_unique<GuardThread>(folder.path(), bus.address(), budget_); }
    void logOn() {
        guard->onGuard([this] { guard->service().logOn(); });
    }
    void openWindows() {
        dialog.reset();  // a child of the window it belongs to
        window.reset();
        windowBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus.address(), QStringLiteral("window %1 ").arg(++windows) + bus.address()));
        windowBusNames << windowBus->name();
        window = std::make_unique<TForm1>([this](TForm1& w) {
            return std::make_unique<GuardControl>(*windowBus, w,
                                                  [&w](bool counting) { w.setCountingElsewhere(counting); });
        });
        dialog = std::make_unique<TForm2>(window->control(), window.get());
        window->setSettingsDialog(dialog.get());
        window->show();
    }
    // Types into the window's password box and presses Enter: "取消关机".
    void typeAndPause(const char* typed) {
        QTest::keyClicks(window->LabeledEdit1, typed);
        QTest::keyClick(window->LabeledEdit1, Qt::Key_Return);
    }
    // Read as a transport reads a property: of now.
    bool guardCounting() {
        bool counting = false;
        guard->onGuard([&] {
            guard->service().catchUp();
            counting = guard->service().counting();
        });
        return counting;
    }
    QString guardHint() {
        QString hint;
        guard->onGuard([&] {
            guard->service().catchUp();
            hint = guard->service().trayHint();
        });
        return hint;
    }
    static QStringList boxTexts() {
        QStringList texts;
        for (QMessageBox* box : MainWindowFixture::messageBoxes()) texts << box->text();
        return texts;
    }

    // Declared first, so the folder and the bus outlast everything below that uses them.
    TempFolder folder;
    PrivateBus bus;
    CheckBudget budget_;
    std::unique_ptr<GuardThread> guard;
    std::unique_ptr<QDBusConnection> windowBus;
    std::unique_ptr<TForm1> window;
    std::unique_ptr<TForm2> dialog;
    int windows = 0;
    // All names ever used, not just the latest: those of replaced windows have to be disconnected
    // too.
    QStringList windowBusNames;
};

// Dated on FakeClock's day, so the guard goes on from the thirty minutes left and not from a new
// day's forty-five.
const SettingsRow Today{"2026/12/15", "45:00", "30:00", "480759"};

// A child, account 1001, listed with an hour a day and all of it left today.
AccountRecord childWithAnHour() {
    AccountRecord child;
    child.account = 1001;
    child.schedule.allowance.fill(3600);
    child.date = "2026-12-15";
    child.remaining = 3600;
    return child;
}

// An empty string means the change was accepted; otherwise it is the refusal, which QCOMPARE
// prints. As QCOMPARE does, it returns from the test on failure.
#define ASSERT_OK(refusal) QCOMPARE(refusal, QString())

}  // namespace

// A child counting, a second a read, as a guard does; what else changes, changed elsewhere.
// A picture of the widget to look at, where VESPRA_SHOTS names a folder for them.
void shoot(QWidget& widget, const char* name) {
    if (const QString folder = qEnvironmentVariable("VESPRA_SHOTS"); !folder.isEmpty())
        widget.grab().save(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

class OneCountingChild final : public FamilyControl {
public:
    std::vector<FamilyAccount> accounts(const QString&) override {
        FamilyAccount child;
        child.account = 1001;
        child.name = QStringLiteral("ann");
        child.kind = QStringLiteral("limited");
        child.allowances = allowances;
        child.hours = QStringLiteral("00:00-24:00");
        child.left = 100 - reads + extra;
        child.used = 3500 + reads;
        child.extra = extra;
        child.sessions = 1;
        child.counting = true;
        ++reads;
        return {child};
    }
    QString allowances = QStringLiteral("60:00");
    int extra = 0;
    QString setAccount(const QString&, std::uint32_t, const QString&, const QString&, const QString&) override {
        return {};
    }
    QString grant(const QString&, std::uint32_t, std::uint32_t) override { return {}; }
    QString setLeft(const QString&, std::uint32_t, std::uint32_t) override { return {}; }
    QString takeBack(const QString&, std::uint32_t, std::uint32_t) override { return {}; }
    QString setMachineAllowance(const QString&, const QString&) override { return {}; }
    std::vector<FamilyDay> history(const QString&, std::uint32_t, int) override { return {}; }
    int reads = 0;
};

class GuardModeTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this first and skips the others if it fails, so a machine without dbus-daemon
    // gives one failure in place of many.
    void initTestCase() { QVERIFY(!PrivateBus().address().isEmpty()); }

    void theWindowIsStyledAsInItsOwnMode() {
        GuardModeFixture f(Today);
        f.logOn();
        f.openWindows();
        QCOMPARE(f.window->windowOpacity(), WindowOpacity);
        QVERIFY(f.window->windowFlags() & Qt::Tool);
        // The seconds are running, so only the minutes are compared. 29 shows that counting has
        // begun: 30:00 itself would mean no second has been taken yet.
        QTRY_COMPARE(f.window->MaskEdit1->text().left(3), QStringLiteral("29:"));
    }

    void pauseWithTheRightAndAWrongPassword() {
        GuardModeFixture f(Today);
        f.logOn();
        f.openWindows();
        f.typeAndPause("1234");
        QTRY_COMPARE(GuardModeFixture::boxTexts(), QStringList{QStringLiteral("密码错了，再试试！")});
        QVERIFY(f.window->LabeledEdit1->text().isEmpty());
        // A wrong password must not pause: the guard is asked, since the window alone could look
        // right while the guard had stopped.
        QVERIFY(f.guardCounting());
        // Cleared away so that the last check of this test speaks of the second try alone.
        MainWindowFixture::closeMessageBoxes();
        f.typeAndPause("480759");
        // Needs no waiting: the window's call has returned by now, and the guard had acted before
        // it answered.
        QVERIFY(!f.guardCounting());
        QTRY_COMPARE(f.window->RzTrayIcon1->toolTip(), QStringLiteral("钟卫已暂停"));
        QVERIFY(f.window->LabeledEdit1->text().isEmpty());
        QVERIFY(GuardModeFixture::boxTexts().isEmpty());
    }

    void aFailedCallInThePauseClearsTheBoxAndSaysSoInChinese() {
        GuardModeFixture f(Today);
        f.logOn();
        f.openWindows();
        // The bus stays up and the window stays connected to it; what is missing is the service
        // that would answer.
        f.guard.reset();  // the guard is gone (restarting)
        f.window->LabeledEdit1->setFocus();
        f.typeAndPause("480759");
        QVERIFY(f.window->LabeledEdit1->text().isEmpty());
        // The focus stays in the emptied box, so the password can be typed again at once.
        QCOMPARE(f.window->focusWidget(), f.window->LabeledEdit1);
        QTRY_COMPARE(GuardModeFixture::boxTexts(),
                     QStringList{QStringLiteral("计时服务（vespra-guard）没有回应，请稍后再试。")});
    }

    void theHelpOfAGuardsWindowTellsItsWordsAndNoPassword() {
        GuardModeFixture f(Today);
        f.logOn();
        f.openWindows();
        for (CountOwner owner : {CountOwner::Machine, CountOwner::Child, CountOwner::Parent}) {
            f.window->showOwner(owner, "ann");
            f.window->btn_hlpClick();
            const QList<QMessageBox*> boxes = MainWindowFixture::messageBoxes();
            QCOMPARE(boxes.size(), 1);
            QCOMPARE(boxes.first()->icon(), QMessageBox::Information);
            QVERIFY(!boxes.first()->text().contains(QStringLiteral("480759")));
            QVERIFY2(boxes.first()->text().contains(QStringLiteral("vespractl")), qPrintable(boxes.first()->text()));
            MainWindowFixture::closeMessageBoxes();
        }
    }

    void aWindowWhoseGuardIsGoneSaysSoUntilItIsBack() {
        GuardModeFixture f(Today);
        f.logOn();
        f.openWindows();
        const QString words = f.window->StatusPanel0->text();
        f.guard.reset();  // stopped, or restarting: the display counts on no more
        QTRY_COMPARE(f.window->StatusPanel0->text(), QStringLiteral("计时服务不在"));
        QVERIFY(f.window->StatusPanel0->toolTip().contains(QStringLiteral("vespra-guard")));
        f.startGuard();
        f.logOn();
        QTRY_COMPARE_WITH_TIMEOUT(f.window->StatusPanel0->text(), words, 10000);
        QVERIFY(f.window->StatusPanel0->toolTip().isEmpty());
    }

    void aReadThatFailedSaysNothingOfTheNext() {
        GuardModeFixture f(Today);
        f.logOn();
        f.openWindows();
        f.guard.reset();
        f.dialog->FormShow();  // what "☆" does first, while the guard restarts
        QTRY_COMPARE(GuardModeFixture::boxTexts().size(), 1);
        MainWindowFixture::closeMessageBoxes();
        // A new guard on the same bus, while the window and its connection are the old ones. An
        // error remembered from the failed read would show up below as a box or as a missing
        // allowance.
        f.startGuard();
        f.logOn();
        f.dialog->FormShow();
        QCOMPARE(f.dialog->MaskEdit1->text(), QStringLiteral("45:00"));
        QVERIFY(GuardModeFixture::boxTexts().isEmpty());
    }

    void thePasswordIsAskedOnceTypedNotAtEachKey() {
        // Two checks, and no more for an hour: keystrokes that were each a check would spend them at once.
        GuardModeFixture f(Today, CheckBudget{2, std::chrono::hours(1), 1000});
        f.logOn();
        f.openWindows();
        f.dialog->FormShow();
        f.dialog->show();
        typeText(f.dialog->LabeledEdit1, QStringLiteral("480758"));
        QVERIFY(!f.dialog->Button1->isEnabled());
        QTest::keyClick(f.dialog->LabeledEdit1, Qt::Key_Return);  // the first check: wrong, and said
        QVERIFY(!f.dialog->Button1->isEnabled());
        QCOMPARE(QToolTip::text(), QStringLiteral("密码不对。"));
        QTest::keyClick(f.dialog->LabeledEdit1, Qt::Key_Backspace);
        typeText(f.dialog->LabeledEdit1, QStringLiteral("9"));
        QVERIFY(!f.dialog->Button1->isEnabled());
        // The second: right, asked by Tab before the focus moves on to the allowance it unlocks.
        QTest::keyClick(f.dialog->LabeledEdit1, Qt::Key_Tab);
        QVERIFY(f.dialog->Button1->isEnabled());
        QCOMPARE(f.dialog->focusWidget(), f.dialog->MaskEdit1);
        QVERIFY(GuardModeFixture::boxTexts().isEmpty());
        f.dialog->reject();
    }

    void aRunOfRefusedChecksGivesOneBox() {
        GuardModeFixture f(Today, CheckBudget{2, std::chrono::hours(1), 1000});
        f.logOn();
        f.openWindows();
        f.dialog->FormShow();
        f.dialog->show();
        for (const char* typed : {"480758", "480757", "480756", "480755"}) {
            f.dialog->LabeledEdit1->clear();
            typeText(f.dialog->LabeledEdit1, QString::fromLatin1(typed));
            QTest::keyClick(f.dialog->LabeledEdit1, Qt::Key_Return);
        }
        // Two answered wrong, then refused as too many: one box for the run.
        QCOMPARE(GuardModeFixture::boxTexts().size(), 1);
        QVERIFY(GuardModeFixture::boxTexts().first().startsWith(QStringLiteral("密码试得太频繁了")));
        QVERIFY(!f.dialog->Button1->isEnabled());
        f.dialog->reject();
    }

    void theDialogSavesThroughTheGuard() {
        GuardModeFixture f(Today);
        f.logOn();
        f.openWindows();
        f.dialog->FormShow();
        f.dialog->show();
        QTest::keyClicks(f.dialog->LabeledEdit1, "480759");
        QTest::keyClick(f.dialog->LabeledEdit1, Qt::Key_Return);
        QVERIFY(f.dialog->Button1->isEnabled());
        f.dialog->MaskEdit1->setText(QStringLiteral("25:00"));
        QTest::mouseClick(f.dialog->Button1, Qt::LeftButton);
        QTRY_VERIFY(!f.dialog->isVisible());
        QCOMPARE(readStore(f.folder / "set.db").at(0).setTime, "25:00");
        QTRY_VERIFY(f.window->MaskEdit1->text().startsWith(QStringLiteral("2")));
        QVERIFY(f.window->MaskEdit1->text() <= QStringLiteral("25:00"));
    }

    void oneMinuteLeftBringsTheWindowBack() {
        // Two seconds above the minute, which leaves time to hide the window before the guard
        // reaches 01:00.
        GuardModeFixture f({"2026/12/15", "45:00", "01:02", "480759"});
        f.logOn();
        f.openWindows();
        f.window->btn_clsClick();
        QVERIFY(!f.window->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(f.window->isVisible(), 10000);
        // Checked as soon as the window is back, while the count still stands at the full minute.
        QCOMPARE(f.window->MaskEdit1->text(), QStringLiteral("01:00"));
    }

    void aFailureMetBeforeAnyWindowIsShownOnceByEachWindow() {
        GuardModeFixture f(Today, {}, false);  // no store at all
        f.logOn();
        f.openWindows();
        QTRY_VERIFY(!GuardModeFixture::boxTexts().isEmpty());
        // Holds for exactly one box: with two, the joined text would have a | and a second message
        // after the first.
        QCOMPARE(GuardModeFixture::boxTexts().join(u'|'), GuardModeFixture::boxTexts().first());
        QVERIFY(GuardModeFixture::boxTexts().first().contains(QStringLiteral("找不到设置文件")));
        // A new log-on meets the same failure: the window that has shown it shows it no more.
        f.logOn();
        (void)f.window->control().allowance();  // a round trip: what the guard sent before has arrived
        QCoreApplication::processEvents();
        QCOMPARE(GuardModeFixture::boxTexts().size(), 1);
        // The next count is then of the new window's boxes only.
        MainWindowFixture::closeMessageBoxes();
        // A second window (another log-on's) shows it once as well.
        f.openWindows();
        // Being told once is a matter for each window, not for the guard: a new connection has not
        // heard of the failure yet.
        QTRY_COMPARE(GuardModeFixture::boxTexts().size(), 1);
    }

    void theFamilyDialogSavesTheWeekAndReadsItBack() {
        GuardModeFixture f(Today);
        f.openWindows();
        // The settings dialog offers the family once the password has unlocked it.
        QVERIFY(f.dialog->FamilyButton);
        f.dialog->FormShow();
        QVERIFY(!f.dialog->FamilyButton->isEnabled());
        QTest::keyClicks(f.dialog->LabeledEdit1, "480759");
        QTest::keyClick(f.dialog->LabeledEdit1, Qt::Key_Return);
        QTRY_VERIFY(f.dialog->FamilyButton->isEnabled());

        auto& family = dynamic_cast<FamilyControl&>(f.window->control());
        ASSERT_OK(family.setAccount(QStringLiteral("480759"), 1001, QStringLiteral("limited"), QStringLiteral("60:00"),
                                    QString()));
        FamilyDialog dialog(family, QStringLiteral("480759"), nullptr);
        const int row = rowOf(dialog, 1001);
        QVERIFY(row >= 0);
        dialog.accountList->setCurrentRow(row);
        QCOMPARE(dialog.kindBox->currentData().toString(), QStringLiteral("limited"));
        // Hours and minutes, as a parent thinks of a day's time.
        QCOMPARE(dialog.allowanceEdits[0]->text(), QStringLiteral("1:00"));
        for (int day : {5, 6}) dialog.allowanceEdits[std::size_t(day)]->setText(QStringLiteral("2:00"));
        for (int day = 0; day < 4; ++day) dialog.hoursEdits[std::size_t(day)]->setText(QStringLiteral("07:00-20:30"));
        // Friday: the morning before school and the afternoon after it, typed out of order.
        dialog.hoursEdits[4]->setText(QStringLiteral("15:00-20:30，7:00 - 8:00"));
        dialog.save();
        QCOMPARE(dialog.message->text(), QStringLiteral("已保存。"));

        AccountRecord saved;
        f.guard->onGuard([&] { saved = f.guard->parts().guard.family().records().at(1001); });
        QCOMPARE(QString::fromStdString(formatWeekAllowances(saved.schedule.allowance)),
                 QStringLiteral("60:00,60:00,60:00,60:00,60:00,120:00,120:00"));
        QCOMPARE(QString::fromStdString(formatWeekHours(saved.schedule.hours)),
                 QStringLiteral("07:00-20:30,07:00-20:30,07:00-20:30,07:00-20:30,07:00-08:00 15:00-20:30,00:00-24:00,"
                                "00:00-24:00"));
        // Read back by a dialog opened anew.
        FamilyDialog again(family, QStringLiteral("480759"), nullptr);
        again.accountList->setCurrentRow(rowOf(again, 1001));
        QCOMPARE(again.allowanceEdits[6]->text(), QStringLiteral("2:00"));
        QCOMPARE(again.hoursEdits[0]->text(), QStringLiteral("07:00-20:30"));
        QCOMPARE(again.hoursEdits[4]->text(), QStringLiteral("07:00-08:00, 15:00-20:30"));
        QCOMPARE(again.hoursEdits[5]->text(), QStringLiteral("00:00-24:00"));
    }

    void theFamilyDialogOpensAgainOnTheAccountLastShown() {
        GuardModeFixture f(Today);
        f.openWindows();
        auto& family = dynamic_cast<FamilyControl&>(f.window->control());
        for (std::uint32_t account : {1001u, 1002u})
            ASSERT_OK(family.setAccount(QStringLiteral("480759"), account, QStringLiteral("limited"),
                                        QStringLiteral("60:00"), QString()));
        f.dialog->FormShow();
        QTest::keyClicks(f.dialog->LabeledEdit1, "480759");
        QTest::keyClick(f.dialog->LabeledEdit1, Qt::Key_Return);
        QTRY_VERIFY(f.dialog->FamilyButton->isEnabled());
        // Each time it opens: which account it shows, then the next one chosen, and closed.
        std::vector<std::uint32_t> opened;
        std::uint32_t next = 1002;
        const auto openAndChoose = [&] {
            QTimer::singleShot(0, [&] {
                auto* open = dynamic_cast<FamilyDialog*>(QApplication::activeModalWidget());
                QVERIFY(open);
                opened.push_back(open->chosen() ? open->chosen()->account : 0);
                open->accountList->setCurrentRow(rowOf(*open, next));
                open->reject();
            });
            f.dialog->FamilyButtonClick();
        };
        openAndChoose();
        next = 1001;
        openAndChoose();
        openAndChoose();
        QCOMPARE(opened, (std::vector<std::uint32_t>{contract::MachineAccount, 1002, 1001}));
    }

    void theListAndThePageAgreeWhateverTheQuestionIsAnswered() {
        struct Case {
            QMessageBox::StandardButton answer;
            const char* firstDay;  // what 1001's first day is saved as in the end
        };
        for (const Case& c : {Case{QMessageBox::Save, "90:00"}, Case{QMessageBox::Discard, "60:00"},
                              Case{QMessageBox::Cancel, "90:00"}}) {
            GuardModeFixture f(Today);
            f.openWindows();
            auto& family = dynamic_cast<FamilyControl&>(f.window->control());
            ASSERT_OK(family.setAccount(QStringLiteral("480759"), 1001, QStringLiteral("limited"),
                                        QStringLiteral("60:00"), QString()));
            ASSERT_OK(family.setAccount(QStringLiteral("480759"), 1002, QStringLiteral("limited"),
                                        QStringLiteral("120:00"), QString()));
            FamilyDialog dialog(family, QStringLiteral("480759"), nullptr);
            dialog.askUnsaved = [&](const QString&) { return c.answer; };
            const auto shown = [&] { return dialog.allowanceEdits[6]->text(); };  // 1:00 for 1001, 2:00 for 1002
            dialog.accountList->setCurrentRow(rowOf(dialog, 1001));
            dialog.allowanceEdits[0]->clear();
            QTest::keyClicks(dialog.allowanceEdits[0], QStringLiteral("1:30"));
            // The other child clicked, the question answered; then the first clicked again.
            dialog.accountList->setCurrentRow(rowOf(dialog, 1002));
            const bool left = c.answer != QMessageBox::Cancel;
            QCOMPARE(dialog.accountList->currentRow(), rowOf(dialog, left ? 1002 : 1001));
            QCOMPARE(shown(), left ? QStringLiteral("2:00") : QStringLiteral("1:00"));
            dialog.accountList->setCurrentRow(rowOf(dialog, 1001));
            QCOMPARE(dialog.accountList->currentRow(), rowOf(dialog, 1001));
            QCOMPARE(shown(), QStringLiteral("1:00"));
            QCOMPARE(dialog.allowanceEdits[0]->text(), QLatin1String(c.firstDay) == QLatin1String("90:00")
                                                           ? QStringLiteral("1:30")
                                                           : QStringLiteral("1:00"));
            // A save goes to the account both show, and to no other.
            dialog.allowanceEdits[1]->setText(QStringLiteral("0:45"));
            dialog.save();
            std::map<std::uint32_t, AccountRecord> records;
            f.guard->onGuard([&] { records = f.guard->parts().guard.family().records(); });
            QCOMPARE(QString::fromStdString(formatWeekAllowances(records.at(1001).schedule.allowance)),
                     QStringLiteral("%1,45:00,60:00,60:00,60:00,60:00,60:00").arg(QLatin1String(c.firstDay)));
            QCOMPARE(QString::fromStdString(formatWeekAllowances(records.at(1002).schedule.allowance)),
                     QStringLiteral("120:00,120:00,120:00,120:00,120:00,120:00,120:00"));
        }
    }

    void editsAreNotLostUnaskedAndARefusalDoesNotFollowToTheNext() {
        GuardModeFixture f(Today);
        f.openWindows();
        auto& family = dynamic_cast<FamilyControl&>(f.window->control());
        for (std::uint32_t account : {1001u, 1002u})
            ASSERT_OK(family.setAccount(QStringLiteral("480759"), account, QStringLiteral("limited"),
                                        QStringLiteral("60:00"), QString()));
        FamilyDialog dialog(family, QStringLiteral("480759"), nullptr);
        QStringList asked;
        QMessageBox::StandardButton answer = QMessageBox::Cancel;
        dialog.askUnsaved = [&](const QString& question) {
            asked << question;
            return answer;
        };
        dialog.accountList->setCurrentRow(rowOf(dialog, 1001));
        QTest::keyClicks(dialog.allowanceEdits[0], QStringLiteral("x"));
        dialog.save();
        QVERIFY(!dialog.message->text().isEmpty());
        // Another account chosen: asked first; Cancel stays, with the edit.
        dialog.accountList->setCurrentRow(rowOf(dialog, 1002));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(dialog.accountList->currentRow(), rowOf(dialog, 1001));
        QVERIFY(dialog.allowanceEdits[0]->text().endsWith(QLatin1Char('x')));
        // Discard: the next account's page, without the last one's refusal.
        answer = QMessageBox::Discard;
        dialog.accountList->setCurrentRow(rowOf(dialog, 1002));
        QCOMPARE(dialog.accountList->currentRow(), rowOf(dialog, 1002));
        QVERIFY(dialog.message->text().isEmpty());
        QCOMPARE(dialog.allowanceEdits[0]->text(), QStringLiteral("1:00"));
        // Save, on closing: what was typed is kept.
        answer = QMessageBox::Save;
        dialog.allowanceEdits[0]->setText(QStringLiteral("1:30"));
        dialog.copyDay(0, 1, 6);
        dialog.accept();
        QCOMPARE(asked.size(), 3);
        AccountRecord saved;
        f.guard->onGuard([&] { saved = f.guard->parts().guard.family().records().at(1002); });
        QCOMPARE(QString::fromStdString(formatWeekAllowances(saved.schedule.allowance)),
                 QStringLiteral("90:00,90:00,90:00,90:00,90:00,90:00,90:00"));
        // A parent's page shows no made-up week.
        ASSERT_OK(family.setAccount(QStringLiteral("480759"), 1001, QStringLiteral("exempt"), QString(), QString()));
        FamilyDialog again(family, QStringLiteral("480759"), nullptr);
        again.accountList->setCurrentRow(rowOf(again, 1001));
        QVERIFY(again.allowanceEdits[0]->text().isEmpty() && !again.allowanceEdits[0]->isEnabled());
        QVERIFY(again.todayLabel->text().contains(QStringLiteral("从不计时")));
        QVERIFY(again.accountList->currentItem()->text().endsWith(QStringLiteral("（家长）")));
    }

    void theMachinesPageShowsAndSavesItsOwnAllowance() {
        GuardModeFixture f(Today);
        f.openWindows();
        auto& family = dynamic_cast<FamilyControl&>(f.window->control());
        FamilyDialog dialog(family, QStringLiteral("480759"), nullptr);
        dialog.accountList->setCurrentRow(rowOf(dialog, contract::MachineAccount));
        QVERIFY(dialog.machinePage->isVisibleTo(&dialog));
        // It has no week of its own: nothing made up is shown in the week's boxes.
        for (std::size_t day = 0; day < 7; ++day)
            for (QLineEdit* edit : {dialog.allowanceEdits[day], dialog.hoursEdits[day]})
                QVERIFY(edit->text().isEmpty() && edit->placeholderText().isEmpty() && !edit->isEnabled());
        // Choosing another page does not widen the dialog.
        const int width = dialog.sizeHint().width();
        dialog.accountList->setCurrentRow(0 == rowOf(dialog, contract::MachineAccount) ? 1 : 0);
        QCOMPARE(dialog.sizeHint().width(), width);
        dialog.accountList->setCurrentRow(rowOf(dialog, contract::MachineAccount));
        // Shown in hours and minutes, as every time of a parent's.
        const QString stored = QString::fromStdString(f.window->control().allowance());
        const QString shown = durationText(*parseAllowance(stored.toStdString()));
        QCOMPARE(dialog.machineAllowanceEdit->text(), shown);
        QVERIFY(dialog.todayLabel->text().contains(QStringLiteral("每天 ") + shown));
        // Its own use on the chart, the machine's allowance on every day.
        QCOMPARE(int(dialog.chart->days().size()), FamilyDialog::ChartDays);
        for (const FamilyDay& day : dialog.chart->days())
            QCOMPARE(day.allowance, *parseAllowance(stored.toStdString()));
        // Too little is the settings dialog's refusal, the field marked; enough is saved for the settings dialog too.
        // Too little, no time, or a time in minutes and seconds: refused in the page's own unit, the field marked.
        for (const char* typed : {"0:15", "1h", "50:00"}) {
            dialog.machineAllowanceEdit->setText(QString::fromLatin1(typed));
            dialog.save();
            QVERIFY2(FamilyDialog::marked(dialog.machineAllowanceEdit), typed);
            QVERIFY2(!dialog.message->text().contains(QStringLiteral("20:00")), qPrintable(dialog.message->text()));
            QCOMPARE(QString::fromStdString(f.window->control().allowance()), stored);
        }
        QVERIFY2(dialog.message->text().contains(QStringLiteral("0:50")), qPrintable(dialog.message->text()));
        shoot(dialog, "family-machine-refused");
        dialog.machineAllowanceEdit->setText(QStringLiteral("0:50"));
        dialog.save();
        QCOMPARE(dialog.message->text(), QStringLiteral("已保存。"));
        QCOMPARE(QString::fromStdString(f.window->control().allowance()), QStringLiteral("50:00"));
        // Another account's page has no machine's allowance.
        dialog.accountList->setCurrentRow(0 == rowOf(dialog, contract::MachineAccount) ? 1 : 0);
        QVERIFY(!dialog.machinePage->isVisibleTo(&dialog));
        // A guard that follows the system's zone names none; one that keeps its own shows it there.
        dialog.accountList->setCurrentRow(rowOf(dialog, contract::MachineAccount));
        QVERIFY(!dialog.zoneLabel->isVisibleTo(&dialog));
        f.guard->onGuard([&] { f.guard->parts().guard.logic().showZone(QStringLiteral("Tokyo Standard Time")); });
        FamilyDialog zoned(family, QStringLiteral("480759"), nullptr);
        zoned.accountList->setCurrentRow(rowOf(zoned, contract::MachineAccount));
        QVERIFY(zoned.zoneLabel->isVisibleTo(&zoned));
        QVERIFY(zoned.zoneLabel->text().contains(QStringLiteral("Tokyo Standard Time")));
        shoot(zoned, "family-machine-zone");
        zoned.accountList->setCurrentRow(0 == rowOf(zoned, contract::MachineAccount) ? 1 : 0);
        QVERIFY(!zoned.zoneLabel->isVisibleTo(&zoned));
    }

    void todaysFiguresCountOnWhileTheDialogIsOpen() {
        OneCountingChild family;
        FamilyDialog dialog(family, QStringLiteral("480759"), nullptr);
        QVERIFY2(dialog.todayLabel->text().contains(QStringLiteral("还剩 0:01:40")),
                 qPrintable(dialog.todayLabel->text()));
        QVERIFY(dialog.todayLabel->text().contains(QStringLiteral("会话：1 个")));
        QTRY_VERIFY_WITH_TIMEOUT(dialog.todayLabel->text().contains(QStringLiteral("还剩 0:01:38")), 10000);
        shoot(dialog, "family-child");
        QVERIFY(dialog.todayLabel->text().contains(QStringLiteral("已用 0:58:2")));
    }

    void theDialogFollowsChangesMadeElsewhereAndKeepsAnEditInProgress() {
        OneCountingChild family;
        FamilyDialog dialog(family, QStringLiteral("480759"), nullptr);
        dialog.askUnsaved = [](const QString&) { return QMessageBox::Discard; };
        // Ten minutes given elsewhere (vespractl grant): on the page within a second or so.
        family.extra = 600;
        QTRY_VERIFY_WITH_TIMEOUT(dialog.todayLabel->text().contains(QStringLiteral("加时 0:10")), 10000);
        // Monday's allowance changed elsewhere, nothing typed here: the field shows it.
        family.allowances = QStringLiteral("45:00");
        QTRY_COMPARE_WITH_TIMEOUT(dialog.allowanceEdits[0]->text(), QStringLiteral("0:45"), 10000);
        QVERIFY(!dialog.unsaved());
        // Typed here, then changed elsewhere again: the typing stays, and the parent is told.
        dialog.allowanceEdits[1]->selectAll();
        QTest::keyClicks(dialog.allowanceEdits[1], QStringLiteral("1:30"));
        QVERIFY(dialog.unsaved());
        family.allowances = QStringLiteral("30:00");
        QTRY_VERIFY_WITH_TIMEOUT(dialog.message->text().contains(QStringLiteral("别处改过")), 10000);
        QCOMPARE(dialog.allowanceEdits[1]->text(), QStringLiteral("1:30"));
        QCOMPARE(dialog.allowanceEdits[0]->text(), QStringLiteral("0:45"));
        QVERIFY(dialog.unsaved());
        // The figures still follow meanwhile.
        const int reads = family.reads;
        QTRY_VERIFY_WITH_TIMEOUT(family.reads > reads + 1, 10000);
        QVERIFY(dialog.todayLabel->text().contains(QStringLiteral("加时 0:10")));
    }

    void aChildsAccountThatIsAnAdministratorIsPointedOut() {
        GuardModeFixture f(Today);
        f.openWindows();
        auto& family = dynamic_cast<FamilyControl&>(f.window->control());
        // Set before the dialog is made, since the dialog learns who is an administrator along
        // with the accounts it reads.
        f.guard->onGuard([&] { f.guard->parts().names.administrators = {1001}; });
        for (std::uint32_t account : {1001u, 1002u})
            ASSERT_OK(family.setAccount(QStringLiteral("480759"), account, QStringLiteral("limited"),
                                        QStringLiteral("60:00"), QString()));
        FamilyDialog dialog(family, QStringLiteral("480759"), nullptr);
        dialog.accountList->setCurrentRow(rowOf(dialog, 1001));
        QVERIFY2(dialog.todayLabel->text().contains(QStringLiteral("这个账户是管理员")),
                 qPrintable(dialog.todayLabel->text()));
        dialog.accountList->setCurrentRow(rowOf(dialog, 1002));
        // The second child has the same settings and differs only in the set of administrators, so
        // the warning must come from there.
        QVERIFY(!dialog.todayLabel->text().contains(QStringLiteral("管理员")));
    }

    void aRefusedChangeLeavesTheStoreAsItWasAndSaysWhy() {
        GuardModeFixture f(Today);
        f.openWindows();
        auto& family = dynamic_cast<FamilyControl&>(f.window->control());
        ASSERT_OK(family.setAccount(QStringLiteral("480759"), 1001, QStringLiteral("limited"), QStringLiteral("60:00"),
                                    QString()));
        AccountRecord before;
        f.guard->onGuard([&] { before = f.guard->parts().guard.family().records().at(1001); });

        FamilyDialog wrong(family, QStringLiteral("111111"), nullptr);
        QVERIFY(wrong.message->text().contains(QStringLiteral("密码错了")));
        // Typed again in the dialog: the accounts come.
        QVERIFY(wrong.passwordRow->isVisibleTo(&wrong));
        wrong.passwordEdit->setText(QStringLiteral("480759"));
        wrong.retryPassword();
        QVERIFY(!wrong.passwordRow->isVisibleTo(&wrong));
        QVERIFY(rowOf(wrong, 1001) >= 0);
        QVERIFY(wrong.message->text().isEmpty());
        FamilyDialog dialog(family, QStringLiteral("480759"), nullptr);
        dialog.accountList->setCurrentRow(rowOf(dialog, 1001));
        // The day and the cause named, the field at fault marked, and only it.
        const struct {
            const char* typed;
            const char* said;
        } faults[] = {
            {"20:30-07:00", "星期一允许的时段：时段 20:30-07:00 结束得不比开始晚"},
            {"07:00-09:00, 08:00-10:00", "星期一允许的时段：时段 07:00-09:00 和 08:00-10:00 重叠了"},
            {"07:00-08:00, 15:00", "星期一允许的时段：“15:00”不是“时:分-时:分”的时段"},
        };
        for (const auto& fault : faults) {
            dialog.hoursEdits[0]->setText(QString::fromUtf8(fault.typed));
            dialog.save();
            QVERIFY2(dialog.message->text().contains(QString::fromUtf8(fault.said)),
                     qPrintable(dialog.message->text()));
            QVERIFY(FamilyDialog::marked(dialog.hoursEdits[0]));
            QVERIFY(!FamilyDialog::marked(dialog.allowanceEdits[0]));
        }
        dialog.hoursEdits[0]->setText(QStringLiteral("07:00-20:30"));
        dialog.allowanceEdits[2]->setText(QStringLiteral("1500:00"));
        dialog.save();
        QVERIFY2(dialog.message->text().contains(QStringLiteral("星期三每天的时间“1500:00”")),
                 qPrintable(dialog.message->text()));
        QVERIFY(FamilyDialog::marked(dialog.allowanceEdits[2]));
        QVERIFY(!FamilyDialog::marked(dialog.hoursEdits[0]));
        dialog.allowanceEdits[2]->setText(QStringLiteral("1:00"));
        dialog.extraEdit->setText(QStringLiteral("ten"));
        dialog.grantExtra();
        QVERIFY(dialog.message->text().contains(QStringLiteral("0:10")));
        AccountRecord after;
        f.guard->onGuard([&] { after = f.guard->parts().guard.family().records().at(1001); });
        QVERIFY(after == before);
        // An extra ten minutes, today only, without changing the allowance.
        dialog.extraEdit->setText(QStringLiteral("0:10"));
        dialog.grantExtra();
        QCOMPARE(dialog.message->text(), QStringLiteral("今天加了 0:10。"));
        f.guard->onGuard([&] { after = f.guard->parts().guard.family().records().at(1001); });
        QCOMPARE(after.extra, 600);
        QCOMPARE(after.remaining, before.remaining + 600);
        QVERIFY(after.schedule == before.schedule);
        // Five minutes of it taken back.
        dialog.extraEdit->setText(QStringLiteral("0:05"));
        dialog.takeBack();
        QCOMPARE(dialog.message->text(), QStringLiteral("今天收回了 0:05。"));
        f.guard->onGuard([&] { after = f.guard->parts().guard.family().records().at(1001); });
        QCOMPARE(after.extra, 300);
        QCOMPARE(after.remaining, before.remaining + 300);
    }

    void theChartsBarsAreTheRecordedUse() {
        // Fourteen days of use, as the guard recorded them, with the allowance of each.
        std::vector<DayUse> use;
        const std::int64_t today = *dayOfDate("2026-12-15");
        for (int back = 13; back >= 0; --back)
            if (back != 4)  // a day without use
                use.push_back(DayUse{1001, wallTimeOf(today - back, 0).date, (back * 7 % 11) * 600 + 60,
                                     back % 7 < 2 ? 7200 : 3600});
        GuardModeFixture f(Today, {}, true, [&](SqlCipherStore& store) {
            store.saveAccounts({childWithAnHour()}, {});
            store.saveCounts({}, use, true);
        });
        f.openWindows();
        FamilyDialog dialog(dynamic_cast<FamilyControl&>(f.window->control()), QStringLiteral("480759"), nullptr);
        dialog.resize(720, 560);
        dialog.accountList->setCurrentRow(rowOf(dialog, 1001));
        const std::vector<FamilyDay>& days = dialog.chart->days();
        QCOMPARE(int(days.size()), FamilyDialog::ChartDays);
        // Above the chart: this week's use (Monday the 14th and today) and the whole week before.
        int thisWeek = 0, lastWeek = 0;
        for (const DayUse& day : use) {
            if (day.date >= "2026-12-14")
                thisWeek += day.seconds;
            else if (day.date >= "2026-12-07")
                lastWeek += day.seconds;
        }
        QVERIFY2(dialog.chartHeading->text().contains(durationText(thisWeek) + QStringLiteral("，上周 ") +
                                                      durationText(lastWeek)),
                 qPrintable(dialog.chartHeading->text()));
        const QImage shot = dialog.chart->grab().toImage();
        std::size_t recorded = 0;
        for (int i = 0; i < int(days.size()); ++i) {
            const FamilyDay& day = days[std::size_t(i)];
            const bool used = recorded < use.size() && QString::fromStdString(use[recorded].date) == day.date;
            QCOMPARE(day.seconds, used ? use[recorded].seconds : 0);
            if (used) ++recorded;
            // The bar's middle column: the bar's colour (another over the allowance) exactly as high as the day's use.
            const QRect bar = dialog.chart->barRect(i);
            const int x = bar.center().x() * shot.width() / dialog.chart->width();
            const QColor colour =
                day.allowance > 0 && day.seconds > day.allowance ? UseChart::OverColour : UseChart::BarColour;
            // Within the plot (the legend above has the same colours).
            int coloured = 0;
            for (int y = bar.bottom() + 1 - dialog.chart->heightOf(INT_MAX); y <= bar.bottom(); ++y)
                if (QColor(shot.pixel(x, y)) == colour) ++coloured;
            const int expected = dialog.chart->heightOf(day.seconds);
            const int line = day.allowance > 0 ? 2 : 0;  // the allowance's line may cross the bar
            QVERIFY2(coloured <= expected && coloured >= expected - line,
                     qPrintable(QStringLiteral("%1: %2 px for %3 s, %4 expected, allowance %5")
                                    .arg(day.date)
                                    .arg(coloured)
                                    .arg(day.seconds)
                                    .arg(expected)
                                    .arg(day.allowance)));
        }
        QCOMPARE(recorded, use.size());
        QVERIFY(fitsASmallScreen(dialog));
        if (const QString folder = qEnvironmentVariable("VESPRA_ARTEFACTS"); !folder.isEmpty()) {
            QDir().mkpath(folder);
            dialog.grab().save(folder + QStringLiteral("/family-dialog.png"));
        }
    }

    // Under English: the dialog's words, its refusals naming the day, the
    // guard's own refusal and the chart's days, all English; it still fits.
    void theFamilyDialogInEnglish() {
        vespra::Translations english;
        english.install(QStringList{QStringLiteral("en_US")});
        GuardModeFixture f(Today, {}, true, [](SqlCipherStore& store) { store.saveAccounts({childWithAnHour()}, {}); });
        f.openWindows();
        auto& family = dynamic_cast<FamilyControl&>(f.window->control());
        FamilyDialog refused(family, QStringLiteral("111111"), nullptr);
        QCOMPARE(refused.message->text(), QStringLiteral("Wrong PIN, try again!"));

        FamilyDialog dialog(family, QStringLiteral("480759"), nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Family"));
        dialog.accountList->setCurrentRow(rowOf(dialog, 1001));
        QCOMPARE(dialog.kindBox->currentText(), QStringLiteral("Limited"));
        dialog.allowanceEdits[2]->setText(QStringLiteral("25:99"));
        dialog.save();
        QCOMPARE(dialog.message->text(), QStringLiteral("Wednesday: the time a day “25:99” is not h:mm (for example "
                                                        "1:30), or is more than a whole day (24:00)."));
        dialog.allowanceEdits[2]->setText(QStringLiteral("1:00"));
        dialog.hoursEdits[4]->setText(QStringLiteral("07:00-09:00, 08:00-10:00"));
        dialog.save();
        QCOMPARE(dialog.message->text(),
                 QStringLiteral("Friday's allowed hours: the stretches 07:00-09:00 and 08:00-10:00 overlap."));
        dialog.hoursEdits[4]->setText(QStringLiteral("07:00-08:00, 15:00-20:30"));
        dialog.save();
        QCOMPARE(dialog.message->text(), QStringLiteral("Saved."));
        QCOMPARE(dialog.hoursEdits[4]->text(), QStringLiteral("07:00-08:00, 15:00-20:30"));
        // The day in English, its date as the English short date has it (no year).
        const QDate last = QDate::fromString(dialog.chart->days().back().date, Qt::ISODate);
        const QString day = QLocale(QLocale::English, QLocale::UnitedStates).toString(last, QStringLiteral("ddd M/d"));
        QVERIFY2(dialog.chart->valueText(FamilyDialog::ChartDays - 1).startsWith(day + QStringLiteral(": used ")),
                 qPrintable(dialog.chart->valueText(FamilyDialog::ChartDays - 1)));
        // The list's English entries, longer than the Chinese, are not cut.
        dialog.resize(960, 500);
        dialog.show();
        QCoreApplication::processEvents();
        for (int row = 0; row < dialog.accountList->count(); ++row) {
            const QString text = dialog.accountList->item(row)->text();
            QVERIFY2(dialog.accountList->fontMetrics().horizontalAdvance(text) <=
                         dialog.accountList->viewport()->width() - 2,
                     qPrintable(text));
        }
        dialog.hide();
        QVERIFY(fitsASmallScreen(dialog));
        if (const QString folder = qEnvironmentVariable("VESPRA_ARTEFACTS"); !folder.isEmpty()) {
            QDir().mkpath(folder);
            dialog.grab().save(folder + QStringLiteral("/family-dialog-english.png"));
        }
    }

private:
    // The dialog fits 1024×600 at the system's scale and 1920×1080 at twice
    // it (960×540 logical pixels), less a title bar: the page scrolls, and
    // the message line, Save and Close stay in sight.
    static bool fitsASmallScreen(FamilyDialog& dialog) {
        const QSize screen(960, 540 - 40);
        // Checked before resizing, because a dialog does not get smaller than its minimum: the
        // resize would quietly leave it larger than the screen.
        if (dialog.minimumSizeHint().width() > screen.width() || dialog.minimumSizeHint().height() > screen.height()) {
            qWarning() << "the family dialog needs at least" << dialog.minimumSizeHint();
            return false;
        }
        dialog.resize(screen);
        // Layout and visibility are settled only once the dialog is shown and its events have run.
        dialog.show();
        QCoreApplication::processEvents();
        const QRect inside = dialog.rect();
        // The button and the message may lie within other widgets, so mapTo turns their corners
        // into the dialog's coordinates before they are compared with its rectangle.
        const bool inSight =
            dialog.saveButton->isVisible() &&
            inside.contains(QRect(dialog.saveButton->mapTo(&dialog, QPoint()), dialog.saveButton->size())) &&
            inside.contains(QRect(dialog.message->mapTo(&dialog, QPoint()), dialog.message->size()));
        dialog.hide();
        return inSight;
    }

    // The list shows the accounts in the order of accounts(), so an index into one is a row of the
    // other. An account that is not listed gives -1, which as a current row means none.
    static int rowOf(const FamilyDialog& dialog, std::uint32_t account) {
        for (std::size_t i = 0; i < dialog.accounts().size(); ++i)
            if (dialog.accounts()[i].account == account) return int(i);
        return -1;
    }

private slots:
    void aHiddenWindowWhoseTrayAsksForItsHintCountsNoSecondUnseen() {
        QSystemTrayIconSys xembedTray;  // a top-level widget, never shown
        GuardModeFixture f(SettingsRow{"2026/12/15", "45:00", "10:04", "480759"});
        f.logOn();
        f.openWindows();
        QTRY_VERIFY(secondsShown(f.window->RzTrayIcon1->toolTip()) > 0);
        f.window->hide();
        QVERIFY(!f.window->eachSecondSeen());
        const QString hidden = f.window->RzTrayIcon1->toolTip();
        QVERIFY2(secondsShown(hidden) >= 602, qPrintable(hidden));
        // Unseen, the count wakes only for the ten minutes' warning: the hint
        // and the display skip the seconds before it and the ones after.
        QTRY_COMPARE_WITH_TIMEOUT(f.window->MaskEdit1->text(), QStringLiteral("10:00"), 15000);
        QCOMPARE(secondsShown(f.window->RzTrayIcon1->toolTip()), 600);
        QTRY_VERIFY_WITH_TIMEOUT(secondsShown(f.guardHint()) <= 598, 10000);
        QCOMPARE(f.window->MaskEdit1->text(), QStringLiteral("10:00"));
        // The tray about to show the hint: it is the guard's second again.
        const int before = secondsShown(f.guardHint());
        QHelpEvent asked(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
        QCoreApplication::sendEvent(f.window->RzTrayIcon1, &asked);
        const int shown = secondsShown(f.window->RzTrayIcon1->toolTip());
        const int after = secondsShown(f.guardHint());
        QVERIFY2(shown <= before && shown >= after - 1,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(before).arg(shown).arg(after)));
        // Shown again, the window counts each second from the guard's.
        f.window->show();
        QVERIFY(f.window->eachSecondSeen());
        QVERIFY(secondsShown(f.window->MaskEdit1->text()) <= before);
        const int reopened = secondsShown(f.window->MaskEdit1->text());
        QTRY_COMPARE(secondsShown(f.window->MaskEdit1->text()), reopened - 1);
        QTRY_COMPARE(secondsShown(f.window->MaskEdit1->text()), reopened - 2);
        QVERIFY(std::abs(secondsShown(f.window->MaskEdit1->text()) - secondsShown(f.guardHint())) <= 1);
    }

    // The pause belongs to the guard and not to the window: closing and reopening the window must
    // not end it, or a child could do so; a log-on does.
    void aRestartedWindowStaysPausedAndANewLogOnEndsThePause() {
        GuardModeFixture f(Today);
        f.logOn();
        f.openWindows();
        f.typeAndPause("480759");
        QVERIFY(!f.guardCounting());
        f.openWindows();  // the window killed and started again: not a start-up
        // The new window was never told of the pause by its user, so it can only have learnt it
        // from the guard.
        QTRY_COMPARE(f.window->RzTrayIcon1->toolTip(), QStringLiteral("钟卫已暂停"));
        QVERIFY(!f.guardCounting());
        f.logOn();  // someone logs on: that is a start-up, and the pause ends
        // The guard counts again as soon as logOn has returned; the window hears of it later,
        // hence the waiting check that follows.
        QVERIFY(f.guardCounting());
        QTRY_VERIFY(f.window->RzTrayIcon1->toolTip().startsWith(QStringLiteral("距离关机还有：")));
    }
};

}  // namespace vespra::test

QTEST_MAIN(vespra::test::GuardModeTest)
#include "guard_mode_test.moc"
