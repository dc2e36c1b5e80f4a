// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPoint>
#include <QPushButton>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

#include "allowance_control.h"
#include "allowance_engine.h"
#include "count_display.h"
#include "desktop_notifier.h"
#include "form_shape.h"
#include "ports.h"
#include "qt_clock.h"
#include "speed_button.h"
#include "warning_steps.h"

namespace vespra {

class TForm2;

inline constexpr const char* BackgroundNotice =
    VESPRA_TEXT("钟卫仍在计时。点这里，或从菜单再次打开钟卫，即可显示窗口。");

// The services the main window's engine runs on; they outlive the window.
struct EngineServices {
    SettingsStore& store;
    Passwords& passwords;
    Clock& clock;
    Autostart& autostart;
    ShutdownLauncher& shutdown;
    std::filesystem::path executable;
};

// When a window with an engine of its own reads its store: while it is made
// (the tests, which look at it at once), or once it is painted, so that the
// store's key derivation does not keep the window from the screen.
enum class StoreRead { AtCreation, AfterFirstPaint };

// Makes what the window's controls ask, given the window as what it shows.
class TForm1;
using ControlFactory = std::function<std::unique_ptr<AllowanceControl>(TForm1& window)>;

// The main window: a small borderless panel with the countdown display, the
// start and pause controls, a status-bar clock and a tray icon. It is the view
// of whatever counts: its own engine, or the guard.
class TForm1 final : public QWidget, public MainView {
public:
    // Counts by itself, with an engine of its own on these services.
    explicit TForm1(const EngineServices& services, StoreRead read = StoreRead::AtCreation);
    // Shows what the control (the guard's proxy) counts.
    explicit TForm1(const ControlFactory& makeControl);
    ~TForm1() override;

    AllowanceControl& control() { return *control_; }
    // The settings dialog that "☆" opens; created after this window.
    void setSettingsDialog(TForm2* dialog);

    // MainView
    std::string displayText() const override;
    void setDisplayText(const std::string& text) override;
    void setStartEnabled(bool enabled) override;
    void setTickEnabled(bool enabled) override;
    void setTrayHint(const std::string& hint) override;
    void styleAsToolWindow() override;
    void showNormal() override;
    void reportError(const std::string& text) override;
    void showOwner(CountOwner owner, const std::string& name) override;
    void showGuardAway(bool away) override;
    bool eachSecondSeen() const override;
    void onLooked(std::function<void()> looked) override { looked_ = std::move(looked); }
    CountOwner owner() const { return owner_; }

    // The count goes on elsewhere (the guard's): its each change also
    // refreshes the status-bar clock, in the same wake-up.
    void setCountingElsewhere(bool counting);

    // Handlers, public so that start-up and the tests can run them as a click would.
    void FormCreate();
    void Button1Click();
    void Button2Click();
    void Timer1Timer();
    void Timer2Timer();
    void btn_setClick();
    void btn_hlpClick();
    void btn_clsClick();
    void showFromTray();

    CountDisplay* MaskEdit1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QLineEdit* LabeledEdit1 = nullptr;
    QLabel* LabeledEdit1Label = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    FormShape* RzFormShape1 = nullptr;
    SpeedButton* btn_set = nullptr;
    SpeedButton* btn_hlp = nullptr;
    SpeedButton* btn_cls = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanel0 = nullptr;
    CellText* StatusPanel1 = nullptr;
    QTimer Timer1;
    QTimer Timer2;
    QSystemTrayIcon* RzTrayIcon1 = nullptr;

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // The tray icon's tooltip, about to be shown.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void buildTrayIcon();

    void setUp(StoreRead read);
    // The load routine of a window shown before its store was read, run once.
    void loadIfPending();
    bool loadPending_ = false;
    // The clock's own timer runs only while the window is shown and no tick
    // (here or in the guard) refreshes the clock: one wake-up a second at most.
    void updateClockTimer();
    bool countingElsewhere_ = false;
    // Hides the window (×, closing, minimising); where no tray shows the
    // icon, the notice that says so is the way back.
    void putAway();
    static bool trayShown();
    // Whether the tray asks for the hint each time it shows it: Qt's own
    // XEmbed tray icon does (a tooltip event); a StatusNotifierItem host
    // and Windows' notification area show the last one given.
    static bool trayAsksForHint();
    std::function<void()> looked_;

    // The desktop is told of the warning steps, of a pause and of a save.
    std::unique_ptr<DesktopNotifier> notifier_;
    WarningSteps warningSteps_;
    LocalDateTimeText clockText_;
    std::string trayHint_;

    std::unique_ptr<AllowanceEngine> ownEngine_;
    std::unique_ptr<AllowanceControl> control_;
    CountOwner owner_ = CountOwner::Machine;
    // The guard it shows is gone for now: the status bar says so instead of the owner's words.
    bool guardAway_ = false;
    void showOwnerStatus();
    // The settings dialog's words for whose allowance it holds.
    void showOwnerInSettings();
    QString ownerName_;
    TForm2* settingsDialog_ = nullptr;
};

}  // namespace vespra
