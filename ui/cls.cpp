// SPDX-License-Identifier: GPL-3.0-or-later
#include "cls.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QLayout>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <utility>

#include "checks_refused_box.h"
#include "digit_filter.h"
#include "engine_control.h"
#include "error_report.h"
#include "family_control.h"
#include "guard_face.h"
#include "log.h"
#include "look.h"
#include "mid.h"
#include "qt_clock.h"
#include "translations.h"

namespace vespra {
namespace {

const QColor DisplayColour(128, 128, 192);    // 12615808
const QColor StatusBarColour(138, 185, 236);  // 15513994 as red, green, blue
constexpr int TickIntervalMs = 1000;
// A window covered whole when it is mapped is not painted: its store is read
// this long after it was made all the same.
constexpr int LatestStoreReadMs = 200;

// Lines end in a line feed alone: Qt would show a carriage return after it
// as a blank at the start of the next line.
QString helpText() {
    return translate("Window",
                     "本软件用途：防止少儿长时间使用电脑。\n"
                     "\u3000初始密码：480759。\n"
                     "\u3000\u3000\u3000设置：点左上角的“☆”，输入密码后可改每天的时间和密码。\n"
                     "\u3000\u3000\u3000使用说明：见文件夹 %1 中的 README。")
        .arg(QStringLiteral(VESPRA_DOC_DIR));
}

// The help of a window that shows the guard's count: the guard keeps the
// password, which no window of it shows (a child's least of all), and a
// family's words for the count the window shows.
QString guardHelpText(CountOwner owner) {
    QString text = translate("Window", "本软件用途：防止少儿长时间使用电脑。\n");
    switch (owner) {
        case CountOwner::Child:
            text += translate("Window",
                              "\u3000你每天的时间由家长设定：时间用完，你的会话会被注销。\n"
                              "\u3000\u3000\u3000家长可以点“☆”、输入密码后在“家庭…”里更改，也可以用 vespractl。\n");
            break;
        case CountOwner::Parent:
            text += translate("Window",
                              "\u3000这是家长的账户：从不计时。\n"
                              "\u3000\u3000\u3000设置：点“☆”，输入密码后可改本机的时间、密码和家庭（“家庭…”）；"
                              "也可以用 vespractl。\n");
            break;
        case CountOwner::Unlisted:
            text += translate("Window",
                              "\u3000这个账户没有列入家庭：和其他未列入的账户共用本机的时间；时间用完，"
                              "你的会话会被注销，别人也都没有时间时电脑会关机。\n"
                              "\u3000\u3000\u3000家长可以点“☆”、输入密码后在“家庭…”里更改，也可以用 vespractl。\n");
            break;
        case CountOwner::Machine:
            text += translate("Window",
                              "\u3000这台电脑的时间由计时服务（vespra-guard）保管。\n"
                              "\u3000\u3000\u3000设置：点“☆”，输入密码后可改每天的时间、密码和家庭（“家庭…”）；"
                              "也可以用 vespractl。\n");
            break;
    }
    return text + translate("Window", "\u3000\u3000\u3000使用说明：见文件夹 %1 中的 README。")
                      .arg(QStringLiteral(VESPRA_DOC_DIR));
}

void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

QLabel* makeLabel(QWidget* parent, const QString& text, QRect geometry, int pixels) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    label->setFont(tahoma(pixels));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

SpeedButton* makeSpeedButton(QWidget* parent, const QString& text, QRect geometry, int pixels, int margin,
                             const QString& hint) {
    auto* button = new SpeedButton(text, margin, parent);
    button->setGeometry(geometry);
    button->setFont(fontOf(QStringLiteral("Arial"), pixels));
    button->setToolTip(hint);
    return button;
}

}  // namespace

TForm1::TForm1(const EngineServices& services, StoreRead read)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool),
      ownEngine_(std::make_unique<AllowanceEngine>(services.store, services.passwords, services.clock,
                                                   services.autostart, services.shutdown, *this, services.executable)),
      control_(std::make_unique<EngineControl>(*ownEngine_)) {
    setUp(read);
}

