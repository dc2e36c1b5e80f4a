#pragma once

#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QTimer>

#include "allowance_engine.h"
#include "check_limiter.h"
#include "engine_control.h"
#include "guard_view.h"

namespace vespra {

// The guard's object on the system bus (/org/vespra/Guard): the engine's
// state as properties and a Changed signal for each change the windows cannot
// count by themselves (a window counts the display down each second while
// the guard counts; every ResyncTicks ticks Changed comes all the same), and
// the windows' controls as methods. Each password check is validated, limited per calling
// account and made here; no hash leaves the guard. The tick runs while the
// engine wants it and at least one graphical session exists.
class GuardService final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_PROPERTY(QString Display READ display)
    Q_PROPERTY(bool StartEnabled READ startEnabled)
    Q_PROPERTY(bool Counting READ counting)
    Q_PROPERTY(QString TrayHint READ trayHint)
    Q_PROPERTY(QString Allowance READ allowance)

public:
    GuardService(AllowanceEngine& engine, GuardView& view, QObject* parent = nullptr);

    // A graphical session began: a start-up of the load routine.
    void logOn();
    // No graphical session is left: the count stops, made durable.
    void lastLogOut();

    QString display() const;
    bool startEnabled() const;
    bool counting() const;
    QString trayHint() const;
    QString allowance() const;

public slots:
    void Start();
    bool Pause(const QString& password);
    bool CheckPassword(const QString& password);
    QString SaveSettings(const QString& currentPassword, const QString& allowance, const QString& newPassword,
                         const QString& confirmation);

signals:
    void Changed(const QString& display, bool startEnabled, bool counting, const QString& trayHint);
    void ShowWindow();
    void Report(const QString& text);

private:
    template <class Step>
    void run(Step&& step);
    // False, with an error sent back, when the caller may not check a password now.
    bool mayCheck();
    bool refuse(const char* name, const std::string& text);
    void updateTick();
    void publish();
    // What every window shows after counting one second by itself.
    void expectWindowsToCount();

    AllowanceEngine& engine_;
    GuardView& view_;
    EngineControl control_;
    CheckLimiter limiter_;
    QTimer tick_;
    bool sessions_ = false;
    // What the windows show now: the last Changed, counted on by them.
    GuardState expected_;
    int ticksSinceChanged_ = 0;

public:
    static constexpr int ResyncTicks = 30;
};

}  // namespace vespra
