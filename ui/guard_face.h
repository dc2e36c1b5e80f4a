// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <string>

#include "guard_client.h"
#include "message_text.h"
#include "ports.h"

namespace vespra {

// The window as the guard's face, whatever link carries the guard's word
// (the system bus, a named pipe): it shows what the guard counts, from one
// signal per change, and counts the display down by itself between them, in
// step with the guard's seconds since its last word. While no one sees each
// second (the window hidden, a tray that asks for its hint) it wakes only at
// the warning steps and catches up when looked at.
class GuardFace final : public QObject {
public:
    // onCounting: told whether the guard counts, with every change.
    GuardFace(MainView& view, std::function<void(bool)> onCounting);
    ~GuardFace() override;

    // The guard's Changed, or its properties read at once.
    void show(const QString& display, bool startEnabled, bool counting, const QString& trayHint);
    // The guard's tick has just shown "01:00": the window shows itself.
    void showWindow();
    // The guard's Report.
    void report(const QString& text);
    // Shows each failure the guard still has that this window has not shown.
    void showStanding(const QStringList& standing);
    // The guard is gone for now: the tray hint says so.
    void lost(const QString& awayHint);
    // The kind of the count the guard gives this window ("machine",
    // "exempt", "limited"): the window's words follow it.
    void showKind(const QString& kind);

private:
    // The display as of now, from the guard's last word and the seconds since.
    void catchUp();
    // The next wake-up: the next second where each is seen, else the next warning step.
    void schedule();
    // Whole seconds since the guard's last word (a timer fired a little early counts its second).
    std::int64_t ticksSinceWord() const;

    MainView& view_;
    std::function<void(bool)> onCounting_;
    QTimer mirror_;
    // The guard's last word while it counts: its display, and when it came.
    bool counting_ = false;
    std::string wordDisplay_;
    QElapsedTimer wordTime_;
    // What this window has shown of the failures that still hold.
    QSet<QString> shownReports_;
    QString shownKind_;
    bool away_ = false;
    // The tray hint's words before the count: the machine's, or a child's own.
    std::string hintPrefix() const;
};

inline constexpr const char* GuardAwayHint = VESPRA_TEXT("钟卫：计时服务（vespra-guard）不在，正在等它回来");

}  // namespace vespra
