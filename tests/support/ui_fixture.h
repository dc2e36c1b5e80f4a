// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMessageBox>
#include <QtTest>

#include <memory>

#include "cls.h"
#include "fakes.h"
#include "password.h"
#include "sqlcipher_store.h"
#include "store_fixture.h"

namespace vespra::test {

// Types each character as a key press carrying that text, as an input method
// would; QTest::keyClicks knows only ASCII.
inline void typeText(QWidget* widget, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, length);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, character);
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, character);
        QApplication::sendEvent(widget, &release);
        i += length - 1;
    }
}

// Drops text on a box, as dragging it there from another program would.
inline void dropText(QWidget* widget, const QString& text) {
    QMimeData data;
    data.setText(text);
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &drop);
}

// A flat edit has a one-pixel frame of a single colour on all four sides; a
// sunken 3-D frame has dark top and left edges and light bottom and right ones.
inline void expectFlatFrame(QWidget* edit) {
    const QImage image = edit->grab().toImage();
    const QRgb frame = image.pixel(0, 0);
    for (int x = 0; x < image.width(); ++x) {
        QCOMPARE(image.pixel(x, 0), frame);
        QCOMPARE(image.pixel(x, image.height() - 1), frame);
    }
    for (int y = 0; y < image.height(); ++y) {
        QCOMPARE(image.pixel(0, y), frame);
        QCOMPARE(image.pixel(image.width() - 1, y), frame);
    }
    QVERIFY(image.pixel(1, 1) != frame);
}

// A main window on a real store file, with fake clock, autostart and shutdown.
struct MainWindowFixture {
    explicit MainWindowFixture(const SettingsRow& row, StoreRead read = StoreRead::AtCreation, bool shown = true) {
        makeStore(folder / "set.db", row);
        window = std::make_unique<TForm1>(
            EngineServices{store, passwords, clock, autostart, shutdown, folder / "vespra"}, read);
        if (shown) window->show();
    }
    ~MainWindowFixture() { closeMessageBoxes(); }

    SettingsRow stored() const { return readStore(folder / "set.db").at(0); }

    // The message boxes shown and not yet closed.
    static QList<QMessageBox*> messageBoxes() {
        QList<QMessageBox*> boxes;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) boxes.append(box);
        return boxes;
    }
    static void closeMessageBoxes() {
        for (QMessageBox* box : messageBoxes()) box->close();
        QApplication::processEvents();
    }

    TempFolder folder;
    SqlCipherStore store{folder / "set.db", TestKey};
    SodiumPasswords passwords;
    FakeClock clock;
    FakeAutostart autostart;
    FakeShutdown shutdown;
    std::unique_ptr<TForm1> window;
};

}  // namespace vespra::test