TForm1::TForm1(const ControlFactory& makeControl) : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool) {
    control_ = makeControl(*this);
    setUp(StoreRead::AtCreation);
}

void TForm1::setUp(StoreRead read) {
    setWindowTitle(translate("Window", "钟卫"));
    setWindowIcon(appIcon());
    buildLayout();
    buildTrayIcon();
    notifier_ = makeDesktopNotifier(RzTrayIcon1);

    Timer1.setTimerType(Qt::PreciseTimer);
    Timer1.setInterval(TickIntervalMs);
    QObject::connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer1Timer();

    // A coarse timer may stretch each second by up to 5 %.
    Timer2.setTimerType(Qt::PreciseTimer);
    Timer2.setInterval(TickIntervalMs);
    QObject::connect(&Timer2, &QTimer::timeout, this, [this] {
        Timer2Timer();
        if (isVisible()) Timer1Timer();
    });

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    if (read == StoreRead::AtCreation) return FormCreate();
    // Until the store is read the count is blank, not a made-up "00:00";
    // the window is already as translucent as the load routine leaves it.
    MaskEdit1->clear();
    styleAsToolWindow();
    loadPending_ = true;
    QTimer::singleShot(LatestStoreReadMs, this, [this] { loadIfPending(); });
}

bool TForm1::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // Posted, the read waits until the painted window is on the screen.
    if (loadPending_ && event->type() == QEvent::Paint) QTimer::singleShot(0, this, [this] { loadIfPending(); });
    return handled;
}

