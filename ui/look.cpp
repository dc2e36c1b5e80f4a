#include "look.h"

#include <QFrame>
#include <QPalette>

namespace vespra {

QFont fontOf(const QString& family, int pixels) {
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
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
