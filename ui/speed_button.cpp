// SPDX-License-Identifier: GPL-3.0-or-later
#include "speed_button.h"

#include <QEnterEvent>
#include <QPainter>

namespace vespra {

SpeedButton::SpeedButton(const QString& caption, int margin, QWidget* parent)
    : QAbstractButton(parent), margin_(margin) {
    setText(caption);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void SpeedButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Flat: no frame at all, a light wash while the mouse is over it or it is pressed.
    if (hovered_ || isDown())
        painter.fillRect(rect(), isDown() ? QColor(255, 255, 255, 140) : QColor(255, 255, 255, 90));
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    const QRect room = rect().adjusted(margin_, 0, 0, 0);
    painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

void SpeedButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SpeedButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace vespra