void TForm1::loadIfPending() {
    if (std::exchange(loadPending_, false)) FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::buildLayout() {
    setFixedSize(285, 370);
    setFont(tahoma(13));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, WindowColour);
    setPalette(palette);
    setAutoFillBackground(true);

    // Panel1: a single-line border; the controls sit inside it.
    auto* panel1 = new QFrame(this);
    panel1->setGeometry(0, 0, 285, 370);
    panel1->setFrameStyle(QFrame::Box | QFrame::Plain);
    panel1->setLineWidth(1);
    auto* inside = new QWidget(panel1);
    inside->setGeometry(1, 1, 283, 368);
    // The drag surface ends above the status bar: a press on the bar moves nothing.
    RzFormShape1 = new FormShape(inside);
    RzFormShape1->setGeometry(0, 0, 283, 349);
    QWidget* surface = RzFormShape1;

    Label5 = makeLabel(surface, translate("Window", "钟卫"), {31, 9, 60, 16}, 13);
    makeBevel(surface, {5, 30, 273, 1});
    Label1 = makeLabel(surface, translate("Window", "距离今天关机时间还有(分:秒)："), {40, 50, 210, 16}, 13);

    MaskEdit1 = new CountDisplay(surface);
    MaskEdit1->setGeometry(40, 72, 204, 54);
    MaskEdit1->setFont(tahoma(40));
    setTextColour(MaskEdit1, DisplayColour);
    MaskEdit1->setText(QStringLiteral("00:00"));

    Button1 = new QPushButton(translate("Window", "开始倒计时"), surface);
    Button1->setGeometry(40, 144, 204, 25);
    Button1->setCursor(Qt::PointingHandCursor);
    Button1->setEnabled(false);
    // Enter, like Space, clicks the button that has the focus.
    Button1->setAutoDefault(true);
    QObject::connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

    Label4 = new QLabel(
        translate("Window", "注意：当天关机时间是累计的，重启也不会失效。请及时保存你的工作，本程序到时将强制关机。"),
        surface);
    Label4->setGeometry(40, 185, 204, 42);
    Label4->setFont(tahoma(12));
    Label4->setWordWrap(true);
    Label4->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextColour(Label4, Qt::black);

    makeBevel(surface, {5, 267, 273, 1});

    LabeledEdit1Label = new QLabel(translate("Window", "密码："), surface);
    LabeledEdit1Label->setGeometry(40, 290, 45, 16);
    LabeledEdit1Label->setFont(tahoma(13));
    LabeledEdit1Label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    LabeledEdit1 = new QLineEdit(surface);
    LabeledEdit1->setGeometry(40, 309, 121, 25);
    LabeledEdit1->setEchoMode(QLineEdit::Password);
    LabeledEdit1->setFont(tahoma(17));
    makeFlat(LabeledEdit1);
    LabeledEdit1Label->setBuddy(LabeledEdit1);
    new DigitFilter(LabeledEdit1, [this] { Button2Click(); });

    Button2 = new QPushButton(translate("Window", "取消关机"), surface);
    Button2->setGeometry(169, 309, 75, 25);
    Button2->setCursor(Qt::PointingHandCursor);
    Button2->setAutoDefault(true);
    QObject::connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });

    btn_set = makeSpeedButton(surface, translate("Window", "☆"), {5, 5, 23, 22}, 21, 0, translate("Window", "设置"));
    btn_hlp = makeSpeedButton(surface, QStringLiteral("?"), {232, 5, 23, 22}, 21, 4, translate("Window", "帮助"));
    btn_cls = makeSpeedButton(surface, QStringLiteral("×"), {255, 5, 23, 22}, 29, 2,
                              translate("Window", "这个不是关闭，是最小化哦！"));
    QObject::connect(btn_set, &QAbstractButton::clicked, this, [this] { btn_setClick(); });
    QObject::connect(btn_hlp, &QAbstractButton::clicked, this, [this] { btn_hlpClick(); });
    QObject::connect(btn_cls, &QAbstractButton::clicked, this, [this] { btn_clsClick(); });

    StatusBar1 = new QStatusBar(inside);
    StatusBar1->setGeometry(0, 349, 283, 19);
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setFont(tahoma(12));
    StatusBar1->setStyleSheet(QStringLiteral("QStatusBar { background: %1; }"
                                             "QStatusBar::item { border: none; }"
                                             "QStatusBar QLabel { padding: 0; margin: 0; }")
                                  .arg(StatusBarColour.name()));
    StatusBar1->setContentsMargins(0, 0, 0, 0);
    StatusPanel0 = new QLabel(translate("Window", "每天限时 · 到点关机"));
    StatusPanel0->setFixedWidth(120);
    StatusPanel0->setAlignment(Qt::AlignCenter);
    // The clock changes each second: a text that repaints only its changed characters.
    StatusPanel1 = new CellText(nullptr, StatusBarColour, false);
    StatusPanel1->setMinimumWidth(50);
    StatusBar1->addWidget(StatusPanel0, 0);
    StatusBar1->addWidget(StatusPanel1, 1);

    // Tab order: display (not a stop), start, password, pause.
    QWidget::setTabOrder(Button1, LabeledEdit1);
    QWidget::setTabOrder(LabeledEdit1, Button2);
}

void TForm1::buildTrayIcon() {
    RzTrayIcon1 = new QSystemTrayIcon(appIcon(), this);
    RzTrayIcon1->setToolTip(translate("Window", "钟卫"));
    QObject::connect(RzTrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A double click also sends a first click: both only ever show the window.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) showFromTray();
    });
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        qCInfo(logWindow) << "no system tray; the window is the only place the count is shown";
    RzTrayIcon1->installEventFilter(this);
    RzTrayIcon1->show();
}

std::string TForm1::displayText() const { return MaskEdit1->text().toStdString(); }

void TForm1::setDisplayText(const std::string& text) {
    MaskEdit1->setText(QString::fromStdString(text));
    if (const auto step = warningSteps_.reached(text))
        notifier_->notify(
            translatedMessage(std::string(owner_ == CountOwner::Child ? AccountHintPrefix : CountingHintPrefix) + text),
            *step == WarningSeconds.back());
}

void TForm1::setStartEnabled(bool enabled) { Button1->setEnabled(enabled); }

void TForm1::setTickEnabled(bool enabled) {
    if (!enabled)
        Timer2.stop();
    else if (!Timer2.isActive())
        Timer2.start();
    updateClockTimer();
}

void TForm1::setCountingElsewhere(bool counting) {
    countingElsewhere_ = counting;
    if (counting && isVisible()) Timer1Timer();
    updateClockTimer();
}

