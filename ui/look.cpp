#include "look.h"

#include <QFrame>
#include <QIcon>
#include <QLineEdit>
#include <QPalette>

namespace vespra {

QFont fontOf(const QString& family, int pixels) {
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}

QIcon appIcon() {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/vespra-%1.png").arg(size), QSize(size, size));
    return icon;
}

void makeFlat(QLineEdit* edit) {
    edit->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid rgb(0,0,0); background: white;"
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
