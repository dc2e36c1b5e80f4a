// SPDX-License-Identifier: GPL-3.0-or-later
#include "look.h"

#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QLineEdit>
#include <QPalette>
#include <QImageReader>
#include <QPixmap>

namespace vespra {

QFont fontOf(const QString& family, int pixels) {
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}

QIcon appIcon() {
    // Made once: the application's icon, once set, serves every window and the tray.
    if (QIcon set = QGuiApplication::windowIcon(); !set.isNull()) return set;
    QIcon icon;
    // The sizes a tray or a window's icon is shown at. Qt decodes every size
    // it is given when it is given, and an X window's icon property carries
    // them all: the larger ones, for menus and installers, are installed as
    // files instead.
    // Read as PNG, and only as PNG: a file QImageReader may recognise by
    // itself has it load every image plugin (gif, ico, jpeg and libjpeg) to
    // ask each whether it is theirs.
    for (int size : {16, 22, 24, 32, 48, 64}) {
        QImageReader reader(QStringLiteral(":/icons/vespra-%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

void makeFlat(QLineEdit* edit) {
    edit->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid rgb(0,0,0); background: white;"
                       " lineedit-password-character: 42; }"
                       "QLineEdit:disabled { background: rgb(240,240,240); }"));
}

void makeBevel(QWidget* parent, QRect geometry) {
    auto* line = new QFrame(parent);
    line->setGeometry(geometry);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Qt::white);
    line->setPalette(palette);
}

}  // namespace vespra