void TForm1::updateClockTimer() {
    const bool needed = isVisible() && !Timer2.isActive() && !countingElsewhere_;
    if (needed && !Timer1.isActive())
        Timer1.start();
    else if (!needed)
        Timer1.stop();
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Laid out once, the clock keeps its size: a widget of fixed size asks its
    // status bar for no new layout when its text changes, so each second
    // repaints the clock's own few pixels instead of the whole bar.
    if (StatusPanel1->minimumSize() != StatusPanel1->maximumSize()) {
        StatusBar1->layout()->activate();
        StatusPanel1->setFixedSize(StatusPanel1->size());
    }
    if (looked_) looked_();
    Timer1Timer();
    updateClockTimer();
}

void TForm1::hideEvent(QHideEvent* event) {
    updateClockTimer();
    QWidget::hideEvent(event);
    if (looked_) looked_();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == RzTrayIcon1 && event->type() == QEvent::ToolTip && looked_) looked_();
    return QWidget::eventFilter(watched, event);
}

bool TForm1::trayAsksForHint() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(),
                       [](const QWidget* window) { return window->inherits("QSystemTrayIconSys"); });
}

bool TForm1::eachSecondSeen() const { return isVisible() || !trayAsksForHint(); }

void TForm1::setTrayHint(const std::string& hint) {
    RzTrayIcon1->setToolTip(translatedMessage(hint));
    // A pause is told when it happens: not a count found paused when the window opens.
    if (hint == PausedHint && !trayHint_.empty() && trayHint_ != hint)
        notifier_->notify(translatedMessage(hint), false);
    trayHint_ = hint;
}

void TForm1::styleAsToolWindow() { setWindowOpacity(WindowOpacity); }

void TForm1::showNormal() {
    QWidget::showNormal();
    raise();
}

void TForm1::reportError(const std::string& text) { showErrorReport(QString::fromStdString(text)); }

void TForm1::showGuardAway(bool away) {
    guardAway_ = away;
    StatusPanel0->setToolTip(away ? translatedMessage(GuardAwayHint) : QString());
    if (away) return StatusPanel0->setText(translate("Window", "计时服务不在"));
    showOwnerStatus();
}

void TForm1::showOwnerStatus() {
    if (guardAway_) return;
    switch (owner_) {
        case CountOwner::Machine: return StatusPanel0->setText(translate("Window", "每天限时 · 到点关机"));
        case CountOwner::Parent: return StatusPanel0->setText(translate("Window", "家长 · 不计时"));
        case CountOwner::Child:
        case CountOwner::Unlisted: return StatusPanel0->setText(translate("Window", "每天限时 · 到点注销"));
    }
}

void TForm1::showOwner(CountOwner owner, const std::string& name) {
    // The machine's own count keeps the words the program was first made with.
    const QString who = QFontMetrics(Label1->font()).elidedText(QString::fromStdString(name), Qt::ElideMiddle, 110);
    const bool parent = owner == CountOwner::Parent;
    owner_ = owner;
    switch (owner) {
        case CountOwner::Machine:
            Label1->setText(translate("Window", "距离今天关机时间还有(分:秒)："));
            Label4->setText(translate(
                "Window", "注意：当天关机时间是累计的，重启也不会失效。请及时保存你的工作，本程序到时将强制关机。"));
            Button2->setText(translate("Window", "取消关机"));
            break;
        case CountOwner::Parent:
            Label1->setText(translate("Window", "%1：家长的账户").arg(who));
            Label4->setText(translate("Window", "家长的账户从不计时，也不受每天的时间限制。"));
            break;
        case CountOwner::Child:
            Label1->setText(translate("Window", "%1 今天还剩(分:秒)：").arg(who));
            Label4->setText(translate("Window",
                                      "注意：今天的时间是累计的，重启也不会失效。时间到了，你的会话会被注销；"
                                      "别人也都没有时间时，电脑会关机。请及时保存你的工作。"));
            Button2->setText(translate("Window", "暂停计时"));
            break;
        case CountOwner::Unlisted:
            Label1->setText(translate("Window", "本机今天还剩(分:秒)："));
            Label4->setText(translate("Window",
                                      "注意：未列入家庭的账户共用本机的时间，重启也不会失效。时间到了，你的会话会"
                                      "被注销；别人也都没有时间时，电脑会关机。请及时保存你的工作。"));
            Button2->setText(translate("Window", "暂停计时"));
            break;
    }
    showOwnerStatus();
    // The child's words are a line longer; the box ends above the bevel at 267.
    Label4->setGeometry(40, 185, 204, owner == CountOwner::Child || owner == CountOwner::Unlisted ? 70 : 42);
    // A parent's window has nothing to start or pause.
    for (QWidget* control : std::initializer_list<QWidget*>{Button1, LabeledEdit1Label, LabeledEdit1, Button2})
        control->setVisible(!parent);
    ownerName_ = who;
    showOwnerInSettings();
}

void TForm1::setSettingsDialog(TForm2* dialog) {
    settingsDialog_ = dialog;
    // The owner may have been told before the dialog was made: its words from the first show.
    showOwnerInSettings();
}

void TForm1::showOwnerInSettings() {
    // The settings dialog's allowance is the machine's: in a family's window it says so.
    if (!settingsDialog_) return;
    const bool machine = owner_ == CountOwner::Machine;
    settingsDialog_->Label1->setText(machine ? translate("Window", "关机时间(分:秒)：")
                                             : translate("Window", "本机的时间(分:秒)："));
    settingsDialog_->Label1->setToolTip(
        machine ? QString()
        : owner_ == CountOwner::Unlisted
            ? translate("Window", "这是未列入家庭的账户（也是这个账户）共用的每天的时间。")
            : translate("Window", "这是未列入家庭的账户共用的每天的时间；%1 自己的时间在“家庭…”里设定。")
                  .arg(ownerName_));
}

void TForm1::FormCreate() {
    guarded([this] { control_->startUp(); });
}

void TForm1::Button1Click() {
    guarded([this] { control_->start(); });
}

void TForm1::Timer2Timer() {
    guarded([this] { control_->tick(); });
}

void TForm1::Button2Click() {
    QString typed = LabeledEdit1->text();
    // Cleared and focused whatever the answer: the password is kept no
    // longer than the call needs it.
    LabeledEdit1->clear();
    LabeledEdit1->setFocus();
    guarded([&] {
        try {
            const bool paused = control_->pause(typed.toStdString());
            if (!paused) showWarning(translate("Window", "密码错了，再试试！"), translate("Window", "错误"));
        } catch (const ChecksRefused& refused) {
            showChecksRefused(*control_, QString::fromUtf8(refused.what()), [] {});
        }
    });
    typed.fill(u'0');
}

void TForm1::Timer1Timer() { StatusPanel1->setText(clockText_.now()); }

void TForm1::btn_setClick() {
    if (settingsDialog_ && settingsDialog_->ShowModal() == QDialog::Accepted)
        notifier_->notify(translate("Window", "设置已保存：每天 %1").arg(settingsDialog_->MaskEdit1->text()), false);
}

void TForm1::btn_hlpClick() {
    if (dynamic_cast<FamilyControl*>(control_.get()))
        return showInformation(guardHelpText(owner_), translate("Window", "帮助"));
    showWarning(helpText(), translate("Window", "帮助"));
}

bool TForm1::trayShown() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void TForm1::btn_clsClick() { putAway(); }

void TForm1::putAway() {
    hide();
    // With no tray to come back from, the desktop is told how to come back
    // (a click on the notice, or starting 钟卫 again from the menu).
    if (!trayShown()) notifier_->notify(translatedMessage(BackgroundNotice), false, [this] { showFromTray(); });
}

void TForm1::showFromTray() {
    QWidget::showNormal();
    raise();
    activateWindow();
}

void TForm1::changeEvent(QEvent* event) {
    // Minimising hides the window to the tray.
    if (event->type() == QEvent::WindowStateChange && isMinimized()) QTimer::singleShot(0, this, [this] { putAway(); });
    QWidget::changeEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Nothing ends the program from its window: closing only hides it.
    event->ignore();
    putAway();
}

}  // namespace vespra
